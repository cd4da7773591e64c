/*
 * Compares the state of the current GL context with tables of the values a new OpenGL ES 2 context
 * starts with. ExpectGLDefaultState walks one table per kind of query, then reads the two write
 * masks, and ends by looking at GL's error flag. The checks do not stop at the first difference,
 * so one call reports them all. No state is restored here: a changed value stays changed for
 * whatever runs next.
 */
#include "GLState.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

namespace qvtest {

namespace {

struct EnableDefault {
  const char* szName;
  GLenum nCap;
  bool bEnabled;
};

struct IntDefault {
  const char* szName;
  GLenum nName;
  GLint nValue;
};

// nCount is how many values GL returns for nName; the rest of fValues is padding and is not
// compared.
struct FloatDefault {
  const char* szName;
  GLenum nName;
  int nCount;
  GLfloat fValues[4];
};

// Dithering is the one capability here that starts enabled.
const EnableDefault kEnables[] = {
    {"GL_BLEND", GL_BLEND, false},
    {"GL_DEPTH_TEST", GL_DEPTH_TEST, false},
    {"GL_CULL_FACE", GL_CULL_FACE, false},
    {"GL_POLYGON_OFFSET_FILL", GL_POLYGON_OFFSET_FILL, false},
    {"GL_SCISSOR_TEST", GL_SCISSOR_TEST, false},
    {"GL_SAMPLE_COVERAGE", GL_SAMPLE_COVERAGE, false},
    {"GL_SAMPLE_ALPHA_TO_COVERAGE", GL_SAMPLE_ALPHA_TO_COVERAGE, false},
    {"GL_STENCIL_TEST", GL_STENCIL_TEST, false},
    {"GL_DITHER", GL_DITHER, true},
};

// GL reports enum state as integers, so enums and plain numbers share this table. The blend rows
// amount to source * 1 + destination * 0, which replaces the destination.
const IntDefault kInts[] = {
    {"GL_BLEND_SRC_RGB", GL_BLEND_SRC_RGB, GL_ONE},
    {"GL_BLEND_SRC_ALPHA", GL_BLEND_SRC_ALPHA, GL_ONE},
    {"GL_BLEND_DST_RGB", GL_BLEND_DST_RGB, GL_ZERO},
    {"GL_BLEND_DST_ALPHA", GL_BLEND_DST_ALPHA, GL_ZERO},
    {"GL_BLEND_EQUATION_RGB", GL_BLEND_EQUATION_RGB, GL_FUNC_ADD},
    {"GL_BLEND_EQUATION_ALPHA", GL_BLEND_EQUATION_ALPHA, GL_FUNC_ADD},
    {"GL_DEPTH_FUNC", GL_DEPTH_FUNC, GL_LESS},
    {"GL_CULL_FACE_MODE", GL_CULL_FACE_MODE, GL_BACK},
    {"GL_FRONT_FACE", GL_FRONT_FACE, GL_CCW},
    {"GL_STENCIL_FUNC", GL_STENCIL_FUNC, GL_ALWAYS},
    {"GL_STENCIL_REF", GL_STENCIL_REF, 0},
    {"GL_STENCIL_FAIL", GL_STENCIL_FAIL, GL_KEEP},
    {"GL_STENCIL_PASS_DEPTH_FAIL", GL_STENCIL_PASS_DEPTH_FAIL, GL_KEEP},
    {"GL_STENCIL_PASS_DEPTH_PASS", GL_STENCIL_PASS_DEPTH_PASS, GL_KEEP},
    {"GL_STENCIL_BACK_FUNC", GL_STENCIL_BACK_FUNC, GL_ALWAYS},
    {"GL_STENCIL_BACK_REF", GL_STENCIL_BACK_REF, 0},
    {"GL_STENCIL_BACK_FAIL", GL_STENCIL_BACK_FAIL, GL_KEEP},
    {"GL_STENCIL_BACK_PASS_DEPTH_FAIL", GL_STENCIL_BACK_PASS_DEPTH_FAIL, GL_KEEP},
    {"GL_STENCIL_BACK_PASS_DEPTH_PASS", GL_STENCIL_BACK_PASS_DEPTH_PASS, GL_KEEP},
};

// Masks default to all ones; only the low 8 bits (the widest stencil buffer) are compared, since
// GL reports the full mask as a signed integer in a driver-chosen way.
const IntDefault kStencilMasks[] = {
    {"GL_STENCIL_VALUE_MASK", GL_STENCIL_VALUE_MASK, 0xFF},
    {"GL_STENCIL_WRITEMASK", GL_STENCIL_WRITEMASK, 0xFF},
    {"GL_STENCIL_BACK_VALUE_MASK", GL_STENCIL_BACK_VALUE_MASK, 0xFF},
    {"GL_STENCIL_BACK_WRITEMASK", GL_STENCIL_BACK_WRITEMASK, 0xFF},
};

// These defaults are all 0 or 1, which a float holds exactly, so they can be compared without a
// tolerance.
const FloatDefault kFloats[] = {
    {"GL_BLEND_COLOR", GL_BLEND_COLOR, 4, {0, 0, 0, 0}},
    {"GL_DEPTH_RANGE", GL_DEPTH_RANGE, 2, {0, 1}},
    {"GL_POLYGON_OFFSET_FACTOR", GL_POLYGON_OFFSET_FACTOR, 1, {0}},
    {"GL_POLYGON_OFFSET_UNITS", GL_POLYGON_OFFSET_UNITS, 1, {0}},
    {"GL_SAMPLE_COVERAGE_VALUE", GL_SAMPLE_COVERAGE_VALUE, 1, {1}},
};

}  // namespace

void ExpectGLDefaultState() {
  for (const EnableDefault& e : kEnables)
    EXPECT_EQ(glIsEnabled(e.nCap) == GL_TRUE, e.bEnabled) << e.szName << " is not at its default";
  for (const IntDefault& d : kInts) {
    // No row expects -1, so a query that GL rejects, leaving n untouched, fails instead of passing
    // as a default of 0.
    GLint n = -1;
    glGetIntegerv(d.nName, &n);
    EXPECT_EQ(n, d.nValue) << d.szName << " is not at its default";
  }
  for (const IntDefault& d : kStencilMasks) {
    // Starts at 0 rather than -1 here: -1 & 0xFF is 0xFF, so an unanswered query would pass.
    GLint n = 0;
    glGetIntegerv(d.nName, &n);
    // A full mask read as -1 and one read as 0x7FFFFFFF both become 0xFF.
    EXPECT_EQ(n & 0xFF, d.nValue) << d.szName << " is not at its default";
  }
  for (const FloatDefault& d : kFloats) {
    GLfloat f[4] = {-1, -1, -1, -1};
    glGetFloatv(d.nName, f);
    // GL_DEPTH_RANGE fills two of the four elements; the others keep their -1 and are left out.
    for (int i = 0; i < d.nCount; ++i)
      EXPECT_EQ(f[i], d.fValues[i]) << d.szName << "[" << i << "] is not at its default";
  }
  // The default is all true, so starting from false makes an unanswered query fail.
  GLboolean bMask[4] = {GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE};
  glGetBooleanv(GL_COLOR_WRITEMASK, bMask);
  EXPECT_TRUE(bMask[0] && bMask[1] && bMask[2] && bMask[3]) << "GL_COLOR_WRITEMASK is not at its default";
  GLboolean bDepthMask = GL_FALSE;
  glGetBooleanv(GL_DEPTH_WRITEMASK, &bDepthMask);
  EXPECT_TRUE(bDepthMask) << "GL_DEPTH_WRITEMASK is not at its default";
  // Comes last to catch an error from the queries above. It also picks up one that was pending
  // before the call, which is why GLStateTest::TearDown runs the plain error check first.
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << "reading GL's state";
}

int GetGLInteger(unsigned nName) {
  // The caller gets -1 when GL rejects nName, and the GL error stays pending.
  GLint n = -1;
  glGetIntegerv(nName, &n);
  return n;
}

}  // namespace qvtest
