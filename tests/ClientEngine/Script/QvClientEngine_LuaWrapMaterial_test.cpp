// Materials and their records from Lua, what a script owns when it is collected, and values
// crossing between the two modules.
#include <gtest/gtest.h>

#include <string>

#include "ClientEngine/Material/Material.h"
#include "ClientEngine/View/Camera.h"
#include "Core/QvObjectSystem.h"
#include "support/ClientModuleTest.h"
#include "support/TextureFiles.h"

using namespace nsQV;

namespace {

using ClientMaterials = qvtest::ClientModuleTest<ResourceFolderTest>;

TEST_F(ClientMaterials, ScriptsFillMaterialsAndRecords) {
  struct SCase {
    const char* szCode;
    const char* szExpected;
  } const kCases[] = {
      {"local m = E.QvMaterial(); return m.m_dBlend.SrcBlend .. ' ' .. m.m_dRasterizer.FillMode .. ' ' ..\n"
       "  m.m_fsShaderCode:Size() .. ' ' .. tostring(m.m_pShader) .. ' ' .. m:Type()",
       "1 0 0 nil 1"},
      {"local m = E.SShaderMacro('USE_FOG', '1'); local e = E.SShaderMacro()\n"
       "return m.strName:GetString() .. '=' .. m.strDefinition:GetString() .. ' [' .. e.strName:GetString() .. ']'",
       "USE_FOG=1 []"},
      {"local s = E.STextureSampler(); s.resID = 'Red.pvr'; s.sampler.AddressV = E.TEXTURE_ADDRESS_MIRROR\n"
       "return s.resID:ToString():GetString() .. ' ' .. s.sampler.AddressV",
       "Red.pvr 1"},
      {"local p = E.SSamplerParamInfo(); p.nSamplerName = 'Tex'; p.dSampler.MaxAnisotropy = 4\n"
       "local t = E.STextureParamInfo(); t.nTextureResourceID = 'Red.pvr'\n"
       "return p.nSamplerName:ToString():GetString() .. ' ' .. p.dSampler.MaxAnisotropy .. ' ' ..\n"
       "  t.nTextureResourceID:ToString():GetString()",
       "Tex 4 Red.pvr"},
      {"local v = E.SVariableParam(); v.nByteCount = 16; v.strParamName = C.QvStringA('uTint')\n"
       "return v.nByteCount .. ' ' .. v.strParamName:GetString() .. ' ' .. tostring(v.pValue) .. ' ' ..\n"
       "  tostring(v.shader)",
       "16 uTint nil nil"},
      {"local a = E.AutoProfileTime('frame'); return a.prestr:GetString() .. ' ' .. tostring(a.time >= 0)",
       "frame true"},
  };
  for (const SCase& c : kCases) EXPECT_EQ(Eval(c.szCode), c.szExpected) << c.szCode;

  // Sampler parameters by name, replaced by the first that matches.
  Eval("mat = E.QvMaterial(); local d = E.SSamplerDesc(); d.Filter = E.FILTER_MIN_MAG_MIP_POINT\n"
       "mat:AddSamplerParam('Tex', d); d.Filter = E.FILTER_ANISOTROPIC; mat:ChangeSamplerParam('Tex', d)\n"
       "mat:ChangeSamplerParam('Missing', d)");
  QvMaterial* pMaterial = Global<QvMaterial>("mat");
  ASSERT_NE(pMaterial, nullptr);
  ASSERT_EQ(pMaterial->m_vSamplerParams.size(), 1u);
  EXPECT_EQ(pMaterial->m_vSamplerParams[0].dSampler.Filter, FILTER_ANISOTROPIC);
  Eval("mat = nil");
}

TEST_F(ClientMaterials, CollectedValuesGoTheirOwnWay) {
  // A plain record is deleted (the sanitizers see a leak otherwise); a resource is released, so it
  // leaves the database instead of leaving an entry behind that points at freed memory.
  Eval("local r = E.Rect(); r.w = 3\n"
       "local t = E.Texture2D(4, 4, E.DEFMT_A8, 0, false); E.ResourceDatabase_RegistResource('Mine', t)");
  EXPECT_EQ(Eval("return tostring(E.ResourceDatabase_GetTexture('Mine') ~= nil)"), "true");
  Eval("collectgarbage()");
  EXPECT_EQ(Eval("return tostring(E.ResourceDatabase_GetTexture('Mine'))"), "nil");

  // A held resource outlives the script's userdata: one AddRef from the script, given back.
  Eval("held = E.QvMaterial(); held:SetName('kept')");
  QvMaterial* pHeld = Global<QvMaterial>("held");
  ASSERT_NE(pHeld, nullptr);
  pHeld->AddRef();
  Eval("held = nil; collectgarbage()");
  EXPECT_EQ(pHeld->GetRefCount(), 0);
  EXPECT_STREQ(pHeld->GetName().GetString(), "kept");
  pHeld->Release();
}

// One Release per call, as scripts expect; a debug build stops a call that would give back the
// database's own reference.
TEST_F(ClientMaterials, DestroyMaterialGivesBackOneReference) {
  Eval("made = E.CreateMaterial(); made:SetName('made')");
  QvMaterial* pMade = Global<QvMaterial>("made");
  ASSERT_NE(pMade, nullptr);
  pMade->AddRef();
  Eval("E.DestroyMaterial(made); E.DestroyMaterial(nil)");
  EXPECT_EQ(pMade->GetRefCount(), 0);
  Eval("E.DestroyMaterial(made); made = nil");
  EXPECT_DEBUG_DEATH(Eval("local m = E.CreateMaterial(); E.ResourceDatabase_RegistResource('Kept', m)\n"
                          "E.DestroyMaterial(m)"),
                     "GetRefCount");
}

TEST_F(ClientMaterials, ValuesCrossBetweenTheModules) {
  // A core vector where the client expects one.
  Eval("E.DrawUtility_Init(); E.DrawUtility_Enable(true)");
  EXPECT_EQ(Eval("E.DrawUtility_DrawLine(C.Vec3(0, 0, 0), C.Vec3(1, 2, 3), 1, 2); return 'drawn'"), "drawn");
  Eval("E.DrawUtility_Unit()");
  // A client object where the core expects an engine object, and one object pushed twice.
  swig_module_info* pModule = SWIG_Lua_GetModule(L);
  Camera::StaticGetNativeClass()->SetCustomData(SWIG_MangledTypeQueryModule(pModule, pModule, "_p_nsQV__Camera"));
  EXPECT_EQ(Eval("cam = C.CreateObject('Camera'); cam:SetName('eye')\n"
                 "return swig_type(cam) .. ' ' .. cam:GetName():ToString():GetString() .. ' ' ..\n"
                 "  cam:GetNativeClassName():ToString():GetString()"),
            "nsQV::Camera *|Camera * eye Camera");
  EXPECT_EQ(Eval("return tostring(swig_equals(cam, C.GetObjectByIdx(cam:GetIndex())))"), "true");
  Eval("C.DestroyObject(cam); cam = nil");
  // Resources pushed twice are the same value too; a shader is the core's reference-counted object.
  EXPECT_EQ(Eval("local m = E.CreateMaterial(); E.ResourceDatabase_RegistResource('M', m)\n"
                 "local same = swig_equals(E.GetMaterial('M'), E.ResourceDatabase_GetMaterial('M'))\n"
                 "local s = E.Shader(nil); s:AddRef(); local n = s:GetRefCount(); s:Release()\n"
                 "return tostring(same) .. ' ' .. n"),
            "true 1");
}

}  // namespace
