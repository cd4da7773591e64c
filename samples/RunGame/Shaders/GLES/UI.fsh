// User interface: the element's texture tinted by its look's colour.
precision mediump float;
uniform sampler2D UISampler;
varying vec2 vUV;
varying vec4 vColor;

void main() {
  gl_FragColor = texture2D(UISampler, vUV) * vColor;
}
