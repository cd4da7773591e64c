// GL tests: `TEST_F(GLTest, Name)` runs with the process's headless GL view current and its
// drawable bound; `GLStateTest` also checks that the test leaves GL's fixed state at defaults.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "Platform/Host/HeadlessGLView.h"

namespace qvtest {

// The drawable's size in points (and pixels, at scale 1). Not square, so that swapped width and
// height show.
constexpr int kGLViewWidth = 160;
constexpr int kGLViewHeight = 120;

// The process's view, created and made current on first use; null (with a test failure) when no
// context can be made.
nsQV::HeadlessGLView* GetGLView();

struct RGBA {
  uint8_t r, g, b, a;
  bool operator==(const RGBA& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
};
void PrintTo(const RGBA& c, std::ostream* os);

// One pixel of the bound framebuffer; (0, 0) is the bottom-left corner, as in glReadPixels.
RGBA ReadPixel(int x, int y);

class GLTest : public ::testing::Test {
 protected:
  void SetUp() override;
  // Fails the test when a GL error is left pending.
  void TearDown() override;
  nsQV::HeadlessGLView* m_pView = nullptr;
};

class GLStateTest : public GLTest {
 protected:
  void TearDown() override;
};

}  // namespace qvtest

using qvtest::GLStateTest;
using qvtest::GLTest;
