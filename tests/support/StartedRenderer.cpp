/*
 * Starts the renderer over the test's folder and undoes it in reverse: extra views, renderer, file
 * paths, then the GL state of the base fixture. The paths must be set before Renderer::Init, and
 * the console output of starting and stopping is captured and dropped.
 */
#include "StartedRenderer.h"

#include <algorithm>

#include "ClientEngine/Render/DisplayMode.h"
#include "ClientEngine/Render/Renderer.h"
#include "ClientEngine/View/RenderView.h"
#include "Core/Base/QvThread.h"
#include "Core/IO/QvFileSystem.h"

namespace qvtest {

using namespace nsQV;

void StartedRendererTest::SetUp() {
  GLStateTest::SetUp();
  // The calling thread is recorded as the main one before the renderer is created.
  g_nMainThreadID = OS_GetCurrentThreadID();
  QvFileSystem::SetResourcePath(m_dir.Path().c_str());
  m_dir.MakeDir("Shaders/GLES/");
  QvFileSystem::SetShaderPath("Shaders/GLES/");
  Renderer::CreateRenderer();
  DisplayMode mode;
  testing::internal::CaptureStdout();
  ASSERT_TRUE(Renderer::Init(mode));
  testing::internal::GetCapturedStdout();
}

void StartedRendererTest::TearDown() {
  // Views made by the test outlive the renderer; the test owns them.
  for (RenderView* pView : g_renderViews) {
    if (pView != g_pDefautlRenderView) delete pView;
  }
  // The deleted views' pointers leave the shared list before the renderer is destroyed, so it
  // cannot meet them there; the default view stays in it.
  g_renderViews.erase(std::remove_if(g_renderViews.begin(), g_renderViews.end(),
                                     [](RenderView* p) { return p != g_pDefautlRenderView; }),
                      g_renderViews.end());
  testing::internal::CaptureStdout();
  Renderer::DestoryRenderer();
  testing::internal::GetCapturedStdout();
  QvFileSystem::SetShaderPath(nullptr);
  QvFileSystem::SetResourcePath("");
  GLStateTest::TearDown();
}

}  // namespace qvtest
