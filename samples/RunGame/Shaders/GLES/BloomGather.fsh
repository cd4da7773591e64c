// Bloom bright pass: the mean of nine scene taps, scaled, less the threshold.
precision mediump float;
uniform sampler2D SceneColor;
uniform vec2 g_avSampleOffsets[16];
uniform vec2 BloomScaleAndThreshold;
varying vec2 vUV;

void main() {
  vec3 c = vec3(0.0);
  for (int i = 0; i < 9; ++i) c += texture2D(SceneColor, vUV + g_avSampleOffsets[i]).rgb;
  c /= 9.0;
  gl_FragColor = vec4(max(c * BloomScaleAndThreshold.x - BloomScaleAndThreshold.y, 0.0), 1.0);
}
