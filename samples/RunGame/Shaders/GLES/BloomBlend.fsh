// Bloom composite: the scene with the tinted glow added.
precision mediump float;
uniform sampler2D BlurColor;
uniform sampler2D SceneColor;
uniform vec3 BloomTintColor;
varying vec2 vUV;

void main() {
  vec3 scene = texture2D(SceneColor, vUV).rgb;
  gl_FragColor = vec4(scene + BloomTintColor * texture2D(BlurColor, vUV).rgb, 1.0);
}
