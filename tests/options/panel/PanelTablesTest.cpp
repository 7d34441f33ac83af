/*
 * Checks the options panel's layout and command tables against fixed numbers for an 800-pixel-wide
 * screen. It checks where buttons, slider thumbs, slider tracks and labels are placed, and checks
 * rules that hold across the whole table: each slider owns one thumb, one track, one label and one
 * command bit, and the handler order runs every command once. Each test reads only the constant
 * tables and the pure placement functions, so no state is shared and the tests can run in any
 * order.
 */
#include "PanelTables.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

// Screen width passed to every placement call; the expected x values follow from it, e.g. a
// 128-wide button at x 672 ends flush with the right edge (672 + 128 = 800), and the first slider
// column at 544 starts 256 pixels from it.
constexpr std::int32_t kW = 800;

// One expected rectangle, keyed by the table index that is passed to the placement function under
// test.
struct Placed {
  std::size_t index;
  float x, y, width, height;
};

TEST(PanelLayout, ButtonsAt800Pixels) {
  // Buttons 0-2 are 32-pixel squares in one row at y 310. All others are 128 wide at x 672:
  // buttons 5-12 stack 32 pixels apart from y 0, and 3 and 4 sit lower, at 558 and 344.
  const Placed expected[] = {
      {0, 674, 310, 32, 32},   {1, 708, 310, 32, 32},   {2, 766, 310, 32, 32},   {3, 672, 558, 128, 32},
      {4, 672, 344, 128, 32},  {5, 672, 0, 128, 32},    {6, 672, 32, 128, 32},   {7, 672, 64, 128, 32},
      {8, 672, 96, 128, 32},   {9, 672, 128, 128, 32},  {10, 672, 160, 128, 32}, {11, 672, 192, 128, 32},
      {12, 672, 224, 128, 32},
  };
  for (const Placed& e : expected) {
    // Coordinates are compared with exact float equality, so placement must yield these whole
    // numbers with no rounding.
    const PanelPlacement p = PanelButtonPlacement(e.index, kW);
    EXPECT_EQ(p.x, e.x) << e.index;
    EXPECT_EQ(p.y, e.y) << e.index;
    EXPECT_EQ(p.width, e.width) << e.index;
    EXPECT_EQ(p.height, e.height) << e.index;
  }
  // "▲" (index 3) runs command 4 and "▼" (index 4) command 3.
  EXPECT_EQ(kPanelButtons[3].bit, 4);
  EXPECT_EQ(kPanelButtons[4].bit, 3);
  // Checking the captions next to the bits ties each swapped command to the arrow it belongs to,
  // so reordering the rows alone would fail.
  EXPECT_EQ(std::wstring(kPanelButtons[3].caption), L"▲");
  EXPECT_EQ(std::wstring(kPanelButtons[4].caption), L"▼");
}

TEST(PanelLayout, SliderPartsAt800Pixels) {
  // The three columns start at 544, 416 and 288; the large column's track is
  // 128 x 32 with a 32-pixel thumb, the others' 128 x 16 with 16.
  const Placed expected[] = {
      {0, 544, 32, 32, 32},   {2, 544, 32, 128, 32},  {1, 544, 96, 32, 32},   {44, 544, 480, 32, 32},
      {69, 544, 480, 128, 32}, {10, 416, 28, 16, 16},  {15, 416, 28, 128, 16}, {40, 416, 296, 16, 16},
      {66, 416, 328, 128, 16}, {23, 288, 28, 16, 16},  {48, 288, 28, 128, 16}, {39, 288, 564, 16, 16},
      {64, 288, 564, 128, 16},
  };
  for (const Placed& e : expected) {
    // Several index pairs are the thumb and track of one slider; they share x and y and differ in
    // width, e.g. thumb 0 and track 2 both start at (544, 32).
    const PanelPlacement p = PanelSliderPartPlacement(e.index, kW);
    EXPECT_EQ(p.x, e.x) << e.index;
    EXPECT_EQ(p.y, e.y) << e.index;
    EXPECT_EQ(p.width, e.width) << e.index;
    EXPECT_EQ(p.height, e.height) << e.index;
  }
}

TEST(PanelLayout, SliderPartsInterleaveThumbsAndTracks) {
  // Thumbs 0-1, tracks 2-3, thumbs 4-6, tracks 7-9, thumbs 10-14, tracks
  // 15-19, thumbs 20-44, tracks 45-69.
  auto thumbRange = [](std::size_t i) {
    // An independent copy of the ranges in the comment above, so IsPanelThumb is checked against a
    // list that does not come from the tables.
    return i <= 1 || (i >= 4 && i <= 6) || (i >= 10 && i <= 14) || (i >= 20 && i <= 44);
  };
  // Every thumb and track index goes into seen; insert returns false for a repeat, so two sliders
  // sharing a part fails here.
  std::set<std::size_t> seen;
  // Each slider's command bit must be unique, and none may be a button's bit.
  std::set<int> bits;
  for (const PanelSliderRow& s : kPanelSliders) {
    EXPECT_TRUE(seen.insert(s.thumb).second);
    EXPECT_TRUE(seen.insert(s.track).second);
    EXPECT_TRUE(bits.insert(s.bit).second);
    EXPECT_TRUE(IsPanelThumb(s.thumb)) << s.thumb;
    EXPECT_FALSE(IsPanelThumb(s.track)) << s.track;
    EXPECT_FALSE(IsPanelButtonBit(s.bit));
  }
  // Distinct parts equal to the part count means the sliders use every index from 0 to the count
  // minus one exactly once.
  EXPECT_EQ(seen.size(), kPanelSliderPartCount);
  for (std::size_t i = 0; i < kPanelSliderPartCount; ++i) EXPECT_EQ(IsPanelThumb(i), thumbRange(i)) << i;
  // 70 is one past the last part index (tracks end at 69), and bit 5 is a button's bit, so neither
  // has a slider.
  EXPECT_EQ(PanelSliderOfPart(70), nullptr);
  EXPECT_EQ(PanelSliderOfBit(5), nullptr);
}

TEST(PanelLayout, LabelsAt800PixelsStandAboveTheirSliders) {
  EXPECT_EQ(PanelLabelPlacement(0, kW).x, 544);
  EXPECT_EQ(PanelLabelPlacement(13, kW).x, 416);  // "Reverb"
  EXPECT_EQ(PanelLabelPlacement(35, kW).y, 504);  // "MasteringLimiter"
  EXPECT_EQ(PanelLabelPlacement(39, kW).x, 416);
  EXPECT_EQ(PanelLabelTextHeight(7), -20);
  EXPECT_EQ(PanelLabelTextHeight(8), -12);
  // Every label shares its track's left edge and has a smaller y, so it stands above the track.
  for (const PanelSliderRow& s : kPanelSliders) {
    const PanelPlacement label = PanelLabelPlacement(s.label, kW);
    const PanelPlacement track = PanelSliderPartPlacement(s.track, kW);
    EXPECT_EQ(label.x, track.x) << s.bit;
    EXPECT_LT(label.y, track.y) << s.bit;
    // The label names the slider's setting.
    EXPECT_NE(std::wstring(kPanelLabels[s.label].text), L"") << s.bit;
  }
  EXPECT_EQ(std::wstring(kPanelLabels[PanelSliderOfBit(24)->label].text), L"Delay");
  EXPECT_EQ(std::wstring(kPanelLabels[PanelSliderOfBit(40)->label].text), L"WindowHeight");
}

TEST(PanelLayout, HandlersRunButtonsFirstThenSliders) {
  // A set the size of kPanelCommandBits proves the order names each command once with no repeats.
  std::set<int> all(std::begin(kPanelHandlerOrder), std::end(kPanelHandlerOrder));
  EXPECT_EQ(all.size(), kPanelCommandBits);
  // 0-8, 41-44, 9-13, 45-47, 14-40.
  EXPECT_EQ(kPanelHandlerOrder[8], 8);
  EXPECT_EQ(kPanelHandlerOrder[9], 41);
  EXPECT_EQ(kPanelHandlerOrder[13], 9);
  EXPECT_EQ(kPanelHandlerOrder[18], 45);
  EXPECT_EQ(kPanelHandlerOrder[21], 14);
  EXPECT_EQ(kPanelHandlerOrder[47], 40);
  // The first 13 entries are the button bits 0-8 and 41-44; all 35 after them belong to sliders.
  for (int i = 0; i < 13; ++i) EXPECT_TRUE(IsPanelButtonBit(kPanelHandlerOrder[i])) << i;
  for (int i = 13; i < 48; ++i) EXPECT_FALSE(IsPanelButtonBit(kPanelHandlerOrder[i])) << i;
}

}  // namespace
