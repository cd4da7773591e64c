// What the renderer front end asks of the pieces built on top of it: render views, debug lines,
// fonts, particles, user interface, render targets, the resource database, and the platform's GL
// context. They stand above the front end, so it reaches them only through this table. Each
// group says which file fills it; an empty entry is skipped, so the front end runs (and is
// tested) without them.
#pragma once

#include <utility>

#include "Core/Math/QvMatrix.h"
#include "Core/Math/QvVector.h"

namespace nsQV {

class PostProcess;
class RenderView;
class Shader;

// What a view hands the frame globals before it renders.
struct SRenderViewFrame {
  Matrix4 matView;
  Matrix4 matProj;
  Matrix4 matViewProj;
  Vec3 vEyePos{0, 0, 0};
  unsigned nWidth = 0;
  unsigned nHeight = 0;
};

struct SRendererHooks {
  // Render views: ClientEngine/View/RenderView.cpp.
  RenderView* (*CreateRenderView)(unsigned nViewID, void* hWnd, int nWidth, int nHeight) = nullptr;
  void (*DestroyRenderView)(RenderView* pView) = nullptr;
  void (*GetRenderViewFrame)(RenderView* pView, SRenderViewFrame& frame) = nullptr;
  void (*RenderRenderView)(RenderView* pView) = nullptr;  // render side
  void (*OnSizeRenderView)(RenderView* pView) = nullptr;
  // Drops what the view collected for a frame that is not rendered (render side).
  void (*DiscardRenderViewFrame)(RenderView* pView) = nullptr;
  // The frame pools of draw batches, made and deleted with the renderer:
  // ClientEngine/View/DrawBatch.cpp.
  void (*CreateDrawBatchPools)() = nullptr;
  void (*DestroyDrawBatchPools)() = nullptr;

  // Debug lines: ClientEngine/Effects/DrawUtility.cpp.
  void (*InitDrawUtility)() = nullptr;
  void (*UnitDrawUtility)() = nullptr;
  // Whether a lines batch of that shader goes to a view's 2D line list.
  bool (*Is2DLineShader)(Shader* pShader) = nullptr;
  // Bloom: ClientEngine/Effects/BloomPostProcess.cpp. Create gives a pass ready to render, or
  // null when its shaders cannot be made.
  PostProcess* (*CreateBloomPostProcess)() = nullptr;
  void (*EnableBloomBlur)(PostProcess* pPass, bool bEnable) = nullptr;
  void (*DestroyBloomPostProcess)(PostProcess* pPass) = nullptr;
  // Fonts and text: ClientEngine/Text/QvFont.cpp.
  void (*InitFonts)() = nullptr;
  void (*UnitFonts)() = nullptr;
  void (*ResetAllFonts)() = nullptr;
  void (*RenderFonts)(RenderView* pView) = nullptr;
  void (*ClearFonts)() = nullptr;  // render side, after a view's text is drawn
  // Particle render buffers: ClientEngine/Particles/ParticleRender.cpp.
  void (*InitParticles)(int nMaxSprites, int nMaxTails) = nullptr;
  void (*UnitParticles)() = nullptr;
  void (*UploadParticleVertexData)() = nullptr;  // render side
  void (*ResetParticleVBUsage)() = nullptr;      // render side
  // User interface: ClientEngine/UI/UIRender.cpp.
  void (*InitUISystem)() = nullptr;
  void (*UnitUISystem)() = nullptr;
  void (*ResetUISystem)() = nullptr;
  void (*PrepareRenderUISystem)() = nullptr;
  void (*RenderUISystem)(RenderView* pView) = nullptr;
  void (*ClearUI)() = nullptr;  // render side, after a view's user interface is drawn
  Vec2 (*GetUIResolution)() = nullptr;
  // Render targets (ClientEngine/View/RenderTarget.cpp) and the resource database
  // (ClientEngine/Resource/ResourceDatabase.cpp).
  void (*ReleaseAllRenderTargets)() = nullptr;
  void (*ReleaseAllResources)() = nullptr;
  void (*CheckResourceLeak)() = nullptr;

  // The platform's GL context for the calling thread (the shell's GL view, Launcher/): the rendering thread takes it when it starts
  // and gives it back when it ends; the main thread gives it up before and takes it back after.
  void (*MakeRenderContextCurrent)() = nullptr;
  void (*ReleaseRenderContext)() = nullptr;
};

extern SRendererHooks g_RendererHooks;

// Calls a hook when it is set.
template <class Fn, class... Args>
inline void CallRendererHook(Fn* pfn, Args&&... args) {
  if (pfn) pfn(std::forward<Args>(args)...);
}

}  // namespace nsQV
