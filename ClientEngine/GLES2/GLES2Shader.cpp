// Shader programs: compile, link, bind attributes and samplers by name, upload uniforms.
#include <GLES2/gl2.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "ClientEngine/GLES2/GLES2Cache.h"
#include "ClientEngine/Render/RenderCommands.h"
#include "ClientEngine/Render/RenderInterface.h"
#include "Core/Base/QvAssert.h"
#include "Core/Base/QvLog.h"

namespace nsQV {

using namespace gles2;

namespace {

// Turns vertex and fragment source into a GL program and feeds its uniforms. RI_CompileShader
// queues a command that runs BuildShader on the render side and waits for it; BuildShader compiles
// both stages, links, pins attribute locations, links again, then records uniforms and samplers in
// the caller's SProgramReflection. The types and locations recorded there are what
// RI_SetShaderParameter takes later, and it writes to whichever program is in use. Matrix uploads
// share one staging buffer.
constexpr int kMaxNameLength = 256;

void LogInfoLog(const char* szWhat, GLuint nObject, bool bProgram) {
  GLint nLength = 0;
  if (bProgram) glGetProgramiv(nObject, GL_INFO_LOG_LENGTH, &nLength);
  else glGetShaderiv(nObject, GL_INFO_LOG_LENGTH, &nLength);
  // The reported length counts the terminator and is 0 when there is no log; the one zeroed byte
  // then still gives WriteLog a valid empty string.
  std::vector<char> log(nLength > 0 ? nLength : 1, '\0');
  if (bProgram) glGetProgramInfoLog(nObject, static_cast<GLsizei>(log.size()), nullptr, log.data());
  else glGetShaderInfoLog(nObject, static_cast<GLsizei>(log.size()), nullptr, log.data());
  WriteLog("ClientError", "%s %s", szWhat, log.data());
}

// On failure the shader object is deleted here and 0 comes back; otherwise the caller has to
// delete it.
GLuint CreateShader(GLenum nKind, const char* szSource) {
  GLuint nShader = glCreateShader(nKind);
  glShaderSource(nShader, 1, &szSource, nullptr);
  glCompileShader(nShader);
  GLint nStatus = GL_FALSE;
  glGetShaderiv(nShader, GL_COMPILE_STATUS, &nStatus);
  if (nStatus == GL_TRUE) return nShader;
  LogInfoLog(nKind == GL_VERTEX_SHADER ? "Failed to compile vertex shader"
                                       : "Failed to compile fragment shader",
             nShader, false);
  glDeleteShader(nShader);
  return 0;
}

bool Linked(GLuint nProgram) {
  GLint nStatus = GL_FALSE;
  glGetProgramiv(nProgram, GL_LINK_STATUS, &nStatus);
  if (nStatus == GL_TRUE) return true;
  LogInfoLog("Failed to link program", nProgram, true);
  return false;
}

// Bytes of one element of a uniform type; 0 for types the engine does not upload.
int UniformElementSize(GLenum nType) {
  switch (nType) {
    case GL_FLOAT: case GL_INT: case GL_BOOL: return 4;
    case GL_FLOAT_VEC2: case GL_INT_VEC2: case GL_BOOL_VEC2: return 8;
    case GL_FLOAT_VEC3: case GL_INT_VEC3: case GL_BOOL_VEC3: return 12;
    case GL_FLOAT_VEC4: case GL_INT_VEC4: case GL_BOOL_VEC4: case GL_FLOAT_MAT2: return 16;
    case GL_FLOAT_MAT3: return 36;
    case GL_FLOAT_MAT4: return 64;
    default: return 0;
  }
}

// Active attributes can be listed only on a linked program, while a location bound here counts
// only from the next link, so BuildShader links before and after this call.
void BindAttributes(GLuint nProgram, SProgramReflection& reflection) {
  GLint nAttributeCount = 0;
  glGetProgramiv(nProgram, GL_ACTIVE_ATTRIBUTES, &nAttributeCount);
  QV_ASSERT(nAttributeCount <= 64);
  for (GLint i = 0; i < nAttributeCount; ++i) {
    char szName[kMaxNameLength] = {};
    GLint nSize = 0;
    GLenum nType = 0;
    glGetActiveAttrib(nProgram, i, kMaxNameLength, nullptr, &nSize, &nType, szName);
    EVertexElementUsage eUsage = GetVertexElementID(szName);
    glBindAttribLocation(nProgram, eUsage, szName);
    if (eUsage != DU_COUNT) reflection.vUsages.push_back(eUsage);
  }
}

// Needs the final link, since linking assigns locations afresh and resets uniform values, and
// needs the program in use, since glUniform1i writes to the current one.
void ReflectUniforms(GLuint nProgram, SProgramReflection& reflection) {
  GLint nUniformCount = 0, nMaxUniformLength = 0;
  glGetProgramiv(nProgram, GL_ACTIVE_UNIFORMS, &nUniformCount);
  glGetProgramiv(nProgram, GL_ACTIVE_UNIFORM_MAX_LENGTH, &nMaxUniformLength);
  for (GLint i = 0; i < nUniformCount; ++i) {
    char szName[kMaxNameLength] = {};
    GLsizei nLength = 0;
    GLint nSize = 0;
    GLenum nType = 0;
    glGetActiveUniform(nProgram, i, kMaxNameLength, &nLength, &nSize, &nType, szName);
    GLint nLocation = glGetUniformLocation(nProgram, szName);
    if (nLocation == -1) {
      GLenum nError = glGetError();
      WriteLog("ClientError", "nMaxUniformLength %d, size %d, length %d, Error = 0x%x",
               nMaxUniformLength, nSize, nLength, nError);
      WriteLog("ClientError", "glGetUniformLocation name %s, Errror! 0x%x", szName, nError);
    }
    if (nType == GL_SAMPLER_2D || nType == GL_SAMPLER_CUBE) {
      // Each element of a sampler array is a slot of its own, on its own unit, named
      // "Name[i]"; a plain sampler keeps its name.
      char* pBracket = std::strchr(szName, '[');
      if (pBracket) *pBracket = '\0';
      // GL lists an array once, with its element count in nSize. After a plain sampler on unit 0,
      // an array "Name[0]" of size 2 becomes "Name[0]" on unit 1 and "Name[1]" on unit 2.
      for (GLint e = 0; e < (pBracket ? nSize : 1); ++e) {
        const std::string strSlot = pBracket ? std::string(szName) + "[" + std::to_string(e) + "]" : szName;
        const int nUnit = static_cast<int>(reflection.vSamplers.size());
        glUniform1i(pBracket ? glGetUniformLocation(nProgram, strSlot.c_str()) : nLocation, nUnit);
        reflection.vSamplers.push_back({strSlot, nUnit, nType == GL_SAMPLER_CUBE ? TT_CUBE : TT_2D});
      }
      continue;
    }
    // Arrays are listed under their first element, so the suffix is cut: "Name[0]", a
    // GL_FLOAT_MAT4 array of 3, is recorded as "Name" with 64 * 3 = 192 bytes.
    if (char* pBracket = std::strchr(szName, '[')) *pBracket = '\0';
    reflection.vUniforms.push_back(
        {szName, nType, nLocation, UniformElementSize(nType) * nSize, nSize});
  }
}

// One scratch buffer for matrix uploads: the next call to Transposed overwrites it and nothing
// locks it, so uploads must stay on one thread and a result must be consumed at once.
std::vector<unsigned char> s_ParameterStaging;

// Engine matrices are stored row after row; GL reads columns. Transposes into staging memory
// that grows with the largest request.
const GLfloat* Transposed(const unsigned char* pData, int nMatrices) {
  size_t nBytes = size_t(nMatrices) * 64;
  if (s_ParameterStaging.size() < nBytes) s_ParameterStaging.resize(nBytes);
  std::memcpy(s_ParameterStaging.data(), pData, nBytes);
  GLfloat* pMatrix = reinterpret_cast<GLfloat*>(s_ParameterStaging.data());
  for (int m = 0; m < nMatrices; ++m, pMatrix += 16) {
    for (int r = 0; r < 4; ++r) {
      // Only pairs above the diagonal are swapped, for example elements 1 and 4; visiting both
      // halves would swap each pair back.
      for (int c = r + 1; c < 4; ++c) std::swap(pMatrix[r * 4 + c], pMatrix[c * 4 + r]);
    }
  }
  return reinterpret_cast<const GLfloat*>(s_ParameterStaging.data());
}

// Builds a program on the render side for a main thread that waits for it.
class CreateShaderCmd final : public TRenderCommand<CreateShaderCmd> {
 public:
  CreateShaderCmd(const char* szVertexSource, const char* szFragmentSource,
                  SProgramReflection* pReflection, unsigned* pProgram)
      : m_szVertexSource(szVertexSource), m_szFragmentSource(szFragmentSource),
        m_pReflection(pReflection), m_pProgram(pProgram) {}
  void Execute() {
    *m_pProgram = BuildShader(m_szVertexSource, m_szFragmentSource, *m_pReflection);
  }

 private:
  const char* m_szVertexSource;
  const char* m_szFragmentSource;
  SProgramReflection* m_pReflection;
  unsigned* m_pProgram;
};

}  // namespace

unsigned RI_CompileShader(const char* szVertexSource, const char* szFragmentSource,
                          SProgramReflection& reflection) {
  unsigned nProgram = 0;
  EnqueueRenderCommand<CreateShaderCmd>(szVertexSource, szFragmentSource, &reflection, &nProgram);
  RenderCommandFence fence;
  // The command holds the address of nProgram and of the caller's arguments, so returning before
  // the fence has passed would leave it writing into a dead stack frame.
  fence.BeginFence();
  fence.Wait(0);
  return nProgram;
}

// A result of 0 means failure, with reflection left empty. On success the program stays in use,
// and the caller owns it until RI_DestroyShaderObject.
unsigned BuildShader(const char* szVertexSource, const char* szFragmentSource,
                     SProgramReflection& reflection) {
  reflection = SProgramReflection();
  GLuint nProgram = glCreateProgram();
  if (nProgram == 0) return 0;
  // Both stages are compiled, so that one build reports the faults of both.
  GLuint nVertex = CreateShader(GL_VERTEX_SHADER, szVertexSource);
  GLuint nFragment = CreateShader(GL_FRAGMENT_SHADER, szFragmentSource);
  if (nVertex == 0 || nFragment == 0) {
    // glDeleteShader ignores 0, so this releases whichever stage did compile.
    glDeleteShader(nVertex);
    glDeleteShader(nFragment);
    glDeleteProgram(nProgram);
    return 0;
  }
  glAttachShader(nProgram, nVertex);
  glAttachShader(nProgram, nFragment);
  glLinkProgram(nProgram);
  bool bLinked = Linked(nProgram);
  if (bLinked) {
    // Attributes go to the location of their vertex element usage, which layouts point at.
    BindAttributes(nProgram, reflection);
    // This second link puts the bound locations into effect; it can fail on its own, so its status
    // is read again.
    glLinkProgram(nProgram);
    bLinked = Linked(nProgram);
  }
  // Attached shaders are only marked here and go away with the program.
  glDeleteShader(nVertex);
  glDeleteShader(nFragment);
  if (!bLinked) {
    glDeleteProgram(nProgram);
    reflection = SProgramReflection();
    return 0;
  }
  UseProgram(nProgram);
  ReflectUniforms(nProgram, reflection);
  return nProgram;
}

bool RI_CreateShader(unsigned&) { return true; }

void RI_SetShaderObject(unsigned& nProgram) { UseProgram(nProgram); }

void RI_DestroyShaderObject(unsigned& nProgram) {
  if (nProgram == 0) return;
  glDeleteProgram(nProgram);
  // GL may give the same number to a later program, so the cache must not go on taking it for the
  // current one.
  ForgetProgram(nProgram);
}


// nBytes decides how many elements go up, and a partial one is dropped: for GL_FLOAT_VEC4, 48
// bytes give 3 elements and 40 bytes give 2. The divisors must match UniformElementSize, and the
// program owning nLocation must already be in use.
void RI_SetShaderParameter(unsigned nType, int nLocation, bool bBonePalette, int nBytes,
                           const unsigned char* pData) {
  if (nBytes <= 0 || !pData) return;
  const GLfloat* pFloats = reinterpret_cast<const GLfloat*>(pData);
  const GLint* pInts = reinterpret_cast<const GLint*>(pData);
  switch (nType) {
    case GL_FLOAT: glUniform1fv(nLocation, nBytes / 4, pFloats); break;
    case GL_INT: case GL_BOOL: glUniform1iv(nLocation, nBytes / 4, pInts); break;
    case GL_FLOAT_VEC2: glUniform2fv(nLocation, nBytes / 8, pFloats); break;
    case GL_FLOAT_VEC3: glUniform3fv(nLocation, nBytes / 12, pFloats); break;
    case GL_FLOAT_VEC4: glUniform4fv(nLocation, nBytes / 16, pFloats); break;
    case GL_INT_VEC2: case GL_BOOL_VEC2: glUniform2iv(nLocation, nBytes / 8, pInts); break;
    case GL_INT_VEC3: case GL_BOOL_VEC3: glUniform3iv(nLocation, nBytes / 12, pInts); break;
    case GL_INT_VEC4: case GL_BOOL_VEC4: glUniform4iv(nLocation, nBytes / 16, pInts); break;
    case GL_FLOAT_MAT2: glUniformMatrix2fv(nLocation, nBytes / 16, GL_FALSE, pFloats); break;
    case GL_FLOAT_MAT3: glUniformMatrix3fv(nLocation, nBytes / 36, GL_FALSE, pFloats); break;
    case GL_FLOAT_MAT4: {
      // The bone palette is already laid out for the skinning shaders.
      int nMatrices = nBytes / 64;
      // ES 2 accepts only GL_FALSE for the transpose argument, hence the transposing on the CPU.
      glUniformMatrix4fv(nLocation, nMatrices, GL_FALSE,
                         bBonePalette ? pFloats : Transposed(pData, nMatrices));
      break;
    }
    // Sampler types end up here too; their units were fixed in ReflectUniforms.
    default: break;
  }
}

}  // namespace nsQV
