// Textured and lit by the view's directional light (the light is worked out per vertex).
precision mediump float;
uniform sampler2D DiffuseMap;
varying vec2 vUV;
varying vec3 vLight;

void main() {
  vec4 c = texture2D(DiffuseMap, vUV);
  gl_FragColor = vec4(c.rgb * vLight, c.a);
}
