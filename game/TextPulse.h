// The colour pulse of a message text that has finished appearing: a wait,
// a one-second ramp, a wait, the ramp back, and so on.
#pragma once

#include <cstdint>

#include "Tween.h"

struct TextPulse {
  Tween textPulse;
  bool textComplete = false;
  // The next ramp falls when set.
  bool pulsePhase = false;
  std::uint32_t pulseTimerStart = 0;
  bool pulseTimerArmed = false;
};
