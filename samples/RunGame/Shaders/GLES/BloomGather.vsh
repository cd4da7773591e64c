// Bloom passes: a full-screen quad in clip space with its texture coordinates.
attribute vec2 Position;
attribute vec2 UV;
varying vec2 vUV;

void main() {
  vUV = UV;
  gl_Position = vec4(Position, 0.0, 1.0);
}
