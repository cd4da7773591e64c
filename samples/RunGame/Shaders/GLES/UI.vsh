// User interface: positions in UI units (y up, the screen's top-left at the origin, so the
// visible area has negative y) over the UI resolution (w, h, 1/w, 1/h) to clip space.
attribute vec2 Position;
attribute vec2 UV;
attribute vec4 Color;
uniform vec4 UIResolution;
varying vec2 vUV;
varying vec4 vColor;

void main() {
  vUV = UV;
  vColor = Color;
  gl_Position = vec4(2.0 * Position.x * UIResolution.z - 1.0, 1.0 + 2.0 * Position.y * UIResolution.w, 0.0, 1.0);
}
