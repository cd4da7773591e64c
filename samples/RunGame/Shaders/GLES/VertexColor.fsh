// Particles: the texture times the vertex colour.
precision mediump float;
uniform sampler2D sBaseTex;
varying vec2 vUV;
varying vec4 vColor;

void main() {
  gl_FragColor = texture2D(sBaseTex, vUV) * vColor;
}
