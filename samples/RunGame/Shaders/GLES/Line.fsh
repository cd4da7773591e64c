// Debug lines: the vertex colour, opaque (the engine's colours leave alpha at zero).
precision mediump float;
varying vec4 vColor;

void main() {
  gl_FragColor = vec4(vColor.rgb, 1.0);
}
