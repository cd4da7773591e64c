// The renderer front end: starts and stops the back end, keeps the render views, issues one frame
// per main-loop frame and paces the two sides with the frame fence so that at most one frame is
// in flight. All of its state is in the globals below; Renderer itself has no data.
#pragma once

#include <atomic>
#include <vector>

#include "ClientEngine/Render/DisplayMode.h"
#include "ClientEngine/Render/RenderCommands.h"
#include "ClientEngine/Render/RendererHooks.h"
#include "ClientEngine/Render/TextureFormat.h"
#include "Core/Math/QvMatrix.h"
#include "Core/Math/QvVector.h"

namespace nsQV {

class DrawBatch;
class QvRenderTarget;
class RenderView;
class TextureBase;

class Renderer {
 public:
  static Renderer* CreateRenderer();
  static Renderer* GetRenderer();
  static void DestoryRenderer();  // Unit, then the singleton goes

  // Starts the back end on the drawable the mode names (and the rendering thread when the mode
  // asks for one), then the default view and the pieces drawn with it. Again after success:
  // true, nothing done.
  static bool Init(DisplayMode& mode);
  // Releases every device resource, stops the back end and the rendering thread. Again: nothing.
  static void Unit();
  static const char* RendererName();

  // A view whose id is the next bit (1, 2, 4, ...; the 33rd gets 0); null without a view maker.
  static RenderView* CreateRenderView(void* hWnd, int nWidth, int nHeight);
  static std::vector<RenderView*>& GetRenderViews();
  static RenderView* GetDefaultRenderView();
  static RenderView* GetCurRenderingRenderView();

  // A texture straight from a PVR file (a path from the working folder), outside the resource
  // database; null, with a "ClientError" line, when it cannot be loaded. Main thread; defined
  // with the textures (ClientEngine/Resource/Texture.cpp).
  static TextureBase* LoadTextureFromFile(const char* szPath);

  // The render-target pool, defined with the targets (ClientEngine/View/RenderTarget.cpp). A
  // target of the size rounded up to powers of two (0 stays 0) and that format, kind and texture
  // flag: one given back before, else a new one the pool keeps. Null, with a "ClientError" line,
  // for a side beyond 32768 or the device's limit, or a target that cannot be made.
  static QvRenderTarget* RequireRenderTarget(unsigned short nWidth, unsigned short nHeight, EFormat eFormat,
                                             ERenderTargetType eType, bool bRTT);
  // Gives a pooled target back for the next RequireRenderTarget; the pool still owns it. Other
  // targets, and one already given back, are ignored.
  static void RecycleRenderTarget(QvRenderTarget* pTarget);
  // One Release on every pooled target; the pool is empty after.
  static void ReleaseAllRenderTargets();
  // The colour target of the frame-buffer view rendered last, for post-processing.
  static QvRenderTarget* GetCurSceneRT();
  static void SetCurSceneRT(QvRenderTarget* pTarget);

  static void WaitRenderComplete();
  static void WaitAllResourceRelease();

  // Main thread, once per frame: waits for the previous frame, deletes the resources released
  // one or two frames ago and submits this frame. Nothing before a successful Init.
  static void IssueRendering();
  // Main thread, for a frame that is not rendered: the views drop what they collected, the
  // draw-batch pools recycle and released resources go as with a rendered frame, so nothing
  // piles up while rendering is off.
  static void DiscardFrame();
  static void BeginRender();           // render side
  static void PerformanceRendering();  // render side
  static void EndRender();             // render side

  // Main thread: a new drawable size; see the rules in the source. Nothing before a successful
  // Init.
  static void Reset(unsigned long nWidth, unsigned long nHeight, void* hWnd, bool bFullScreen, bool bForce);
  // Render side: device-dependent resources released and rebuilt.
  static void OnReset(DisplayMode& mode);

 private:
  Renderer();
  ~Renderer();
};

extern Renderer* g_pRenderer;
extern DisplayMode g_DisplayMode;
extern bool g_bInitRenderer;
extern std::vector<RenderView*> g_renderViews;
extern RenderView* g_pDefautlRenderView;
extern unsigned g_RenderViewID;

// Render side: what is being drawn.
extern RenderView* g_pCurRenderView;
extern DrawBatch* g_pCurDrawBatch;
extern QvRenderTarget* g_pCurSceneRT;
extern Matrix4 g_matWiewProj;
extern Matrix4 g_matWiew;
extern Matrix4 g_matProj;
extern Matrix4 g_matWorld;
extern Vec3 g_vEyePos;
extern Vec3 g_vCameraRight;
extern Vec3 g_vCameraUp;
extern Vec3 g_vCameraDir;
extern Vec4 g_vScreenSize;   // (width, height, 1/width, 1/height) of the view being rendered
extern Vec4 g_vUIResolution;  // (x, y, 1/x, 1/y) of the user interface, else g_vScreenSize

}  // namespace nsQV
