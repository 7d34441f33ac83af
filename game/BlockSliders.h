// The setting sliders a game places in its own blocks: the knob held and how
// it was taken, and where each knob was left so that it stands there again
// when its block is built anew.
#pragma once

#include <cstdint>
#include <string>

#include "SettingsRecord.h"

// Bits of BlockSliders::sliderKind.
constexpr std::uint8_t kSliderVolume = 1;
constexpr std::uint8_t kSliderTextDelay = 2;
constexpr std::uint8_t kSliderAutoWait = 4;

struct BlockSliders {
  // Index of the held knob among the current block's images.
  std::int32_t grabbedSlider = -1;
  // Cursor x minus the knob's left edge at the grab, and the knob's width
  // (client pixels).
  float sliderGrabOffset = -1.0f;
  float sliderKnobWidth = -1.0f;
  bool sliderGrabbed = false;
  // The volume a held volume knob stands for; it reaches the sounds on
  // release.
  float grabbedVolume = 1.0f;
  std::uint8_t sliderKind = 0;  // kSliderVolume | kSliderTextDelay | kSliderAutoWait
  // The channel of a held volume knob; any number, though only 0..2 keep
  // their volume and knob.
  std::int32_t volumeSliderChannel = 0;
  std::wstring sliderTrackTexture;
  // The middle of the knob's travel: its x as the script placed it.
  float sliderTrackCentre = -1.0f;
  float grabbedKnobX = -1.0f;
  // Where the knobs were left (saved settings).
  float textDelayKnobX = kKnobNotPlaced;
  float autoWaitKnobX = kKnobNotPlaced;
  float volumeKnobX[3] = {kKnobNotPlaced, kKnobNotPlaced, kKnobNotPlaced};

  // A held knob belonged to the block just left; where the knobs were left
  // is kept for their blocks.
  void ResetForBlock() { sliderGrabbed = false; }
};
