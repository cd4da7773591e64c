// Debug lines on the screen: positions in pixels from the top-left corner of the view.
attribute vec4 Position;
attribute vec4 Color;
uniform vec4 ScreenSize;
varying vec4 vColor;

void main() {
  vColor = Color;
  vec2 ndc = Position.xy * ScreenSize.zw * 2.0 - 1.0;
  gl_Position = vec4(ndc.x, -ndc.y, 0.0, 1.0);
}
