// Particle rendering: two dynamic vertex buffers shared by every particle system, one of sprite
// quads and one of trail ribbons. Each frame the main thread writes each drawable emitter's
// vertices into a CPU buffer of its own and submits one command per emitter and view; on the
// render side the command becomes a draw batch of the view and its bytes join the frame's upload
// queue, which is copied into the shared buffers (one map per buffer) before the views render.
// Sprites draw through the quad index buffer of the fonts; trails draw as triangle strips.
#pragma once

#include <cstdint>
#include <vector>

#include "Core/Math/QvVector.h"

namespace nsQV {

class DeEmmiterSprite;
class DeEmmiterTrail;
class DrawBatch;
class InputLayout;
class ParticleEmmiterBase;
class QvAlignedBuffer;
class QvVBO;
class RenderView;

struct SpriteVertex {
  float x, y, z, w;  // the particle's position; w: corner number 0..3
  Vec3 vPrevPosition;
  Vec3 vSize;  // current size times the system's local scale x
  float fRotation;
  uint32_t color;  // red in the low byte
  float u, v;
};
static_assert(sizeof(SpriteVertex) == 56, "the sprite vertex is 56 bytes");

struct TailVertex {
  float x, y, z, w;  // a follow point; w = 1
  uint32_t color;
  float u, v;
};
static_assert(sizeof(TailVertex) == 28, "the trail vertex is 28 bytes");

constexpr uint32_t kSpriteBytes = 4 * sizeof(SpriteVertex);  // per particle
constexpr uint32_t kTailNodeBytes = 2 * sizeof(TailVertex);  // per trail node

// One emitter's vertices of the frame, waiting for the upload; the bytes are owned.
struct SParticleVertexData {
  DrawBatch* pBatch;
  QvAlignedBuffer* pData;
  uint32_t nBytes;
};

extern InputLayout* g_pParticleIL;
extern InputLayout* g_pTailIL;
extern QvVBO* g_pParticleVBO;
extern QvVBO* g_pTailVBO;
extern uint32_t g_nParticleSpriteVBSize;
extern uint32_t g_nTailSpriteVBSize;
// Render side.
extern std::vector<SParticleVertexData> g_SpriteVertexDatas;
extern std::vector<SParticleVertexData> g_TailVertexDatas;
extern uint32_t g_nUploadSpriteGPUBufferSize;
extern uint32_t g_nUploadTailGPUBufferSize;
extern uint32_t g_nSpriteVBUsedSize;
extern uint32_t g_nTailVBUsedSize;

// Main thread. The layouts and buffers for nSprites sprites and nTailNodes - 1 trail node pairs,
// after releasing any made before. Sprites must be at least 1 and within the quads the 16-bit
// font indices address, trail nodes at least 2; false (and nothing made) otherwise.
bool InitParticleRender(int nSprites, int nTailNodes);
void UnitParticleRender();

// Render side, once per frame before the views render. Records that do not fit in what is left
// of their buffer are skipped: their batches draw nothing. Copied records are emptied, so a
// second upload in the same frame copies nothing again.
void UploadParticleVertexDataToGPU();
// Render side, after the views rendered: both queues, totals and write positions start over.
void ResetParticleVBUsageSize();

// The emitters' vertices; each returns the particles or nodes written.
int UpdateRenderContent(const DeEmmiterSprite& emmiter, float fScaleX, SpriteVertex* pOut);
// Fewer than 2 nodes write nothing. Prepares the trail's texture transform first.
int UpdateRenderContent(DeEmmiterTrail& emmiter, TailVertex* pOut);

// Main thread: one command drawing the emitter in the view when it is visible, of a drawn type
// (not 1 or 4) and has live particles; fScaleX is its system's local scale x.
void SubmitEmmiterDraw(RenderView* pView, ParticleEmmiterBase* pEmmiter, float fScaleX);

}  // namespace nsQV
