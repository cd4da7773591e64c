// Textured and lit by the view's directional light, with a little ambient so that the side
// away from it is not black.
attribute vec3 Position;
attribute vec3 Normal;
attribute vec2 UV;
uniform mat4 WVPMat;
uniform mat4 World;  // the world matrix: the renderer feeds no rotation-only one
uniform vec3 LightDir;
uniform vec4 LightColor;
uniform float LightIntensity;
varying vec2 vUV;
varying vec3 vLight;

void main() {
  vUV = UV;
  vec3 n = normalize((World * vec4(Normal, 0.0)).xyz);
  float d = max(dot(n, -normalize(LightDir)), 0.0);
  vLight = vec3(0.2) + LightColor.rgb * (LightIntensity * d);
  gl_Position = WVPMat * vec4(Position, 1.0);
}
