// Draws through the back end on llvmpipe: primitive counts, index ranges, the full-screen quad,
// and the binding caches, whose skipped and repeated GL calls are counted here.
#include <GLES2/gl2.h>
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "ClientEngine/Render/DisplayMode.h"
#include "ClientEngine/Render/RenderInterface.h"
#include "support/BackEndTest.h"

using namespace nsQV;
using qvtest::ClipX;
using qvtest::ClipY;
using qvtest::Near;
using qvtest::ReadPixel;
using qvtest::RGBA;

namespace {

// Calls made since the last ResetCounts(), raised by the GL wrappers below.
int g_nBindBuffer = 0;
int g_nAttribPointer = 0;
int g_nBindTexture = 0;

// RTLD_NEXT finds the definition that follows this module in the search order, the GL library's
// own. An ordinary lookup by name could return the wrapper itself, which would then call itself
// without end.
template <typename F>
F Real(const char* szName) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, szName));
}

}  // namespace

// The back end's GL calls resolve to these first, so that the tests see how many it makes.
extern "C" {
// Counts the call and then passes it on unchanged, so drawing still works while it is counted. C
// linkage gives the wrapper the very symbol name the back end calls.
void glBindBuffer(GLenum nTarget, GLuint nBuffer) {
  // Looked up on the first call only and kept for the later ones.
  static auto real = Real<void (*)(GLenum, GLuint)>("glBindBuffer");
  ++g_nBindBuffer;
  real(nTarget, nBuffer);
}
void glVertexAttribPointer(GLuint i, GLint n, GLenum t, GLboolean b, GLsizei s, const void* p) {
  static auto real = Real<void (*)(GLuint, GLint, GLenum, GLboolean, GLsizei, const void*)>(
      "glVertexAttribPointer");
  ++g_nAttribPointer;
  real(i, n, t, b, s, p);
}
void glBindTexture(GLenum nTarget, GLuint nTexture) {
  static auto real = Real<void (*)(GLenum, GLuint)>("glBindTexture");
  ++g_nBindTexture;
  real(nTarget, nTexture);
}
}

namespace {

// What UseSolid(1, 0, 0, 1) draws; kBlack is what Clear(0, 0, 0, 1) leaves, so a pixel is either
// drawn or untouched.
const RGBA kRed{255, 0, 0, 255};
const RGBA kBlack{0, 0, 0, 255};

void ResetCounts() { g_nBindBuffer = g_nAttribPointer = g_nBindTexture = 0; }

// A triangle over the left half of the view (the right of column 80 stays clear).
std::vector<float> LeftTriangle(float fX = 0.0f) {
  // Corners (-1,-1), (0,-1) and (-1,3), shifted right by fX. The slanted side passes x = -0.5 at
  // the top of the view, so only pixels near the left or bottom edge are sure to be covered; with
  // fX = 1 the same holds for the right half.
  return {-1 + fX, -1, 0, 0 + fX, -1, 0, -1 + fX, 3, 0};
}

// One draw with two probes: the lit pixel proves that the primitives asked for were drawn, the
// clear one that the surplus vertices were not used.
struct TopologyCase {
  const char* szName;
  ETopology eTopology;
  uint32_t nPrimitives;
  std::vector<float> vPositions;  // one more vertex than the count draws
  int nLitX, nLitY;               // drawn by the primitives asked for
  int nClearX, nClearY;           // reached only by the extra vertex
};

}  // namespace

TEST_F(BackEndTest, NonIndexedDrawsDrawTheirPrimitivesAndNoMore) {
  const float y30 = ClipY(30), y90 = ClipY(90);
  const TopologyCase cases[] = {
      {"points", PT_POINTS, 1, {ClipX(40), y30, 0, ClipX(120), y90, 0}, 40, 30, 120, 90},
      {"lines", PT_LINES, 1, {-1, y30, 0, 1, y30, 0, -1, y90, 0, 1, y90, 0}, 20, 30, 20, 90},
      {"line strip", PT_LINE_STRIP, 1, {-1, y30, 0, 1, y30, 0, 1, y90, 0}, 20, 30, 20, 90},
      {"triangles", PT_TRIANGLES, 1, [] {
         // Six vertices for a count of one: the first three cover (10, 10), the other three would
         // cover (150, 10).
         std::vector<float> v = LeftTriangle(), right = LeftTriangle(1.0f);
         v.insert(v.end(), right.begin(), right.end());
         return v;
       }(), 10, 10, 150, 10},
      // Two triangles over the left half; a third would reach the right half.
      {"strip", PT_TRIANGLE_STRIP, 2, {-1, -1, 0, 0, -1, 0, -1, 1, 0, 0, 1, 0, 1, 1, 0}, 70, 110,
       150, 110},
      {"fan", PT_TRIANGLE_FAN, 2, {-1, -1, 0, 0, -1, 0, 0, 1, 0, -1, 1, 0, 1, 1, 0}, 10, 110, 150,
       115},
  };
  for (const TopologyCase& c : cases) {
    SCOPED_TRACE(c.szName);
    // Cleared for each case, or pixels left by the case before would pass for this one's.
    Clear(0, 0, 0, 1);
    UseSolid(1, 0, 0, 1);
    RI_DrawBatch(Positions(c.vPositions, c.eTopology, c.nPrimitives));
    EXPECT_EQ(ReadPixel(c.nLitX, c.nLitY), kRed);
    EXPECT_EQ(ReadPixel(c.nClearX, c.nClearY), kBlack);
  }
}

TEST_F(BackEndTest, IndexedDrawStartsAtTheIndexOffset) {
  std::vector<float> v = LeftTriangle(), right = LeftTriangle(1.0f);
  v.insert(v.end(), right.begin(), right.end());
  // The primitive count is 0 because an indexed draw takes its size from numIndices.
  SDrawCall call = Positions(v, PT_TRIANGLES, 0);
  const uint16_t aIndices[] = {0, 1, 2, 3, 4, 5};
  call.nIndexBuffer = RI_CreateIndexBuffer(aIndices, sizeof(aIndices), false);
  // Counted in indices, not bytes: the draw starts at the fourth index and uses 3, 4 and 5, the
  // right triangle. Were the offset ignored, the left one would light (10, 10).
  call.nIndexOffset = 3;
  call.numIndices = 3;
  Clear(0, 0, 0, 1);
  UseSolid(1, 0, 0, 1);
  RI_DrawBatch(call);
  EXPECT_EQ(ReadPixel(10, 10), kBlack);
  EXPECT_EQ(ReadPixel(90, 10), kRed);
  // The index buffer was not put in a list of the fixture, so the test destroys it itself.
  RI_DestroyIndexBuffer(call.nIndexBuffer);
}

TEST_F(BackEndTest, TopologyOutOfRangeDrawsTrianglesAndLogs) {
  SDrawCall call = Positions(LeftTriangle(), PT_TRIANGLES, 1);
  // A value past the end of the topology table must not index it; the draw falls back to entry 3
  // and says so in the log, whose text is compared whole.
  call.topology = static_cast<ETopology>(40);
  Clear(0, 0, 0, 1);
  UseSolid(1, 0, 0, 1);
  testing::internal::CaptureStdout();
  RI_DrawBatch(call);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "[ClientError] GLESTopology has no entry 40, using entry 3\n");
  EXPECT_EQ(ReadPixel(10, 10), kRed);
}

TEST_F(BackEndTest, RepeatedDrawSkipsBindingsAndAttributePointers) {
  SDrawCall call = Positions(LeftTriangle(), PT_TRIANGLES, 1);
  UseSolid(1, 0, 0, 1);
  RI_DrawBatch(call);
  // The first draw has filled the caches; from here only calls made by the identical second draw
  // count.
  ResetCounts();
  RI_DrawBatch(call);
  EXPECT_EQ(g_nBindBuffer, 0);
  EXPECT_EQ(g_nAttribPointer, 0);
}

TEST_F(BackEndTest, DrawAfterQuadRepointsItsAttributes) {
  SDrawCall call = Positions(LeftTriangle(), PT_TRIANGLES, 1);
  UseSolid(1, 0, 0, 1);
  RI_DrawBatch(call);
  // The quad points the attributes at its own arrays, so what the caches remember from the draw
  // before no longer matches GL's state.
  RI_DrawQuad(Vec2(0.5f, -1.0f), Vec2(1.0f, 1.0f));
  Clear(0, 0, 0, 1);
  ResetCounts();
  RI_DrawBatch(call);
  // One bind and one pointer: the layout has a single element, and nothing more than that needs
  // restoring.
  EXPECT_EQ(g_nBindBuffer, 1);
  EXPECT_EQ(g_nAttribPointer, 1);
  EXPECT_EQ(ReadPixel(10, 10), kRed);
}

TEST_F(BackEndTest, QuadCoversItsRectangleWithTextureCoordinates) {
  unsigned nProgram = Build(
      "attribute vec2 Position; attribute vec2 UV; varying vec2 vUV;\n"
      "void main() { vUV = UV; gl_Position = vec4(Position, 0.0, 1.0); }\n",
      "precision mediump float; varying vec2 vUV;\n"
      "void main() { gl_FragColor = vec4(vUV, 0.0, 1.0); }\n");
  Clear(0, 0, 0, 1);
  RI_SetShaderObject(nProgram);
  // The corners are in clip space, so x from 0 to 1 covers columns 80 to 159 and leaves (40, 60)
  // black.
  RI_DrawQuad(Vec2(0.0f, -1.0f), Vec2(1.0f, 1.0f));
  EXPECT_EQ(ReadPixel(40, 60), kBlack);
  // Pixel centres lie half a pixel inside the quad: u = 0.5 / 80 gives about 1.6 of 255 and v =
  // 0.5 / 120 about 1.1, and at the far corner both come to about 253 to 254. The tolerance of 2
  // takes in the rounding.
  EXPECT_TRUE(Near(ReadPixel(80, 0), RGBA{1, 1, 0, 255}, 2));
  EXPECT_TRUE(Near(ReadPixel(159, 119), RGBA{254, 254, 0, 255}, 2));
}

// Creating and uploading bind buffers of their own. A draw that points attributes afterwards
// must point them at its own buffer. Here each buffer holds two triangles and a second layout
// reads the second one: the drawn buffer's second triangle is the right one, the other
// buffer's the left one.
TEST_F(BackEndTest, BuffersBoundBetweenDrawsAreNotMistakenForTheDrawnOne) {
  auto twoTriangles = [](float fFirstX, float fSecondX) {
    std::vector<float> v = LeftTriangle(fFirstX), second = LeftTriangle(fSecondX);
    v.insert(v.end(), second.begin(), second.end());
    return v;
  };
  SDrawCall first = Positions(twoTriangles(0.0f, 1.0f), PT_TRIANGLES, 1);
  VertexElement secondPosition(DT_FLOAT, 3, DU_POSITION, 0);
  // The second triangle begins after three vertices of three 4-byte floats: 3 * 12 = 36 bytes.
  secondPosition.m_Offset = 36;
  // Same buffer, different layout: the draw has to set its pointers again, and GL takes them from
  // whichever buffer is bound at that moment.
  SDrawCall second = first;
  second.nInputLayout = RI_CreateInputLayout(&secondPosition, 1);
  m_vLayouts.push_back(second.nInputLayout);
  // The halves are swapped against the first buffer, so pointers set while this one is bound would
  // light (10, 10) instead of (90, 10).
  const std::vector<float> vOther = twoTriangles(1.0f, 0.0f);
  UseSolid(1, 0, 0, 1);
  for (int nStep = 0; nStep < 2; ++nStep) {
    SCOPED_TRACE(nStep ? "after an upload to another buffer" : "after creating another buffer");
    RI_DrawBatch(first);
    unsigned nOther = RI_CreateVertexBuffer(vOther.data(), int(vOther.size() * 4), false);
    m_vBuffers.push_back(nOther);
    if (nStep == 1) {
      // Drawing again after the creation makes the first buffer current once more, so that in this
      // step only the upload disturbs the binding.
      RI_DrawBatch(first);
      // Writes back the four bytes already there: the contents stay the same, and only the binding
      // done by the upload matters.
      std::memcpy(RI_MapVertexBuffer(nOther, 0, 4, 0), vOther.data(), 4);
      RI_UnMapVertexBuffer(nOther);
    }
    Clear(0, 0, 0, 1);
    RI_DrawBatch(second);
    EXPECT_EQ(ReadPixel(10, 10), kBlack);
    EXPECT_EQ(ReadPixel(90, 10), kRed);
  }
  // Deleting the bound buffer unbinds it in GL; the next draw binds its own afresh.
  RI_DestroyVertexBuffer(m_vBuffers.back());
  // Its id is taken off the fixture's list, which then holds no buffer that is already deleted.
  m_vBuffers.pop_back();
  Clear(0, 0, 0, 1);
  RI_DrawBatch(first);
  EXPECT_EQ(ReadPixel(10, 10), kRed);
}

TEST_F(BackEndTest, LayoutsDifferingOnlyInStrideRepoint) {
  // The right triangle with a normal float after each position.
  std::vector<float> v = LeftTriangle(1.0f), vPadded;
  for (size_t i = 0; i < 9; i += 3) vPadded.insert(vPadded.end(), {v[i], v[i + 1], v[i + 2], 7.0f});
  // The packed layout steps 12 bytes through data laid out every 16, so this draw reads (0,-1,0),
  // (7,1,-1), (0,7,0). Its picture is cleared away; it is there to leave the other stride in the
  // cache.
  SDrawCall packed = Positions(vPadded, PT_TRIANGLES, 1);
  VertexElement aElements[2] = {VertexElement(DT_FLOAT, 3, DU_POSITION, 0),
                                VertexElement(DT_FLOAT, 1, DU_NORMAL, 0)};
  aElements[1].m_Offset = 12;
  SDrawCall padded = packed;
  padded.nInputLayout = RI_CreateInputLayout(aElements, 2);
  m_vLayouts.push_back(padded.nInputLayout);
  UseSolid(1, 0, 0, 1);
  RI_DrawBatch(packed);
  Clear(0, 0, 0, 1);
  ResetCounts();
  RI_DrawBatch(padded);
  // Both elements are pointed anew, although buffer, position offset and format are those of the
  // draw before.
  EXPECT_EQ(g_nAttribPointer, 2);
  EXPECT_EQ(ReadPixel(90, 10), kRed);
  EXPECT_EQ(ReadPixel(10, 10), kBlack);
}

TEST_F(BackEndTest, ElementWithoutAttributeLocationIsSkipped) {
  VertexElement aElements[2] = {
      VertexElement(DT_FLOAT, 3, DU_POSITION, 0),
      VertexElement(DT_FLOAT, 1, static_cast<EVertexElementUsage>(40), 0)};
  aElements[1].m_Offset = 12;
  testing::internal::CaptureStdout();
  int nLayout = RI_CreateInputLayout(aElements, 2);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "[ClientError] Vertex element usage 40 has no attribute location\n");
  std::vector<float> v = LeftTriangle(), vPadded;
  for (size_t i = 0; i < 9; i += 3) vPadded.insert(vPadded.end(), {v[i], v[i + 1], v[i + 2], 7.0f});
  SDrawCall call = Positions(vPadded, PT_TRIANGLES, 1);
  call.nInputLayout = nLayout;
  m_vLayouts.push_back(nLayout);
  Clear(0, 0, 0, 1);
  UseSolid(1, 0, 0, 1);
  RI_DrawBatch(call);
  EXPECT_EQ(ReadPixel(10, 10), kRed);
}

// Ids start at 1 and a freed one is handed out before a new one: after 1 is freed the next layout
// gets 1 again, and the one after that 3, since 2 is still held. The exact numbers need a back end
// with no layout alive at the start.
TEST_F(BackEndTest, FreedLayoutIdIsReused) {
  VertexElement position(DT_FLOAT, 3, DU_POSITION, 0);
  int nFirst = RI_CreateInputLayout(&position, 1);
  int nSecond = RI_CreateInputLayout(&position, 1);
  EXPECT_EQ(nFirst, 1);
  EXPECT_EQ(nSecond, 2);
  RI_DestoryInputLayout(nFirst);
  EXPECT_EQ(RI_CreateInputLayout(&position, 1), nFirst);
  EXPECT_EQ(RI_CreateInputLayout(&position, 1), 3);
  // These ids were not given to the fixture's list, so all three are freed here.
  for (int n : {1, 2, 3}) RI_DestoryInputLayout(n);
}

TEST_F(BackEndTest, MappedBufferRangeReachesGLAtUnmap) {
  SDrawCall call = Positions(LeftTriangle(), PT_TRIANGLES, 1);
  std::vector<float> right = LeftTriangle(1.0f);
  // Maps bytes 12 to 35, the second and third vertices; the pointer returned stands for the start
  // of that range, not of the buffer.
  float* pPositions = static_cast<float*>(RI_MapVertexBuffer(call.nVertexBuffer, 12, 24, 0));
  ASSERT_NE(pPositions, nullptr);
  // Skips the right triangle's first vertex (three floats), leaving the buffer's own first vertex
  // (-1,-1) in place.
  for (int i = 0; i < 6; ++i) pPositions[i] = right[3 + i];
  RI_UnMapVertexBuffer(call.nVertexBuffer);
  RI_UnMapVertexBuffer(call.nVertexBuffer);  // nothing left to upload: does nothing
  Clear(0, 0, 0, 1);
  UseSolid(1, 0, 0, 1);
  RI_DrawBatch(call);
  // (-1,-1) (1,-1) (0,3): covers the bottom row from end to end.
  EXPECT_EQ(ReadPixel(10, 0), kRed);
  // Reached only if the second vertex moved from x = 0 to 1. The black pixel checked next shows
  // that the third moved too, as the old triangle covered the top left corner.
  EXPECT_EQ(ReadPixel(150, 0), kRed);
  EXPECT_EQ(ReadPixel(10, 119), kBlack);
}

TEST_F(BackEndTest, StartReadsTheDrawableAndReportsTheBackEnd) {
  EXPECT_EQ(m_pMode->nWidth, uint32_t(qvtest::kGLViewWidth));
  EXPECT_EQ(m_pMode->nHeight, uint32_t(qvtest::kGLViewHeight));
  int nWidth = 0, nHeight = 0;
  RI_GetSurfaceSize(nWidth, nHeight);
  EXPECT_EQ(nWidth, qvtest::kGLViewWidth);
  EXPECT_EQ(nHeight, qvtest::kGLViewHeight);
  EXPECT_EQ(RI_RendererIdentity(), OpenGLES2Renderer);
  EXPECT_STREQ(RI_Name(), "OpenGLES2 Renderer");
  EXPECT_EQ(RI_CreateDeviceHandle(), -1);
  GLint nAlignment = 0;
  glGetIntegerv(GL_UNPACK_ALIGNMENT, &nAlignment);
  // GL starts with 4, which would expect padding after texture rows whose byte width is not a
  // multiple of four; with 1 the rows are read tightly packed.
  EXPECT_EQ(nAlignment, 1);
}

TEST_F(BackEndTest, ClearAndViewport) {
  RI_SetClearColor(Color(0, 1, 0, 1));
  RI_SetViewPort(0, 0, 80, 120);
  // A viewport does not limit a clear, so column 100, outside the 80 columns set, turns green as
  // well.
  RI_Clear(CF_COLOR);
  EXPECT_EQ(ReadPixel(100, 50), (RGBA{0, 255, 0, 255}));
  UseSolid(1, 0, 0, 1);
  // The strip fills clip space from -1 to 1, yet the viewport maps it to the left 80 columns, so
  // (100, 50) keeps the clear colour.
  RI_DrawBatch(Positions({-1, -1, 0, 1, -1, 0, -1, 1, 0, 1, 1, 0}, PT_TRIANGLE_STRIP, 2));
  EXPECT_EQ(ReadPixel(70, 50), kRed);
  EXPECT_EQ(ReadPixel(100, 50), (RGBA{0, 255, 0, 255}));
  // Puts the full view back, so that the narrow viewport does not outlast this test.
  RI_SetViewPort(0, 0, qvtest::kGLViewWidth, qvtest::kGLViewHeight);
}

// The quad reads only its own two arrays: an array left on by the draw before it, whose buffer
// has since been deleted, would point it at client memory that is not there.
// A shader input the quad does not feed reads GL's constant (0, 0, 0, 1).
TEST_F(BackEndTest, QuadAfterADeletedBufferDrawsOnlyFromItsOwnArrays) {
  // Normal goes into the blue channel, so the pixel shows what the quad's shader reads for an
  // input the quad has no data for.
  unsigned nProgram = Build(
      "attribute vec2 Position; attribute vec2 UV; attribute float Normal; varying vec3 vColor;\n"
      "void main() { vColor = vec3(UV, Normal); gl_Position = vec4(Position, 0.0, 1.0); }\n",
      "precision mediump float; varying vec3 vColor;\n"
      "void main() { gl_FragColor = vec4(vColor, 1.0); }\n");
  std::vector<float> v = LeftTriangle(), vPadded;
  for (size_t i = 0; i < 9; i += 3) vPadded.insert(vPadded.end(), {v[i], v[i + 1], v[i + 2], 7.0f});
  SDrawCall call = Positions(vPadded, PT_TRIANGLES, 1);
  VertexElement aElements[2] = {VertexElement(DT_FLOAT, 3, DU_POSITION, 0),
                                VertexElement(DT_FLOAT, 1, DU_NORMAL, 0)};
  aElements[1].m_Offset = 12;
  call.nInputLayout = RI_CreateInputLayout(aElements, 2);
  m_vLayouts.push_back(call.nInputLayout);
  UseSolid(1, 0, 0, 1);
  // Leaves the arrays for both position and normal switched on, pointing into the buffer that is
  // deleted next.
  RI_DrawBatch(call);
  RI_DestroyVertexBuffer(m_vBuffers.back());
  m_vBuffers.pop_back();
  Clear(0, 0, 0, 1);
  RI_SetShaderObject(nProgram);
  RI_DrawQuad(Vec2(0.0f, -1.0f), Vec2(1.0f, 1.0f));
  GLint nEnabled = -1;
  // The usage value serves as the attribute's location, so DU_NORMAL can be asked for directly.
  glGetVertexAttribiv(DU_NORMAL, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &nEnabled);
  EXPECT_EQ(nEnabled, GL_FALSE);
  // Blue is 0, the constant's value; a normal still read from the old data would be 7.0 and
  // saturate it to 255.
  EXPECT_TRUE(Near(ReadPixel(159, 119), RGBA{254, 254, 0, 255}, 2));
}
