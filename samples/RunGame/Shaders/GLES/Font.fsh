// Text: the string's colour times the glyph's coverage.
precision mediump float;
uniform sampler2D FontSampler;
varying vec2 vUV;
varying vec4 vColor;

void main() {
  gl_FragColor = vColor * texture2D(FontSampler, vUV).a;
}
