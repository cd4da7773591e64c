// Textured, unlit: the mesh's texture as it is.
attribute vec3 Position;
attribute vec2 UV;
uniform mat4 WVPMat;
varying vec2 vUV;

void main() {
  vUV = UV;
  gl_Position = WVPMat * vec4(Position, 1.0);
}
