// The fixed simulation step of particle systems. A frame longer than one step and shorter than a
// second is cut into whole steps; the final partial step is not simulated.
#pragma once

namespace nsQV {

// The float nearest 0.016667: slightly above 1/60, so a 60 Hz frame is one pass of its own length.
constexpr float kParticleStep = 0.016667f;

// Calls pass(step) for each pass a frame of dt gets; pass returns false to end the frame early.
// A frame of at most one step, of a second or more, or not a number is one pass of dt.
template <class Pass>
void RunParticleSteps(float dt, Pass&& pass) {
  if (!(dt > kParticleStep && dt < 1.0f)) {
    pass(dt);
    return;
  }
  for (;;) {
    dt -= kParticleStep;
    if (dt <= 0.0f || !pass(kParticleStep)) return;
  }
}

}  // namespace nsQV
