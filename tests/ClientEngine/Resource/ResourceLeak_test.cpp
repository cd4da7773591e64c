// The leak check at shutdown, in a binary without GL so that the death test can fork.
#include <gtest/gtest.h>
#include <unistd.h>

#include "ClientEngine/Render/RenderCommands.h"
#include "ClientEngine/Resource/ResourceDatabase.h"

using namespace nsQV;

namespace {

TEST(CheckResourceLeak, NamesWhatIsLeftAndStops) {
  g_nMainThreadID = OS_GetCurrentThreadID();
  g_nRenderingThreadID = g_nMainThreadID;
  QvEngineResource* pHeld = new QvEngineResource(RT_MESH);
  ResourceDatabase::RegistResource("Meshes/Rock.mesh", pHeld);
  ResourceDatabase::RegistResource("Meshes/Free.mesh", new QvEngineResource(RT_MESH));
  pHeld->AddRef();  // a component still holds it: the release leaves it at the database's count
  ResourceDatabase::ReleaseAllResources();
  EXPECT_DEATH(
      {
        dup2(2, 1);  // the report goes to standard output
        ResourceDatabase::CheckResourceLeak();
      },
      "Resource \\[Meshes/Rock.mesh\\] of type 2 is still held \\(count 0\\)"
      "(.|\n)*g_mResources.size\\(\\) == 0");
  pHeld->Release();
  ResourceDatabase::CheckResourceLeak();
  // Released resources are deleted once the frame after next has begun.
  QvDeviceResource::ReleaseAllPreFramePendingResources();
  QvDeviceResource::ReleaseAllPreFramePendingResources();
}

}  // namespace
