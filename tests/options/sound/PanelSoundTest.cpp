// Moving the panel's echo and reverb sliders changes what is heard: each
// slider is set from a thumb position as a drag sets it, the panel's effect
// block goes to every sound as the scene's draw sends it, and a short burst
// is played and captured.
#include <gtest/gtest.h>

#include "EngineFixture.h"
#include "PanelSliders.h"
#include "PanelTables.h"

namespace {

using namespace audiotest;

constexpr int kRate = 44100;
constexpr std::int32_t kScreenWidth = 800;

struct Heard {
  std::vector<float> mix;
  int channels = 2;
  int rate = 48000;
  std::size_t onset = 0;
  bool found = false;
  double RmsAt(double from, double to) const {
    const std::size_t frames = mix.size() / static_cast<std::size_t>(channels);
    const std::size_t a = onset + static_cast<std::size_t>(from * rate);
    const std::size_t b = std::min(frames, onset + static_cast<std::size_t>(to * rate));
    return b > a ? Rms(mix.data() + a * channels, b - a, channels, 0) : 0.0;
  }
  double LevelAt(double from, double to, double hz) const {
    const std::size_t frames = mix.size() / static_cast<std::size_t>(channels);
    const std::size_t a = onset + static_cast<std::size_t>(from * rate);
    const std::size_t b = std::min(frames, onset + static_cast<std::size_t>(to * rate));
    return b > a ? Level(mix.data() + a * channels, b - a, channels, 0, hz, rate) : 0.0;
  }
};

// The slider `bit` dragged so its thumb's left edge stands at t.
void Drag(OptionsPanel& panel, int bit, float t) {
  const PanelSliderRow* s = PanelSliderOfBit(bit);
  const PanelColumn& c = kPanelColumns[s->column];
  const float cursor = static_cast<float>(kScreenWidth) - c.fromRight + c.travel * t + 5.0f;
  WritePanelSlider(panel, bit, PanelSliderT(s->column, cursor, 5, 1.0f, kScreenWidth), FullScreenSize{});
}

class PanelSound : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(StartEngineOnce().firstCommand);
    ASSERT_NE(Mix(), nullptr);
  }

  Heard Play(const OptionsPanel& panel) {
    static int serial = 0;
    const std::wstring key = L"panel" + std::to_wstring(++serial);
    // 50 ms of 1 kHz, then silence: what follows the burst is the effects'.
    const auto file = Xwma(Then(Tone(1000, 0.05, kRate, 1), Tone(0, 0.95, kRate, 1)), kRate, 1);
    EXPECT_TRUE(Load(key, file, false));
    EXPECT_TRUE(SetAllSoundParams(panel.effects));
    const Capture& cap = *Mix();
    const std::size_t from = cap.Frames();
    EXPECT_TRUE(StartSound(key));
    EXPECT_TRUE(WaitStopped(key));
    EXPECT_TRUE(WaitMixed(40));
    Heard h;
    h.channels = cap.channels();
    h.rate = cap.rate();
    h.mix = cap.Read(from, cap.Frames());
    const auto onsets = Onsets(LoudBlocks(h.mix, h.channels, 480, 0.01), 480, 1);
    if (!onsets.empty()) {
      h.onset = onsets.front();
      h.found = true;
    }
    EXPECT_TRUE(UnloadSound(key));
    return h;
  }
};

TEST_F(PanelSound, RoomSizeSliderLengthensTheTail) {
  OptionsPanel small;
  Drag(small, 15, 0.0f);  // RoomSize 0.0001
  OptionsPanel large;
  Drag(large, 15, 1.0f);  // RoomSize 1
  const Heard a = Play(small);
  const Heard b = Play(large);
  ASSERT_TRUE(a.found && b.found);
  EXPECT_GT(b.RmsAt(0.2, 0.6), 0.002);
  EXPECT_GT(b.RmsAt(0.2, 0.6), 10.0 * a.RmsAt(0.2, 0.6));
}

TEST_F(PanelSound, EchoSlidersMixInADelayedCopy) {
  OptionsPanel dry;
  Drag(dry, 15, 0.0f);
  OptionsPanel wet;
  Drag(wet, 15, 0.0f);
  Drag(wet, 22, 0.5f);  // WetDryMix 0.5
  Drag(wet, 23, 0.0f);  // no feedback
  Drag(wet, 24, 399.0f / 1999.0f);  // Delay 400 ms
  EXPECT_NEAR(wet.effects.echo.Delay, 400.0f, 0.5f);
  const Heard a = Play(dry);
  const Heard b = Play(wet);
  ASSERT_TRUE(a.found && b.found);
  // The copy arrives 400 ms after the burst; without the echo nothing does.
  const double burst = a.LevelAt(0.01, 0.045, 1000);
  ASSERT_GT(burst, 0.05);
  EXPECT_GT(b.LevelAt(0.41, 0.445, 1000), 0.3 * burst);
  EXPECT_LT(a.LevelAt(0.41, 0.445, 1000), 0.05 * burst);
}

}  // namespace
