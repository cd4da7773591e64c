// The QvClientEngine module beside QvCore in a started object system: the resource database and
// textures, cameras, render targets and frame buffers driven from Lua on the GL view, the
// constants, debug lines, and what scripts own.
#include "ClientEngine/Script/QvClientEngine_LuaWrap.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <string>

#include "ClientEngine/Effects/DrawUtility.h"
#include "Core/IO/QvFileSystem.h"
#include "Core/QvObjectSystem.h"
#include "support/GLState.h"
#include "support/ClientModuleTest.h"
#include "support/LuaTest.h"
#include "support/TextureFiles.h"

using namespace nsQV;

namespace {


using QvClientEngineModule = qvtest::ClientModuleTest<ResourceFolderTest>;

// These numbers are what scripts see, so renumbering an enum on the C++ side breaks this table.
// The comparison is between texts, since Eval hands back the Lua result as a string.
TEST_F(QvClientEngineModule, ConstantsHaveTheirValues) {
  struct SCase {
    const char* szName;
    int nValue;
  } const kCases[] = {
      {"TT_1D", 0},          {"TT_CUBE", 2},          {"TT_UNKNOWN", 4},        {"CMF_FACE_POSITIVE_X", 0},
      {"CMF_FACE_NEGATIVE_Z", 5}, {"CMF_FACE_SIZE", 6}, {"DEFMT_UNKNOWN", 0},    {"DEFMT_A8R8G8B8", 2},
      {"DEFMT_A16B16G16R16", 17}, {"DEFMT_DXT1", 43},  {"DEFMT_CxV8U8", 59},     {"IFF_BMP", 0},
      {"IFF_PVR", 9},        {"IFF_UNKNOWN", 10},     {"RT_TEXTURE", 0},        {"RT_UI_ELEMENT", 7},
      {"RT_UNKNOWN", 8},          {"EPA_IGNORE_SCALE", 32},
  };
  for (const SCase& c : kCases)
    EXPECT_EQ(Eval(std::string("return E.") + c.szName), std::to_string(c.nValue)) << c.szName;
}

TEST_F(QvClientEngineModule, ScriptsLoadShareAndMapTextures) {
  // A real file of 4 by 2 texels. The unequal sides would show a swap of width and height.
  qvtest::WriteBytes(m_dir, "Red.pvr", qvtest::PVRFile({qvtest::SolidImage(4, 2, {255, 0, 0, 255})}));
  EXPECT_EQ(Eval("T = E.ResourceDatabase_LoadTexture('Red.pvr'); return T:GetWidth() .. 'x' .. "
                 "T:GetHeight() .. ' ' .. T:Type() .. ' ' .. T:GetResourceID():ToString():GetString()"),
            "4x2 1 Red.pvr");
  // A lookup by name after the load gives the same GL handle, so the script shares one texture
  // instead of uploading a second.
  EXPECT_EQ(Eval("return E.ResourceDatabase_GetTexture('Red.pvr'):GetHandle() == T:GetHandle()"), "true");
  EXPECT_EQ(Eval("return E.ResourceDatabase_GetResourceFilePath('Red.pvr')"), "Red.pvr");

  // A script cannot map outside a texture, nor a level it does not have.
  EXPECT_EQ(Eval("D = E.ResourceDatabase_CreateTexture('Glyphs', 8, 8, E.DEFMT_A8, 0, E.TT_2D, true)\n"
                 "return D:GetWidth()"),
            "8");
  // The script only creates the texture. Its render resource is set up here, before the Map calls
  // below.
  ResourceDatabase::GetTexture("Glyphs")->InitRenderResource();  // as the font system does
  // The texture is 8 by 8. A rectangle at 6 with size 4 would end at 10 and is refused, while one
  // at 4 with size 4 ends exactly at 8 and is allowed. The level 1 call uses the rectangle that
  // fits, so its refusal comes from the level alone. The pitch of 4 is the width of the rectangle
  // at one byte a texel, not the 8 of the whole texture. Unmap runs only after a Map that
  // succeeded.
  EXPECT_EQ(Eval("local lock, r = E.QvLockData(), E.Rect()\n"
                 "r.x, r.y, r.w, r.h = 6, 6, 4, 4\n"
                 "local outside = D:Map(0, lock, r, 1)\n"
                 "r.x, r.y, r.w, r.h = 4, 4, 4, 4\n"
                 "local level = D:Map(1, lock, r, 1)\n"
                 "local inside = D:Map(0, lock, r, 1)\n"
                 "if inside then D:Unmap(0) end\n"
                 "return tostring(outside) .. tostring(level) .. tostring(inside) .. lock.m_nPitch"),
            "falsefalsetrue4");

  // Made types a 2D texture cannot be: a "ClientError" line and nil, not a stopped program.
  testing::internal::CaptureStdout();
  // The output is captured around this call so that the error line can be checked as well as the
  // nil.
  EXPECT_EQ(Eval("return E.ResourceDatabase_CreateTexture('Box', 8, 8, E.DEFMT_A8, 0, E.TT_CUBE, false)"),
            "nil");
  EXPECT_NE(testing::internal::GetCapturedStdout().find("[ClientError] Cannot create texture [Box]"),
            std::string::npos);
}

TEST_F(QvClientEngineModule, ResourcesAScriptMadeGoByTheirRelease) {
  // The name is copied to a Lua string before Release, because r must not be used afterwards. The
  // collection then runs over the dropped variable, so a second release by the collector would
  // show up here.
  EXPECT_EQ(Eval("local r = E.QvEngineResource(); r:SetName('mine'); local n = r:GetName():ToString():GetString()\n"
                 "r:Release(); r = nil; collectgarbage(); return n .. ' ' .. E.RT_UNKNOWN"),
            "mine 8");
  // This one is left to the collector without a Release. Create reports false, yet the object
  // still knows its type, 2, which is TT_CUBE.
  EXPECT_EQ(Eval("local c = E.TextureCube(); local made = c:Create(); local t = c:Type(); c = nil\n"
                 "collectgarbage(); return tostring(made) .. ' ' .. t"),
            "false 2");
  // BindTexture(nil) takes the texture off the state before both locals become garbage. The result
  // shows the index given through the info, 3, and TT_2D as 1.
  EXPECT_EQ(Eval("local info = E.TextureStateInfo(); info.m_TextureType = E.TT_2D; info.m_index = 3\n"
                 "local s = E.TextureState(info); local t = E.Texture2D(4, 4, E.DEFMT_A8, 0, false)\n"
                 "s:BindTexture(t); local n = s:GetIndex()\n"
                 "s:BindTexture(nil); return n .. ' ' .. s:GetType()"),
            "3 1");
}

TEST_F(QvClientEngineModule, ScriptsBuildSaveAndLoadMaterials) {
  m_dir.MakeDir("Shaders/GLES/");
  // The shader path is static, so it applies to the whole process until it is set again at the end
  // of this test.
  QvFileSystem::SetShaderPath("Shaders/GLES/");
  m_dir.WriteFile("Shaders/GLES/Quad.vsh", qvtest::kQuadVS);
  m_dir.WriteFile("Shaders/GLES/Quad.fsh", qvtest::kQuadFS);
  qvtest::WriteBytes(m_dir, "Red.pvr", qvtest::PVRFile({qvtest::SolidImage(2, 2, {255, 0, 0, 255})}));
  // The first material is destroyed before LoadMaterial, so what is read afterwards comes from the
  // loaded one. The parameter is added as 'Tex' and found as 'tex', at index 0: texture names are
  // looked up without regard to case.
  EXPECT_EQ(Eval("local m = E.CreateMaterial(); m.m_fsFile = C.QvStringA('Quad.fsh')\n"
                 "m.m_vsFile = C.QvStringA('Quad.vsh'); m:AddTextureParam('Tex', 'Red.pvr')\n"
                 "local saved = E.ResourceDatabase_SaveMaterial(m, 'Quad.mat'); E.DestroyMaterial(m)\n"
                 "local l = E.LoadMaterial('Quad.mat')\n"
                 "local s = l:GetShader()\n"
                 "return tostring(saved) .. ' ' .. tostring(E.GetMaterial('Quad.mat') ~= nil) .. ' ' ..\n"
                 "  s:TextureStatesCount() .. ' ' .. s:GetTextureIndex('tex') .. ' ' .. tostring(s:IsAlphaBlend())"),
            "true true 1 0 false");
  // A shader built on nil has nothing to look up, so a parameter index is -1, and destroying it
  // twice has to be harmless.
  EXPECT_EQ(Eval("local s = E.Shader(nil); s:Destroy(); s:Destroy(); return s:GetVSParameterIndex('x')"), "-1");
  EXPECT_EQ(Eval("return E.PS .. E.ANY_SHADER .. E.MC_OPACITY_MASK"), "167");
  // The expectations above are not fatal, so this line runs even when one of them fails, and later
  // tests do not inherit a path into this test's folder.
  QvFileSystem::SetShaderPath(nullptr);
}

TEST_F(QvClientEngineModule, ConstantsAndStatics) {
  // Each entry is a name and its value split at the space: "RT_NONE 3" becomes the expression
  // E.RT_NONE and the expected text "3".
  for (const char* szCase : {"EPM_PERSPECTIVE 0", "EPM_ORTHOGONAL 1", "EPM_UNKNOWN 2", "RT_RENDERTARGET 0",
                             "RT_CUBE_RENDERTARGET 1", "RT_DEPTHSTENCIL 2", "RT_NONE 3"}) {
    const std::string strCase(szCase);
    const std::string strName = strCase.substr(0, strCase.find(' '));
    EXPECT_EQ(Eval("return E." + strName), strCase.substr(strCase.find(' ') + 1)) << strName;
  }
  // Static members are reached as plain module functions, with the class name and an underscore in
  // front.
  EXPECT_EQ(Eval("return E.Camera_StaticGetNativeClassName():ToString():GetString()"), "Camera");
  EXPECT_EQ(Eval("return E.Camera_StaticGetNativeClass():GetParent():GetName():ToString():GetString()"),
            "QvGameObject");
}

TEST_F(QvClientEngineModule, ScriptsPlaceACameraAndPick) {
  // As the client start does: cameras reach scripts under their own binding type.
  swig_module_info* pModule = SWIG_Lua_GetModule(L);
  // The class carries the script type in its custom data, so this has to be set before
  // CreateObject. The cam: calls below rely on the object arriving as a Camera and not just as a
  // game object.
  Camera::StaticGetNativeClass()->SetCustomData(SWIG_MangledTypeQueryModule(pModule, pModule, "_p_nsQV__Camera"));
  // Lookat takes the target first and the eye second, hence an eye z of 10. The aspect is the
  // second argument of SetProjParam, and mode 0 is EPM_PERSPECTIVE.
  EXPECT_EQ(Eval("cam = C.CreateObject('Camera')\n"
                 "cam:SetProjParam(1.0, 2.0, 1.0, 50.0, true)\n"
                 "cam:Lookat(C.Vec3(0, 0, 0), C.Vec3(0, 0, 10))\n"
                 "cam:Tick()\n"
                 "local e = cam:GetEyePos()\n"
                 "return e.z .. ' ' .. cam:GetAspect() .. ' ' .. cam:GetProjectMode()"),
            "10 2 0");
  // QvCore's rows take it as the game object it is.
  EXPECT_EQ(Eval("return tostring(cam:IsCurState('None')) .. ' ' .. cam:GetName():ToString():GetString()"), "false ");
  // The camera looks straight at the origin, so that point lands in the middle of a 200 by 100
  // screen, at 100 50. ScreenToWorldRay takes fractions of the screen instead of pixels: 0.5 0.5
  // is the same middle, and the ray runs from z 10 towards 0, giving a direction z of -1.
  EXPECT_EQ(Eval("cam:GetViewProjMatrix()\n"
                 "local s = cam:WorldToScreen(200, 100, C.Vec3(0, 0, 0))\n"
                 "local r = cam:ScreenToWorldRay(0.5, 0.5)\n"
                 "return s.x .. ' ' .. s.y .. ' ' .. r:GetDir().z"),
            "100 50 -1");
  EXPECT_EQ(Eval("cam:SetFovY(math.pi / 2); cam:SetProjectMode(E.EPM_ORTHOGONAL)\n"
                 "return cam:GetFrustumHeight()"),
            "180");
  // A bad argument is an error with the row's name, not a crash.
  EXPECT_NE(Eval("local ok, msg = pcall(cam.Lookat, cam, 5)\nreturn msg").find("Lookat"), std::string::npos);
  // The camera is destroyed explicitly, and the global is cleared with it so that no script
  // variable still refers to the destroyed object.
  Eval("C.DestroyObject(cam); cam = nil");
}

TEST_F(QvClientEngineModule, ScriptsMakeTargetsAndFrameBuffers) {
  // The view may draw into a frame buffer other than 0, so the one bound at the start is read and
  // compared against later.
  const int nDrawable = qvtest::GetGLInteger(GL_FRAMEBUFFER_BINDING);
  // The 7 is an id chosen by the script. It is read back further down through the frame buffer, to
  // show that the attached target is this one. rt and fb are globals because later Eval calls go
  // on using them.
  EXPECT_EQ(Eval("rt = E.QvRenderTarget(7)\n"
                 "local ok = rt:Create(32, 16, E.DEFMT_A8R8G8B8, E.RT_RENDERTARGET, true)\n"
                 "return tostring(ok) .. ' ' .. rt.m_width .. ' ' .. rt.m_pTexture:GetHeight() .. ' ' .. "
                 "tostring(rt.m_bRTT)"),
            "true 32 16 true");
  testing::internal::CaptureStdout();
  EXPECT_EQ(Eval("return rt:Create(-4, 16, E.DEFMT_A8R8G8B8, E.RT_RENDERTARGET, true)"), "false");
  EXPECT_NE(testing::internal::GetCapturedStdout().find("[ClientError]"), std::string::npos);
  // Setting a frame buffer returns the binding it replaced and also remembers it in fb, which is
  // what the restore uses. The last expression gives "false" when the two differ and the number
  // itself when they agree, so a single comparison checks both.
  EXPECT_EQ(Eval("fb = E.FrameBuffer()\n"
                 "fb:AttachRenderTarget(rt, nil)\n"
                 "local pre = E.RI_SetFrameBuffer(fb)\n"
                 "local bound = fb:GetPreFrameBufferObject()\n"
                 "E.RI_RestoreFrameBuffer(fb)\n"
                 "return (pre == bound) and pre"),
            std::to_string(nDrawable));
  EXPECT_EQ(qvtest::GetGLInteger(GL_FRAMEBUFFER_BINDING), nDrawable);
  EXPECT_EQ(Eval("return fb:GetColorRT().m_id .. ' ' .. tostring(fb:GetDepthStencilRT())"), "7 nil");
  // Made by the module without script ownership: given back here.
  EXPECT_EQ(Eval("made = E.CreateFrameBuffer(); return made:GetBufferObject() ~= 0"), "true");
  lua_getglobal(L, "made");
  void* pUser = nullptr;
  // With no type given, the pointer is taken out unchecked, and flags of 0 leave ownership as it
  // is. The pointer is needed because the script variable is about to go.
  EXPECT_EQ(SWIG_Lua_ConvertPtr(L, -1, &pUser, nullptr, 0), 0);
  lua_pop(L, 1);
  FrameBuffer* pMade = static_cast<FrameBuffer*>(pUser);
  ASSERT_NE(pMade, nullptr);
  // After this collection no script value refers to the frame buffers or the target. One that the
  // script owned would be gone, and the count read from pMade below shows that this one is not.
  Eval("made = nil; fb = nil; rt = nil; collectgarbage()");
  EXPECT_EQ(pMade->GetRefCount(), 0) << "still alive";
  // A count of 0 means that nobody but the maker holds the object, so this one Release gives it
  // up.
  pMade->Release();
}

TEST_F(QvClientEngineModule, ScriptsCollectDebugLines) {
  // Dropped while disabled.
  LuaEval(L, "E.DrawUtility_Init(); E.DrawUtility_DrawLine(C.Vec3(0, 0, 0), C.Vec3(1, 1, 1), 255, 255)");
  EXPECT_EQ(g_nCurRenderLine, 0u);
  // No line shaders in this folder: said, and the lines are collected all the same.
  testing::internal::CaptureStdout();
  LuaEval(L, "E.DrawUtility_Enable(true)");
  // Ends the capture and drops its text, so the message about the shaders does not reach the
  // test's own output.
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(LuaEval(L, "E.DrawUtility_DrawLine(C.Vec3(0, 0, 0), C.Vec3(1, 1, 1), 255, 255)\n"
                       "E.DrawUtility_DrawBox(C.Vec3(0, 0, 0), C.Vec3(1, 2, 3))\n"
                       "E.DrawUtility_DrawCircle(C.Vec3(0, 0, 0), 1, 4)\n"
                       "E.DrawUtility_DrawXYPlane()\n"
                       "E.DrawUtility_Draw2DLine(C.Vec2(0, 0), C.Vec2(5, 5), 1, 2)\n"
                       "return tostring(E.DrawUtility_Is2DLineShader(nil))"),
            "false");
  // The line drawn while disabled is not in the sum: 1 line, 12 edges of the box, 4 segments of
  // the circle and 124 lines of the plane make 141.
  EXPECT_EQ(g_nCurRenderLine, 1u + 12u + 4u + 124u);
  // 2D lines have a counter and a vertex buffer of their own. Index 1 is the end point of the
  // first line, which carries the second colour, 2.
  EXPECT_EQ(g_n2DCurRenderLine, 1u);
  EXPECT_EQ(g_p2DVertexBuffer[1].color, 2u);
  // The buffers and the enabled flag are globals, so they have to be given back here or they would
  // carry over into later tests.
  LuaEval(L, "E.DrawUtility_Unit()");
  EXPECT_EQ(g_pVertexBuffer, nullptr);
  EXPECT_FALSE(g_bEnable);
}

}  // namespace
