/*
 * Starts the render back end for each test and destroys what the test made through its helpers.
 * Build, PositionLayout and Positions record their handles in member lists that TearDown walks, so
 * tests free nothing themselves. SetUp also builds the solid-colour program that UseSolid makes
 * current.
 */
#include "BackEndTest.h"

#include <GLES2/gl2.h>

#include <cstdlib>

#include "ClientEngine/Render/DeviceResource.h"
#include "ClientEngine/Render/DisplayMode.h"
#include "Core/Base/QvThread.h"

namespace qvtest {

using namespace nsQV;

const char* const kSolidVS =
    "attribute vec3 Position;\n"
    "void main() { gl_Position = vec4(Position, 1.0); gl_PointSize = 1.0; }\n";
const char* const kSolidFS =
    "precision mediump float;\n"
    "uniform vec4 uColor;\n"
    "void main() { gl_FragColor = uColor; }\n";

// Adding 0.5 moves from the pixel's edge to its centre: in a view 4 pixels wide, column 0 gives
// -0.75 and column 3 gives 0.75.
float ClipX(float x) { return (x + 0.5f) / kGLViewWidth * 2.0f - 1.0f; }
float ClipY(float y) { return (y + 0.5f) / kGLViewHeight * 2.0f - 1.0f; }

::testing::AssertionResult Near(const RGBA& actual, const RGBA& expected, int nTolerance) {
  if (std::abs(actual.r - expected.r) <= nTolerance &&
      std::abs(actual.g - expected.g) <= nTolerance &&
      std::abs(actual.b - expected.b) <= nTolerance &&
      std::abs(actual.a - expected.a) <= nTolerance)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "RGBA(" << int(actual.r) << ", " << int(actual.g) << ", " << int(actual.b) << ", "
         << int(actual.a) << ") is not RGBA(" << int(expected.r) << ", " << int(expected.g)
         << ", " << int(expected.b) << ", " << int(expected.a) << ")";
}

void BackEndTest::SetUp() {
  GLStateTest::SetUp();
  // Rendering single-threaded, as the renderer starts it.
  g_nMainThreadID = OS_GetCurrentThreadID();
  g_nRenderingThreadID = g_nMainThreadID;
  // One static object serves all tests in the process, so m_pMode stays valid beyond any single
  // fixture.
  static DisplayMode s_Mode;
  m_pMode = &s_Mode;
  // A failure here leaves SetUp at once with m_nSolid still 0; TearDown runs all the same, with
  // empty lists.
  ASSERT_TRUE(RI_Init(*m_pMode));
  m_nSolid = Build(kSolidVS, kSolidFS);
}

void BackEndTest::TearDown() {
  for (unsigned nBuffer : m_vBuffers) RI_DestroyVertexBuffer(nBuffer);
  for (int nLayout : m_vLayouts) RI_DestoryInputLayout(nLayout);
  for (unsigned& nProgram : m_vPrograms) RI_DestroyShaderObject(nProgram);
  // Released resources are deleted once the frame after next has begun.
  QvDeviceResource::ReleaseAllPreFramePendingResources();
  QvDeviceResource::ReleaseAllPreFramePendingResources();
  GLStateTest::TearDown();
}

unsigned BackEndTest::Build(const char* szVS, const char* szFS, SProgramReflection* pReflection) {
  SProgramReflection reflection;
  unsigned nProgram = BuildShader(szVS, szFS, pReflection ? *pReflection : reflection);
  EXPECT_NE(nProgram, 0u) << "the test program does not build";
  // Only a program that built is recorded; a 0 still goes back to the caller, since EXPECT_NE lets
  // the test run on.
  if (nProgram) m_vPrograms.push_back(nProgram);
  return nProgram;
}

void BackEndTest::UseSolid(float r, float g, float b, float a) {
  // The program becomes current first, because GL sets uniforms on the program in use.
  RI_SetShaderObject(m_nSolid);
  const float aColor[4] = {r, g, b, a};
  RI_SetShaderParameter(GL_FLOAT_VEC4, glGetUniformLocation(m_nSolid, "uColor"), false,
                        sizeof(aColor), reinterpret_cast<const unsigned char*>(aColor));
}

SDrawCall BackEndTest::Positions(const std::vector<float>& vXYZ, ETopology eTopology,
                                 uint32_t nPrimitives) {
  // nPrimitives is not checked against vXYZ: a single triangle needs 9 floats, 36 bytes.
  SDrawCall call;
  call.nVertexBuffer =
      RI_CreateVertexBuffer(vXYZ.data(), static_cast<int>(vXYZ.size() * sizeof(float)), false);
  m_vBuffers.push_back(call.nVertexBuffer);
  call.nInputLayout = PositionLayout();
  call.topology = eTopology;
  call.numPrimitive = nPrimitives;
  return call;
}

int BackEndTest::PositionLayout() {
  VertexElement position(DT_FLOAT, 3, DU_POSITION, 0);
  m_vLayouts.push_back(RI_CreateInputLayout(&position, 1));
  return m_vLayouts.back();
}

void BackEndTest::Clear(float r, float g, float b, float a) {
  RI_SetClearColor(Color(r, g, b, a));
  // Depth is cleared too, so later draws do not meet depth values left by earlier ones.
  RI_Clear(CF_COLOR | CF_DEPTH);
}

}  // namespace qvtest
