// The user interface's life with the renderer: the root from start to stop, and the pixel scale
// after every reset.
#include "ClientEngine/Render/Renderer.h"
#include "ClientEngine/Render/RendererHooks.h"
#include "ClientEngine/UI/UIElement.h"
#include "ClientEngine/View/RenderView.h"

namespace nsQV {

namespace {

const bool s_bHooked = [] {
  g_RendererHooks.InitUISystem = &InitUISystem;
  g_RendererHooks.UnitUISystem = &UnitUISystem;
  g_RendererHooks.ResetUISystem = &ResetUISystem;
  g_RendererHooks.GetUIResolution = [] { return Vec2(g_UIResolution.width, g_UIResolution.height); };
  return true;
}();

void RResetUIRect(QvUIElement* pElement) {
  pElement->ReCalculateRect();
  for (QvUIElement* pChild : pElement->GetChildren()) RResetUIRect(pChild);
}

}  // namespace

void InitUISystem() {
  g_UIResolution.scale_x = g_UIResolution.scale_y = 1.0f;
  if (g_2DUIRoot) return;
  g_2DUIRoot = new QvUIElement();
  g_2DUIRoot->SetName(TName("VIZ-UIRoot"));
}

void UnitUISystem() {
  if (!g_2DUIRoot) return;
  QvUIElement* pRoot = g_2DUIRoot;
  g_2DUIRoot = nullptr;
  pRoot->Release();
}

void ResetUISystem() {
  const RenderView* pView = Renderer::GetDefaultRenderView();
  // Without a default view there is no screen to scale to.
  if (pView && g_UIResolution.width > 0 && g_UIResolution.height > 0) {
    g_UIResolution.scale_x = float(pView->GetWidth()) / g_UIResolution.width;
    g_UIResolution.scale_y = float(pView->GetHeight()) / g_UIResolution.height;
  } else {
    g_UIResolution.scale_x = g_UIResolution.scale_y = 1.0f;
  }
  if (g_2DUIRoot) RResetUIRect(g_2DUIRoot);
}

}  // namespace nsQV
