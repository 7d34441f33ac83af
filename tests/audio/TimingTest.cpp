// Pause, resume and stop against the captured mix, mixed in real time so
// that "while paused" is a stretch of the file.
#include <gtest/gtest.h>

#include <algorithm>

#include "EngineFixture.h"

namespace {

using namespace audiotest;

constexpr std::size_t kBlock = 480;
constexpr double kLoud = 0.01;

std::vector<std::uint8_t> ToneFile(double seconds) { return Xwma(Tone(900, seconds, 44100, 1), 44100, 1); }

class Timing : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(StartEngineOnce().firstCommand);
    ASSERT_NE(Mix(), nullptr);
    ASSERT_TRUE(SetAllSoundParams(DryParams()));
  }
  void TearDown() override {
    for (const auto& k : keys_) UnloadSound(k);
  }
  void LoadTone(const std::wstring& key, double seconds) {
    keys_.push_back(key);
    ASSERT_TRUE(Load(key, ToneFile(seconds), false));
    ASSERT_TRUE(SetAllSoundParams(DryParams()));
  }
  std::size_t Now() const { return Mix()->Frames(); }
  // Lets `ms` of sound be mixed.
  void Pause(int ms) const { EXPECT_TRUE(WaitMixed(ms)); }
  // Loud blocks between two file positions.
  std::size_t LoudBetween(std::size_t from, std::size_t to) const {
    const auto loud = LoudBlocks(Mix()->Read(from, to), Mix()->channels(), kBlock, kLoud);
    return static_cast<std::size_t>(std::count(loud.begin(), loud.end(), true));
  }
  double Seconds(std::size_t blocks) const { return static_cast<double>(blocks * kBlock) / Mix()->rate(); }
  std::size_t Margin() const { return static_cast<std::size_t>(Mix()->rate() / 10); }
  // Loads tone `key`, starts it and pauses it once it is heard. True when
  // the pause took with a good part of the tone still to come: on a busy
  // machine this thread can be so late that the tone has ended, or all but
  // ended, first, and the caller then tries a longer one.
  bool PausedMidway(const std::wstring& key, double seconds, std::size_t& start, std::size_t& paused) {
    LoadTone(key, seconds);
    start = Now();
    EXPECT_TRUE(StartSound(key));
    EXPECT_TRUE(WaitAudible(start, 10));
    EXPECT_TRUE(PauseSound(key));
    paused = Now();
    Pause(200);
    return !IsSoundStopped(key) && Seconds(LoudBetween(start, Now())) < seconds - 0.3;
  }
  // Tries tones of `seconds`, then twice as long each round, until one's
  // pause takes midway, and runs `check(key, seconds, start, paused)` on it.
  template <class Check>
  void OnATonePausedMidway(const std::wstring& name, double seconds, Check check) {
    for (int round = 0; round < 6; ++round, seconds *= 2) {
      const std::wstring key = name + std::to_wstring(round);
      std::size_t start = 0, paused = 0;
      if (!PausedMidway(key, seconds, start, paused)) {
        ASSERT_FALSE(HasFailure());
        continue;
      }
      check(key, seconds, start, paused);
      return;
    }
    FAIL() << "every tone ended before its pause took, the longest " << seconds / 2 << " s";
  }
  std::vector<std::wstring> keys_;
};

TEST_F(Timing, APausedSoundIsSilentAndFinishesOnlyAfterTheResume) {
  OnATonePausedMidway(L"paused", 0.8,
                      [&](const std::wstring& key, double seconds, std::size_t start, std::size_t paused) {
                        Pause(200);
                        EXPECT_FALSE(IsSoundStopped(key));
                        const std::size_t resumed = Now();
                        ASSERT_TRUE(ResumeAllSounds());
                        ASSERT_TRUE(WaitStopped(key));
                        Pause(100);
                        const std::size_t end = Now();

                        EXPECT_EQ(LoudBetween(paused + Margin(), resumed - Margin() / 2), 0u);
                        EXPECT_GT(LoudBetween(resumed, end), 0u);
                        // Nothing was skipped or played twice.
                        EXPECT_NEAR(Seconds(LoudBetween(start, end)), seconds, 0.1);
                      });
}

TEST_F(Timing, PausingAllSoundsSilencesEveryOne) {
  LoadTone(L"a", 0.6);
  LoadTone(L"b", 0.6);
  const std::size_t start = Now();
  ASSERT_TRUE(StartSound(L"a"));
  ASSERT_TRUE(StartSound(L"b"));
  ASSERT_TRUE(WaitAudible(start, 5));
  ASSERT_TRUE(PauseAllSounds());
  const std::size_t paused = Now();
  Pause(300);
  const std::size_t resumed = Now();
  EXPECT_EQ(LoudBetween(paused + Margin(), resumed), 0u);
  ASSERT_TRUE(ResumeAllSounds());
  EXPECT_TRUE(WaitStopped(L"a"));
  EXPECT_TRUE(WaitStopped(L"b"));
}

TEST_F(Timing, StoppingAPausedSoundDoesNotPlayItsRest) {
  LoadTone(L"cut", 1.0);
  const std::size_t start = Now();
  ASSERT_TRUE(StartSound(L"cut"));
  ASSERT_TRUE(WaitAudible(start, 5));
  ASSERT_TRUE(PauseSound(L"cut"));
  const std::size_t paused = Now();
  ASSERT_TRUE(UnloadSound(L"cut"));
  Pause(400);
  EXPECT_EQ(LoudBetween(paused + Margin(), Now()), 0u);
}

// The second start must find the sound under way. Playing, it could end
// before the start gets through on a busy machine (and then rightly
// starts again); paused, it cannot.
TEST_F(Timing, StartingAPlayingSoundDoesNotRestartIt) {
  OnATonePausedMidway(L"busy", 0.6, [&](const std::wstring& key, double seconds, std::size_t start, std::size_t) {
    EXPECT_TRUE(StartSound(key));
    ASSERT_TRUE(ResumeAllSounds());
    ASSERT_TRUE(WaitStopped(key));
    Pause(100);
    EXPECT_NEAR(Seconds(LoudBetween(start, Now())), seconds, 0.1) << "played twice";
  });
}

TEST_F(Timing, AVolumeChangeIsHeardWhilePlaying) {
  LoadTone(L"fade", 0.8);
  const std::size_t start = Now();
  ASSERT_TRUE(StartSound(L"fade"));
  ASSERT_TRUE(WaitAudible(start, 10));
  ASSERT_TRUE(SetSoundVolume(L"fade", 0.0f));
  const std::size_t quiet = Now();
  ASSERT_TRUE(WaitStopped(L"fade"));
  const std::size_t end = Now();
  EXPECT_GT(LoudBetween(start, quiet), 0u);
  EXPECT_EQ(LoudBetween(quiet + Margin(), end), 0u);
}

}  // namespace
