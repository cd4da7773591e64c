// Checks that GL's fixed-function state is at its defaults: blending, colour mask, depth,
// culling and front face, polygon offset, scissor, sample coverage, stencil and dither. A draw
// that sets state and fails to restore it shows up here by name.
#pragma once

namespace qvtest {

// Adds one test failure per state that differs from GL's default, naming it.
void ExpectGLDefaultState();

// glGetIntegerv of one value: a binding, a size, a count.
int GetGLInteger(unsigned nName);

}  // namespace qvtest
