// Skinned, textured: each vertex blends two bones of the palette. The palette is uploaded
// untransposed and already places in world space, so it multiplies from the left of the matrix
// and no world matrix follows.
attribute vec3 Position;
attribute vec2 UV;
attribute vec2 BlendWeight;
attribute vec2 BlendIndices;
uniform mat4 BoneMatrices[76];
uniform mat4 VPMat;
varying vec2 vUV;

void main() {
  vec4 p = vec4(Position, 1.0);
  vec4 world = (p * BoneMatrices[int(BlendIndices.x)]) * BlendWeight.x +
               (p * BoneMatrices[int(BlendIndices.y)]) * BlendWeight.y;
  vUV = UV;
  gl_Position = VPMat * vec4(world.xyz, 1.0);
}
