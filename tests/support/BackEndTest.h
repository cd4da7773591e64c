// Back-end tests: `TEST_F(BackEndTest, Name)` runs on the headless GL view with the back end
// started, and fails when the test leaves GL's fixed state away from its defaults.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "ClientEngine/Render/RenderInterface.h"
#include "GLTest.h"

namespace qvtest {

// A solid colour from the uniform "uColor", positions from "Position" (xy, or xyz with z).
extern const char* const kSolidVS;
extern const char* const kSolidFS;

// Clip-space coordinate of the centre of pixel column x or row y of the view.
float ClipX(float x);
float ClipY(float y);

// Channels within nTolerance of each other.
::testing::AssertionResult Near(const RGBA& actual, const RGBA& expected, int nTolerance = 1);

class BackEndTest : public GLStateTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A program from the sources; fails the test when it does not build.
  unsigned Build(const char* szVS, const char* szFS,
                 nsQV::SProgramReflection* pReflection = nullptr);
  // The solid-colour program, current, drawing in the colour given.
  void UseSolid(float r, float g, float b, float a);
  // A layout of one 3-float position; destroyed at the end of the test.
  int PositionLayout();
  // A vertex buffer of 3-float positions, with its layout; destroyed at the end of the test.
  nsQV::SDrawCall Positions(const std::vector<float>& vXYZ, nsQV::ETopology eTopology,
                            uint32_t nPrimitives);
  void Clear(float r, float g, float b, float a);

  nsQV::DisplayMode* m_pMode = nullptr;
  unsigned m_nSolid = 0;
  std::vector<unsigned> m_vBuffers;
  std::vector<int> m_vLayouts;
  std::vector<unsigned> m_vPrograms;
};

}  // namespace qvtest

using qvtest::BackEndTest;
