// Debug lines in world space: the camera's view-projection and the line's vertex colour.
attribute vec4 Position;
attribute vec4 Color;
uniform mat4 VPMat;
varying vec4 vColor;

void main() {
  vColor = Color;
  gl_Position = VPMat * Position;
}
