// Bloom blur: one direction of the separable Gaussian, its taps and weights from the engine.
precision mediump float;
uniform sampler2D SceneColor;
uniform vec2 g_avSampleOffsets[16];
uniform vec4 g_avSampleWeights[16];
varying vec2 vUV;

void main() {
  vec4 c = vec4(0.0);
  for (int i = 0; i < 16; ++i) c += g_avSampleWeights[i] * texture2D(SceneColor, vUV + g_avSampleOffsets[i]);
  gl_FragColor = vec4(c.rgb, 1.0);
}
