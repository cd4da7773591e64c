// The device's vibration: a short rumble on the first haptic device SDL finds; without one, a
// line in the platform log says what would have happened.
#pragma once

namespace nsQV {

void Vibrate();
// Lets the haptic device go (the shell at exit).
void CloseVibration();

}  // namespace nsQV
