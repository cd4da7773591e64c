// Debug lines from Lua: the utility enabled, shapes and lines collected, and stopped by script.
#include <gtest/gtest.h>

#include <string>

#include "ClientEngine/Effects/DrawUtility.h"
#include "ClientEngine/Script/QvClientEngine_LuaWrap.h"
#include "Core/QvObjectSystem.h"
#include "support/LuaTest.h"
#include "support/TextureFiles.h"

using namespace nsQV;

namespace {

// Drives the debug line collector through its Lua binding and checks the engine's global counters
// and vertex buffers afterwards. An environment brings the object system up before the tests and
// down after them. The fixture opens the binding on the shared script runtime and stops the
// collector after each test. The test runs disabled, enabled, then stopped, so each count rests on
// the calls before it.
class ObjectSystemEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { InitObjectSystem(); }
  void TearDown() override { UnitObjectSystem(); }
};
const auto* const g_pEnvironment = ::testing::AddGlobalTestEnvironment(new ObjectSystemEnvironment);

class EffectsModule : public ResourceFolderTest {
 protected:
  void SetUp() override {
    ResourceFolderTest::SetUp();
    ASSERT_NE(g_pScriptEngine, nullptr);
    L = g_pScriptEngine->Runtime();
    const int nTop = lua_gettop(L);
    EXPECT_EQ(luaopen_QvClientEngine(L), 1);
    lua_settop(L, nTop);
    LuaEval(L, "E, C = QvClientEngine, QvCore");
  }
  void TearDown() override {
    DrawUtility::Unit();
    ResourceFolderTest::TearDown();
  }
  lua_State* L = nullptr;
};

TEST_F(EffectsModule, ScriptsCollectDebugLines) {
  // Dropped while disabled.
  LuaEval(L, "E.DrawUtility_Init(); E.DrawUtility_DrawLine(C.Vec3(0, 0, 0), C.Vec3(1, 1, 1), 255, 255)");
  EXPECT_EQ(g_nCurRenderLine, 0u);
  // No line shaders in this folder: said, and the lines are collected all the same.
  testing::internal::CaptureStdout();
  LuaEval(L, "E.DrawUtility_Enable(true)");
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(LuaEval(L, "E.DrawUtility_DrawLine(C.Vec3(0, 0, 0), C.Vec3(1, 1, 1), 255, 255)\n"
                       "E.DrawUtility_DrawBox(C.Vec3(0, 0, 0), C.Vec3(1, 2, 3))\n"
                       "E.DrawUtility_DrawCircle(C.Vec3(0, 0, 0), 1, 4)\n"
                       "E.DrawUtility_DrawXYPlane()\n"
                       "E.DrawUtility_Draw2DLine(C.Vec2(0, 0), C.Vec2(5, 5), 1, 2)\n"
                       "return tostring(E.DrawUtility_Is2DLineShader(nil))"),
            "false");
  // One line, 12 box edges, 4 circle segments and 124 lines for the plane make 141; the line drawn
  // while disabled is not among them.
  EXPECT_EQ(g_nCurRenderLine, 1u + 12u + 4u + 124u);
  EXPECT_EQ(g_n2DCurRenderLine, 1u);
  // Entry 1 is the second end of the single 2D line, so it carries the last color passed, 2.
  EXPECT_EQ(g_p2DVertexBuffer[1].color, 2u);
  LuaEval(L, "E.DrawUtility_Unit()");
  EXPECT_EQ(g_pVertexBuffer, nullptr);
}

}  // namespace
