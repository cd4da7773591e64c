// Text: positions arrive in clip space; the glyph cell's texture coordinates and the colour pass on.
attribute vec2 Position;
attribute vec2 UV;
attribute vec4 Color;
varying vec2 vUV;
varying vec4 vColor;

void main() {
  vUV = UV;
  vColor = Color;
  gl_Position = vec4(Position.xy, 0.0, 1.0);
}
