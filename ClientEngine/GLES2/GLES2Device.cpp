// Device start, clears, buffers, input layouts and draws.
#include <GLES2/gl2.h>

#include <memory>
#include <vector>

#include "ClientEngine/Render/DisplayMode.h"
#include "ClientEngine/GLES2/GLES2Cache.h"
#include "ClientEngine/Render/RenderInterface.h"
#include "Core/Base/QvLog.h"

namespace nsQV {

using namespace gles2;

namespace {

// Indexed by a vertex element's type, so the order must follow the DT_ values.
const GLenum GLESDataType[] = {
    GL_BYTE, GL_UNSIGNED_BYTE, GL_SHORT, GL_UNSIGNED_SHORT, GL_INT, GL_UNSIGNED_INT, GL_FLOAT,
    GL_FIXED,
};

// Indexed by the topology of a draw call, so the order must follow the PT_ values.
const GLenum GLESTopology[] = {
    GL_POINTS, GL_LINES, GL_LINE_STRIP, GL_TRIANGLES, GL_TRIANGLE_STRIP, GL_TRIANGLE_FAN,
};

// One input layout as GL needs it. bUsed tells a live row from one whose id waits in the free
// list.
struct SLayoutRow {
  std::vector<SLayoutAttribute> vAttributes;
  GLsizei nStride = 0;
  bool bUsed = false;
};

// Ids start at 1, which leaves 0 to mean no layout. Rows are not removed, since that would shift
// the ids of those behind them.
std::vector<SLayoutRow> g_layoutObjects;  // row id - 1
std::vector<int> g_layoutFreeIDList;
int s_nMaxVertexAttribs = kMaxAttributes;

// A pending map. GLES2 itself has no buffer mapping, so the caller writes into pBlock and the
// unmap copies it into the buffer at nOffset.
struct SBufferMap {
  GLuint nBuffer;
  GLenum nTarget;
  std::unique_ptr<unsigned char[]> pBlock;
  int nOffset;
  int nSize;
};
std::vector<SBufferMap> g_pMapData;  // the most recent map last

SLayoutRow* FindLayout(int nLayout) {
  if (nLayout <= 0 || nLayout > static_cast<int>(g_layoutObjects.size())) return nullptr;
  SLayoutRow& row = g_layoutObjects[nLayout - 1];
  return row.bUsed ? &row : nullptr;
}

GLuint CreateBuffer(GLenum nTarget, const void* pData, int nSize, bool bDynamic) {
  GLuint nBuffer = 0;
  glGenBuffers(1, &nBuffer);
  BindBuffer(nTarget, nBuffer);
  // A null pData allocates the storage and leaves its contents undefined until they are written.
  glBufferData(nTarget, nSize, pData, bDynamic ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
  return nBuffer;
}

void DestroyBuffer(GLuint nBuffer) {
  if (nBuffer == 0) return;
  glDeleteBuffers(1, &nBuffer);
  ForgetBuffer(nBuffer);
  // Pending maps go with the buffer; a later unmap could otherwise write an old block into a new
  // buffer of the same name. Walking backwards keeps the remaining indices right after an erase.
  for (size_t i = g_pMapData.size(); i-- > 0;) {
    if (g_pMapData[i].nBuffer == nBuffer) g_pMapData.erase(g_pMapData.begin() + i);
  }
}

void* MapBuffer(GLenum nTarget, GLuint nBuffer, int nOffset, int nSize) {
  if (nOffset < 0 || nSize <= 0) return nullptr;
  // The block starts zeroed, and the unmap uploads all of it, so bytes the caller leaves alone
  // become 0 in the buffer and do not keep their old contents.
  g_pMapData.push_back(
      {nBuffer, nTarget, std::make_unique<unsigned char[]>(nSize), nOffset, nSize});
  // The pointer stays good when the vector grows, because only the owning pointer moves and not
  // the block.
  return g_pMapData.back().pBlock.get();
}

void UnmapBuffer(GLenum nTarget, GLuint nBuffer) {
  // Searches from the end, so nested maps of one buffer are closed latest first. An unmap without
  // a map does nothing.
  for (size_t i = g_pMapData.size(); i-- > 0;) {
    SBufferMap& map = g_pMapData[i];
    if (map.nBuffer != nBuffer || map.nTarget != nTarget) continue;
    BindBuffer(nTarget, nBuffer);
    glBufferSubData(nTarget, map.nOffset, map.nSize, map.pBlock.get());
    g_pMapData.erase(g_pMapData.begin() + i);
    return;
  }
}

// Vertices of a non-indexed draw of n primitives.
GLsizei VertexCount(GLenum nMode, uint32_t n) {
  switch (nMode) {
    case GL_POINTS: return n;
    case GL_LINES: return 2 * n;
    case GL_LINE_STRIP: return n + 1;
    case GL_TRIANGLES: return 3 * n;
    default: return n + 2;  // strips and fans
  }
}

}  // namespace

int RI_RendererIdentity() { return OpenGLES2Renderer; }
const char* RI_Name() { return "OpenGLES2 Renderer"; }

bool RI_Init(DisplayMode& mode) {
  // Without a current context GL answers nothing: there is no device to start.
  if (!glGetString(GL_VERSION)) return false;
  int nWidth = 0, nHeight = 0;
  RI_GetSurfaceSize(nWidth, nHeight);
  mode.nWidth = nWidth;
  mode.nHeight = nHeight;
  // The record must start unknown, as nothing in it need hold for the context now current.
  ResetCache();
  ResetSamplerUnits();
  ReadFrameBufferLimits();
  // Rows of 1-, 2- and 3-byte texels are tightly packed in every upload.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  GLint nMaxAttribs = 0;
  glGetIntegerv(GL_MAX_VERTEX_ATTRIBS, &nMaxAttribs);
  // Capped at 16 because the attribute cache and its enable mask have that many places.
  s_nMaxVertexAttribs = nMaxAttribs < kMaxAttributes ? nMaxAttribs : kMaxAttributes;
  return true;
}

// These entry points have no work to do in this back end; those with a bool result report success.
void RI_Unit() {}
bool RI_Begin() { return true; }
void RI_End() {}
bool RI_Present() { return true; }
bool RI_ProcessDeviceLost(DisplayMode&) { return true; }
int RI_CreateDeviceHandle() { return -1; }
void RI_DestoryDeviceHandle() {}

void RI_GetSurfaceSize(int& nWidth, int& nHeight) {
  // Measures whichever renderbuffer is bound at the time, so the surface's own has to be bound
  // when this is called.
  glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_WIDTH, &nWidth);
  glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_HEIGHT, &nHeight);
}

void RI_SetClearColor(const Color& color) { glClearColor(color.r, color.g, color.b, color.a); }
void RI_SetClearDepth(float fDepth) { glClearDepthf(fDepth); }
void RI_SetClearStencil(int nStencil) { glClearStencil(nStencil); }
void RI_SetViewPort(int x, int y, int nWidth, int nHeight) { glViewport(x, y, nWidth, nHeight); }

// GL applies its write masks to a clear, so with depth writes off CF_DEPTH leaves the depth buffer
// as it was.
void RI_Clear(unsigned nFlags) {
  GLbitfield nMask = 0;
  if (nFlags & CF_COLOR) nMask |= GL_COLOR_BUFFER_BIT;
  if (nFlags & CF_DEPTH) nMask |= GL_DEPTH_BUFFER_BIT;
  if (nFlags & CF_STENCIL) nMask |= GL_STENCIL_BUFFER_BIT;
  glClear(nMask);
}

unsigned RI_CreateVertexBuffer(const void* pData, int nSize, bool bDynamic) {
  return CreateBuffer(GL_ARRAY_BUFFER, pData, nSize, bDynamic);
}
unsigned RI_CreateIndexBuffer(const void* pData, int nSize, bool bDynamic) {
  return CreateBuffer(GL_ELEMENT_ARRAY_BUFFER, pData, nSize, bDynamic);
}
void RI_DestroyVertexBuffer(unsigned nBuffer) { DestroyBuffer(nBuffer); }
void RI_DestroyIndexBuffer(unsigned nBuffer) { DestroyBuffer(nBuffer); }

// The unnamed last argument is ignored: every map is a write of the whole given range.
void* RI_MapVertexBuffer(unsigned nBuffer, int nOffset, int nSize, int) {
  return MapBuffer(GL_ARRAY_BUFFER, nBuffer, nOffset, nSize);
}
void RI_UnMapVertexBuffer(unsigned nBuffer) { UnmapBuffer(GL_ARRAY_BUFFER, nBuffer); }
void* RI_MapIndexBuffer(unsigned nBuffer, int nOffset, int nSize, int) {
  return MapBuffer(GL_ELEMENT_ARRAY_BUFFER, nBuffer, nOffset, nSize);
}
void RI_UnMapIndexBuffer(unsigned nBuffer) { UnmapBuffer(GL_ELEMENT_ARRAY_BUFFER, nBuffer); }

int RI_CreateInputLayout(const VertexElement* pElements, int nCount) {
  SLayoutRow row;
  row.bUsed = true;
  for (int i = 0; i < nCount; ++i) {
    const VertexElement& element = pElements[i];
    // Counted before the usage check, because a skipped element still takes up its bytes in each
    // vertex.
    row.nStride += element.m_Size;
    // The usage value doubles as the attribute location, so it has to be below the device's limit.
    if (element.m_Usage < 0 || element.m_Usage >= s_nMaxVertexAttribs) {
      WriteLog("ClientError", "Vertex element usage %d has no attribute location",
               static_cast<int>(element.m_Usage));
      continue;
    }
    // Colours are normalised, so a byte of 255 reaches the shader as 1.0; other elements keep
    // their numeric value.
    row.vAttributes.push_back(
        {static_cast<GLuint>(element.m_Usage), element.m_Count,
         Translate(GLESDataType, element.m_Type, DT_FLOAT, "GLESDataType"),
         element.m_Usage == DU_COLOR ? GLboolean(GL_TRUE) : GLboolean(GL_FALSE), element.m_Offset});
  }
  // Freed ids are used again, the latest first, before the table grows.
  if (!g_layoutFreeIDList.empty()) {
    int nLayout = g_layoutFreeIDList.back();
    g_layoutFreeIDList.pop_back();
    g_layoutObjects[nLayout - 1] = std::move(row);
    return nLayout;
  }
  g_layoutObjects.push_back(std::move(row));
  return static_cast<int>(g_layoutObjects.size());
}

void RI_DestoryInputLayout(int nLayout) {
  SLayoutRow* pRow = FindLayout(nLayout);
  if (!pRow) return;
  // Done while the id is still this layout's, before it can be handed out again.
  ForgetLayout(nLayout);
  *pRow = SLayoutRow();
  g_layoutFreeIDList.push_back(nLayout);
}

void RI_SetState(int nLayout) {
  const SLayoutRow* pRow = FindLayout(nLayout);
  if (!pRow) {
    // An unknown or destroyed id turns every attribute array off instead of drawing with leftovers
    // of another layout.
    ApplyAttributes(0, nullptr, 0, 0);
    return;
  }
  ApplyAttributes(nLayout, pRow->vAttributes.data(), static_cast<int>(pRow->vAttributes.size()),
                  pRow->nStride);
}

void RI_RestoreState(int) {}

// Optional observer, called with each batch before any GL work. Quads from RI_DrawQuad do not pass
// through it.
void (*g_pfnTraceDrawBatch)(const SDrawCall& call) = nullptr;

void RI_DrawBatch(const SDrawCall& call) {
  if (g_pfnTraceDrawBatch) g_pfnTraceDrawBatch(call);
  GLenum nMode = Translate(GLESTopology, call.topology, PT_TRIANGLES, "GLESTopology");
  // Has to precede RI_SetState, which points the attributes at whichever array buffer is bound.
  BindBuffer(GL_ARRAY_BUFFER, call.nVertexBuffer);
  RI_SetState(call.nInputLayout);
  if (call.nIndexBuffer != 0) {
    BindBuffer(GL_ELEMENT_ARRAY_BUFFER, call.nIndexBuffer);
    glDrawElements(nMode, call.numIndices, GL_UNSIGNED_SHORT,
                   reinterpret_cast<const void*>(uintptr_t(call.nIndexOffset) * 2));
  } else {
    glDrawArrays(nMode, call.nVertexOffset, VertexCount(nMode, call.numPrimitive));
  }
}

void RI_DrawQuad(const Vec2& a, const Vec2& b) {
  // Strip order: for corners (-1, -1) and (1, 1) it runs (-1, -1), (1, -1), (-1, 1), (1, 1), and
  // the first triangle winds counter-clockwise.
  const float aPositions[8] = {a.x, a.y, b.x, a.y, a.x, b.y, b.x, b.y};
  static const float aTexCoords[8] = {0, 0, 1, 0, 0, 1, 1, 1};
  // With buffer 0 bound GL takes the attribute pointers as client memory; with any other they
  // would be read as offsets into it.
  BindBuffer(GL_ARRAY_BUFFER, 0);
  BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
  glDisable(GL_DEPTH_TEST);
  // Arrays the last layout left on may point at buffers deleted since.
  DisableAttributes();
  SetClientAttribute(DU_POSITION, 2, aPositions);
  SetClientAttribute(DU_TEXCOORD, 2, aTexCoords);
  glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
  // The positions live on this function's stack, so the arrays must be off before it returns, or a
  // later draw could read memory that is gone.
  DisableAttribute(DU_POSITION);
  DisableAttribute(DU_TEXCOORD);
}

}  // namespace nsQV
