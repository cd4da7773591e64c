// Bloom: the bright parts of a view's scene gathered at an eighth of its size, blurred with a
// separable Gaussian and added, tinted, to the scene over the view's viewport of the frame buffer
// bound before the view's own.
#pragma once

#include "ClientEngine/View/PostProcess.h"
#include "Core/Math/QvVector.h"

namespace nsQV {

class FrameBuffer;
class Shader;

// The pass's process-wide values: the indices Init looks up and the sizes and tables OnReset
// computes.
extern int DownSampleOffsetIdx, BloomScaleAndThresholdIdx, DownSceneColorIdx;
extern int BlurSampleOffsetIdx, BlurSampleWeightsIdx, BlurSceneColorIdx;
extern int BlendBloomTintColorIdx, BlendBlurColorIdx, BlendSceneColorIdx;
extern int FilterDownsampleFactor;
extern int DownsampledSizeX, DownsampledSizeY;
extern Vec2 avDownSampleOffsets[16];
extern Vec2 avBlurSampleOffsetsV[16];  // horizontal taps
extern Vec2 avBlurSampleOffsetsH[16];  // vertical taps
extern Vec4 avBlurSampleWeightsV[16];
extern Vec4 avBlurSampleWeightsH[16];

// Fills the renderer's bloom hooks; called with the debug lines' hooks (DrawUtility.cpp), which
// every program with the script module links.
void InstallBloomPostProcessHooks();

// Offsets of the 3x3 taps of one whole texel of a width x height texture, rows top to bottom.
void GetSampleOffsets_DownScale3x3(int width, int height, Vec2* offsets);
// Fifteen Gaussian taps: the centre, then seven on each side; offsets[15] and weights[15] are
// left as they are.
void GetSampleOffsets_Bloom(int texSize, float* offsets, Vec4* weights, float deviation, float multiplier);

class BloomPostProcess final : public PostProcess {
 public:
  BloomPostProcess() = default;
  ~BloomPostProcess();
  BloomPostProcess(const BloomPostProcess&) = delete;
  BloomPostProcess& operator=(const BloomPostProcess&) = delete;

  // False when a shader cannot be made; the pass is then not usable.
  bool Init();
  // Render side: sizes and tables for the view being rendered.
  void OnReset();
  void Render() override;

  void EnableBlur(bool bEnable) { m_bBlur = bEnable; }
  bool IsBlurEnabled() const { return m_bBlur; }

 private:
  FrameBuffer* m_pFrameBufferA = nullptr;
  FrameBuffer* m_pFrameBufferB = nullptr;
  Shader* m_pGatherShader = nullptr;
  Shader* m_pFilterShader = nullptr;
  Shader* m_pBlendShader = nullptr;
  Vec2 m_vBloomScaleAndThreshold{0, 0};
  Vec3 m_vBloomTintColor{0, 0, 0};
  bool m_bNeedReset = false;
  bool m_bBlur = true;
  bool m_bSaidNoScene = false;
};

}  // namespace nsQV
