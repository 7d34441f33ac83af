#include "PanelSliders.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "PanelTables.h"

namespace {

constexpr std::int32_t kW = 800;
constexpr FullScreenSize kFull{1920, 1050};

struct Mapping {
  int bit;
  std::function<double(const OptionsPanel&)> read;
  double at0, atHalf, at1;
};

double Red(const OptionsPanel& p) { return static_cast<double>((p.addColour >> 16) & 0xFF); }
double Green(const OptionsPanel& p) { return static_cast<double>((p.addColour >> 8) & 0xFF); }
double Blue(const OptionsPanel& p) { return static_cast<double>(p.addColour & 0xFF); }

const Mapping kMappings[] = {
    {9, [](const OptionsPanel& p) { return p.contrast; }, 0.5, 1.0, 1.5},
    {10, [](const OptionsPanel& p) { return p.saturation; }, 0.5, 1.0, 1.5},
    {11, Red, 0, 15, 31},
    {12, Green, 0, 15, 31},
    {13, Blue, 0, 15, 31},
    {45, [](const OptionsPanel& p) { return p.display.c28[0]; }, 0.9, 1.0, 1.1},
    {46, [](const OptionsPanel& p) { return p.display.c28[1]; }, 0.9, 1.0, 1.1},
    {47, [](const OptionsPanel& p) { return p.display.c28[2]; }, 0.9, 1.0, 1.1},
    {14, [](const OptionsPanel& p) { return p.effects.fxReverb.Diffusion; }, 0, 0.5, 1},
    {15, [](const OptionsPanel& p) { return p.effects.fxReverb.RoomSize; }, 0.0001, 0.50005, 1},
    {16, [](const OptionsPanel& p) { return p.effects.listenerPosition.x; }, -5, 0, 5},
    {17, [](const OptionsPanel& p) { return p.effects.listenerPosition.y; }, -5, 0, 5},
    {18, [](const OptionsPanel& p) { return p.effects.listenerPosition.z; }, -5, 0, 5},
    {19, [](const OptionsPanel& p) { return p.effects.emitterPosition.x; }, -5, 0, 5},
    {20, [](const OptionsPanel& p) { return p.effects.emitterPosition.y; }, -5, 0, 5},
    {21, [](const OptionsPanel& p) { return p.effects.emitterPosition.z; }, -5, 0, 5},
    {22, [](const OptionsPanel& p) { return p.effects.echo.WetDryMix; }, 0, 0.5, 1},
    {23, [](const OptionsPanel& p) { return p.effects.echo.Feedback; }, 0, 0.5, 1},
    {24, [](const OptionsPanel& p) { return p.effects.echo.Delay; }, 1, 1000.5, 2000},
    {25, [](const OptionsPanel& p) { return p.effects.eq.FrequencyCenter0; }, 20, 10010, 20000},
    {26, [](const OptionsPanel& p) { return p.effects.eq.Gain0; }, 0.126, 4.033, 7.94},
    {27, [](const OptionsPanel& p) { return p.effects.eq.Bandwidth0; }, 0.1, 1.05, 2.0},
    {28, [](const OptionsPanel& p) { return p.effects.eq.FrequencyCenter1; }, 20, 10010, 20000},
    {29, [](const OptionsPanel& p) { return p.effects.eq.Gain1; }, 0.126, 4.033, 7.94},
    {30, [](const OptionsPanel& p) { return p.effects.eq.Bandwidth1; }, 0.1, 1.05, 2.0},
    {31, [](const OptionsPanel& p) { return p.effects.eq.FrequencyCenter2; }, 20, 10010, 20000},
    {32, [](const OptionsPanel& p) { return p.effects.eq.Gain2; }, 0.126, 4.033, 7.94},
    {33, [](const OptionsPanel& p) { return p.effects.eq.Bandwidth2; }, 0.1, 1.05, 2.0},
    {34, [](const OptionsPanel& p) { return p.effects.eq.FrequencyCenter3; }, 20, 10010, 20000},
    {35, [](const OptionsPanel& p) { return p.effects.eq.Gain3; }, 0.126, 4.033, 7.94},
    {36, [](const OptionsPanel& p) { return p.effects.eq.Bandwidth3; }, 0.1, 1.05, 2.0},
    // Integers truncate: 1 + 9.5 and 1 + 899.5.
    {37, [](const OptionsPanel& p) { return p.effects.limiter.Release; }, 1, 10, 20},
    {38, [](const OptionsPanel& p) { return p.effects.limiter.Loudness; }, 1, 900, 1800},
    {39, [](const OptionsPanel& p) { return p.windowWidth; }, 640, 1280, 1920},
    {40, [](const OptionsPanel& p) { return p.windowHeight; }, 480, 765, 1050},
};

// The cursor x (client pixels, scale 1, grabbed at the thumb's left edge)
// that puts slider `bit` at t.
float CursorFor(int bit, float t) {
  const PanelColumn& c = kPanelColumns[PanelSliderOfBit(bit)->column];
  return static_cast<float>(kW) - c.fromRight + c.travel * t;
}

double WriteAt(int bit, float cursorX, float scale = 1.0f, std::int32_t grab = 0) {
  OptionsPanel p;
  const PanelSliderRow* s = PanelSliderOfBit(bit);
  WritePanelSlider(p, bit, PanelSliderT(s->column, cursorX, grab, scale, kW), kFull);
  for (const Mapping& m : kMappings)
    if (m.bit == bit) return m.read(p);
  return std::nan("");
}

TEST(PanelSliders, EveryMappingAtBothEndsTheMiddleAndBeyond) {
  ASSERT_EQ(std::size(kMappings), kPanelSliderCount);
  for (const Mapping& m : kMappings) {
    SCOPED_TRACE(m.bit);
    const double tol = 1e-6 * std::max(1.0, std::fabs(m.at1));
    EXPECT_NEAR(WriteAt(m.bit, CursorFor(m.bit, 0.0f)), m.at0, tol);
    EXPECT_NEAR(WriteAt(m.bit, CursorFor(m.bit, 0.5f)), m.atHalf, 1e-4 * std::max(1.0, std::fabs(m.at1)));
    EXPECT_NEAR(WriteAt(m.bit, CursorFor(m.bit, 1.0f)), m.at1, tol);
    // Far beyond either end the setting stays at that end.
    EXPECT_NEAR(WriteAt(m.bit, -5000.0f), m.at0, tol);
    EXPECT_NEAR(WriteAt(m.bit, 50000.0f), m.at1, tol);
  }
}

TEST(PanelSliders, SinglePrecisionEnds) {
  // The right end is exactly t = 1 in both travels, so the integer settings
  // reach their maxima, and the Mod range is the float difference.
  EXPECT_EQ(PanelSliderT(0, 544.0f + 96.0f, 0, 1.0f, kW), 1.0f);
  EXPECT_EQ(PanelSliderT(2, 288.0f + 112.0f, 0, 1.0f, kW), 1.0f);
  OptionsPanel p;
  WritePanelSlider(p, 45, 1.0f, kFull);
  EXPECT_EQ(p.display.c28[0], 0.9f + (1.1f - 0.9f));
  EXPECT_EQ(p.display.c28[3], 1.0f);
  // Release at t = 0.99 is 19 (19.81 truncated); Add R at 1 is 31.
  WritePanelSlider(p, 37, 0.99f, kFull);
  EXPECT_EQ(p.effects.limiter.Release, 19u);
}

TEST(PanelSliders, PositionFollowsTheThumbsLeftEdgeInVirtualPixels) {
  // At twice the virtual size, cursor 1216 is virtual 608, 64 px into the
  // large column's travel of 96.
  EXPECT_FLOAT_EQ(PanelSliderT(0, 1216.0f, 0, 2.0f, kW), 64.0f / 96.0f);
  // Grabbed 20 px right of the edge, the value is the edge's.
  EXPECT_FLOAT_EQ(PanelSliderT(1, 416.0f + 56.0f + 20.0f, 20, 1.0f, kW), 0.5f);
  // A zero scale cannot make a NaN.
  EXPECT_EQ(PanelSliderT(0, 0.0f, 0, 0.0f, kW), 0.0f);
}

TEST(PanelSliders, ColourBytesKeepTheOthers) {
  OptionsPanel p;
  p.addColour = 0xFF0A0B0Cu;
  WritePanelSlider(p, 12, 1.0f, kFull);
  EXPECT_EQ(p.addColour, 0xFF0A1F0Cu);
  WritePanelSlider(p, 11, 0.0f, kFull);
  EXPECT_EQ(p.addColour, 0xFF001F0Cu);
}

TEST(PanelSliders, WindowSizeWithoutRoomStaysAtTheLeast) {
  OptionsPanel p;
  WritePanelSlider(p, kBitWindowWidth, 1.0f, FullScreenSize{0, 0});
  WritePanelSlider(p, kBitWindowHeight, 1.0f, FullScreenSize{600, 400});
  EXPECT_EQ(p.windowWidth, 640);
  EXPECT_EQ(p.windowHeight, 480);
}

TEST(PanelSliders, NoOtherBitWritesAnything) {
  OptionsPanel p;
  for (int bit : {0, 5, 8, 41, 44, 48, -1}) WritePanelSlider(p, bit, 1.0f, kFull);
  EXPECT_EQ(p.contrast, 1.0f);
  EXPECT_TRUE(p.effects == AudioEffectParams());
  EXPECT_TRUE(p.display == DisplayParams());
  EXPECT_EQ(p.windowWidth, 0);
}

// Every row both ways: the setting written at t puts the thumb back at t
// (an integer setting at the lowest t of its value, less than one step
// below), and the row's kind names the member its setting is.
TEST(PanelSliders, EveryRowsTwoDirectionsAgree) {
  for (const PanelSliderRow& s : kPanelSliders) {
    SCOPED_TRACE(s.bit);
    OptionsPanel p;
    const SliderSetting at = s.setting(p);
    double step = 0.0;  // the t one integer value spans
    switch (s.kind) {
      case SliderKind::kReal: EXPECT_NE(at.real, nullptr); break;
      case SliderKind::kWhole:
        EXPECT_NE(at.word, nullptr);
        step = 1.0 / (s.high - s.low);
        break;
      case SliderKind::kColourByte:
        EXPECT_EQ(at.word, &p.addColour);
        step = 1.0 / (s.high - s.low);
        break;
      case SliderKind::kWindowWidth:
        EXPECT_EQ(at.side, &p.windowWidth);
        step = 1.0 / (kFull.width - s.low);
        break;
      case SliderKind::kWindowHeight:
        EXPECT_EQ(at.side, &p.windowHeight);
        step = 1.0 / (kFull.height - s.low);
        break;
    }
    for (float t : {0.0f, 0.1f, 0.25f, 0.5f, 0.8f, 0.99f, 1.0f}) {
      WritePanelSlider(p, s.bit, t, kFull);
      const double back = PanelSliderPlace(p, s, kFull);
      EXPECT_LE(back, t + 1e-6) << "t " << t;
      EXPECT_GT(back, t - step - 1e-6) << "t " << t;
      const PanelColumn& c = kPanelColumns[s.column];
      EXPECT_FLOAT_EQ(PanelThumbX(p, s, kW, kFull), static_cast<float>(kW) - c.fromRight + c.travel * back);
    }
  }
}

// The thumbs go back with the single-precision reciprocals of the ranges
// as written: 1 / 7.814 is 0.12797542, and 1 / (1.1 - 0.9) is 5 exactly.
TEST(PanelSliders, PlacesUseTheReciprocalsOfTheWrittenRanges) {
  OptionsPanel p;
  p.effects.eq.Gain2 = 1.126f;
  p.display.c28[1] = 1.05f;
  p.effects.fxReverb.RoomSize = 0.5f;
  EXPECT_EQ(PanelSliderPlace(p, *PanelSliderOfBit(32), kFull), (1.126f - 0.126f) * 0.12797542f);
  EXPECT_EQ(PanelSliderPlace(p, *PanelSliderOfBit(46), kFull), (1.05f - 0.9f) * 5.0f);
  EXPECT_EQ(PanelSliderPlace(p, *PanelSliderOfBit(15), kFull), (0.5f - 0.0001f) * (1.0f / 0.9999f));
}

}  // namespace
