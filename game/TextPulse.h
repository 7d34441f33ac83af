// The colour pulse of a message text that has finished appearing: a wait,
// a one-second ramp, a wait, the ramp back, and so on.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "Tween.h"

struct TextPulse {
  Tween textPulse;
  bool textComplete = false;
  // The next ramp falls when set.
  bool pulsePhase = false;
  std::uint32_t pulseTimerStart = 0;
  bool pulseTimerArmed = false;

  // The pulse of a new block: it waits for that block's text.
  void ResetForBlock();
  // One step at `now`. `textFinished` is asked only until the text is
  // complete. Once the first wait is over, answers the ramp's value: how
  // far the colour stands from the text colour towards white, 0 to 255.
  std::optional<float> Step(std::uint32_t now, const std::function<bool()>& textFinished);
};
