// The colour pulse of a finished text: 4000 ms at the text colour, then
// 1000 ms ramps toward the colour's complement and back, 4000 ms apart.
#include <cmath>
#include <optional>

#include "ExitFixture.h"
#include "TextPulse.h"

namespace {

using exittest::Block;
using exittest::ExitFixture;

class Pulse : public ExitFixture {
 protected:
  bool StartWith(const std::string& lines, const std::string& textColour) {
    auto config = titletest::DemoConfig();
    config[titletest::kTextColor] = textColour;
    return Start(Block(lines), config);
  }
  D3DCOLOR NameColour() { return title->nameBox.quad->diffuse[0]; }
  // The colour every glyph of the text is set to, as ARGB bytes.
  D3DCOLOR TextColour() {
    const CFlowFont& f = *B().flowFonts.at(0);
    const Tween& t = f.colour().at(0);
    auto byte = [](float v) { return static_cast<D3DCOLOR>(std::lround(v * 255.0f)); };
    return byte(t.to[0]) << 24 | byte(t.to[1]) << 16 | byte(t.to[2]) << 8 | byte(t.to[3]);
  }
};

struct Point {
  DWORD at;  // ms after the text became complete
  D3DCOLOR colour;
};

TEST_F(Pulse, TimelineFollowsTheTextColour) {
  struct Case {
    const char* textColour;
    D3DCOLOR colour;
    std::vector<Point> points;
  };
  const Case cases[] = {
      {"FF000000",
       0xFF000000u,
       {{3999, 0xFF000000u},
        {4000, 0xFF000000u},   // the rising ramp starts here...
        {4010, 0xFF000000u},   // ...and its clock with this evaluation
        {4510, 0xFF7F7F7Fu},   // e = 127.5
        {5010, 0xFFFFFFFFu},   // at the complement; the wait starts again
        {9009, 0xFFFFFFFFu},
        {9010, 0xFFFFFFFFu},
        {9020, 0xFFFFFFFFu},
        {9520, 0xFF7F7F7Fu},
        {10020, 0xFF000000u},
        {14020, 0xFF000000u},
        {14030, 0xFF000000u},
        {14530, 0xFF7F7F7Fu}}},
      // The complement of white is black: opaque black throughout.
      {"FFFFFFFF",
       0xFFFFFFFFu,
       {{3999, 0xFFFFFFFFu}, {4000, 0xFF000000u}, {4510, 0xFF000000u}, {5010, 0xFF000000u}, {9520, 0xFF000000u}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.textColour);
    ASSERT_TRUE(StartWith("\tmsg 【Aoi】Hello there\n", c.textColour));
    ASSERT_TRUE(title->HandleAdvance());  // completes the text
    title->UpdateTweens();
    EXPECT_TRUE(title->pulse.textComplete);
    const DWORD t0 = Now();
    EXPECT_EQ(NameColour(), c.colour);
    for (const Point& p : c.points) {
      SetTime(t0 + p.at);
      title->UpdateTweens();
      EXPECT_EQ(NameColour(), p.colour) << p.at;
      EXPECT_EQ(TextColour(), p.colour) << p.at;
    }
  }
}

// Auto, skip and no-fade mode keep the text colour; the timer and the
// ramps run on, so leaving the mode shows the pulse where it is.
TEST_F(Pulse, ModesKeepTheColourButNotTheClock) {
  enum Mode { kAuto, kSkip, kNoFade };
  for (Mode mode : {kAuto, kSkip, kNoFade}) {
    SCOPED_TRACE(mode);
    ASSERT_TRUE(StartWith("\tmsg 【Aoi】Hello there\n", "FF204080"));
    ASSERT_TRUE(title->HandleAdvance());
    bool& flag = mode == kAuto ? title->modes.autoMode : mode == kSkip ? title->modes.skipMode : title->modes.noFadeMode;
    flag = true;
    title->UpdateTweens();
    const DWORD t0 = Now();
    for (DWORD at : {4000u, 4010u, 4510u}) {
      SetTime(t0 + at);
      title->UpdateTweens();
      EXPECT_EQ(NameColour(), 0xFF204080u) << at;
      EXPECT_EQ(TextColour(), 0xFF204080u) << at;
    }
    flag = false;
    SetTime(t0 + 4760);  // e = 191.25: three quarters of each complement byte
    title->UpdateTweens();
    EXPECT_EQ(NameColour(), 0xFFA78F5Fu);
    EXPECT_EQ(TextColour(), 0xFFA78F5Fu);
  }
}

TEST_F(Pulse, BlockWithoutTextPulsesFourSecondsAfterEntry) {
  ASSERT_TRUE(StartWith("\timg 0 0 bg01.png\n", "FF204080"));
  title->UpdateTweens();
  EXPECT_TRUE(title->pulse.textComplete);
  const DWORD t0 = Now();
  SetTime(t0 + 3999);
  title->UpdateTweens();
  EXPECT_EQ(NameColour(), 0xFF204080u);
  SetTime(t0 + 4000);
  title->UpdateTweens();
  EXPECT_EQ(NameColour(), 0xFF000000u);
}

// A text still appearing holds the pulse back until its last glyph is at
// its colour.
TEST_F(Pulse, WaitsForTheWholeText) {
  ASSERT_TRUE(StartWith("\tmsg Some words\n", "FF204080"));
  title->UpdateTweens();
  EXPECT_FALSE(title->pulse.textComplete);
  Wait(10000);
  title->UpdateTweens();
  EXPECT_FALSE(title->pulse.textComplete);
  EXPECT_EQ(NameColour(), 0xFF204080u);
  ASSERT_TRUE(title->HandleAdvance());
  title->UpdateTweens();
  EXPECT_TRUE(title->pulse.textComplete);
  EXPECT_EQ(title->pulse.pulseTimerStart, Now());
}

// The record alone: the text is asked about only until it is complete, no
// factor comes before the first wait is over, and a new block waits again.
TEST(TextPulseRecord, AsksUntilCompleteAnswersAfterTheWaitAndStartsAgainPerBlock) {
  TextPulse pulse;
  int asked = 0;
  bool finished = false;
  const auto text = [&] {
    ++asked;
    return finished;
  };
  EXPECT_FALSE(pulse.Step(1000, text));
  EXPECT_EQ(asked, 1);
  finished = true;
  EXPECT_FALSE(pulse.Step(2000, text)) << "complete now; the wait starts";
  EXPECT_FALSE(pulse.Step(5999, text));
  EXPECT_EQ(asked, 2) << "a complete text is not asked about again";
  const std::optional<float> factor = pulse.Step(6000, text);
  ASSERT_TRUE(factor);
  EXPECT_GE(*factor, 0.0f);
  EXPECT_LE(*factor, 255.0f);

  pulse.ResetForBlock();
  finished = false;
  EXPECT_FALSE(pulse.Step(7000, text));
  EXPECT_EQ(asked, 3);
  EXPECT_FALSE(pulse.textComplete);
}

}  // namespace
