/*
 * Draws bloom as a chain of full-screen quads through two pooled targets, here called A and B. The
 * scene is gathered into B, blurred from B to A and back from A to B, and B is then blended with
 * the scene into the frame buffer that is bound once the chain's own are cancelled. With the blur
 * off the gathered image simply stays in B, so the blend reads B either way. Init has to succeed
 * before Render, since it makes the shaders and frame buffers. The slot indices, sizes and tap
 * tables are globals shared by all instances, and Render fills the tables through OnReset on its
 * first run.
 */
#include "ClientEngine/Effects/BloomPostProcess.h"

#include <cmath>

#include "ClientEngine/Material/Shader.h"
#include "ClientEngine/Render/RenderStates.h"
#include "ClientEngine/Render/Renderer.h"
#include "ClientEngine/Render/RendererHooks.h"
#include "ClientEngine/View/FrameBuffer.h"
#include "ClientEngine/View/RenderTarget.h"
#include "ClientEngine/View/RenderView.h"
#include "Core/Base/QvLog.h"

namespace nsQV {

// The Down slots belong to the gather shader, the Blur slots to the filter shader and the Blend
// slots to the blend shader. An index is only meaningful with the shader it was looked up in.
int DownSampleOffsetIdx = 0, BloomScaleAndThresholdIdx = 0, DownSceneColorIdx = 0;
int BlurSampleOffsetIdx = 0, BlurSampleWeightsIdx = 0, BlurSceneColorIdx = 0;
int BlendBloomTintColorIdx = 0, BlendBlurColorIdx = 0, BlendSceneColorIdx = 0;
int FilterDownsampleFactor = 0;
int DownsampledSizeX = 0, DownsampledSizeY = 0;
// Nine entries are computed, but Render uploads all 16 because it passes the size of the whole
// array.
Vec2 avDownSampleOffsets[16];
Vec2 avBlurSampleOffsetsV[16];
Vec2 avBlurSampleOffsetsH[16];
Vec4 avBlurSampleWeightsV[16];
Vec4 avBlurSampleWeightsH[16];

namespace {

// Normal distribution density. The division by sqrt(2 pi) * deviation makes taps one unit apart
// sum to nearly 1 when they reach far enough out. The deviation must not be 0, as it is a divisor.
float Gaussian(float x, float deviation) {
  return std::exp(-(x * x) / (2.0f * deviation * deviation)) / std::sqrt(6.2831855f * deviation * deviation);
}

// Takes the pointer by reference so that the caller's own copy becomes null and a second call does
// nothing.
template <class T>
void ReleaseAndClear(T*& p) {
  if (p) p->Release();
  p = nullptr;
}

// One full-screen quad into the bound target, then the shader's states undone.
void DrawPass(Shader* pShader) {
  // Corners at -1 and 1 are the edges of clip space, so the viewport set beforehand decides which
  // pixels are covered.
  RI_DrawQuad(Vec2(-1, -1), Vec2(1, 1));
  pShader->Cancel();
}

}  // namespace

void InstallBloomPostProcessHooks() {
  // Gives the caller a pass that is ready to render, or null. A pass whose Init failed is deleted
  // here, and its destructor copes with the members that were not made.
  g_RendererHooks.CreateBloomPostProcess = []() -> PostProcess* {
    BloomPostProcess* pPass = new BloomPostProcess();
    if (pPass->Init()) return pPass;
    delete pPass;
    return nullptr;
  };
  // The cast is unchecked, so the pointer must come from the create hook above.
  g_RendererHooks.EnableBloomBlur = [](PostProcess* pPass, bool bEnable) {
    static_cast<BloomPostProcess*>(pPass)->EnableBlur(bEnable);
  };
  g_RendererHooks.DestroyBloomPostProcess = [](PostProcess* pPass) { delete static_cast<BloomPostProcess*>(pPass); };
}

void GetSampleOffsets_DownScale3x3(int width, int height, Vec2* offsets) {
  const float tu = 1.0f / float(width);
  const float tv = 1.0f / float(height);
  // Row i and column j go to index 3 * (i + 1) + (j + 1). For 240 x 160, index 0 is (-1/240,
  // -1/160), index 4 is the centre (0, 0) and index 7 is (0, 1/160).
  for (int i = -1; i <= 1; ++i)
    for (int j = -1; j <= 1; ++j) offsets[3 * (i + 1) + (j + 1)] = Vec2(float(j) * tu, float(i) * tv);
}

// The multiplier scales the side taps but not the centre. With deviation 3 and multiplier 1.25 the
// centre weighs about 0.133 and the first side tap about 0.157, and all fifteen add up to about
// 1.20, so the weights brighten as well as blur. The alpha weight is 1 for every tap.
void GetSampleOffsets_Bloom(int texSize, float* offsets, Vec4* weights, float deviation, float multiplier) {
  const float g0 = Gaussian(0.0f, deviation);
  offsets[0] = 0.0f;
  weights[0] = Vec4(g0, g0, g0, 1.0f);
  for (int i = 1; i < 8; ++i) {
    const float w = multiplier * Gaussian(float(i), deviation);
    offsets[i] = float(i) / float(texSize);
    weights[i] = Vec4(w, w, w, 1.0f);
  }
  // Mirrors taps 1 to 7 to the negative side: tap 8 is the opposite of tap 1, tap 14 of tap 7.
  for (int i = 8; i < 15; ++i) {
    offsets[i] = -offsets[i - 7];
    weights[i] = weights[i - 7];
  }
}

BloomPostProcess::~BloomPostProcess() {
  // Each of the five pointers may still be null here if Init stopped early.
  ReleaseAndClear(m_pGatherShader);
  ReleaseAndClear(m_pFilterShader);
  ReleaseAndClear(m_pBlendShader);
  // Released, not deleted, so that their GL objects go too.
  ReleaseAndClear(m_pFrameBufferA);
  ReleaseAndClear(m_pFrameBufferB);
}

bool BloomPostProcess::Init() {
  // The sizes depend on the view being rendered, so computing them is put off until the first
  // Render.
  m_bNeedReset = true;
  m_vBloomScaleAndThreshold = Vec2(2.5f, 1.0f);
  m_vBloomTintColor = Vec3(1.0f, 1.0f, 1.0f);
  m_pGatherShader = Shader::CreateShaderFromFile("BloomGather.fsh", "BloomGather.vsh");
  m_pFilterShader = Shader::CreateShaderFromFile("BloomFilter.fsh", "BloomGather.vsh");
  m_pBlendShader = Shader::CreateShaderFromFile("BloomBlend.fsh", "BloomGather.vsh");
  // Must come before the lookups below, which use all three shaders. Shaders already made stay in
  // their members for the destructor to release.
  if (!m_pGatherShader || !m_pFilterShader || !m_pBlendShader) return false;
  DownSampleOffsetIdx = m_pGatherShader->GetPSParameterIndex("g_avSampleOffsets");
  BloomScaleAndThresholdIdx = m_pGatherShader->GetPSParameterIndex("BloomScaleAndThreshold");
  DownSceneColorIdx = m_pGatherShader->GetTextureIndex("SceneColor");
  BlurSampleOffsetIdx = m_pFilterShader->GetPSParameterIndex("g_avSampleOffsets");
  BlurSampleWeightsIdx = m_pFilterShader->GetPSParameterIndex("g_avSampleWeights");
  BlurSceneColorIdx = m_pFilterShader->GetTextureIndex("SceneColor");
  BlendBloomTintColorIdx = m_pBlendShader->GetPSParameterIndex("BloomTintColor");
  BlendBlurColorIdx = m_pBlendShader->GetTextureIndex("BlurColor");
  BlendSceneColorIdx = m_pBlendShader->GetTextureIndex("SceneColor");

  SSamplerDesc sampler;
  sampler.Filter = FILTER_MIN_MAG_LINEAR_MIP_POINT;
  // Clamping makes taps beyond the border repeat the edge texel; wrapping would bleed brightness
  // in from the opposite side.
  sampler.AddressU = TEXTURE_ADDRESS_CLAMP;
  sampler.AddressV = TEXTURE_ADDRESS_CLAMP;
  m_pGatherShader->BindSampler("SceneColor", sampler);
  m_pFilterShader->BindSampler("SceneColor", sampler);
  m_pBlendShader->BindSampler("BlurColor", sampler);
  m_pBlendShader->BindSampler("SceneColor", sampler);
  SDepthStencilDesc depth;
  depth.DepthFunc = CMP_ALWAYS;
  SRasterizerDesc rasterizer;
  rasterizer.FillMode = FILL_SOLID;
  rasterizer.CullMode = CULL_BACK;
  rasterizer.CullFace = true;
  for (Shader* pShader : {m_pGatherShader, m_pFilterShader, m_pBlendShader}) {
    pShader->AttachState(CreateState(depth));
    pShader->AttachState(CreateState(rasterizer));
  }
  // The frame buffers start without targets; Render attaches pooled ones for the length of one
  // call.
  m_pFrameBufferA = new FrameBuffer();
  m_pFrameBufferB = new FrameBuffer();
  return true;
}

void BloomPostProcess::OnReset() {
  int width = 0, height = 0;
  // With no current view both sizes stay 0, which makes Render return before drawing.
  if (RenderView* pView = Renderer::GetCurRenderingRenderView()) {
    QvRenderTarget* pColor = pView->GetFrameBuffer() ? pView->GetFrameBuffer()->GetColorRT() : nullptr;
    if (pColor) {
      width = pColor->m_width;
      height = pColor->m_height;
    } else {
      int x, y;
      pView->GetViewport(x, y, width, height);
    }
  }
  // Integer division: a 960 x 640 scene gives 120 x 80, and a side under 8 pixels gives 0.
  FilterDownsampleFactor = 8;
  DownsampledSizeX = width / FilterDownsampleFactor;
  DownsampledSizeY = height / FilterDownsampleFactor;
  // Half of a side below 2 is 0, which would be a divisor in the tap spacing. The old tables are
  // kept, and Render does not use them because the downsampled size is 0 as well.
  if (width < 2 || height < 2) return;
  GetSampleOffsets_DownScale3x3(width / 2, height / 2, avDownSampleOffsets);
  float offsets[16] = {};
  // The V tables step along x and so use the width, the H tables step along y and use the height.
  // At a width of 120 tap 1 lies 1/120 away, which is 8 pixels of a 960-pixel scene.
  GetSampleOffsets_Bloom(DownsampledSizeX, offsets, avBlurSampleWeightsV, 3.0f, 1.25f);
  for (int k = 0; k < 15; ++k) avBlurSampleOffsetsV[k] = Vec2(offsets[k], 0.0f);
  GetSampleOffsets_Bloom(DownsampledSizeY, offsets, avBlurSampleWeightsH, 3.0f, 1.25f);
  for (int k = 0; k < 15; ++k) avBlurSampleOffsetsH[k] = Vec2(0.0f, offsets[k]);
}

void BloomPostProcess::Render() {
  QvRenderTarget* pScene = Renderer::GetCurSceneRT();
  TextureBase* pSceneTexture = pScene ? pScene->m_pTexture : nullptr;
  if (!pSceneTexture || m_bNeedReset) {
    // Cleared before the call, so later frames with a scene texture keep the tables already
    // computed.
    m_bNeedReset = false;
    OnReset();
  }
  // Nothing to read the scene from: a view without a frame buffer, or with a render buffer.
  if (!pSceneTexture) {
    // Logged once per pass object, as the flag is not cleared again in Render.
    if (!m_bSaidNoScene) WriteLog("ClientError", "Bloom needs the view's scene in a render texture");
    m_bSaidNoScene = true;
    return;
  }
  // A scene under eight pixels has no bloom target to draw into.
  if (DownsampledSizeX <= 0 || DownsampledSizeY <= 0) return;
  RenderView* pView = Renderer::GetCurRenderingRenderView();
  QvRenderTarget* pA = Renderer::RequireRenderTarget(static_cast<unsigned short>(DownsampledSizeX),
                                                     static_cast<unsigned short>(DownsampledSizeY), DEFMT_A8R8G8B8,
                                                     RT_RENDERTARGET, true);
  QvRenderTarget* pB = Renderer::RequireRenderTarget(static_cast<unsigned short>(DownsampledSizeX),
                                                     static_cast<unsigned short>(DownsampledSizeY), DEFMT_A8R8G8B8,
                                                     RT_RENDERTARGET, true);
  // One request may succeed while the other fails, so both pointers are handed back before giving
  // up.
  if (!pA || !pB || !pA->m_pTexture || !pB->m_pTexture) {
    Renderer::RecycleRenderTarget(pA);
    Renderer::RecycleRenderTarget(pB);
    return;
  }
  m_pFrameBufferA->AttachRenderTarget(pA, nullptr);
  m_pFrameBufferB->AttachRenderTarget(pB, nullptr);
  RI_SetClearColor(Color(0, 0, 0, 1));
  // The pool rounds the targets up to powers of two. Every pass samples its source over the whole
  // texture, so each one also covers its whole target; the tap tables, in texture coordinates,
  // keep their width in scene pixels.
  const int nSmallX = pA->m_width, nSmallY = pA->m_height;

  // The gather goes into B so that two blur passes end in B again, where the blend expects the
  // result.
  m_pFrameBufferB->Apply();
  RI_SetViewPort(0, 0, nSmallX, nSmallY);
  RI_Clear(CF_COLOR);
  m_pGatherShader->ApplyNoTextures();
  m_pGatherShader->CommitTextureToGPU(DownSceneColorIdx, pSceneTexture);
  m_pGatherShader->SetPSParameter(DownSampleOffsetIdx, avDownSampleOffsets, int(sizeof(avDownSampleOffsets)));
  m_pGatherShader->SetPSParameter(BloomScaleAndThresholdIdx, &m_vBloomScaleAndThreshold,
                                  int(sizeof(m_vBloomScaleAndThreshold)));
  DrawPass(m_pGatherShader);
  m_pFrameBufferB->Cancel();

  // A target cannot be read while it is drawn into, hence the alternation between A and B.
  // Splitting the blur by axis costs 15 + 15 taps per pixel where a full 15 x 15 kernel would need
  // 225.
  if (m_bBlur) {
    m_pFrameBufferA->Apply();
    RI_SetViewPort(0, 0, nSmallX, nSmallY);
    m_pFilterShader->ApplyNoTextures();
    m_pFilterShader->CommitTextureToGPU(BlurSceneColorIdx, pB->m_pTexture);
    m_pFilterShader->SetPSParameter(BlurSampleOffsetIdx, avBlurSampleOffsetsV, int(sizeof(avBlurSampleOffsetsV)));
    m_pFilterShader->SetPSParameter(BlurSampleWeightsIdx, avBlurSampleWeightsV, int(sizeof(avBlurSampleWeightsV)));
    DrawPass(m_pFilterShader);
    m_pFrameBufferA->Cancel();

    // Second half of the blur, along y. It overwrites the gathered image in B, which the first
    // half has already consumed.
    m_pFrameBufferB->Apply();
    RI_SetViewPort(0, 0, nSmallX, nSmallY);
    m_pFilterShader->ApplyNoTextures();
    m_pFilterShader->CommitTextureToGPU(BlurSceneColorIdx, pA->m_pTexture);
    m_pFilterShader->SetPSParameter(BlurSampleOffsetIdx, avBlurSampleOffsetsH, int(sizeof(avBlurSampleOffsetsH)));
    m_pFilterShader->SetPSParameter(BlurSampleWeightsIdx, avBlurSampleWeightsH, int(sizeof(avBlurSampleWeightsH)));
    DrawPass(m_pFilterShader);
    m_pFrameBufferB->Cancel();
  }

  // The passes above left the viewport at the small target's size, so the view's own has to be set
  // again before the blend.
  int x = 0, y = 0, w = 0, h = 0;
  if (pView) pView->GetViewport(x, y, w, h);
  RI_SetViewPort(x, y, w, h);
  m_pBlendShader->ApplyNoTextures();
  m_pBlendShader->CommitTextureToGPU(BlendBlurColorIdx, pB->m_pTexture);
  m_pBlendShader->CommitTextureToGPU(BlendSceneColorIdx, pSceneTexture);
  m_pBlendShader->SetPSParameter(BlendBloomTintColorIdx, &m_vBloomTintColor, int(sizeof(m_vBloomTintColor)));
  DrawPass(m_pBlendShader);

  // Detached before recycling, so that these frame buffers no longer refer to targets the pool may
  // hand to someone else.
  m_pFrameBufferA->AttachRenderTarget(nullptr, nullptr);
  m_pFrameBufferB->AttachRenderTarget(nullptr, nullptr);
  Renderer::RecycleRenderTarget(pA);
  Renderer::RecycleRenderTarget(pB);
}

}  // namespace nsQV
