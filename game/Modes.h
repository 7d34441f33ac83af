// Auto, skip and no-fade mode, and the wait auto mode keeps before it
// advances.
#pragma once

#include <cstdint>

// The picture of the indicator shown while auto, skip or play-list mode runs.
inline constexpr const wchar_t* kModeIndicatorSkin = L"Default\\auto.dds";

struct Modes {
  bool autoMode = false;
  bool skipMode = false;
  // Skip mode also passes blocks not yet read.
  bool skipUnread = false;
  // Glyphs appear at once, blocks leave without their exit animation and
  // the finished text does not pulse.
  bool noFadeMode = false;
  // Auto mode's wait runs from the first frame the text was complete.
  bool autoTimerArmed = false;
  std::uint32_t autoTimerStart = 0;

  // Skip mode and auto mode both off.
  void Off() {
    skipMode = false;
    autoMode = false;
  }
  // The modes outlive a block; only the auto wait starts again.
  void ResetForBlock() { autoTimerArmed = false; }
};
