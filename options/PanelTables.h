// The options panel's controls as data: the atlas cells, the 13 buttons,
// the 35 sliders (each a thumb and a track in the interleaved order of
// OptionsPanel::sliderParts) and the 40 labels, with their places on a
// virtual screen of a given width. The panel stands at the right edge, so
// every x is measured from that edge.
#pragma once

#include <cstddef>
#include <cstdint>

#include "WinTypes.h"

constexpr std::size_t kPanelButtonCount = 13;
constexpr std::size_t kPanelSliderCount = 35;
constexpr std::size_t kPanelSliderPartCount = 70;
constexpr std::size_t kPanelLabelCount = 40;
constexpr std::size_t kPanelCommandBits = 48;
constexpr float kPanelWidth = 512.0f;

// Cells of the control atlas "DefaultGUI".
constexpr RECT kPanelButtonCell{136, 0, 252, 54};
constexpr RECT kPanelTrackCell{1, 187, 93, 228};
constexpr RECT kPanelThumbCell{151, 193, 192, 234};

// Buttons, by index.
enum PanelButtonIndex : std::size_t {
  kButtonAdd = 0,
  kButtonClear = 1,
  kButtonPlay = 2,
  kButtonScrollBack = 3,     // "▲", below the rows
  kButtonScrollForward = 4,  // "▼", above the rows
  kButtonReset = 5,
  kButtonFirstFilter = 6,  // "Nega" .. "Tone" are 6..12
};

// Command bits of the buttons that are not filters.
constexpr int kBitAdd = 0;
constexpr int kBitClear = 1;
constexpr int kBitPlay = 2;
constexpr int kBitScrollForward = 3;
constexpr int kBitScrollBack = 4;
constexpr int kBitReset = 5;
constexpr int kBitWindowWidth = 39;
constexpr int kBitWindowHeight = 40;

struct PanelButtonRow {
  const wchar_t* caption;
  float fromRight;  // x = screen width - fromRight
  float y;
  float width;
  float height;
  int bit;
  std::int32_t filter;  // the screen filter it selects, 0 for none
};
extern const PanelButtonRow kPanelButtons[kPanelButtonCount];

// Slider columns: 0 at W - 256 (large), 1 at W - 384, 2 at W - 512.
struct PanelColumn {
  float fromRight;
  float travel;  // how far the thumb's left edge moves
  float trackWidth, trackHeight;
  float thumbSize;
  // 1 / travel, kept in single precision.
  float travelReciprocal;
};
extern const PanelColumn kPanelColumns[3];

struct OptionsPanel;

// How a slider's place t (0 at the left end, 1 at the right) becomes its
// setting; PanelSliders.h derives both directions from the row.
enum class SliderKind : std::uint8_t {
  kReal,         // low + (high - low) t
  kWhole,        // the same, truncated to an unsigned integer
  kColourByte,   // the same truncated, into one byte of addColour
  kWindowWidth,  // low + t (full-screen width - low), truncated
  kWindowHeight,  // low + t (full-screen height - low), truncated
};

// Where a slider's setting lives: the member of the kind's type, and for a
// colour byte the shift of its byte.
struct SliderSetting {
  float* real = nullptr;          // kReal
  std::uint32_t* word = nullptr;  // kWhole, kColourByte
  std::int32_t* side = nullptr;   // kWindowWidth, kWindowHeight
  int shift = 0;
};

struct PanelSliderRow {
  int bit;
  std::size_t label;
  std::size_t thumb;  // index in sliderParts
  std::size_t track;
  int column;
  float y;  // of both the track and the thumb
  SliderKind kind;
  // The setting at the left and the right end, as written (a window side's
  // right end is the display's and not in the row).
  double low;
  double high;
  SliderSetting (*setting)(OptionsPanel& panel);
};
extern const PanelSliderRow kPanelSliders[kPanelSliderCount];

struct PanelLabelRow {
  const wchar_t* text;
  float fromRight;
  float y;
};
extern const PanelLabelRow kPanelLabels[kPanelLabelCount];

// The order the pending commands' handlers run in: the buttons 0-8 and
// 41-44 first, then the sliders.
extern const int kPanelHandlerOrder[kPanelCommandBits];

// Where a control stands and how large it is, in virtual pixels.
struct PanelPlacement {
  float x = 0;
  float y = 0;
  float width = 0;
  float height = 0;
};

PanelPlacement PanelButtonPlacement(std::size_t button, std::int32_t screenWidth);
// A thumb or a track, by its index in sliderParts.
PanelPlacement PanelSliderPartPlacement(std::size_t part, std::int32_t screenWidth);
PanelPlacement PanelLabelPlacement(std::size_t label, std::int32_t screenWidth);
// Labels 0-7 are drawn larger than the rest (a negative height is a
// character height).
LONG PanelLabelTextHeight(std::size_t label);
constexpr LONG kPanelCaptionTextHeight = -20;

bool IsPanelThumb(std::size_t part);
// The slider a thumb, a track or a command bit belongs to; null when none.
const PanelSliderRow* PanelSliderOfPart(std::size_t part);
const PanelSliderRow* PanelSliderOfBit(int bit);
// Bits 0-8 and 41-44: a button's command, run once.
bool IsPanelButtonBit(int bit);
