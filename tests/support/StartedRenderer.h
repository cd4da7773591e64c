// A fixture with the renderer started on the GL view, single-threaded, over a fresh resource
// folder with an empty shader folder "Shaders/GLES/". At the end the views made besides the
// default one go, then the renderer, which releases and checks every resource.
#pragma once

#include "GLTest.h"
#include "TempDir.h"

namespace qvtest {

class StartedRendererTest : public GLStateTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  TempDir m_dir;
};

}  // namespace qvtest

using qvtest::StartedRendererTest;
