// Drawing the user interface. Each issued frame the tree is laid out and every visible, textured
// element adds one quad to a map ordered by effective priority, then texture address; the first
// render view takes the whole map as one UI draw batch whose runs (one per priority and texture)
// are copied into one 256-quad dynamic vertex buffer and drawn with the font system's quad
// index buffer and the UI shader.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "ClientEngine/Render/DrawBatchPool.h"
#include "ClientEngine/Text/ScreenQuads.h"
#include "ClientEngine/View/DrawBatch.h"

namespace nsQV {

class QvUIElement;
class RenderView;
class Shader;
class TextureBase;

// One quad in UI units: top-left, top-right, bottom-left, bottom-right.
struct SRenderUIPrimitive {
  SScreenVertex vertices[4];
};
static_assert(sizeof(SRenderUIPrimitive) == kQuadBytes, "a UI quad is four screen vertices");

using UIPrimitiveArray = std::vector<SRenderUIPrimitive>;
// Effective priority ascending, then texture address ascending.
using UIBatchPrimitives = std::map<int32_t, std::map<TextureBase*, UIPrimitiveArray>>;

// One (priority, texture) run.
class UIDrawSubBatch final : public DrawBatch {
 public:
  TextureBase* m_pTexture = nullptr;
  UIPrimitiveArray m_pPrimitives;
};

// A frame's user interface for one view, from the renderer's frame pool.
class UIDrawBatch final : public DrawBatch {
 public:
  // Uploads every run into the shared vertex buffer, then draws them in order (render side).
  void ActualRender(Shader* pShader) override;

  std::vector<UIDrawSubBatch> m_pSubBatches;
  uint32_t m_nNeedLockVBSize = 0;  // 80 bytes per quad
};

extern UIBatchPrimitives g_mUIBatchPrimitives;  // main thread
extern QvVBO* g_pUIVBO;
extern const uint32_t g_nUIVBSize;   // 20480 bytes: 256 quads
extern uint32_t g_nUIVBUsedSize;     // render side; 0 between views
extern Shader* g_pUIShader;
extern Shader* g_pCurUIShader;
extern int g_nTextureIdx;            // the UI shader's slot of "UISampler"
extern TDrawBatchPoolManager<UIDrawBatch, 4>* g_UIDrawBatchPoolMgr;

// Main thread; run by the UI system's start and stop.
void InitUIRenderResouces();
void UnitUIRenderResources();
// Layout pass over the whole tree, then one quad per active, textured element with a look.
void PrepareRenderUISystem();
// The frame's UI command for the view: the first view of a frame takes every quad.
void RenderUISystem(RenderView* pView);
void BatchRenderData(QvUIElement* pElement, int nPriority);
// Render side.
UIDrawBatch* RequireUIDrawBatch();

}  // namespace nsQV
