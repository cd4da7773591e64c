/*
 * Opens a rumble device on first use, keeps it for later calls and releases it in CloseVibration.
 */
#include "Platform/Services/QvVibration.h"

#include <SDL.h>

#include "Platform/Host/PlatformLog.h"

namespace nsQV {

namespace {
// As long as the platform's vibration sound.
constexpr Uint32 kRumbleMilliseconds = 400;

SDL_Haptic* s_pHaptic = nullptr;
bool s_bHapticStarted = false;

SDL_Haptic* OpenRumble() {
  if (s_pHaptic) return s_pHaptic;
  // The subsystem is started once, but the search below is repeated on each call until a device is
  // found, so one connected later can still be used.
  if (!s_bHapticStarted) {
    if (SDL_InitSubSystem(SDL_INIT_HAPTIC) != 0) return nullptr;
    s_bHapticStarted = true;
  }
  for (int i = 0; i < SDL_NumHaptics() && !s_pHaptic; ++i) {
    SDL_Haptic* haptic = SDL_HapticOpen(i);
    if (haptic && SDL_HapticRumbleInit(haptic) == 0)
      s_pHaptic = haptic;
    else if (haptic)
      SDL_HapticClose(haptic);
  }
  return s_pHaptic;
}
}  // namespace

void Vibrate() {
  SDL_Haptic* haptic = OpenRumble();
  if (!haptic || SDL_HapticRumblePlay(haptic, 1.0f, kRumbleMilliseconds) != 0)
    PlatformLog("Vibrate: no haptic device");
}

// Closes the device before its subsystem; the cleared state lets a later Vibrate start over.
void CloseVibration() {
  if (s_pHaptic) SDL_HapticClose(s_pHaptic);
  s_pHaptic = nullptr;
  if (s_bHapticStarted) SDL_QuitSubSystem(SDL_INIT_HAPTIC);
  s_bHapticStarted = false;
}

}  // namespace nsQV
