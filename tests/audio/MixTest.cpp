// The mix as it reaches the device (the disk driver's file, written as fast
// as the mixer runs): sounds play at their pitch and length, and volume,
// effects and positions change them the way they say.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "EngineFixture.h"
#include "Pac.h"
#include "PacWriter.h"
#include "TempDir.h"
#include "Text.h"

namespace {

using namespace audiotest;

// The tone files are written at this rate. Played::rate instead holds the capture's rate, which is
// what turns seconds into frames.
constexpr int kRate = 44100;
constexpr std::size_t kBlock = 480;
constexpr double kLoud = 0.01;

// Holds what the capture recorded between the start of one Play call and a short while after the
// sound stopped, as interleaved floats with the capture's layout.
struct Played {
  std::vector<float> mix;
  int channels = 2;
  int rate = 48000;
  // Stays 0 with found false when no loud block was seen, so the windows are then read from the
  // start of the capture.
  std::size_t onset = 0;  // first loud frame
  bool found = false;
  std::size_t Frames() const { return mix.size() / channels; }
  double LevelAt(double fromSeconds, double toSeconds, double hz, int channel = 0) const {
    // Turns seconds after the onset into frame indices. At 48000 frames per second, 0.1 s becomes
    // onset + 4800. The end is clamped to the captured frames, and an empty or inverted range
    // gives 0.
    const std::size_t a = onset + static_cast<std::size_t>(fromSeconds * rate);
    const std::size_t b = std::min(Frames(), onset + static_cast<std::size_t>(toSeconds * rate));
    if (b <= a) return 0.0;
    return Level(mix.data() + a * channels, b - a, channels, channel, hz, rate);
  }
  double RmsAt(double fromSeconds, double toSeconds, int channel = 0) const {
    const std::size_t a = onset + static_cast<std::size_t>(fromSeconds * rate);
    const std::size_t b = std::min(Frames(), onset + static_cast<std::size_t>(toSeconds * rate));
    if (b <= a) return 0.0;
    return Rms(mix.data() + a * channels, b - a, channels, channel);
  }
  // Seconds of loud blocks from the onset on.
  double LoudSeconds() const {
    // Counts every loud block in the whole capture, whether it comes before or after the onset.
    // For example, 50 loud blocks × 480 frames at 48000 frames per second give 0.5 s.
    const auto loud = LoudBlocks(mix, channels, kBlock, kLoud);
    std::size_t n = 0;
    for (bool b : loud) n += b;
    return static_cast<double>(n * kBlock) / rate;
  }
};

class Mix : public testing::Test {
 protected:
  void SetUp() override {
    // The engine is started once for the whole binary. Every test needs a live capture to read
    // from.
    ASSERT_TRUE(StartEngineOnce().firstCommand);
    ASSERT_NE(audiotest::Mix(), nullptr);
  }
  void TearDown() override {
    // Unloads every key this test used, so sounds left over by a failed expectation do not leak
    // into the next test.
    for (const auto& k : keys_) UnloadSound(k);
  }

  // Loads, sets up, plays to the end and returns what was mixed meanwhile.
  Played Play(const std::wstring& key, const std::vector<std::uint8_t>& file, const AudioEffectParams& params,
              float volume = 1.0f) {
    keys_.push_back(key);
    EXPECT_TRUE(Load(key, file, false));
    EXPECT_TRUE(SetAllSoundParams(params));
    EXPECT_TRUE(SetSoundVolume(key, volume));
    const Capture& cap = *audiotest::Mix();
    // The capture position is taken before the start, so the mix read later holds the sound's
    // first frames.
    const std::size_t from = cap.Frames();
    EXPECT_TRUE(StartSound(key));
    EXPECT_TRUE(WaitStopped(key));
    // After the voice reports stopped, 40 ms more are mixed, so effect tails and buffered frames
    // reach the capture before it is read.
    EXPECT_TRUE(WaitMixed(40));
    Played p;
    p.channels = cap.channels();
    p.rate = cap.rate();
    p.mix = cap.Read(from, cap.Frames());
    // Only the first onset matters here. It anchors every window that LevelAt and RmsAt read.
    const auto onsets = Onsets(LoudBlocks(p.mix, p.channels, kBlock, kLoud), kBlock, 1);
    if (!onsets.empty()) {
      p.onset = onsets.front();
      p.found = true;
    }
    EXPECT_TRUE(UnloadSound(key));
    return p;
  }
  std::vector<std::wstring> keys_;
};

std::vector<std::uint8_t> ToneFile(double hz, double seconds, double amplitude = 0.5, int channels = 1) {
  return Xwma(Tone(hz, seconds, kRate, channels, amplitude), kRate, channels);
}

// A short burst followed by silence inside the same file, so that what
// follows the burst is the effects' doing.
std::vector<std::uint8_t> BurstFile(double hz, double burst, double total) {
  // The silent tone of frequency 0 pads the file to `total` seconds. The voice therefore keeps
  // running while the tail or echo would sound.
  return Xwma(Then(Tone(hz, burst, kRate, 1), Tone(0, total - burst, kRate, 1)), kRate, 1);
}

// The tone is 0.5 s at 1000 Hz, so the window from 0.1 to 0.4 s after the onset lies wholly inside
// it, away from its attack and its end.
TEST_F(Mix, ASoundPlaysAtItsPitchForItsLength) {
  const Played p = Play(L"pitch", ToneFile(1000, 0.5), DryParams());
  ASSERT_TRUE(p.found);
  EXPECT_GT(p.LevelAt(0.1, 0.4, 1000), 0.05);
  EXPECT_LT(p.LevelAt(0.1, 0.4, 2500), 0.1 * p.LevelAt(0.1, 0.4, 1000));
  // Loud time is counted in whole 480-frame blocks, so 0.05 s of slack allows for about five
  // blocks at 48000 frames per second.
  EXPECT_NEAR(p.LoudSeconds(), 0.5, 0.05);
}

TEST_F(Mix, VolumeScalesTheSound) {
  // The full-volume take is the reference for both lower volumes; if it were too quiet, the ratios
  // below would mostly measure noise.
  const double full = Play(L"vol1", ToneFile(700, 0.4), DryParams(), 1.0f).LevelAt(0.1, 0.3, 700);
  ASSERT_GT(full, 0.02);
  for (float volume : {0.5f, 0.2f}) {
    const Played p = Play(L"vol" + std::to_wstring(volume), ToneFile(700, 0.4), DryParams(), volume);
    // The tolerance is a tenth of the volume itself: at 0.5 the ratio must fall between 0.45 and
    // 0.55, and at 0.2 between 0.18 and 0.22.
    EXPECT_NEAR(p.LevelAt(0.1, 0.3, 700) / full, volume, 0.1 * volume) << volume;
  }
}

// Each case runs the same file twice, once with dry parameters and once with `change` applied, and
// compares the levels at 1000 Hz in one window.
struct EffectCase {
  const char* name;
  void (*change)(AudioEffectParams&);
  double burst;  // 0: a steady tone
  double from, to;  // seconds after the onset where the level is read
  double expected;  // level relative to the same sound with dry parameters
  double tolerance;
};

const EffectCase kEffects[] = {
    {"EQ boost at its centre", [](AudioEffectParams& p) { p.eq.FrequencyCenter1 = 1000; p.eq.Gain1 = 4.0f; }, 0, 0.1,
     0.4, 4.0, 0.6},
    {"EQ cut at its centre", [](AudioEffectParams& p) { p.eq.FrequencyCenter1 = 1000; p.eq.Gain1 = 0.25f; }, 0, 0.1,
     0.4, 0.25, 0.05},
    {"limiter loudness halves", [](AudioEffectParams& p) { p.limiter.Loudness = 500; }, 0, 0.1, 0.4, 0.5, 0.05},
    {"echo mixes in a delayed copy", [](AudioEffectParams& p) { p.echo = {0.5f, 0.0f, 400.0f}; }, 0.1, 0.41, 0.49,
     0.5, 0.08},
    {"echo is silent before its delay", [](AudioEffectParams& p) { p.echo = {0.5f, 0.0f, 400.0f}; }, 0.1, 0.33,
     0.39, 0.0, 0.05},
    {"echo takes the dry share away", [](AudioEffectParams& p) { p.echo = {0.5f, 0.0f, 400.0f}; }, 0.1, 0.02, 0.08,
     0.5, 0.08},
};

TEST_F(Mix, EachEffectDoesWhatItsParameterSays) {
  int n = 0;
  for (const EffectCase& c : kEffects) {
    SCOPED_TRACE(c.name);
    // Cases with a burst use a 0.1 s burst in a 0.8 s file. Steady cases use a plain 0.5 s tone.
    const auto file = c.burst > 0 ? BurstFile(1000, c.burst, 0.8) : ToneFile(1000, 0.5);
    // The reference is the burst itself for the delayed copy.
    const Played dry = Play(L"dry" + std::to_wstring(n), file, DryParams());
    AudioEffectParams params = DryParams();
    c.change(params);
    const Played wet = Play(L"wet" + std::to_wstring(n), file, params);
    ++n;
    ASSERT_TRUE(dry.found && wet.found);
    // In burst cases, the dry take has only silence where the echo window lies. The burst's own
    // dry level is therefore the divisor, and the expected 0.5 is relative to it.
    const double reference = c.burst > 0 ? dry.LevelAt(0.02, 0.08, 1000) : dry.LevelAt(c.from, c.to, 1000);
    EXPECT_NEAR(wet.LevelAt(c.from, c.to, 1000) / reference, c.expected, c.tolerance);
  }
}

TEST_F(Mix, TheRoomReverbRingsAfterTheSound) {
  // A 0.05 s burst in a 1 s file. The window from 0.2 to 0.6 s then holds nothing but what the
  // room adds.
  const auto file = BurstFile(1000, 0.05, 1.0);
  const Played small = Play(L"smallroom", file, DryParams());
  AudioEffectParams large = DryParams();
  large.fxReverb.RoomSize = 1.0f;
  const Played big = Play(L"largeroom", file, large);
  ASSERT_TRUE(small.found && big.found);
  const double smallTail = small.RmsAt(0.2, 0.6);
  const double bigTail = big.RmsAt(0.2, 0.6);
  EXPECT_GT(bigTail, 0.002);
  // The large room's tail must be audible in absolute terms and more than ten times the tail heard
  // with dry parameters.
  EXPECT_GT(bigTail, 10.0 * smallTail);
}

TEST_F(Mix, PositionsMoveTheSoundBetweenTheSpeakers) {
  struct Row {
    const char* name;
    X3DAUDIO_VECTOR emitter;
    double minRightOverLeft, maxRightOverLeft;
  };
  // The ratio is channel 1 over channel 0. The "right" row's 1e30 only sets a floor; "ahead" must
  // stay within 0.8 to 1.25, close to even.
  const Row rows[] = {
      {"right", {4, 0, 0}, 2.0, 1e30},
      {"left", {-4, 0, 0}, 0.0, 0.5},
      {"ahead", {0, 0, 1}, 0.8, 1.25},
  };
  int n = 0;
  for (const Row& r : rows) {
    AudioEffectParams params = DryParams();
    params.emitterPosition = r.emitter;
    const Played p = Play(L"pos" + std::to_wstring(n++), ToneFile(600, 0.3), params);
    ASSERT_TRUE(p.found) << r.name;
    const double ratio = p.LevelAt(0.05, 0.25, 600, 1) / p.LevelAt(0.05, 0.25, 600, 0);
    EXPECT_GE(ratio, r.minRightOverLeft) << r.name;
    EXPECT_LE(ratio, r.maxRightOverLeft) << r.name;
  }
  AudioEffectParams nearParams = DryParams(), farParams = DryParams();
  nearParams.emitterPosition = {0, 0, 1};
  farParams.emitterPosition = {0, 0, 12};
  const double nearLevel = Play(L"near", ToneFile(600, 0.3), nearParams).LevelAt(0.05, 0.25, 600);
  const double farLevel = Play(L"far", ToneFile(600, 0.3), farParams).LevelAt(0.05, 0.25, 600);
  // The same tone at z = 1 and at z = 12: the far one must be below half the near one's level.
  EXPECT_LT(farLevel, 0.5 * nearLevel);
}

TEST_F(Mix, APlainPassIgnoresEffectsAndPositions) {
  AudioEffectParams plain = DryParams();
  plain.deviceIndex = 99;  // a device that cannot be described
  const Played reference = Play(L"plain", ToneFile(1000, 0.4), plain);
  plain.eq.FrequencyCenter1 = 1000;
  plain.eq.Gain1 = 4.0f;
  plain.emitterPosition = {4, 0, 0};
  // The EQ boost and the position to the right must leave the plain pass unchanged, within 10% on
  // each channel.
  const Played changed = Play(L"plainchanged", ToneFile(1000, 0.4), plain);
  ASSERT_TRUE(reference.found && changed.found);
  const double level = reference.LevelAt(0.1, 0.3, 1000);
  EXPECT_GT(level, 0.02);
  EXPECT_NEAR(changed.LevelAt(0.1, 0.3, 1000, 0) / level, 1.0, 0.1);
  EXPECT_NEAR(changed.LevelAt(0.1, 0.3, 1000, 1) / level, 1.0, 0.1);
}

// 500 Hz for `eachSeconds`, then 1500 Hz for as long. A return from the high tone to the low one
// marks a new pass.
std::vector<std::uint8_t> TwoToneFile(double eachSeconds) {
  return Xwma(Then(Tone(500, eachSeconds, kRate, 1), Tone(1500, eachSeconds, kRate, 1)), kRate, 1);
}

// How often the two-tone sound went back from its second tone to its first:
// each time is a start from the beginning (gaps between passes may be too
// short to see).
int Restarts(const std::vector<float>& mix, int ch, int rate) {
  int restarts = 0;
  int last = 0;  // 1: first tone, 2: second tone
  const std::size_t frames = mix.size() / ch;
  // Reads whole 480-frame blocks only; a partial block at the end is skipped.
  for (std::size_t at = 0; at + kBlock <= frames; at += kBlock) {
    const float* block = mix.data() + at * ch;
    const double low = Level(block, kBlock, ch, 0, 500, rate);
    const double high = Level(block, kBlock, ch, 0, 1500, rate);
    // Quiet blocks are skipped without resetting `last`. A silent gap between passes therefore
    // still lets a 2 → 1 change count.
    if (std::max(low, high) < kLoud) continue;
    // A block counts as one tone only when that tone is more than twice the other. Mixed blocks at
    // the switch give 0 and leave `last` as it was. For example, blocks 1, 1, 0, 2, quiet, 1 give
    // one restart.
    const int tone = low > 2 * high ? 1 : high > 2 * low ? 2 : 0;
    if (tone == 1 && last == 2) ++restarts;
    if (tone) last = tone;
  }
  return restarts;
}

TEST_F(Mix, ASoundStartedAgainPlaysFromItsStart) {
  const auto file = TwoToneFile(0.2);
  keys_.push_back(L"again");
  ASSERT_TRUE(Load(L"again", file, false));
  ASSERT_TRUE(SetAllSoundParams(DryParams()));
  const Capture& cap = *audiotest::Mix();
  const std::size_t from = cap.Frames();
  for (int round = 0; round < 2; ++round) {
    ASSERT_TRUE(StartSound(L"again"));
    ASSERT_TRUE(WaitStopped(L"again"));
    // 150 ms of mix after each stop keeps the two passes apart, so they show as two separate
    // onsets.
    ASSERT_TRUE(WaitMixed(150));
  }
  const auto mix = cap.Read(from, cap.Frames());
  const int ch = cap.channels(), rate = cap.rate();
  const auto onsets = Onsets(LoudBlocks(mix, ch, kBlock, kLoud), kBlock, 8);
  ASSERT_EQ(onsets.size(), 2u);
  EXPECT_EQ(Restarts(mix, ch, rate), 1);
  for (std::size_t at : onsets) {
    // Measures 0.1 s starting 0.05 s after each onset (rate/20 and rate/10 frames). That span lies
    // inside the first 0.2 s tone, so 500 Hz must dominate at both starts.
    const float* start = mix.data() + (at + rate / 20) * ch;
    const std::size_t span = rate / 10;
    EXPECT_GT(Level(start, span, ch, 0, 500, rate), 5 * Level(start, span, ch, 0, 1500, rate));
  }
}

TEST_F(Mix, ALoopingSoundStartsOverUntilUnloaded) {
  keys_.push_back(L"loop");
  ASSERT_TRUE(Load(L"loop", TwoToneFile(0.1), true));
  ASSERT_TRUE(SetAllSoundParams(DryParams()));
  const Capture& cap = *audiotest::Mix();
  const int ch = cap.channels(), rate = cap.rate();
  const std::size_t from = cap.Frames();
  ASSERT_TRUE(StartSound(L"loop"));
  // Two restarts mean the loop has returned to its start at least twice while still playing.
  EXPECT_TRUE(waits::Until([&] { return Restarts(cap.Read(from, cap.Frames()), ch, rate) >= 2; }));
  EXPECT_FALSE(IsSoundStopped(L"loop"));
  ASSERT_TRUE(UnloadSound(L"loop"));
  EXPECT_TRUE(IsSoundStopped(L"loop"));
  // Nothing after the unload.
  ASSERT_TRUE(WaitMixed(40));
  const std::size_t to = cap.Frames();
  ASSERT_TRUE(WaitMixed(60));
  const auto loudAfter = LoudBlocks(cap.Read(to, cap.Frames()), ch, kBlock, kLoud);
  EXPECT_EQ(std::count(loudAfter.begin(), loudAfter.end(), true), 0);
}

TEST_F(Mix, TheDemoGamesSoundsPlayFromItsArchive) {
#ifdef ORVO_DEMO_RES_PAC
  // With a built archive, that archive is loaded. Otherwise, the generated sound files are packed
  // into a temporary Res.pac under "Res\\" member names and that file is loaded.
  ASSERT_TRUE(ResPac.Load(plat::Utf8ToWide(ORVO_DEMO_RES_PAC)));
#else
  // No archive packer in this tree: pack the generated sounds the same way.
  TempDir dir;
  std::vector<PacSourceMember> members;
  for (const auto& entry : std::filesystem::directory_iterator(ORVO_DEMO_GEN_RES)) {
    members.push_back({"Res\\" + entry.path().filename().string(), {}});
    const std::string bytes = TempDir::ReadFile(entry.path());
    members.back().data.assign(bytes.begin(), bytes.end());
  }
  const std::string pac = (dir.path() / "Res.pac").string();
  ASSERT_TRUE(WritePacFile(pac, members));
  ASSERT_TRUE(ResPac.Load(plat::Utf8ToWide(pac)));
#endif
  struct Row {
    const wchar_t* file;
    bool loop;
  };
  for (const Row& r : {Row{L"voice01.xwma", false}, Row{L"voice02.xwma", false}, Row{L"se01.xwma", false},
                       Row{L"bgm01.xwma", true}, Row{L"bgm02.xwma", true}}) {
    SCOPED_TRACE(plat::WideToUtf8(r.file));
    keys_.push_back(r.file);
    ASSERT_TRUE(LoadSoundFile(r.file, r.file, r.loop));
    const Capture& cap = *audiotest::Mix();
    const std::size_t from = cap.Frames();
    ASSERT_TRUE(StartSound(r.file));
    if (r.loop) {
      // A looping sound never stops by itself. It is heard, checked to be still running and then
      // unloaded.
      ASSERT_TRUE(WaitAudible(from, 20));
      EXPECT_FALSE(IsSoundStopped(r.file));
      EXPECT_TRUE(UnloadSound(r.file));
    } else {
      EXPECT_TRUE(WaitStopped(r.file));
    }
    EXPECT_TRUE(WaitMixed(40));
    const auto mix = cap.Read(from, cap.Frames());
    const auto loud = LoudBlocks(mix, cap.channels(), kBlock, kLoud);
    // More than ten loud 480-frame blocks (about 0.1 s at 48000) show that the archive member
    // decoded to real sound.
    EXPECT_GT(std::count(loud.begin(), loud.end(), true), 10);
  }
}

}  // namespace
