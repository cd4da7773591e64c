// Particle sprites: the four vertices of a particle share its position; Position.w numbers the
// corner (0 top-left, 1 top-right, 2 bottom-left, 3 bottom-right, clockwise as drawn). The quad
// spans Tangent.xy in world units, turned by BlendWeight radians in its own plane. Alignment 0
// faces the camera, 1 stretches along the motion (Position - Normal), 2 lies in the world's
// XY plane.
uniform mat4 VPMat;
uniform vec3 CameraRight;
uniform vec3 CameraUp;
uniform vec3 CameraDir;
uniform float ParticleScreenAlignment;
attribute vec4 Position;
attribute vec3 Normal;
attribute vec3 Tangent;
attribute float BlendWeight;
attribute vec4 Color;
attribute vec2 UV;
varying vec2 vUV;
varying vec4 vColor;

void main() {
  float k = Position.w;
  vec2 corner = vec2(mod(k, 2.0) * 2.0 - 1.0, k < 1.5 ? 1.0 : -1.0) * 0.5 * Tangent.xy;
  float c = cos(BlendWeight);
  float s = sin(BlendWeight);
  corner = vec2(c * corner.x - s * corner.y, s * corner.x + c * corner.y);
  vec3 right = CameraRight;
  vec3 up = CameraUp;
  if (ParticleScreenAlignment > 1.5) {
    right = vec3(1.0, 0.0, 0.0);
    up = vec3(0.0, 1.0, 0.0);
  } else if (ParticleScreenAlignment > 0.5) {
    vec3 motion = Position.xyz - Normal;
    vec3 side = cross(CameraDir, motion);
    if (dot(side, side) > 1e-12) {
      up = normalize(motion);
      right = normalize(cross(CameraDir, up));
    }
  }
  vec3 world = Position.xyz + right * corner.x + up * corner.y;
  vUV = UV;
  vColor = Color;
  gl_Position = VPMat * vec4(world, 1.0);
}
