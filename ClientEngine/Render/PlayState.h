// The play state shared by sounds, music, skeletal animation and particle systems. A particle
// system advances by state x speed x step, so a paused one stands still.
#pragma once

namespace nsQV {

enum EPlayState {
  AS_PAUSE = 0,
  AS_PLAY = 1,
  AS_STOP = 2,
};

}  // namespace nsQV
