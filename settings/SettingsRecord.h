// The user's settings as the game's settings file keeps them, their default
// values, and the checks a record read back from disk must pass before it
// is applied.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "AudioEffectParams.h"

// The default of every setting the settings file keeps. The game scene and
// the options panel start from these, and the panel's Reset returns to them.
constexpr float kDefaultChannelVolume = 1.0f;
constexpr float kDefaultWindowOpacity = 1.0f;
// A knob position of a block-placed slider that was never dragged: the knob
// keeps its script position.
constexpr float kKnobNotPlaced = -1.0f;
constexpr float kDefaultContrast = 1.0f;
constexpr float kDefaultSaturation = 1.0f;
constexpr std::uint32_t kDefaultAddColour = 0;
// Mod R, Mod G and Mod B: the neutral multipliers of the display settings.
constexpr float kDefaultColourMod = 1.0f;
// Text delay and auto wait start halfway up their configured maximum.
constexpr std::uint32_t DefaultTextDelay(std::uint32_t textDelayMax) { return textDelayMax / 2; }
constexpr std::uint32_t DefaultAutoWait(std::uint32_t autoWaitMax) { return autoWaitMax / 2; }

// The smallest window the size sliders offer.
constexpr std::int32_t kMinWindowWidth = 640;
constexpr std::int32_t kMinWindowHeight = 480;

struct SettingsRecord {
  float channelVolume[3] = {kDefaultChannelVolume, kDefaultChannelVolume, kDefaultChannelVolume};
  std::uint32_t textDelay = 0;
  std::uint32_t autoWait = 0;
  bool noFadeMode = false;
  bool skipUnread = false;
  float windowOpacity = kDefaultWindowOpacity;
  float volumeKnobX[3] = {kKnobNotPlaced, kKnobNotPlaced, kKnobNotPlaced};
  float textDelayKnobX = kKnobNotPlaced;
  float autoWaitKnobX = kKnobNotPlaced;
  float windowOffset[2] = {0.0f, 0.0f};
  float windowOffsetLive[2] = {0.0f, 0.0f};
  AudioEffectParams effects;
  float contrast = kDefaultContrast;
  float saturation = kDefaultSaturation;
  std::uint32_t addColour = kDefaultAddColour;  // byte 0 blue, 1 green, 2 red
  std::int32_t windowWidth = 0;
  std::int32_t windowHeight = 0;
  float colourMod[3] = {kDefaultColourMod, kDefaultColourMod, kDefaultColourMod};
};

// The defaults under the configuration's limits and the window's size.
SettingsRecord DefaultSettingsRecord(std::uint32_t textDelayMax, std::uint32_t autoWaitMax, std::int32_t windowWidth,
                                     std::int32_t windowHeight);

// Every member equal; floats compare as floats (a NaN equals nothing).
bool operator==(const SettingsRecord& a, const SettingsRecord& b);
inline bool operator!=(const SettingsRecord& a, const SettingsRecord& b) { return !(a == b); }

constexpr std::size_t kSettingsRecordSize = 252;
using SettingsRecordBytes = std::array<std::uint8_t, kSettingsRecordSize>;

// Little-endian, field by field; the two bytes after the bools are zero.
SettingsRecordBytes EncodeSettingsRecord(const SettingsRecord& record);
// Takes every field as it is stored; a bool byte counts as true when not 0.
SettingsRecord DecodeSettingsRecord(const SettingsRecordBytes& bytes);

// What a record read from disk may hold when applied.
struct SettingsLimits {
  // The usable desktop less a window frame: the largest window offered.
  std::int32_t fullScreenWidth = 0;
  std::int32_t fullScreenHeight = 0;
  // The window's size now, kept for a stored side that does not fit.
  std::int32_t currentWidth = 0;
  std::int32_t currentHeight = 0;
  // The virtual screen: a game narrower or lower than the smallest window
  // the sliders offer keeps its own side (a window never resized).
  std::int32_t screenWidth = kMinWindowWidth;
  std::int32_t screenHeight = kMinWindowHeight;
};

// Makes a decoded record safe to apply: a stored window side below the
// smaller of the sliders' least and the virtual screen's side, or beyond
// the full-screen side, becomes the current one (each side on its own),
// every float that is not finite takes its value in `defaults`, and
// the audio effect parameters are brought into the ranges the options
// panel's sliders can reach (the reverb preset, which no slider sets, into
// its published ranges).
void ValidateSettingsRecord(SettingsRecord& record, const SettingsRecord& defaults, const SettingsLimits& limits);

// The audio effect parameters within the panel sliders' ranges.
AudioEffectParams ClampToSliderRanges(const AudioEffectParams& params);
