// Render states on llvmpipe: what each state sets while applied (read back from GL and from the
// drawn pixels) and that its restore leaves GL at its defaults.
#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ClientEngine/Render/RenderInterface.h"
#include "ClientEngine/Render/RenderStates.h"
#include "support/BackEndTest.h"
#include "support/GLState.h"

using namespace nsQV;
using qvtest::ClipX;
using qvtest::Near;
using qvtest::ReadPixel;
using qvtest::RGBA;

namespace {

// For state with a single value only, since GL writes as many values as the state has. The -1
// stays if GL rejects the name.
GLint GetInt(GLenum nName) {
  GLint n = -1;
  glGetIntegerv(nName, &n);
  return n;
}

// The float counterpart, with the same limit: GL_BLEND_COLOR writes four floats and is therefore
// read into an array instead.
GLfloat GetFloat(GLenum nName) {
  GLfloat f = -1;
  glGetFloatv(nName, &f);
  return f;
}

// Clamps to 0..1 as GL does when it writes to the frame buffer, then rounds to the nearest byte:
// 0.2 gives 51, 0.5 gives 127.5 and so 128, and a negative blend result gives 0.
RGBA ToRGBA(float r, float g, float b, float a) {
  auto c = [](float f) { return uint8_t(std::lround(std::fmin(std::fmax(f, 0.0f), 1.0f) * 255)); };
  return {c(r), c(g), c(b), c(a)};
}

// One counter-clockwise triangle whose corners at 3 lie far enough outside clip space to cover the
// whole view. GL clips the rest, and there is no inner edge to cross the sampled pixel.
const std::vector<float> kFullScreen = {-1, -1, 0, 3, -1, 0, -1, 3, 0};

// Sets the colour factors and operation for target 0 and leaves the alpha fields at their
// defaults. The cases below expect alpha to follow colour as long as those fields are untouched.
SBlendDesc Blending(Blend eSrc, Blend eDest, BlendOP eOp = BLENDOP_ADD) {
  SBlendDesc desc;
  desc.BlendEnable[0] = true;
  desc.SrcBlend = eSrc;
  desc.DestBlend = eDest;
  desc.BlendOp = eOp;
  return desc;
}

struct BlendCase {
  const char* szName;
  SBlendDesc desc;
  RGBA expected;  // source (0.8, 0.4, 0.2, 0.5) over destination (0.2, 0.4, 0.6, 1.0)
  // What GL must report while the state is applied. The cases fill these fields by position, so
  // their order here must match the tables.
  GLint nSrcRGB, nDstRGB, nEquationRGB, nSrcAlpha, nDstAlpha, nEquationAlpha;
};

}  // namespace

TEST_F(BackEndTest, BlendStatesBlendAsAskedAndRestoreDefaults) {
  // The source alpha is 0.5, so the alpha case gives red 0.5 * 0.8 + 0.5 * 0.2 = 0.5 and alpha 0.5
  // * 0.5 + 0.5 * 1.0 = 0.75.
  const float s[4] = {0.8f, 0.4f, 0.2f, 0.5f}, d[4] = {0.2f, 0.4f, 0.6f, 1.0f};
  SBlendDesc alphaSeparate = Blending(BLEND_SRCALPHA, BLEND_INVSRCALPHA);
  // Both alpha factors are zero, so the drawn alpha is 0 while the colour still blends as in the
  // alpha case.
  alphaSeparate.SrcBlendAlpha = BLEND_ZERO;
  alphaSeparate.DestBlendAlpha = BLEND_ZERO;
  SBlendDesc redOnly;
  redOnly.BlendEnable[0] = true;
  redOnly.RenderTargetWriteMask[0] = COLOR_WRITE_ENABLE_RED;
  SBlendDesc alphaSubtract = Blending(BLEND_ONE, BLEND_ONE);
  // Colour is still added, but alpha becomes destination minus source: 1.0 - 0.5 = 0.5.
  alphaSubtract.BlendOpAlpha = BLENDOP_REVSUBTRACT;
  // Results below zero are clamped: subtract gives blue 0.2 - 0.6, which becomes 0, and reverse
  // subtract gives 0.4. Minimum and maximum ignore the factors and compare the plain colours.
  const BlendCase cases[] = {
      {"defaults, blending on", Blending(BLEND_ONE, BLEND_ZERO), ToRGBA(s[0], s[1], s[2], s[3]),
       GL_ONE, GL_ZERO, GL_FUNC_ADD, GL_ONE, GL_ZERO, GL_FUNC_ADD},
      {"alpha", Blending(BLEND_SRCALPHA, BLEND_INVSRCALPHA),
       ToRGBA(0.5f * s[0] + 0.5f * d[0], 0.5f * s[1] + 0.5f * d[1], 0.5f * s[2] + 0.5f * d[2],
              0.5f * s[3] + 0.5f * d[3]),
       GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_FUNC_ADD, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA,
       GL_FUNC_ADD},
      {"additive", Blending(BLEND_ONE, BLEND_ONE), ToRGBA(1.0f, 0.8f, 0.8f, 1.0f), GL_ONE, GL_ONE,
       GL_FUNC_ADD, GL_ONE, GL_ONE, GL_FUNC_ADD},
      {"subtract", Blending(BLEND_ONE, BLEND_ONE, BLENDOP_SUBTRACT), ToRGBA(0.6f, 0, 0, 0), GL_ONE,
       GL_ONE, GL_FUNC_SUBTRACT, GL_ONE, GL_ONE, GL_FUNC_SUBTRACT},
      {"reverse subtract", Blending(BLEND_ONE, BLEND_ONE, BLENDOP_REVSUBTRACT),
       ToRGBA(0, 0, 0.4f, 0.5f), GL_ONE, GL_ONE, GL_FUNC_REVERSE_SUBTRACT, GL_ONE, GL_ONE,
       GL_FUNC_REVERSE_SUBTRACT},
      {"minimum", Blending(BLEND_ONE, BLEND_ONE, BLENDOP_MIN), ToRGBA(0.2f, 0.4f, 0.2f, 0.5f),
       GL_ONE, GL_ONE, GL_MIN_EXT, GL_ONE, GL_ONE, GL_MIN_EXT},
      {"maximum", Blending(BLEND_ONE, BLEND_ONE, BLENDOP_MAX), ToRGBA(0.8f, 0.4f, 0.6f, 1.0f),
       GL_ONE, GL_ONE, GL_MAX_EXT, GL_ONE, GL_ONE, GL_MAX_EXT},
      {"separate alpha factors", alphaSeparate,
       ToRGBA(0.5f * s[0] + 0.5f * d[0], 0.5f * s[1] + 0.5f * d[1], 0.5f * s[2] + 0.5f * d[2], 0),
       GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_FUNC_ADD, GL_ZERO, GL_ZERO, GL_FUNC_ADD},
      {"separate alpha operation", alphaSubtract, ToRGBA(1.0f, 0.8f, 0.8f, 0.5f), GL_ONE, GL_ONE,
       GL_FUNC_ADD, GL_ONE, GL_ONE, GL_FUNC_REVERSE_SUBTRACT},
      {"red only", redOnly, ToRGBA(s[0], d[1], d[2], d[3]), GL_ONE, GL_ZERO, GL_FUNC_ADD, GL_ONE,
       GL_ZERO, GL_FUNC_ADD},
  };
  for (const BlendCase& c : cases) {
    SCOPED_TRACE(c.szName);
    // The clear has to come before the state, because glClear obeys the colour mask: with the
    // red-only state applied, the other channels would keep their old values.
    Clear(d[0], d[1], d[2], d[3]);
    QvBlendState state(c.desc);
    RI_SetState(state);
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    EXPECT_EQ(GetInt(GL_BLEND_SRC_RGB), c.nSrcRGB);
    EXPECT_EQ(GetInt(GL_BLEND_DST_RGB), c.nDstRGB);
    EXPECT_EQ(GetInt(GL_BLEND_EQUATION_RGB), c.nEquationRGB);
    EXPECT_EQ(GetInt(GL_BLEND_SRC_ALPHA), c.nSrcAlpha);
    EXPECT_EQ(GetInt(GL_BLEND_DST_ALPHA), c.nDstAlpha);
    EXPECT_EQ(GetInt(GL_BLEND_EQUATION_ALPHA), c.nEquationAlpha);
    UseSolid(s[0], s[1], s[2], s[3]);
    RI_DrawBatch(Positions(kFullScreen, PT_TRIANGLES, 1));
    RI_RestoreState(state);
    EXPECT_TRUE(Near(ReadPixel(80, 60), c.expected, 2));
    // Checked after each case, so a setting left behind is reported under the case that caused it
    // and does not leak into the next.
    qvtest::ExpectGLDefaultState();
  }
}

// The factors differ from GL's defaults, but blending is off for target 0. The defaults are
// checked while the state is still applied, so the set itself must have changed nothing.
TEST_F(BackEndTest, BlendOffSetsNothing) {
  SBlendDesc desc = Blending(BLEND_SRCALPHA, BLEND_INVSRCALPHA);
  desc.BlendEnable[0] = false;
  QvBlendState state(desc);
  RI_SetState(state);
  qvtest::ExpectGLDefaultState();
  RI_RestoreState(state);
}

TEST_F(BackEndTest, BlendFactorIsTheBlendColourOnlyWhenNotBlack) {
  QvBlendState state(Blending(BLEND_BLENDFACTOR, BLEND_ZERO));
  EXPECT_TRUE(state.m_bSetBlendColor);
  state.SetBlendFactor(Color(0.5f, 0.25f, 1.0f, 1.0f));
  Clear(0, 0, 0, 1);
  RI_SetState(state);
  // GL writes all four components of the blend colour, so the array must have room for four.
  GLfloat aColor[4] = {};
  glGetFloatv(GL_BLEND_COLOR, aColor);
  EXPECT_EQ(aColor[1], 0.25f);
  // A white source times the factor gives the factor itself, so the pixel shows the blend colour
  // directly: 128, 64, 255.
  UseSolid(1, 1, 1, 1);
  RI_DrawBatch(Positions(kFullScreen, PT_TRIANGLES, 1));
  RI_RestoreState(state);
  EXPECT_TRUE(Near(ReadPixel(80, 60), ToRGBA(0.5f, 0.25f, 1.0f, 1.0f), 1));
  qvtest::ExpectGLDefaultState();

  // The green of 0.75 set next is a marker: if the state wrote its black factor, green would read
  // back as 0.
  state.SetBlendFactor(Color::Black);
  glBlendColor(0.0f, 0.75f, 0.0f, 0.0f);  // a black factor leaves the blend colour alone
  RI_SetState(state);
  glGetFloatv(GL_BLEND_COLOR, aColor);
  EXPECT_EQ(aColor[1], 0.75f);
  RI_RestoreState(state);
  // The marker was set directly in GL and not by the state, so it is also put back directly.
  glBlendColor(0, 0, 0, 0);

  // The inverse blend factor as source does not raise the flag.
  EXPECT_FALSE(QvBlendState(Blending(BLEND_INVBLENDFACTOR, BLEND_ZERO)).m_bSetBlendColor);
}

// Values outside a table are replaced when the state is built, not when it is applied, so
// capturing ends before RI_SetState. The messages come for the operation first, then the source,
// then the destination. Source 13 falls back to entry 1, GL_ONE, and destination -1 to entry 0,
// GL_ZERO.
TEST_F(BackEndTest, BlendValuesOutOfRangeUseTheDefaultEntry) {
  SBlendDesc desc = Blending(static_cast<Blend>(13), static_cast<Blend>(-1),
                             static_cast<BlendOP>(BLENDOP_COUNT));
  testing::internal::CaptureStdout();
  QvBlendState state(desc);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "[ClientError] GLESBlend has no entry 5, using entry 0\n"
            "[ClientError] GLESBlendFunction has no entry 13, using entry 1\n"
            "[ClientError] GLESBlendFunction has no entry -1, using entry 0\n");
  RI_SetState(state);
  EXPECT_EQ(GetInt(GL_BLEND_EQUATION_RGB), GL_FUNC_ADD);
  EXPECT_EQ(GetInt(GL_BLEND_SRC_RGB), GL_ONE);
  EXPECT_EQ(GetInt(GL_BLEND_DST_RGB), GL_ZERO);
  RI_RestoreState(state);
}

TEST_F(BackEndTest, DepthTestAndWrite) {
  // A near red triangle, then a far green one over the same pixels.
  const std::vector<float> vNear = {-1, -1, -0.5f, 3, -1, -0.5f, -1, 3, -0.5f};
  // With the default depth range, z = -0.5 becomes depth 0.25 and z = 0.5 becomes 0.75. Under
  // CMP_LESS, green fails against a stored 0.25 but passes when red left the cleared 1.0 in place.
  const std::vector<float> vFar = {-1, -1, 0.5f, 3, -1, 0.5f, -1, 3, 0.5f};
  struct Case {
    const char* szName;
    bool bWrite;
    CmpFunc eFunc;
    RGBA expected;
  } cases[] = {
      {"test and write", true, CMP_LESS, {255, 0, 0, 255}},
      {"test without write", false, CMP_LESS, {0, 255, 0, 255}},
      {"greater", true, CMP_GREATER, {0, 255, 0, 255}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.szName);
    SDepthStencilDesc desc;
    desc.DepthEnable = true;
    desc.DepthWriteMask = c.bWrite;
    desc.DepthFunc = c.eFunc;
    QvDepthStencilState state(desc);
    // CMP_GREATER needs a depth buffer cleared to 0, as nothing is greater than 1. Red then passes
    // with 0.25 and green with 0.75. The value must be set before the clear that uses it.
    RI_SetClearDepth(c.eFunc == CMP_GREATER ? 0.0f : 1.0f);
    // Cleared before the state is applied, because glClear obeys the depth write mask, which one
    // of the cases turns off.
    Clear(0, 0, 0, 1);
    RI_SetState(state);
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    UseSolid(1, 0, 0, 1);
    RI_DrawBatch(Positions(vNear, PT_TRIANGLES, 1));
    UseSolid(0, 1, 0, 1);
    RI_DrawBatch(Positions(vFar, PT_TRIANGLES, 1));
    RI_RestoreState(state);
    EXPECT_EQ(ReadPixel(80, 60), c.expected);
    qvtest::ExpectGLDefaultState();
  }
  // The clear depth is not part of the depth state, so restoring the state does not reset it.
  RI_SetClearDepth(1.0f);
}

// The drawable has no stencil buffer, so GL reports the reference clamped to 0; nothing drawn
// would change either.
TEST_F(BackEndTest, StencilStateIsTranslatedAndTurnedOn) {
  SDepthStencilDesc desc;
  desc.StencilEnable = true;
  // With TWOSIDE the front operations apply to both faces, so the loop below expects the same
  // values for front and back.
  desc.StencilOpFace = TWOSIDE;
  desc.StencilReadMask = 0x0F;
  desc.StencilWriteMask = 0xF0;
  desc.FrontOp = {};
  desc.FrontOp.StencilFunc = CMP_EQUAL;
  desc.FrontOp.StencilFailOp = STENCILOP_INCRSAT;
  desc.FrontOp.StencilDepthFailOp = STENCILOP_DECR;
  desc.FrontOp.StencilPassOp = STENCILOP_INVERT;
  QvDepthStencilState state(desc);
  state.m_nStencilRef = 3;
  RI_SetState(state);
  EXPECT_TRUE(glIsEnabled(GL_STENCIL_TEST));
  // 0 and 1 only choose between the front and back query names; they are not GL face constants.
  for (GLenum nFace : {0, 1}) {
    SCOPED_TRACE(nFace ? "back" : "front");
    EXPECT_EQ(GetInt(nFace ? GL_STENCIL_BACK_FUNC : GL_STENCIL_FUNC), GL_EQUAL);
    EXPECT_EQ(GetInt(nFace ? GL_STENCIL_BACK_VALUE_MASK : GL_STENCIL_VALUE_MASK), 0x0F);
    // Only the low eight bits are compared, since GL may report mask bits above them.
    EXPECT_EQ(GetInt(nFace ? GL_STENCIL_BACK_WRITEMASK : GL_STENCIL_WRITEMASK) & 0xFF, 0xF0);
    // The saturating increment becomes GL_INCR, which stops at the maximum, while the plain
    // decrement becomes GL_DECR_WRAP, which wraps round below zero.
    EXPECT_EQ(GetInt(nFace ? GL_STENCIL_BACK_FAIL : GL_STENCIL_FAIL), GL_INCR);
    EXPECT_EQ(GetInt(nFace ? GL_STENCIL_BACK_PASS_DEPTH_FAIL : GL_STENCIL_PASS_DEPTH_FAIL),
              GL_DECR_WRAP);
    EXPECT_EQ(GetInt(nFace ? GL_STENCIL_BACK_PASS_DEPTH_PASS : GL_STENCIL_PASS_DEPTH_PASS),
              GL_INVERT);
  }
  RI_RestoreState(state);
}

// Stencil is enabled with a function that would reject everything, but for the back face alone. GL
// must stay at its defaults even while the state is applied.
TEST_F(BackEndTest, StencilOnTheBackFaceAloneIsNotApplied) {
  SDepthStencilDesc desc;
  desc.StencilEnable = true;
  desc.StencilOpFace = BACK;
  desc.FrontOp.StencilFunc = CMP_NEVER;
  QvDepthStencilState state(desc);
  RI_SetState(state);
  qvtest::ExpectGLDefaultState();
  RI_RestoreState(state);
}

TEST_F(BackEndTest, CullingByWindingAndFace) {
  const std::vector<float> vCounterClockwise = {-1, -1, 0, 3, -1, 0, -1, 3, 0};
  // The same three corners with the last two swapped, which reverses the winding and covers the
  // same pixels.
  const std::vector<float> vClockwise = {-1, -1, 0, -1, 3, 0, 3, -1, 0};
  struct Case {
    const char* szName;
    Cull eCull;
    bool bFrontCCW;
    // A reference, so the two vectors have to outlive the table.
    const std::vector<float>& vTriangle;
    bool bDrawn;
  } cases[] = {
      {"back face culled", CULL_BACK, true, vClockwise, false},
      {"front face kept", CULL_BACK, true, vCounterClockwise, true},
      {"clockwise front", CULL_BACK, false, vClockwise, true},
      {"front culled", CULL_FRONT, true, vCounterClockwise, false},
      {"both culled", CULL_BOTH, true, vClockwise, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.szName);
    SRasterizerDesc desc;
    desc.CullFace = true;
    desc.CullMode = c.eCull;
    // This decides which winding counts as the front, so the same clockwise triangle is culled as
    // a back face when it is true and drawn when it is false.
    desc.FrontCounterClockwise = c.bFrontCCW;
    QvRasterizerState state(desc);
    Clear(0, 0, 0, 1);
    RI_SetState(state);
    UseSolid(1, 0, 0, 1);
    RI_DrawBatch(Positions(c.vTriangle, PT_TRIANGLES, 1));
    RI_RestoreState(state);
    EXPECT_EQ(ReadPixel(40, 40), c.bDrawn ? (RGBA{255, 0, 0, 255}) : (RGBA{0, 0, 0, 255}));
    qvtest::ExpectGLDefaultState();
  }
}

// The state only switches the scissor test on; the box is set directly in GL. The clear comes
// first, while the test is off, so the whole view starts black.
TEST_F(BackEndTest, ScissorKeepsDrawsInsideTheBox) {
  SRasterizerDesc desc;
  desc.ScissorEnable = true;
  QvRasterizerState state(desc);
  Clear(0, 0, 0, 1);
  glScissor(0, 0, 80, 120);
  RI_SetState(state);
  UseSolid(1, 0, 0, 1);
  RI_DrawBatch(Positions(kFullScreen, PT_TRIANGLES, 1));
  RI_RestoreState(state);
  // The box does not belong to the state, so it is set back to the whole view by hand.
  glScissor(0, 0, qvtest::kGLViewWidth, qvtest::kGLViewHeight);
  // A box 80 wide from 0 covers columns 0 to 79, so 79 is the last one drawn and 80 the first left
  // black.
  EXPECT_EQ(ReadPixel(79, 60), (RGBA{255, 0, 0, 255}));
  EXPECT_EQ(ReadPixel(80, 60), (RGBA{0, 0, 0, 255}));
}

// The bias goes to the polygon offset factor and the slope-scaled bias to its units.
TEST_F(BackEndTest, RasterizerBiasAndMultisample) {
  SRasterizerDesc desc;
  // The two biases differ, so swapping factor and units would fail the test.
  desc.DepthBias = 2.0f;
  desc.SlopeScaledDepthBias = 3.0f;
  desc.MultisampleEnable = true;
  QvRasterizerState state(desc);
  RI_SetState(state);
  EXPECT_TRUE(glIsEnabled(GL_POLYGON_OFFSET_FILL));
  EXPECT_EQ(GetFloat(GL_POLYGON_OFFSET_FACTOR), 2.0f);
  EXPECT_EQ(GetFloat(GL_POLYGON_OFFSET_UNITS), 3.0f);
  EXPECT_TRUE(glIsEnabled(GL_SAMPLE_COVERAGE));
  // CullFace was not set in the description, so the other rasterizer settings must not turn
  // culling on.
  EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
  RI_RestoreState(state);
}
