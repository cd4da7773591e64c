// Cameras as scripts see them, in a started object system: typed by the class object, kept by
// the engine (never by the Lua collector), and refused by rows that take something else.
#include "ClientEngine/Script/QvClientEngine_LuaWrap.h"

#include <gtest/gtest.h>

#include <string>

#include "Core/QvObjectSystem.h"
#include "Core/Script/QvLuaBridge.h"
#include "support/ClientModuleTest.h"
#include "support/LuaTest.h"
#include "support/TextureFiles.h"

using namespace nsQV;

namespace {

class CameraModule : public qvtest::ClientModuleTest<ResourceFolderTest> {
 protected:
  void SetUp() override {
    ClientModuleTest::SetUp();
    // As the client start does: the class object knows the camera's binding type.
    swig_module_info* pModule = SWIG_Lua_GetModule(L);
    Camera::StaticGetNativeClass()->SetCustomData(SWIG_MangledTypeQueryModule(pModule, pModule, "_p_nsQV__Camera"));
  }
};

TEST_F(CameraModule, EnginePushedCamerasAreTypedAndOutliveTheCollector) {
  Camera* pCamera = static_cast<Camera*>(CreateObject("Camera"));
  ASSERT_NE(pCamera, nullptr);
  PushObject(L, pCamera);
  lua_setglobal(L, "cam");
  EXPECT_EQ(Eval("return swig_type(cam)"), "nsQV::Camera *|Camera *");
  EXPECT_EQ(Eval("cam:SetZFar(40); return cam:GetZFar()"), "40");
  Eval("cam = nil; collectgarbage(); collectgarbage()");
  EXPECT_FLOAT_EQ(pCamera->GetZFar(), 40.0f);
  PushObject(L, pCamera);
  lua_setglobal(L, "cam");
  EXPECT_EQ(Eval("return cam:GetZFar()"), "40");
  // A camera is no debug-line box: the row lists what it takes.
  EXPECT_EQ(Eval("local ok, e = pcall(E.DrawUtility_DrawBounds, cam); return tostring(ok) .. ' ' .. e"),
            "false Wrong arguments for overloaded function 'DrawUtility_DrawBounds'\n"
            "  Possible C/C++ prototypes are:\n"
            "    nsQV::DrawUtility::DrawBounds(nsQV::QvBounds const &)\n"
            "    nsQV::DrawUtility::DrawBounds(nsQV::SkinAnimComponent *)\n");
  Eval("C.DestroyObject(cam); cam = nil");
}

}  // namespace
