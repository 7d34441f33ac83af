// The action codes a block button's command may hold. Any other number is a
// block to jump to.
#pragma once

#include <cstdint>

enum ButtonCommand : std::int32_t {
  kCommandNone = -1,
  kCommandToggleAuto = -2,
  kCommandToggleSkip = -3,
  kCommandBack = -4,
  kCommandWindowed = -5,
  kCommandFullScreen = -6,
  kCommandQuit = -7,
  kCommandToggleBacklog = -8,
  kCommandVolumeSlider = -9,
  kCommandTextDelaySlider = -10,
  kCommandAutoWaitSlider = -11,
  kCommandSkipUnread = -12,
  kCommandSkipReadOnly = -13,
  kCommandSave = -14,
  kCommandLoad = -15,
  kCommandToStart = -16,
  kCommandReplayRange = -17,
  kCommandPlayMusic = -18,
  kCommandOpenDocument = -19,
  kCommandUnused = -20,
  kCommandHideWindow = -21,
  kCommandToggleNoFade = -22,
  kCommandWindowOpacity = -23,
};

// The lowest action code: a number below it, like any number from 0 up,
// names a block.
constexpr std::int32_t kLowestCommand = kCommandWindowOpacity;

inline bool IsActionCommand(std::int32_t command) { return command >= kLowestCommand && command <= kCommandNone; }
