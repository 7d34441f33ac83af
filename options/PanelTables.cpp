/*
 * Holds the panel's controls as constant tables and turns their rows into screen positions. Each
 * button, slider and label row stores its x as a distance from the right edge, so every placement
 * function subtracts that distance from the given screen width and keeps the row's y. A slider row
 * names two entries of sliderParts, its thumb and its track, plus the column that sizes them.
 * PanelSliderOfPart inverts that naming once, on its first call, and IsPanelThumb builds on it.
 * Command bits tie the tables together: button and slider rows carry them, and kPanelHandlerOrder
 * lists all 48 bits in the order their handlers run.
 */
#include "PanelTables.h"

#include <array>

#include "OptionsPanel.h"

// Caption, distance from the right edge, y, width, height, command bit and screen filter, in
// PanelButtonIndex order. "▲" carries bit 4 and "▼" bit 3, matching kBitScrollBack and
// kBitScrollForward. The filter buttons carry bits 6-8 and 41-44, and the other buttons carry
// filter 0. For example, at a screen width of 1280 "Reset" stands at x = 1280 - 128 = 1152.
const PanelButtonRow kPanelButtons[kPanelButtonCount] = {
    {L"＋", 126, 310, 32, 32, 0, 0},       {L"×", 92, 310, 32, 32, 1, 0},
    {L"→", 34, 310, 32, 32, 2, 0},        {L"▲", 128, 558, 128, 32, 4, 0},
    {L"▼", 128, 344, 128, 32, 3, 0},      {L"Reset", 128, 0, 128, 32, 5, 0},
    {L"Nega", 128, 32, 128, 32, 6, 1},    {L"Mono", 128, 64, 128, 32, 7, 2},
    {L"Sepia", 128, 96, 128, 32, 8, 3},   {L"HBlur", 128, 128, 128, 32, 41, 4},
    {L"VBlur", 128, 160, 128, 32, 42, 5}, {L"Bright", 128, 192, 128, 32, 43, 7},
    {L"Tone", 128, 224, 128, 32, 44, 8},
};

// In each column the travel is the track width less the thumb size: 128 - 32 = 96 for the large
// column and 128 - 16 = 112 for the other two. So the thumb's left edge stays on the track from
// one end of its travel to the other.
const PanelColumn kPanelColumns[3] = {
    {256, 96, 128, 32, 32, 1.0f / 96.0f},
    {384, 112, 128, 16, 16, 1.0f / 112.0f},
    {512, 112, 128, 16, 16, 1.0f / 112.0f},
};

namespace {

// Each helper sets only the pointer that its SliderKind reads and leaves the others null, so a
// row's kind and its setting must agree.
SliderSetting Real(float& v) { return {&v, nullptr, nullptr, 0}; }
SliderSetting Whole(std::uint32_t& v) { return {nullptr, &v, nullptr, 0}; }
// All three colour sliders share addColour, and the shift picks the byte. Shift 16 goes with the
// row labelled "Add R" (bits 16-23), 8 with "Add G" and 0 with "Add B".
SliderSetting ColourByte(OptionsPanel& p, int shift) { return {nullptr, &p.addColour, nullptr, shift}; }
SliderSetting Side(std::int32_t& v) { return {nullptr, nullptr, &v, 0}; }

using K = SliderKind;
using P = OptionsPanel;

}  // namespace

// Bit, label, thumb, track, column, y; the kind, the ends and the setting.
const PanelSliderRow kPanelSliders[kPanelSliderCount] = {
    {9, 0, 0, 2, 0, 32, K::kReal, 0.5, 1.5, [](P& p) { return Real(p.contrast); }},
    {10, 1, 1, 3, 0, 96, K::kReal, 0.5, 1.5, [](P& p) { return Real(p.saturation); }},
    // An eighth of the byte range: 31 at the right end (31.875 truncated).
    {11, 5, 4, 7, 0, 160, K::kColourByte, 0, 31.875, [](P& p) { return ColourByte(p, 16); }},
    {12, 6, 5, 8, 0, 224, K::kColourByte, 0, 31.875, [](P& p) { return ColourByte(p, 8); }},
    {13, 7, 6, 9, 0, 288, K::kColourByte, 0, 31.875, [](P& p) { return ColourByte(p, 0); }},
    {45, 2, 42, 67, 0, 352, K::kReal, 0.9, 1.1, [](P& p) { return Real(p.display.c28[0]); }},
    {46, 3, 43, 68, 0, 416, K::kReal, 0.9, 1.1, [](P& p) { return Real(p.display.c28[1]); }},
    {47, 4, 44, 69, 0, 480, K::kReal, 0.9, 1.1, [](P& p) { return Real(p.display.c28[2]); }},
    {14, 8, 10, 15, 1, 28, K::kReal, 0, 1, [](P& p) { return Real(p.effects.fxReverb.Diffusion); }},
    {15, 9, 11, 16, 1, 60, K::kReal, 0.0001, 1, [](P& p) { return Real(p.effects.fxReverb.RoomSize); }},
    {16, 10, 12, 17, 1, 104, K::kReal, -5, 5, [](P& p) { return Real(p.effects.listenerPosition.x); }},
    {17, 11, 13, 18, 1, 136, K::kReal, -5, 5, [](P& p) { return Real(p.effects.listenerPosition.y); }},
    {18, 12, 14, 19, 1, 168, K::kReal, -5, 5, [](P& p) { return Real(p.effects.listenerPosition.z); }},
    {19, 15, 20, 45, 1, 200, K::kReal, -5, 5, [](P& p) { return Real(p.effects.emitterPosition.x); }},
    {20, 16, 21, 46, 1, 232, K::kReal, -5, 5, [](P& p) { return Real(p.effects.emitterPosition.y); }},
    {21, 17, 22, 47, 1, 264, K::kReal, -5, 5, [](P& p) { return Real(p.effects.emitterPosition.z); }},
    {39, 38, 40, 65, 1, 296, K::kWindowWidth, kMinWindowWidth, 0, [](P& p) { return Side(p.windowWidth); }},
    {40, 39, 41, 66, 1, 328, K::kWindowHeight, kMinWindowHeight, 0, [](P& p) { return Side(p.windowHeight); }},
    {22, 19, 23, 48, 2, 28, K::kReal, 0, 1, [](P& p) { return Real(p.effects.echo.WetDryMix); }},
    {23, 20, 24, 49, 2, 60, K::kReal, 0, 1, [](P& p) { return Real(p.effects.echo.Feedback); }},
    {24, 21, 25, 50, 2, 92, K::kReal, 1, 2000, [](P& p) { return Real(p.effects.echo.Delay); }},
    {25, 23, 26, 51, 2, 136, K::kReal, 20, 20000, [](P& p) { return Real(p.effects.eq.FrequencyCenter0); }},
    {26, 24, 27, 52, 2, 168, K::kReal, 0.126, 7.94, [](P& p) { return Real(p.effects.eq.Gain0); }},
    {27, 25, 28, 53, 2, 200, K::kReal, 0.1, 2, [](P& p) { return Real(p.effects.eq.Bandwidth0); }},
    {28, 26, 29, 54, 2, 232, K::kReal, 20, 20000, [](P& p) { return Real(p.effects.eq.FrequencyCenter1); }},
    {29, 27, 30, 55, 2, 264, K::kReal, 0.126, 7.94, [](P& p) { return Real(p.effects.eq.Gain1); }},
    {30, 28, 31, 56, 2, 296, K::kReal, 0.1, 2, [](P& p) { return Real(p.effects.eq.Bandwidth1); }},
    {31, 29, 32, 57, 2, 328, K::kReal, 20, 20000, [](P& p) { return Real(p.effects.eq.FrequencyCenter2); }},
    {32, 30, 33, 58, 2, 360, K::kReal, 0.126, 7.94, [](P& p) { return Real(p.effects.eq.Gain2); }},
    {33, 31, 34, 59, 2, 392, K::kReal, 0.1, 2, [](P& p) { return Real(p.effects.eq.Bandwidth2); }},
    {34, 32, 35, 60, 2, 424, K::kReal, 20, 20000, [](P& p) { return Real(p.effects.eq.FrequencyCenter3); }},
    {35, 33, 36, 61, 2, 456, K::kReal, 0.126, 7.94, [](P& p) { return Real(p.effects.eq.Gain3); }},
    {36, 34, 37, 62, 2, 488, K::kReal, 0.1, 2, [](P& p) { return Real(p.effects.eq.Bandwidth3); }},
    {37, 36, 38, 63, 2, 532, K::kWhole, 1, 20, [](P& p) { return Whole(p.effects.limiter.Release); }},
    {38, 37, 39, 64, 2, 564, K::kWhole, 1, 1800, [](P& p) { return Whole(p.effects.limiter.Loudness); }},
};

// Indexed by the sliders' label field. Entries 13, 14, 18, 22 and 35 ("Reverb", "3D", "Echo",
// "Eq", "MasteringLimiter") are named by no slider row and stand as headings. Entries 0-7 are
// drawn at the larger text height.
const PanelLabelRow kPanelLabels[kPanelLabelCount] = {
    {L"Contrast", 256, 0},
    {L"Saturation", 256, 64},
    {L"Mod R", 256, 320},
    {L"Mod G", 256, 384},
    {L"Mod B", 256, 448},
    {L"Add R", 256, 128},
    {L"Add G", 256, 192},
    {L"Add B", 256, 256},
    {L"Diffusion", 384, 12},
    {L"RoomSize", 384, 44},
    {L"ListenerPosX", 384, 88},
    {L"ListenerPosY", 384, 120},
    {L"ListenerPosZ", 384, 152},
    {L"Reverb", 384, 0},
    {L"3D", 384, 76},
    {L"EmitterPosX", 384, 184},
    {L"EmitterPosY", 384, 216},
    {L"EmitterPosZ", 384, 248},
    {L"Echo", 512, 0},
    {L"WetDryMix", 512, 12},
    {L"Feedback", 512, 44},
    {L"Delay", 512, 76},
    {L"Eq", 512, 108},
    {L"FrequencyCenter0", 512, 120},
    {L"Gain0", 512, 152},
    {L"Bandwidth0", 512, 184},
    {L"FrequencyCenter1", 512, 216},
    {L"Gain1", 512, 248},
    {L"Bandwidth1", 512, 280},
    {L"FrequencyCenter2", 512, 312},
    {L"Gain2", 512, 344},
    {L"Bandwidth2", 512, 376},
    {L"FrequencyCenter3", 512, 408},
    {L"Gain3", 512, 440},
    {L"Bandwidth3", 512, 472},
    {L"MasteringLimiter", 512, 504},
    {L"Release", 512, 516},
    {L"Loudness", 512, 548},
    {L"WindowWidth", 384, 280},
    {L"WindowHeight", 384, 312},
};

// Each bit from 0 to 47 appears once. The button bits 0-8 and 41-44 come first, so their commands
// run before any slider's. Among the sliders, 45-47 follow 13 and precede 14.
const int kPanelHandlerOrder[kPanelCommandBits] = {
    0,  1,  2,  3,  4,  5,  6,  7,  8,  41, 42, 43, 44, 9,  10, 11, 12, 13, 45, 46, 47, 14, 15, 16,
    17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40,
};

// An index past the button table yields an all-zero placement instead of reading out of bounds.
PanelPlacement PanelButtonPlacement(std::size_t button, std::int32_t screenWidth) {
  if (button >= kPanelButtonCount) return {};
  const PanelButtonRow& b = kPanelButtons[button];
  return {static_cast<float>(screenWidth) - b.fromRight, b.y, b.width, b.height};
}

// The thumb and the track share the column's x and the row's y, so the thumb is placed at the
// track's left end, the start of its travel. For slider 0 at width 1024 this gives x = 768, y =
// 32, with a 32×32 thumb and a 128×32 track.
PanelPlacement PanelSliderPartPlacement(std::size_t part, std::int32_t screenWidth) {
  const PanelSliderRow* s = PanelSliderOfPart(part);
  if (!s) return {};
  const PanelColumn& c = kPanelColumns[s->column];
  const float x = static_cast<float>(screenWidth) - c.fromRight;
  if (part == s->thumb) return {x, s->y, c.thumbSize, c.thumbSize};
  return {x, s->y, c.trackWidth, c.trackHeight};
}

// Labels carry only a position, so the width and the height stay zero.
PanelPlacement PanelLabelPlacement(std::size_t label, std::int32_t screenWidth) {
  if (label >= kPanelLabelCount) return {};
  const PanelLabelRow& l = kPanelLabels[label];
  return {static_cast<float>(screenWidth) - l.fromRight, l.y, 0, 0};
}

// Indices 0-7 are the display labels "Contrast" to "Add B"; every other index, an out-of-range one
// included, gets -12.
LONG PanelLabelTextHeight(std::size_t label) { return label < 8 ? -20 : -12; }

const PanelSliderRow* PanelSliderOfPart(std::size_t part) {
  // Asked for every part on every frame: the owner of each part is looked
  // up once.
  static const auto owners = [] {
    // Value-initialised to nulls, so a part that no row names stays null.
    std::array<const PanelSliderRow*, kPanelSliderPartCount> o{};
    for (const PanelSliderRow& s : kPanelSliders) {
      // Each of the 35 rows fills two of the 70 parts, its thumb and its track.
      o[s.thumb] = &s;
      o[s.track] = &s;
    }
    return o;
  }();
  // An index of 70 or more yields null rather than indexing past the array.
  return part < owners.size() ? owners[part] : nullptr;
}

// False for a track and for an index that no slider owns.
bool IsPanelThumb(std::size_t part) {
  const PanelSliderRow* s = PanelSliderOfPart(part);
  return s && s->thumb == part;
}

// A linear search over the 35 rows. A button bit, or a bit that no row carries, yields null.
const PanelSliderRow* PanelSliderOfBit(int bit) {
  for (const PanelSliderRow& s : kPanelSliders) {
    if (s.bit == bit) return &s;
  }
  return nullptr;
}

// These ranges are the bits that kPanelButtons carries.
bool IsPanelButtonBit(int bit) { return (bit >= 0 && bit <= 8) || (bit >= 41 && bit <= 44); }
