/*
 * Turns live particles into vertices and gets them drawn, sprites as quads and trails as strips,
 * through one shared vertex buffer per kind. SubmitEmmiterDraw enqueues a command whose
 * constructor copies the emitter's vertices into a buffer of its own; Execute commits a batch to
 * the view and queues those bytes. UploadParticleVertexDataToGPU then copies the queues into the
 * vertex buffers and sets the batches' offsets, so it has to run after the commands and before the
 * batches are drawn. ResetParticleVBUsageSize empties the queues and rewinds the write positions.
 * InitParticleRender must have created the buffers first, or submissions are ignored.
 */
#include "ClientEngine/Particles/ParticleRender.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "ClientEngine/Material/Shader.h"
#include "ClientEngine/Mesh/InputLayout.h"
#include "ClientEngine/Particles/DeEmmiters.h"
#include "ClientEngine/Particles/ParticleHooks.h"
#include "ClientEngine/Particles/ParticleModule.h"
#include "ClientEngine/Render/RenderCommands.h"
#include "ClientEngine/Render/RenderInterface.h"
#include "ClientEngine/Render/RenderStates.h"
#include "ClientEngine/Render/Renderer.h"
#include "ClientEngine/Render/RendererHooks.h"
#include "ClientEngine/Render/ShaderParameters.h"
#include "ClientEngine/Text/ScreenQuads.h"
#include "ClientEngine/View/DrawBatch.h"
#include "ClientEngine/View/RenderView.h"
#include "Core/Base/QvAssert.h"
#include "Core/Base/QvLog.h"
#include "Core/IO/QvStream.h"

namespace nsQV {

InputLayout* g_pParticleIL = nullptr;
InputLayout* g_pTailIL = nullptr;
QvVBO* g_pParticleVBO = nullptr;
QvVBO* g_pTailVBO = nullptr;
uint32_t g_nParticleSpriteVBSize = 0;
uint32_t g_nTailSpriteVBSize = 0;
// Vertices waiting for upload. A record owns its pData, and null there marks one already handled;
// the entries themselves stay until ResetParticleVBUsageSize.
std::vector<SParticleVertexData> g_SpriteVertexDatas;
std::vector<SParticleVertexData> g_TailVertexDatas;
uint32_t g_nUploadSpriteGPUBufferSize = 0;
uint32_t g_nUploadTailGPUBufferSize = 0;
uint32_t g_nSpriteVBUsedSize = 0;
uint32_t g_nTailVBUsedSize = 0;

namespace {

QvRefObject* CreateEmmiterMaterial(int nEmmiterType, const TName& blendName, const TName& texturePath);

// Fills the hooks during static initialisation; the bool merely gives the lambda something to
// initialise. The InitParticles wrapper drops InitParticleRender's result, so its caller does not
// learn of a refusal.
const bool s_bHooked = [] {
  g_RendererHooks.InitParticles = [](int nMaxSprites, int nMaxTails) { InitParticleRender(nMaxSprites, nMaxTails); };
  g_RendererHooks.UnitParticles = &UnitParticleRender;
  g_RendererHooks.UploadParticleVertexData = &UploadParticleVertexDataToGPU;
  g_RendererHooks.ResetParticleVBUsage = &ResetParticleVBUsageSize;
  g_ParticleHooks.CreateEmmiterMaterial = &CreateEmmiterMaterial;
  return true;
}();

// The screen alignment of the batch being drawn.
class ScreenAlignTypeBuilder final : public ParameterBuilder {
 public:
  ScreenAlignTypeBuilder() : ParameterBuilder(PARTICLE_SCREEN_ALIGN_TYPE) {}
  const unsigned char* Build(int& nBytes) override {
    if (!g_pCurDrawBatch) {
      nBytes = 0;
      return nullptr;
    }
    nBytes = sizeof(float);
    return reinterpret_cast<const unsigned char*>(&g_pCurDrawBatch->m_fParticleSAType);
  }
};

template <class T>
void ReleaseAndClear(T*& p) {
  // Null is accepted and the pointer is cleared, so InitParticleRender can call UnitParticleRender
  // before anything exists.
  if (p) p->Release();
  p = nullptr;
}

InputLayout* MakeLayout(std::initializer_list<VertexElement> elements) {
  InputLayout* pLayout = new InputLayout;
  for (const VertexElement& e : elements) pLayout->AddElement(e);
  pLayout->InitRenderResource();
  return pLayout;
}

VertexElement Element(EDataType eType, uint8_t nCount, EVertexElementUsage eUsage) {
  return VertexElement(eType, nCount, eUsage, 0);
}

// Each channel's byte clamped to [0, 255]; red in the low byte.
uint32_t PackParticleColor(const Color& c) {
  // (1, 0.5, 0, 1) gives the bytes 255, 127, 0, 255, that is 0xFF007FFF: 127.5 is cut, not
  // rounded.
  const auto byte = [](float f) {
    const float v = f * 255.0f;
    return v > 0.0f ? uint32_t(std::min(v, 255.0f)) : 0u;  // also 0 for not a number
  };
  return byte(c.r) | byte(c.g) << 8 | byte(c.b) << 16 | byte(c.a) << 24;
}

void FreeRecord(SParticleVertexData& record) {
  if (record.pData) record.pData->Release();
  record.pData = nullptr;
  record.nBytes = 0;
}

// For a batch the view already holds: zero counts leave it in place with nothing to draw.
void DrawNothing(DrawBatch* pBatch) {
  pBatch->numIndices = 0;
  pBatch->numPrimitive = 0;
  pBatch->nVertexCount = 0;
}

// Copies one queue into its buffer from the write position (from 0 when the queue does not fit
// after it). Records past the capacity, or whose quads the shared index buffer cannot reach,
// are dropped with one line for the upload.
void UploadQueue(std::vector<SParticleVertexData>& queue, uint32_t nTotal, uint32_t nCapacity, QvVBO* pVBO,
                 uint32_t& nUsed, uint32_t nVertexSize, bool bSprites) {
  if (nTotal == 0 || queue.empty()) return;
  // Summed in 64 bits so that it cannot wrap. Going back to 0 also selects the discard mapping
  // below.
  if (uint64_t(nUsed) + nTotal > nCapacity) nUsed = 0;
  const uint32_t nIndexBytes = (bSprites && g_pFontIBO) ? g_pFontIBO->m_Data.GetSize() : 0;
  uint32_t nEnd = nUsed;
  uint64_t nDropped = 0;
  // The first pass decides what fits and finds the end, so that the mapping covers just the bytes
  // to be written. A dropped record does not move nEnd, so a smaller one after it may still fit.
  for (SParticleVertexData& record : queue) {
    if (!record.pData) continue;
    const uint32_t nVertexOffset = nEnd / nVertexSize;
    // A quad has 4 vertices and 6 indices of 2 bytes. 3 quads at vertex 8 end at vertex 20, so (20
    // / 4) * 6 * 2 = 60 index bytes must exist.
    const uint64_t nIndexEnd = (uint64_t(nVertexOffset + record.nBytes / nVertexSize) / 4) * 6 * sizeof(uint16_t);
    const bool bFits = pVBO && uint64_t(nEnd) + record.nBytes <= nCapacity && (!bSprites || nIndexEnd <= nIndexBytes);
    if (!bFits) {
      nDropped += record.nBytes;
      DrawNothing(record.pBatch);
      FreeRecord(record);
      continue;
    }
    nEnd += record.nBytes;
  }
  if (nDropped)
    WriteLog("ClientError", "Too many particles in one frame: %llu vertex bytes are not drawn",
             static_cast<unsigned long long>(nDropped));
  if (nEnd == nUsed) return;
  // Discarding at 0 gives fresh storage while the GPU may still read the old; further on,
  // no-overwrite promises that the bytes before nUsed are left alone.
  uint8_t* pMapped = static_cast<uint8_t*>(RI_MapVertexBuffer(pVBO->m_nHandle, int(nUsed), int(nEnd - nUsed),
                                                              nUsed == 0 ? WRITE_DISCARD : MAP_WRITE_NO_OVERWRITE));
  const uint32_t nStart = nUsed;
  // The second pass meets the kept records in the same order and so arrives at the offsets the
  // first pass tested.
  for (SParticleVertexData& record : queue) {
    if (!record.pData) continue;
    QV_ASSERT(nUsed % nVertexSize == 0);
    DrawBatch* pBatch = record.pBatch;
    pBatch->nVertexOffset = nUsed / nVertexSize;
    if (bSprites) pBatch->nIndexOffset = (pBatch->nVertexOffset / 4) * 6;
    if (pMapped) {
      std::memcpy(pMapped + (nUsed - nStart), record.pData->GetData(0), record.nBytes);
    } else {
      // The mapping failed, so the batch must not draw bytes that were not written; the record is
      // still freed below.
      DrawNothing(pBatch);
    }
    nUsed += record.nBytes;
    FreeRecord(record);
  }
  if (pMapped) RI_UnMapVertexBuffer(pVBO->m_nHandle);
}

// The emitter's vertices of the frame, drawn by one batch of the view.
class CommiteDrawBatch final : public TRenderCommand<CommiteDrawBatch> {
 public:
  // The vertices are built here, so Execute does not need the emitter any more. The view and
  // shader are held as plain pointers and must last until Execute.
  CommiteDrawBatch(RenderView* pView, ParticleEmmiterBase* pEmmiter, float fScaleX)
      : m_pView(pView), m_pShader(pEmmiter->GetMaterial()), m_eType(pEmmiter->GetType()) {
    m_Data.topology = pEmmiter->m_eTopology;
    m_Data.m_fParticleSAType = float(pEmmiter->m_nScreenAlignType);
    const uint32_t nLive = uint32_t(pEmmiter->GetActiveParticleCount());
    uint32_t n = 0;
    if (m_eType == EMMITER_SPRITE) {
      m_Data.pVBO = g_pParticleVBO;
      m_Data.pIBO = g_pFontIBO;
      m_Data.pInputLayout = g_pParticleIL;
      m_pBytes = new QvAlignedBuffer(nLive * kSpriteBytes, nullptr);
      n = uint32_t(UpdateRenderContent(*static_cast<DeEmmiterSprite*>(pEmmiter), fScaleX,
                                       reinterpret_cast<SpriteVertex*>(m_pBytes->GetData(0))));
      m_nBytes = n * kSpriteBytes;
      m_Data.nVertexCount = 4 * n;
      m_Data.numPrimitive = 2 * n;
      m_Data.numIndices = 6 * n;
    } else if (m_eType == EMMITER_TRAIL) {
      m_Data.pVBO = g_pTailVBO;
      m_Data.pInputLayout = g_pTailIL;
      m_pBytes = new QvAlignedBuffer(nLive * kTailNodeBytes, nullptr);
      n = uint32_t(UpdateRenderContent(*static_cast<DeEmmiterTrail*>(pEmmiter),
                                       reinterpret_cast<TailVertex*>(m_pBytes->GetData(0))));
      m_nBytes = n * kTailNodeBytes;
      m_Data.nVertexCount = 2 * n;
      // Two vertices per node and two triangles per gap: 5 nodes give 10 vertices and 8 triangles.
      // n is unsigned, so without the test 0 nodes would wrap to a huge count.
      m_Data.numPrimitive = n >= 1 ? 2 * n - 2 : 0;
    }
    QV_ASSERT(n <= nLive);
  }
  CommiteDrawBatch(const CommiteDrawBatch&) = delete;
  CommiteDrawBatch& operator=(const CommiteDrawBatch&) = delete;
  ~CommiteDrawBatch() override {
    if (m_pBytes) m_pBytes->Release();
  }

  void Execute() {
    if (m_nBytes == 0 || !m_pShader) return;
    DrawBatch* pBatch = m_Data.CreateDrawBatch();
    pBatch->m_fParticleSAType = m_Data.m_fParticleSAType;
    m_pView->CommitDrawBatch(m_pShader, pBatch);
    const bool bSprites = m_eType == EMMITER_SPRITE;
    (bSprites ? g_SpriteVertexDatas : g_TailVertexDatas).push_back({pBatch, m_pBytes, m_nBytes});
    // The queue owns the buffer now; otherwise the destructor would release it as well.
    m_pBytes = nullptr;
    (bSprites ? g_nUploadSpriteGPUBufferSize : g_nUploadTailGPUBufferSize) += m_nBytes;
  }

 private:
  DrawBatchData m_Data;
  RenderView* m_pView;
  Shader* m_pShader;
  EEmmiterType m_eType;
  QvAlignedBuffer* m_pBytes = nullptr;  // released with the command unless queued
  uint32_t m_nBytes = 0;
};

// Must stay in step with DestBlend, as the two form one equation. A name that matches nothing gets
// ordinary alpha blending: at alpha 0.25, a quarter of the particle plus three quarters of the
// background.
Blend SourceBlend(const std::string& name) {
  if (name.find("AlphaBlendSrcInvSrc") != std::string::npos) return BLEND_SRCALPHA;
  if (name.find("AlphaBlendSrcOne") != std::string::npos) return BLEND_SRCALPHA;
  if (name.find("AlphaBlendOneOne") != std::string::npos) return BLEND_ONE;
  return BLEND_SRCALPHA;
}

Blend DestBlend(const std::string& name) {
  if (name.find("AlphaBlendSrcInvSrc") != std::string::npos) return BLEND_INVSRCALPHA;
  if (name.find("AlphaBlendSrcOne") != std::string::npos) return BLEND_ONE;
  if (name.find("AlphaBlendOneOne") != std::string::npos) return BLEND_ONE;
  return BLEND_INVSRCALPHA;
}

QvRefObject* CreateEmmiterMaterial(int nEmmiterType, const TName& blendName, const TName& texturePath) {
  const bool bSprite = nEmmiterType == EMMITER_SPRITE;
  if (!bSprite && nEmmiterType != EMMITER_TRAIL) return nullptr;
  Shader* pShader = Shader::CreateShaderFromFile("VertexColor.fsh", bSprite ? "ParticleSprite.vsh" : "ParticleTail.vsh");
  if (!pShader) return nullptr;
  pShader->AttachOverlayStates(bSprite);
  // A std::string must not be built from a null pointer, so a name without a string becomes empty
  // and takes the default blend.
  const std::string name = blendName.GetString() ? blendName.GetString() : "";
  SBlendDesc blend;
  blend.BlendEnable[0] = true;
  blend.SrcBlend = SourceBlend(name);
  blend.DestBlend = DestBlend(name);
  pShader->AttachState(CreateState(blend));
  SSamplerDesc sampler;
  sampler.Filter = FILTER_MIN_MAG_MIP_LINEAR;
  pShader->BindSampler("sBaseTex", sampler);
  std::string path = texturePath.GetString() ? texturePath.GetString() : "";
  std::replace(path.begin(), path.end(), '\\', '/');
  pShader->BindTextureRes("sBaseTex", TName(path.c_str()));
  return pShader;
}

}  // namespace

bool InitParticleRender(int nSprites, int nTailNodes) {
  QV_CHECK_MAIN_THREAD();
  // Checked before anything is released, so a refused call leaves the current buffers as they
  // were. The shared index buffer limits the sprites, the largest int the trail bytes.
  if (nSprites < 1 || uint32_t(nSprites) > kAddressableQuads || nTailNodes < 2 ||
      uint64_t(nTailNodes) * kTailNodeBytes > 0x7FFFFFFF)
    return false;
  UnitParticleRender();
  // Must match the vertex that UpdateRenderContent fills: the normal slot carries the previous
  // position, the tangent slot the size and the blend weight the rotation.
  g_pParticleIL = MakeLayout({Element(DT_FLOAT, 4, DU_POSITION), Element(DT_FLOAT, 3, DU_NORMAL),
                              Element(DT_FLOAT, 3, DU_TANGENT), Element(DT_FLOAT, 1, DU_BLENDWEIGHT),
                              Element(DT_UBYTE, 4, DU_COLOR), Element(DT_FLOAT, 2, DU_TEXCOORD)});
  g_nParticleSpriteVBSize = uint32_t(nSprites) * kSpriteBytes;
  g_pParticleVBO = new QvVBO(g_nParticleSpriteVBSize, nullptr, true);
  g_pParticleVBO->InitRenderResource();
  g_nTailSpriteVBSize = uint32_t(nTailNodes) * kTailNodeBytes - kTailNodeBytes;
  g_pTailVBO = new QvVBO(g_nTailSpriteVBSize, nullptr, true);
  g_pTailVBO->InitRenderResource();
  g_pTailIL = MakeLayout({Element(DT_FLOAT, 4, DU_POSITION), Element(DT_UBYTE, 4, DU_COLOR),
                          Element(DT_FLOAT, 2, DU_TEXCOORD)});
  // A local static is built on the first successful call and kept, so initialising again does not
  // make a second one.
  static ScreenAlignTypeBuilder s_builder;
  return true;
}

// Leaves the queues and sizes alone; UploadQueue drops records still waiting when it finds the
// buffer null.
void UnitParticleRender() {
  ReleaseAndClear(g_pParticleIL);
  ReleaseAndClear(g_pTailIL);
  ReleaseAndClear(g_pParticleVBO);
  ReleaseAndClear(g_pTailVBO);
}

void UploadParticleVertexDataToGPU() {
  UploadQueue(g_SpriteVertexDatas, g_nUploadSpriteGPUBufferSize, g_nParticleSpriteVBSize, g_pParticleVBO,
              g_nSpriteVBUsedSize, sizeof(SpriteVertex), true);
  UploadQueue(g_TailVertexDatas, g_nUploadTailGPUBufferSize, g_nTailSpriteVBSize, g_pTailVBO, g_nTailVBUsedSize,
              sizeof(TailVertex), false);
}

void ResetParticleVBUsageSize() {
  for (auto* queue : {&g_SpriteVertexDatas, &g_TailVertexDatas}) {
    // Records that were not uploaded still own their bytes, which clear() alone would leak.
    for (SParticleVertexData& record : *queue) FreeRecord(record);
    queue->clear();
  }
  g_nUploadSpriteGPUBufferSize = g_nUploadTailGPUBufferSize = 0;
  g_nSpriteVBUsedSize = g_nTailVBUsedSize = 0;
}

int UpdateRenderContent(const DeEmmiterSprite& emmiter, float fScaleX, SpriteVertex* pOut) {
  static const float kCornerUV[4][2] = {{0, 1}, {1, 1}, {0, 0}, {1, 0}};
  const int nLive = emmiter.GetActiveParticleCount();
  for (int i = 0; i < nLive; ++i) {
    const ParticleData& p = emmiter.GetLiveParticle(i);
    const uint32_t color = PackParticleColor(p.cColor);
    for (int k = 0; k < 4; ++k, ++pOut) {
      pOut->x = p.vPosition.x;
      pOut->y = p.vPosition.y;
      pOut->z = p.vPosition.z;
      // The four vertices share the particle's centre; w, 0 to 3, tells them apart for the vertex
      // shader and follows the order of kCornerUV.
      pOut->w = float(k);
      pOut->vPrevPosition = p.vPrevPosition;
      pOut->vSize = p.vSize * fScaleX;
      pOut->fRotation = p.fRotation;
      pOut->color = color;
      Vec3 uv(kCornerUV[k][0], kCornerUV[k][1], 0.0f);
      p.tmUV.TransformCoord(uv);
      pOut->u = uv.x;
      pOut->v = uv.y;
    }
  }
  return nLive;
}

int UpdateRenderContent(DeEmmiterTrail& emmiter, TailVertex* pOut) {
  const int nNodes = emmiter.GetNodeCount();
  if (nNodes < 2) return 0;
  Transform& tmUV = emmiter.m_UVTransform;
  if (const DeEM_SubImage* pSubImage = emmiter.GetSubImage()) {
    pSubImage->UpdateUVTransform(tmUV, emmiter.m_fTotalTime);
  } else {
    // The transform is a member that still holds the last call's values, so it has to be reset
    // when no sub-image does it.
    tmUV.MakeIdentity();
  }
  if (DeEM_UvAnimation* pUvAnimation = emmiter.GetUvAnimation())
    pUvAnimation->UpdateUVTransform(tmUV, emmiter.m_fTotalTime);
  const float fStep = 1.0f / float(nNodes);
  // Slides the texture by a fraction of a node step. With 4 nodes and an accumulator of 0.5, v
  // runs 0.125, 0.375, 0.625, 0.875, and is flipped when stored below.
  const float fShift = emmiter.m_fSpawnAccumulator * fStep;
  const uint16_t* pOrder = emmiter.GetTrailOrder();
  for (int j = 0; j < nNodes; ++j) {
    const uint32_t index = pOrder[j];
    const uint32_t color = PackParticleColor(emmiter.GetParticles()[index].cColor);
    const Vec3* pFollow = emmiter.GetFollowPoints(index);
    const float v = float(j) * fStep + fShift;
    for (int side = 0; side < 2; ++side, ++pOut) {
      pOut->x = pFollow[side].x;
      pOut->y = pFollow[side].y;
      pOut->z = pFollow[side].z;
      pOut->w = 1.0f;
      pOut->color = color;
      const Vec3 uv = tmUV.TransformCoord(Vec3(float(side), v, 0.0f));
      pOut->u = uv.x;
      pOut->v = 1.0f - uv.y;
    }
  }
  return nNodes;
}

void SubmitEmmiterDraw(RenderView* pView, ParticleEmmiterBase* pEmmiter, float fScaleX) {
  QV_CHECK_MAIN_THREAD();
  if (!pView || !pEmmiter || !pEmmiter->IsVisible() || pEmmiter->GetActiveParticleCount() < 1) return;
  const int nType = pEmmiter->GetType();
  // Turned away before a command is made; the command has vertices for sprites and trails and no
  // other type.
  if (nType == 1 || nType == 4) return;
  // Without the shared buffers nothing can be drawn.
  if (!g_pParticleVBO || !g_pTailVBO) return;
  EnqueueRenderCommand<CommiteDrawBatch>(pView, pEmmiter, fScaleX);
}

}  // namespace nsQV
