// User-interface tests on a resource folder of their own: the UI system started on the calling
// thread, and everything the test left released at the end, frames of pending releases included.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "ClientEngine/Render/DeviceResource.h"
#include "ClientEngine/Resource/ResourceDatabase.h"
#include "ClientEngine/UI/UIElement.h"
#include "Core/Base/QvThread.h"
#include "Core/IO/QvFileSystem.h"
#include "support/TempDir.h"

namespace qvtest {

class UIFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    nsQV::g_nMainThreadID = nsQV::g_nRenderingThreadID = nsQV::OS_GetCurrentThreadID();
    nsQV::QvFileSystem::SetResourcePath(m_dir.Path().c_str());
    nsQV::InitUISystem();
  }
  void TearDown() override {
    nsQV::UnitUISystem();
    nsQV::ResourceDatabase::ReleaseAllResources();
    // Released elements wait for a later frame: these are those frames.
    while (nsQV::QvDeviceResource::HasPendingReleaseResource())
      nsQV::QvDeviceResource::ReleaseAllPreFramePendingResources();
  }

  TempDir m_dir;
};

#ifdef QV_UIGEN
// Runs the layout tool (its path defined for the suites that use it) over a description, into
// the folder's szOut; the tool's exit status.
inline int MakeLayout(const TempDir& dir, const std::string& strText, const char* szOut) {
  dir.WriteFile("layout.txt", strText);
  const std::string strCommand =
      std::string(QV_UIGEN) + " " + (dir / "layout.txt") + " " + (dir / szOut) + " 2>/dev/null";
  return std::system(strCommand.c_str());
}
#endif

}  // namespace qvtest
