// The back end from Lua on the GL view: the device, clears, buffers, samplers, shaders built into
// a resource and draws, with out-parameters as results and handles as numbers.
#include <gtest/gtest.h>

#include <string>

#include "ClientEngine/Render/RenderInterface.h"
#include "support/ClientModuleTest.h"
#include "support/GLState.h"
#include "support/TextureFiles.h"

using namespace nsQV;

namespace {

using ClientBackEnd = qvtest::ClientModuleTest<ResourceFolderTest>;

// The trace lambda captures nothing, so it leaves the call and the count in these two variables.
SDrawCall s_Traced;
int s_nTraced = 0;

TEST_F(ClientBackEnd, DeviceRowsAnswerAsTheBackEndDoes) {
  struct SCase {
    const char* szCode;
    // A std::string rather than a literal, because the surface size row is put together at run
    // time.
    std::string strExpected;
  } const kCases[] = {
      {"return E.RI_RendererIdentity() == E.OpenGLES2Renderer", "true"},
      {"return type(E.RI_Name())", "string"},
      {"local w, h = E.RI_GetSurfaceSize(); return w .. 'x' .. h",
       std::to_string(qvtest::kGLViewWidth) + "x" + std::to_string(qvtest::kGLViewHeight)},
      {"return tostring(E.RI_Begin()) .. ' ' .. tostring(E.RI_CreateShader(0))", "true true"},
      // A count refuses a negative number instead of wrapping it.
      {"local ok, msg = pcall(E.RI_Clear, -1); return msg", "Error in RI_Clear (arg 1), expected a count or index, got -1"},
  };
  for (const SCase& c : kCases) EXPECT_EQ(Eval(c.szCode), c.strExpected) << c.szCode;
}

TEST_F(ClientBackEnd, ScriptsClearWithACoreColour) {
  // The clear colour is GL state that outlasts the script, so it is put back to zero for the tests
  // that follow.
  Eval("E.RI_SetClearColor(C.Color(1, 0, 0, 1)); E.RI_Clear(E.CF_COLOR); E.RI_SetClearColor(C.Color(0, 0, 0, 0))");
  EXPECT_TRUE(qvtest::Near(qvtest::ReadPixel(10, 10), {255, 0, 0, 255}));
}

TEST_F(ClientBackEnd, BuffersAndSamplersMadeAndGivenBack) {
  // With nil for the data, the buffers get only a size. Their handles reach Lua as plain numbers,
  // hence the comparison with 0, while mapped memory arrives as userdata. The vertex buffer is
  // unmapped before it is destroyed.
  EXPECT_EQ(Eval("local vb = E.RI_CreateVertexBuffer(nil, 64, true)\n"
                 "local bytes = E.RI_MapVertexBuffer(vb, 0, 64, E.WRITE_DISCARD)\n"
                 "E.RI_UnMapVertexBuffer(vb); E.RI_DestroyVertexBuffer(vb)\n"
                 "local ib = E.RI_CreateIndexBuffer(nil, 12, false); E.RI_DestroyIndexBuffer(ib)\n"
                 "return tostring(vb > 0) .. ' ' .. type(bytes) .. ' ' .. tostring(ib > 0)"),
            "true userdata true");
  // Unlike buffers, a sampler comes back as a typed pointer, so passing it where another type is
  // expected can be told apart.
  EXPECT_EQ(Eval("local d = E.SSamplerDesc(); d.Filter = E.FILTER_MIN_MAG_MIP_POINT\n"
                 "local h = E.RI_CreateSampler(d); local t = swig_type(h); E.RI_DestroySampler(h); return t"),
            "nsQV::SES2SamplerHandle *|SES2SamplerHandle *");
}

TEST_F(ClientBackEnd, ShadersBuildIntoTheirResourceAndBatchesDraw) {
  // The shader sources go in as Lua globals, which spares quoting GLSL text inside a Lua chunk.
  lua_pushstring(L, qvtest::kQuadVS);
  lua_setglobal(L, "VS");
  lua_pushstring(L, qvtest::kQuadFS);
  lua_setglobal(L, "FS");
  // res is a Lua global on purpose: later chunks use it, and it keeps the resource from being
  // collected. Compiling both returns the program and stores it in the resource, along with the
  // two attributes and one texture found in the shaders.
  EXPECT_EQ(Eval("res = E.QvShaderResource('scripted')\n"
                 "local program = E.RI_CompileShader(res, VS, FS)\n"
                 "return tostring(program == res.m_shaderObj and program > 0) .. ' ' .. res:GetVertexElementCount() ..\n"
                 "  ' ' .. res:TextureStatesCount() .. ' ' .. res:GetVertexElement(0)"),
            "true 2 1 0");
  // No assertion past the attributes: an index that names no element gives DU_COUNT.
  EXPECT_EQ(Eval("return res:GetVertexElement(2) .. ' ' .. res:GetVertexElement(-1) .. ' ' .. E.DU_COUNT"), "9 9 9");
  EXPECT_EQ(Eval("local b = res:GetParameterBuffer()\n"
                 "return b.nEnvParameterCount .. ' ' .. b.nBatchParameterCount .. ' ' .. tostring(b.pEnvParameters)"),
            "0 0 nil");
  // Each push may wrap the same object in new userdata, so swig_equals compares the C++ pointers
  // behind them.
  EXPECT_EQ(Eval("return swig_equals(E.QvShaderResource_GetShaderResource('scripted'), res)"), "true");

  g_pfnTraceDrawBatch = [](const SDrawCall& call) {
    s_Traced = call;
    ++s_nTraced;
  };
  // With zero primitives there is nothing to draw, yet the hook must still see the batch. Fields
  // the script leaves alone keep their defaults, such as vertex buffer 0 checked below.
  Eval("local b = E.DrawBatchData(); b.topology = E.PT_LINES; b.nVertexOffset = 3; b.numPrimitive = 0\n"
       "E.RI_DrawBatch(b)");
  // Removed before the checks so that draws in later tests are not counted.
  g_pfnTraceDrawBatch = nullptr;
  EXPECT_EQ(s_nTraced, 1);
  EXPECT_EQ(s_Traced.topology, PT_LINES);
  EXPECT_EQ(s_Traced.nVertexOffset, 3u);
  EXPECT_EQ(s_Traced.nVertexBuffer, 0u);
  // The program is unbound before its resource goes. Clearing res drops the last Lua reference,
  // and the forced collection then destroys the resource, which also ends its lookup by name.
  Eval("E.RI_SetShaderObject(0); res = nil; collectgarbage()");
  EXPECT_EQ(Eval("return tostring(E.QvShaderResource_GetShaderResource('scripted'))"), "nil");
}

}  // namespace
