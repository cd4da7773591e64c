// Skinned, textured: the mesh's texture as it is.
precision mediump float;
uniform sampler2D DiffuseMap;
varying vec2 vUV;

void main() {
  gl_FragColor = texture2D(DiffuseMap, vUV);
}
