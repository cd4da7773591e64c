// Particle trails: the ribbon's follow points are already in world space.
uniform mat4 VPMat;
attribute vec4 Position;
attribute vec4 Color;
attribute vec2 UV;
varying vec2 vUV;
varying vec4 vColor;

void main() {
  vUV = UV;
  vColor = Color;
  gl_Position = VPMat * vec4(Position.xyz, 1.0);
}
