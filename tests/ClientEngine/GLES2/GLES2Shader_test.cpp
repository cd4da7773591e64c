// Shader programs on llvmpipe: attributes bound to their usage locations, samplers to units in
// the order GL reports them, uniforms described for the shader resource, and uploads of every
// uniform type read back from GL.
#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "ClientEngine/Render/RenderInterface.h"
#include "support/BackEndTest.h"

using namespace nsQV;

namespace {

// GLSL ES gives fragment shaders no default float precision, so the precision statement is needed
// even here. The shader reads no varying, so it links with a vertex stage that declares none.
const char* const kPlainFS = "precision mediump float; void main() { gl_FragColor = vec4(1.0); }\n";

// Every uniform is used, so that none is optimised away.
const char* const kUniformsVS =
    "attribute vec4 Position;\n"
    "uniform float uFloat; uniform vec2 uVec2; uniform vec3 uVec3; uniform ivec3 uIVec3;\n"
    "uniform bool uBool; uniform mat2 uMat2; uniform mat3 uMat3; uniform mat4 World;\n"
    "uniform vec4 LightColor[4]; uniform mat4 BoneMatrices[76];\n"
    "varying vec4 vColor;\n"
    "void main() {\n"
    "  vec4 p = World * BoneMatrices[int(Position.w)] * Position;\n"
    "  vColor = LightColor[int(Position.z)] + vec4(uVec2, uVec3.x, uFloat)\n"
    "         + vec4(uMat2 * uVec2, (uMat3 * uVec3).xy) + vec4(vec3(uIVec3), uBool ? 1.0 : 0.0);\n"
    "  gl_Position = p;\n"
    "}\n";
// Reading vColor keeps the varying alive through linking, and with it the uniforms that the vertex
// stage adds into it.
const char* const kUniformsFS =
    "precision mediump float; varying vec4 vColor; void main() { gl_FragColor = vColor; }\n";

// Gives 1, 2, ..., n. The values are distinct and none is zero, so a transposed, shifted or
// missing element shows up in a comparison, and they are small enough for a float to hold exactly.
std::vector<float> Counting(int n) {
  std::vector<float> v(n);
  for (int i = 0; i < n; ++i) v[i] = float(i + 1);
  return v;
}

// GL writes as many floats as the uniform has components, so n must be at least that: 16 for a
// mat4. An array is read one element at a time, by a name with its index. The -1 filling does not
// occur in Counting, so a read that wrote nothing cannot pass for data.
std::vector<float> ReadFloats(unsigned nProgram, const char* szName, int n) {
  std::vector<float> v(n, -1.0f);
  glGetUniformfv(nProgram, glGetUniformLocation(nProgram, szName), v.data());
  return v;
}

// The pointer borrows the vector's storage. A temporary such as Bytes(Counting(4)) lives until the
// end of the full expression, which covers the upload call it is passed to, but the result must
// not be stored.
const unsigned char* Bytes(const std::vector<float>& v) {
  return reinterpret_cast<const unsigned char*>(v.data());
}

}  // namespace

// All four attributes feed gl_Position, because GL drops an unused one and would then report
// location -1. The names differ in case on purpose: uv and COLOR must still find their usages.
TEST_F(BackEndTest, AttributesAreBoundToTheirUsageLocations) {
  SProgramReflection reflection;
  unsigned nProgram = Build(
      "attribute vec4 Position; attribute vec2 uv; attribute vec4 COLOR; attribute float Foo;\n"
      "void main() { gl_Position = Position + vec4(uv, Foo, 0.0) + COLOR; }\n",
      kPlainFS, &reflection);
  EXPECT_EQ(glGetAttribLocation(nProgram, "Position"), DU_POSITION);
  EXPECT_EQ(glGetAttribLocation(nProgram, "uv"), DU_TEXCOORD);
  EXPECT_EQ(glGetAttribLocation(nProgram, "COLOR"), DU_COLOR);
  // Foo names no usage, so it is expected at 9 and must be missing from vUsages below.
  EXPECT_EQ(glGetAttribLocation(nProgram, "Foo"), 9);
  std::vector<EVertexElementUsage> vUsages = reflection.vUsages;
  // GL chooses the order in which it reports attributes, so the usages are sorted first. The
  // expected list has to be written in ascending enum order to match.
  std::sort(vUsages.begin(), vUsages.end());
  EXPECT_EQ(vUsages, (std::vector<EVertexElementUsage>{DU_POSITION, DU_TEXCOORD, DU_COLOR}));
}

// The test does not assume that GL reports samplers in declaration order. It ties the position in
// vSamplers to the unit and looks up the type by name.
TEST_F(BackEndTest, SamplersTakeUnitsInTheOrderGLReportsThem) {
  SProgramReflection reflection;
  unsigned nProgram = Build(
      "attribute vec4 Position; varying vec3 vDir;\n"
      "void main() { vDir = Position.xyz; gl_Position = Position; }\n",
      "precision mediump float; varying vec3 vDir;\n"
      "uniform sampler2D Diffuse; uniform samplerCube Sky; uniform sampler2D Detail;\n"
      "void main() { gl_FragColor = texture2D(Diffuse, vDir.xy) + textureCube(Sky, vDir)\n"
      "                           + texture2D(Detail, vDir.yx); }\n",
      &reflection);
  ASSERT_EQ(reflection.vSamplers.size(), 3u);
  // Samplers are described in vSamplers alone and must not turn up among the plain uniforms as
  // well.
  EXPECT_TRUE(reflection.vUniforms.empty());
  for (int i = 0; i < 3; ++i) {
    const SProgramReflection::SSampler& sampler = reflection.vSamplers[i];
    SCOPED_TRACE(sampler.strName);
    EXPECT_EQ(sampler.nUnit, i);
    EXPECT_EQ(sampler.eType, sampler.strName == "Sky" ? TT_CUBE : TT_2D);
    // Sampler uniforms start at 0 in GL, so the read-back says most for units 1 and 2: these
    // values are there only if the build stored them in the program.
    GLint nUnit = -1;
    glGetUniformiv(nProgram, glGetUniformLocation(nProgram, sampler.strName.c_str()), &nUnit);
    EXPECT_EQ(nUnit, i);
  }
}

// nDataSize covers the whole array, not one element: LightColor is 4 elements of 16 bytes, 64 in
// all, and BoneMatrices 76 * 64 = 4864. Int and bool components count 4 bytes each, like floats.
TEST_F(BackEndTest, UniformsAreDescribedByNameSizeAndCount) {
  SProgramReflection reflection;
  unsigned nProgram = Build(kUniformsVS, kUniformsFS, &reflection);
  // Keyed by name because the order of the uniforms is GL's choice. Arrays are expected under
  // their bare name, without an index.
  std::map<std::string, SProgramReflection::SUniform> uniforms;
  for (const SProgramReflection::SUniform& u : reflection.vUniforms) uniforms[u.strName] = u;
  struct Expected {
    const char* szName;
    GLenum nType;
    int nDataSize, nDataCount;
  } expected[] = {
      {"uFloat", GL_FLOAT, 4, 1},          {"uVec2", GL_FLOAT_VEC2, 8, 1},
      {"uVec3", GL_FLOAT_VEC3, 12, 1},     {"uIVec3", GL_INT_VEC3, 12, 1},
      {"uBool", GL_BOOL, 4, 1},            {"uMat2", GL_FLOAT_MAT2, 16, 1},
      {"uMat3", GL_FLOAT_MAT3, 36, 1},     {"World", GL_FLOAT_MAT4, 64, 1},
      {"LightColor", GL_FLOAT_VEC4, 64, 4}, {"BoneMatrices", GL_FLOAT_MAT4, 76 * 64, 76},
  };
  EXPECT_EQ(uniforms.size(), std::size(expected));
  for (const Expected& e : expected) {
    SCOPED_TRACE(e.szName);
    // This has to stop the test before the lookup below, since operator[] would insert an empty
    // entry for a missing name.
    ASSERT_EQ(uniforms.count(e.szName), 1u);
    const SProgramReflection::SUniform& u = uniforms[e.szName];
    EXPECT_EQ(u.nType, e.nType);
    EXPECT_EQ(u.nDataSize, e.nDataSize);
    EXPECT_EQ(u.nDataCount, e.nDataCount);
    EXPECT_EQ(u.nLocation, glGetUniformLocation(nProgram, e.szName));
  }
}

// Engine matrices are rows after rows: a mat4 reaches GL transposed, so that GL's matrix equals
// the engine's; the bone palette and the smaller matrices go as they are.
TEST_F(BackEndTest, UniformUploadsByType) {
  SProgramReflection reflection;
  unsigned nProgram = Build(kUniformsVS, kUniformsFS, &reflection);
  // The uploads act on the program in use, so it must be made current before the first
  // RI_SetShaderParameter.
  RI_SetShaderObject(nProgram);
  auto location = [nProgram](const char* szName) { return glGetUniformLocation(nProgram, szName); };
  std::vector<float> vMatrix = Counting(16), vBones = Counting(76 * 16);
  // The size in bytes sets how many elements are uploaded: 64 is one matrix. The flag before it is
  // true for the bone palette, which goes up without transposing.
  RI_SetShaderParameter(GL_FLOAT_MAT4, location("World"), false, 64, Bytes(vMatrix));
  RI_SetShaderParameter(GL_FLOAT_MAT4, location("BoneMatrices"), true, 76 * 64, Bytes(vBones));
  std::vector<float> vWorld = ReadFloats(nProgram, "World", 16);
  // GL returns matrices column by column, so row r, column c is at c * 4 + r, while the engine
  // keeps it at r * 4 + c. For r = 0 and c = 1 both sides are 2: vWorld[4] and vMatrix[1].
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) EXPECT_EQ(vWorld[c * 4 + r], vMatrix[r * 4 + c]) << r << "," << c;
  }
  // The last of the 76 matrices holds 1201 to 1216. Finding them there in unchanged order shows
  // that the upload reached the end of the array and transposed nothing.
  EXPECT_EQ(ReadFloats(nProgram, "BoneMatrices[75]", 16),
            std::vector<float>(vBones.end() - 16, vBones.end()));
  EXPECT_EQ(vMatrix, Counting(16));  // the caller's data is not touched
  // A long array that is not the palette is transposed too, in staging that grows to fit.
  RI_SetShaderParameter(GL_FLOAT_MAT4, location("BoneMatrices"), false, 76 * 64, Bytes(vBones));
  // The same element as before, now expected transposed: for r = 0 and c = 1, vBones[1201] = 1202
  // has to be at vLast[4].
  std::vector<float> vLast = ReadFloats(nProgram, "BoneMatrices[75]", 16);
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) EXPECT_EQ(vLast[c * 4 + r], vBones[75 * 16 + r * 4 + c]);
  }

  // Unlike a mat4, the 2x2 and 3x3 matrices must read back in exactly the order in which they were
  // passed.
  RI_SetShaderParameter(GL_FLOAT_MAT2, location("uMat2"), false, 16, Bytes(Counting(4)));
  EXPECT_EQ(ReadFloats(nProgram, "uMat2", 4), Counting(4));
  RI_SetShaderParameter(GL_FLOAT_MAT3, location("uMat3"), false, 36, Bytes(Counting(9)));
  EXPECT_EQ(ReadFloats(nProgram, "uMat3", 9), Counting(9));
  // 48 bytes fill three of the four elements, so the count comes from the size passed and not from
  // the declared length. Element 2 takes floats 9 to 12.
  RI_SetShaderParameter(GL_FLOAT_VEC4, location("LightColor"), false, 48, Bytes(Counting(12)));
  EXPECT_EQ(ReadFloats(nProgram, "LightColor[2]", 4), std::vector<float>({9, 10, 11, 12}));
  RI_SetShaderParameter(GL_FLOAT_VEC3, location("uVec3"), false, 12, Bytes(Counting(3)));
  EXPECT_EQ(ReadFloats(nProgram, "uVec3", 3), Counting(3));
  RI_SetShaderParameter(GL_FLOAT_VEC2, location("uVec2"), false, 8, Bytes(Counting(2)));
  EXPECT_EQ(ReadFloats(nProgram, "uVec2", 2), Counting(2));
  RI_SetShaderParameter(GL_FLOAT, location("uFloat"), false, 4, Bytes({2.5f}));
  EXPECT_EQ(ReadFloats(nProgram, "uFloat", 1), std::vector<float>({2.5f}));

  // Integer uniforms travel through the same byte pointer as floats. The negative value shows that
  // the bits are taken as signed ints and not converted.
  const int aInts[3] = {-4, 5, 6}, nTrue = 1;
  RI_SetShaderParameter(GL_INT_VEC3, location("uIVec3"), false, 12,
                        reinterpret_cast<const unsigned char*>(aInts));
  // A bool is uploaded from a 4-byte int, and GL reports true as 1.
  RI_SetShaderParameter(GL_BOOL, location("uBool"), false, 4,
                        reinterpret_cast<const unsigned char*>(&nTrue));
  GLint aRead[3] = {}, nBool = 0;
  glGetUniformiv(nProgram, location("uIVec3"), aRead);
  glGetUniformiv(nProgram, location("uBool"), &nBool);
  EXPECT_EQ(std::vector<int>(aRead, aRead + 3), std::vector<int>(aInts, aInts + 3));
  EXPECT_EQ(nBool, 1);
}

// GL gives built-in uniforms no location; they are logged and still described.
TEST_F(BackEndTest, UniformWithoutLocationIsLoggedAndKept) {
  SProgramReflection reflection;
  // Capturing starts before Build, because the messages are written while the uniforms are being
  // described.
  testing::internal::CaptureStdout();
  Build("attribute vec4 Position; varying float vNear;\n"
        "void main() { vNear = gl_DepthRange.near; gl_Position = Position; }\n",
        "precision mediump float; varying float vNear;\n"
        "void main() { gl_FragColor = vec4(vNear); }\n",
        &reflection);
  std::string strLog = testing::internal::GetCapturedStdout();
  ASSERT_FALSE(reflection.vUniforms.empty());  // gl_DepthRange.near and its companions
  std::string strExpected;
  int nMaxLength = 0;
  // GL's longest name length counts the terminating zero, hence the + 1: gl_DepthRange.near has 18
  // characters and gives 19.
  for (const SProgramReflection::SUniform& u : reflection.vUniforms)
    nMaxLength = std::max(nMaxLength, int(u.strName.size()) + 1);
  // The expected log is built from the reflection, so the test does not depend on which members of
  // gl_DepthRange the driver reports, or in what order. The text is compared word for word, so a
  // change to the log messages must be made here too.
  for (const SProgramReflection::SUniform& u : reflection.vUniforms) {
    EXPECT_EQ(u.nLocation, -1) << u.strName;
    strExpected += "[ClientError] nMaxUniformLength " + std::to_string(nMaxLength) +
                   ", size 1, length " + std::to_string(u.strName.size()) +
                   ", Error = 0x0\n[ClientError] glGetUniformLocation name " + u.strName +
                   ", Errror! 0x0\n";
  }
  EXPECT_EQ(strLog, strExpected);
}

// The program and its reflection are used straight after the call, with no wait in between, so
// RI_CompileShader may not return before both are complete.
TEST_F(BackEndTest, CompilingFromTheMainThreadWaitsForTheProgram) {
  SProgramReflection reflection;
  unsigned nProgram = RI_CompileShader(qvtest::kSolidVS, qvtest::kSolidFS, reflection);
  ASSERT_NE(nProgram, 0u);
  m_vPrograms.push_back(nProgram);
  EXPECT_TRUE(glIsProgram(nProgram));
  ASSERT_EQ(reflection.vUniforms.size(), 1u);
  EXPECT_EQ(reflection.vUniforms[0].strName, "uColor");
  // The failed compile writes to the log. It is captured to keep it out of the test output, and
  // its text is left to the build failure test.
  testing::internal::CaptureStdout();
  EXPECT_EQ(RI_CompileShader("nonsense", qvtest::kSolidFS, reflection), 0u);
  testing::internal::GetCapturedStdout();
}

// Each case breaks one step. The link case has two stages that compile alone, but the fragment
// stage reads a varying that the vertex stage does not supply.
TEST_F(BackEndTest, BuildFailuresAreLoggedAndGiveNoProgram) {
  struct Case {
    const char* szName;
    const char* szVS;
    const char* szFS;
    const char* szLogStart;
  } cases[] = {
      {"vertex", "void main() { gl_Position = nonsense; }", kPlainFS,
       "[ClientError] Failed to compile vertex shader "},
      {"fragment", qvtest::kSolidVS, "void main() { gl_FragColor = 1; }",
       "[ClientError] Failed to compile fragment shader "},
      {"link", qvtest::kSolidVS,
       "precision mediump float; varying vec4 vMissing; void main() { gl_FragColor = vMissing; }",
       "[ClientError] Failed to link program "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.szName);
    SProgramReflection reflection;
    testing::internal::CaptureStdout();
    EXPECT_EQ(BuildShader(c.szVS, c.szFS, reflection), 0u);
    std::string strLog = testing::internal::GetCapturedStdout();
    // rfind with position 0 can match only at the start, so this asks whether the log begins with
    // the expected text.
    EXPECT_EQ(strLog.rfind(c.szLogStart, 0), 0u) << strLog;
    // The + 1 allows for one closing character. Anything longer means that the driver's own
    // message follows the prefix.
    EXPECT_GT(strLog.size(), std::string(c.szLogStart).size() + 1) << "no info log";
    // A failed build must leave the reflection as empty as it was passed in.
    EXPECT_TRUE(reflection.vUniforms.empty() && reflection.vUsages.empty());
  }
}

// A vertex error must not end the build early: the fragment stage is compiled too, so one attempt
// reports the errors of both. The vertex message comes first.
TEST_F(BackEndTest, BothStagesAreCompiledAndLoggedWhenTheVertexStageFails) {
  SProgramReflection reflection;
  testing::internal::CaptureStdout();
  EXPECT_EQ(BuildShader("void main() { gl_Position = nonsense; }", "void main() { gl_FragColor = 1; }",
                        reflection),
            0u);
  const std::string strLog = testing::internal::GetCapturedStdout();
  EXPECT_EQ(strLog.rfind("[ClientError] Failed to compile vertex shader ", 0), 0u) << strLog;
  EXPECT_NE(strLog.find("[ClientError] Failed to compile fragment shader "), std::string::npos) << strLog;
}

// The array Layers[2] must come out as two samplers, each named with its index and each holding a
// unit of its own, next to the plain sampler Base.
TEST_F(BackEndTest, EachElementOfASamplerArrayHasAUnit) {
  SProgramReflection reflection;
  unsigned nProgram = Build(qvtest::kSolidVS,
                            "precision mediump float; uniform sampler2D Layers[2]; uniform sampler2D Base;\n"
                            "void main() { gl_FragColor = texture2D(Layers[0], vec2(0.5)) +\n"
                            "  texture2D(Layers[1], vec2(0.5)) + texture2D(Base, vec2(0.5)); }\n",
                            &reflection);
  ASSERT_NE(nProgram, 0u);
  std::map<std::string, int> mUnits;
  for (const auto& sampler : reflection.vSamplers) mUnits[sampler.strName] = sampler.nUnit;
  // The map merges equal names, so a size of 3 also shows that the three names differ.
  ASSERT_EQ(mUnits.size(), 3u);
  ASSERT_TRUE(mUnits.count("Layers[0]") && mUnits.count("Layers[1]") && mUnits.count("Base"));
  for (const auto& unit : mUnits) {
    GLint nUnit = -1;
    glGetUniformiv(nProgram, glGetUniformLocation(nProgram, unit.first.c_str()), &nUnit);
    EXPECT_EQ(nUnit, unit.second) << unit.first;
  }
  EXPECT_NE(mUnits["Layers[0]"], mUnits["Layers[1]"]);
  // The array must not be described a second time as an ordinary uniform under its bare name.
  EXPECT_TRUE(std::none_of(reflection.vUniforms.begin(), reflection.vUniforms.end(),
                           [](const SProgramReflection::SUniform& u) { return u.strName == "Layers"; }));
}
