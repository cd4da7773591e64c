// Render states from Lua: descriptors with their defaults and nested records, state objects a
// script makes and gives to a shader, sampler states, and the parameter builders.
#include <gtest/gtest.h>

#include <string>

#include "ClientEngine/Material/Shader.h"
#include "ClientEngine/Render/ShaderParameters.h"
#include "support/ClientModuleTest.h"
#include "support/TextureFiles.h"

using namespace nsQV;

namespace {

using ClientStates = qvtest::ClientModuleTest<ResourceFolderTest>;

TEST_F(ClientStates, ScriptsReadAndFillDescriptors) {
  struct SCase {
    const char* szCode;
    const char* szExpected;
  } const kCases[] = {
      {"local d = E.SDepthStencilDesc(); return tostring(d.DepthEnable) .. ' ' .. d.DepthFunc .. ' ' .. "
       "d.FrontOp.StencilFunc",
       "false 1 7"},
      // Nested records are the descriptor's own: a write through them stays.
      {"local d = E.SDepthStencilDesc(); d.BackOp.StencilPassOp = E.STENCILOP_INCR; return d.BackOp.StencilPassOp",
       "6"},
      {"local r = E.SRasterizerDesc(); r.CullMode = E.CULL_FRONT; r.DepthBias = 0.5\n"
       "return r.FillMode .. ' ' .. r.CullMode .. ' ' .. r.DepthBias",
       "0 0 0.5"},
      {"local s = E.SSamplerDesc(); s.BorderColor.g = 0.25; return s.Filter .. ' ' .. s.BorderColor.g", "3 0.25"},
      {"local b = E.SBlendDesc(); return b.SrcBlend .. ' ' .. b.DestBlend .. ' ' .. b.BlendOp", "1 0 0"},
      // Back to the defaults by the back end.
      {"local b, d, r, s = E.SBlendDesc(), E.SDepthStencilDesc(), E.SRasterizerDesc(), E.SSamplerDesc()\n"
       "b.SrcBlend, d.DepthFunc, r.FillMode, s.Filter = 0, 0, 0, 0\n"
       "E.RI_InitStateDesc(b, d, r, s); E.RI_InitStateDesc(b, d, r)\n"
       "return b.SrcBlend .. d.DepthFunc .. r.FillMode .. s.Filter",
       "1103"},
  };
  for (const SCase& c : kCases) EXPECT_EQ(Eval(c.szCode), c.szExpected) << c.szCode;
}

TEST_F(ClientStates, StateObjectsCopyTheirDescriptorAndLiveWhileAShaderHoldsThem) {
  EXPECT_EQ(Eval("local d = E.SDepthStencilDesc(); d.DepthFunc = E.CMP_ALWAYS\n"
                 "local s = E.QvDepthStencilState(d); d.DepthFunc = E.CMP_NEVER\n"
                 "return s.m_desc.DepthFunc .. ' ' .. s:GetStencilRef()"),
            "7 0");
  EXPECT_EQ(Eval("local b = E.QvBlendState(E.SBlendDesc()); b:SetBlendFactor(C.Color(0.5, 0.25, 1, 1))\n"
                 "return b:GetBlendFactor().g .. ' ' .. tostring(b.m_bSetBlendColor)"),
            "0.25 false");
  // The shader takes its own reference: the script's goes at collection, the shader's at its end.
  Eval("shader = E.Shader(nil)\n"
       "local r = E.SRasterizerDesc(); r.CullMode = E.CULL_FRONT\n"
       "shader:AttachState(E.QvRasterizerState(r)); shader:AttachState(E.QvBlendState(E.SBlendDesc()))\n"
       "collectgarbage()");
  Shader* pShader = Global<Shader>("shader");
  ASSERT_NE(pShader, nullptr);
  ASSERT_NE(pShader->GetRasterizerState(), nullptr);
  EXPECT_EQ(pShader->GetRasterizerState()->GetRefCount(), 0);
  EXPECT_EQ(pShader->GetRasterizerState()->m_desc.CullMode, CULL_FRONT);
  EXPECT_TRUE(pShader->IsAlphaBlend());
  Eval("shader = nil; collectgarbage()");
}

TEST_F(ClientStates, SamplerStatesAndBuilders) {
  EXPECT_EQ(Eval("local s = E.SamplerState(nil); local d = E.SSamplerDesc(); d.AddressU = E.TEXTURE_ADDRESS_CLAMP\n"
                 "s:AttachSampler(d)\n"
                 "return '[' .. s:GetName() .. '] ' .. s:GetIndex() .. ' ' .. s.m_desc.AddressU"),
            "[] -1 2");
  // A texture state without a slot description binds nothing and names no slot.
  EXPECT_EQ(Eval("local s = E.TextureState(nil); s:BindTexture(E.Texture2D(2, 2, E.DEFMT_A8, 0, false))\n"
                 "return '[' .. s:GetName() .. '] ' .. s:GetIndex() .. ' ' .. s:GetType() .. ' ' .. tostring(s.m_pTexture)"),
            "[] -1 4 nil");
  EXPECT_EQ(Eval("local info = E.SamplerStateInfo(); info.m_index = 3\n"
                 "local s = E.SamplerState(info); return s:GetIndex() .. ' ' .. s.m_pSamplerStateInfo.m_shader"),
            "3 6");
  // The slot name is read through the engine's text, never written from a script.
  EXPECT_EQ(Eval("local info = E.SamplerStateInfo()\n"
                 "return tostring(pcall(function() info.m_SamplerName = 'Tex' end)) .. ' [' .. info.m_SamplerName .. ']'"),
            "false []");
  // Not constructible: the engine's builders are reached only through shader parameters.
  EXPECT_EQ(Eval("return tostring(E.ParameterBuilder)"), "nil");
  CreateParameterBuilders();
  ParameterBuilder* pBuilder = GetSementaicParamterBuilder(WORLD_MATRIX);
  ASSERT_NE(pBuilder, nullptr);
  swig_module_info* pModule = SWIG_Lua_GetModule(L);
  SWIG_Lua_NewPointerObj(L, pBuilder, SWIG_MangledTypeQueryModule(pModule, pModule, "_p_nsQV__ParameterBuilder"), 0);
  lua_setglobal(L, "builder");
  EXPECT_EQ(Eval("local data, n = builder:Build(); return type(data) .. ' ' .. n"), "userdata 64");
  Eval("builder = nil");
}

}  // namespace
