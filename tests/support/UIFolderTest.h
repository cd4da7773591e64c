// User-interface tests on a resource folder of their own: the UI system started on the calling
// thread, and everything the test left released at the end, frames of pending releases included.
#pragma once

#include <gtest/gtest.h>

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

}  // namespace qvtest
