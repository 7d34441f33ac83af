// The command channel and the sound table on the silent audio driver: every
// command's answer, what it leaves behind, and the ways a sound ends.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "AudioEngine.h"
#include "EngineFixture.h"
#include "TempDir.h"
#include "SoundCommands.h"
#include "Waits.h"
#include "audio/Kernel.h"
#include "audio/XAudio2.h"

namespace {

using namespace audiotest;

std::vector<std::uint8_t> ToneFile(double seconds, double hz = 800) {
  return Xwma(Tone(hz, seconds, 44100, 1), 44100, 1);
}

// Waits until the sound's voice thread has polled `count` more times, each
// poll at least its 30 ms apart from the last, or the sound has stopped.
testing::AssertionResult PolledOrStopped(const std::wstring& key, std::uint64_t count) {
  const std::uint64_t target = SoundPollsCompleted(key) + count;
  return waits::Until([&] { return SoundPollsCompleted(key) >= target || IsSoundStopped(key); });
}

class Commands : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(StartEngineOnce().firstCommand); }
  void TearDown() override {
    for (const auto& k : keys_) UnloadSound(k);
  }
  std::wstring Loaded(const std::wstring& key, double seconds, bool loop) {
    keys_.push_back(key);
    EXPECT_TRUE(Load(key, ToneFile(seconds), loop));
    return key;
  }
  std::vector<std::wstring> keys_;
};

TEST_F(Commands, TheFirstCommandWaitedForTheSetUp) {
  EXPECT_TRUE(StartEngineOnce().started);
  EXPECT_TRUE(IsAudioUp());
}

TEST_F(Commands, UnknownKeysAndAnEmptyTable) {
  struct Row {
    const char* command;
    bool (*run)();
    bool expected;
  };
  const Row rows[] = {
      {"UnloadSound", [] { return UnloadSound(L"nothing"); }, false},
      {"StartSound", [] { return StartSound(L"nothing"); }, false},
      {"PauseSound", [] { return PauseSound(L"nothing"); }, false},
      {"SetSoundVolume", [] { return SetSoundVolume(L"nothing", 0.5f); }, false},
      {"IsSoundStopped", [] { return IsSoundStopped(L"nothing"); }, true},
      {"LoadSoundFile of a missing member", [] { return LoadSoundFile(L"missing.xwma", L"missing.xwma", false); }, false},
      {"SetAllSoundParams", [] { return SetAllSoundParams(AudioEffectParams()); }, true},
      {"PauseAllSounds", [] { return PauseAllSounds(); }, true},
      {"ResumeAllSounds", [] { return ResumeAllSounds(); }, true},
  };
  for (const Row& r : rows) EXPECT_EQ(r.run(), r.expected) << r.command;
}

TEST_F(Commands, ADuplicateLoadKeepsTheFirstSound) {
  const std::wstring key = Loaded(L"dup", 0.2, true);
  EXPECT_FALSE(Load(key, ToneFile(0.05, 300), false));
  ASSERT_TRUE(StartSound(key));
  // Still the looping sound: it outlasts its own length several times,
  // counted in its voice thread's polls.
  ASSERT_TRUE(PolledOrStopped(key, 24));
  EXPECT_FALSE(IsSoundStopped(key));
  EXPECT_FALSE(Load(key, ToneFile(0.05, 300), false));
  EXPECT_FALSE(IsSoundStopped(key));
  EXPECT_TRUE(UnloadSound(key));
  EXPECT_TRUE(IsSoundStopped(key));
  EXPECT_FALSE(UnloadSound(key));
}

TEST_F(Commands, StoppedSoundsIgnorePauseAndResume) {
  const std::wstring key = Loaded(L"still", 0.2, false);
  EXPECT_TRUE(IsSoundStopped(key));
  EXPECT_TRUE(PauseSound(key));
  EXPECT_TRUE(PauseAllSounds());
  EXPECT_TRUE(ResumeAllSounds());
  EXPECT_TRUE(IsSoundStopped(key));
  EXPECT_TRUE(SetSoundVolume(key, 0.3f));
  // A pause before the start does not hold the start back.
  ASSERT_TRUE(StartSound(key));
  EXPECT_TRUE(WaitStopped(key));
}

TEST_F(Commands, ASoundEndsByItselfAndStartsAgain) {
  const std::wstring key = Loaded(L"once", 0.25, false);
  for (int round = 0; round < 2; ++round) {
    ASSERT_TRUE(StartSound(key));
    EXPECT_FALSE(IsSoundStopped(key));
    EXPECT_TRUE(StartSound(key));  // already playing: no change
    EXPECT_TRUE(WaitStopped(key)) << "round " << round;
  }
}

TEST_F(Commands, APausedSoundWaitsForTheResume) {
  const std::wstring key = Loaded(L"held", 0.3, false);
  ASSERT_TRUE(StartSound(key));
  ASSERT_TRUE(PauseSound(key));
  EXPECT_TRUE(StartSound(key));  // leaves it paused
  // A paused voice thread does not poll: nothing to wait for but time, for
  // a sound that went on playing to have ended. A slower machine can only
  // make this check weaker, never fail it.
  std::this_thread::sleep_for(std::chrono::milliseconds(600));
  EXPECT_FALSE(IsSoundStopped(key));
  ASSERT_TRUE(ResumeAllSounds());
  EXPECT_TRUE(WaitStopped(key));
}

// The unload wakes the paused thread instead of waiting for a resume that
// never comes: the join succeeds (it gives up, and the unload fails, after
// a while far shorter than the sound) and the thread is gone.
TEST_F(Commands, UnloadingAPausedSoundEndsItsThreadAtOnce) {
  const int threads = LiveVoiceThreads.load();
  const std::wstring key = Loaded(L"pausedUnload", 5.0, true);
  ASSERT_TRUE(StartSound(key));
  ASSERT_TRUE(PolledOrStopped(key, 1));  // its buffer is submitted and playing
  ASSERT_FALSE(IsSoundStopped(key));
  EXPECT_EQ(LiveVoiceThreads.load(), threads + 1);
  ASSERT_TRUE(PauseAllSounds());
  EXPECT_TRUE(UnloadSound(key));
  EXPECT_EQ(LiveVoiceThreads.load(), threads);
  EXPECT_TRUE(IsSoundStopped(key));
}

TEST_F(Commands, NothingCountsAsPlayingWhenNothingCanPlay) {
  // A voice thread that cannot be started.
  const std::wstring key = Loaded(L"nothread", 0.2, false);
  plat::FailThreadStartsForTest(1);
  EXPECT_FALSE(StartSound(key));
  EXPECT_TRUE(IsSoundStopped(key));
  EXPECT_TRUE(StartSound(key));
  EXPECT_TRUE(WaitStopped(key));

  // Data that does not open, and a format no voice can be made for, even
  // when looping: the sound ends instead of retrying for ever.
  std::vector<std::uint8_t> junk(400, 0x5A);
  std::vector<std::uint8_t> noChannels = ToneFile(0.2);
  noChannels[8 + 4 + 8 + 2] = 0;  // fmt nChannels
  noChannels[8 + 4 + 8 + 3] = 0;
  struct Row {
    const wchar_t* key;
    std::vector<std::uint8_t> bytes;
  } rows[] = {{L"junk", junk}, {L"nochannels", noChannels}};
  for (const Row& r : rows) {
    keys_.push_back(r.key);
    ASSERT_TRUE(Load(r.key, r.bytes, true));
    EXPECT_TRUE(StartSound(r.key));
    EXPECT_TRUE(WaitStopped(r.key)) << r.bytes.size();
  }
}

TEST_F(Commands, VolumeAndParametersNeedALoadedSound) {
  const std::wstring key = Loaded(L"params", 0.2, false);
  EXPECT_TRUE(SetSoundVolume(key, 0.0f));
  AudioEffectParams p;
  p.echo.WetDryMix = 0.5f;
  EXPECT_TRUE(SetAllSoundParams(p));
  EXPECT_TRUE(UnloadSound(key));
  EXPECT_FALSE(SetSoundVolume(key, 1.0f));
}

// The game hands the panel's parameters to every sound each frame and the
// voice thread sends them to its voice on every poll; the mixer is given
// only what changed.
TEST_F(Commands, OnlyChangedParametersReachTheMixer) {
  const std::wstring key = Loaded(L"steady", 5.0, false);
  AudioEffectParams p = DryParams();
  ASSERT_TRUE(SetAllSoundParams(p));
  ASSERT_TRUE(StartSound(key));
  // Frames go on until the voice thread has polled `count` more times than
  // it had at the call; polls are counted, not timed, so a loaded machine
  // only makes this slower.
  auto framesOverPolls = [&](std::uint64_t count) {
    ASSERT_TRUE(SetAllSoundParams(p));
    const std::uint64_t target = SoundPollsCompleted(key) + count;
    bool stopped = false, set = true;
    ASSERT_TRUE(waits::Until(
        [&] {
          if (SoundPollsCompleted(key) >= target) return true;
          stopped = IsSoundStopped(key);
          set = set && SetAllSoundParams(p);
          return stopped || !set;
        },
        std::chrono::milliseconds(16)))
        << "the voice thread stopped polling";
    ASSERT_FALSE(stopped) << "the sound ended before the polls were seen";
    ASSERT_TRUE(set);
  };
  framesOverPolls(1);  // the pass is set up and has passed its first settings on
  const std::uint64_t settled = plat::VoiceSettingsPassedOn();
  EXPECT_GT(settled, 0u);
  framesOverPolls(10);
  EXPECT_EQ(plat::VoiceSettingsPassedOn() - settled, 0u);

  // One effect changes: its parameters, and nothing else, are passed on.
  // The first poll counted after the change was made saw it.
  p.echo.WetDryMix = 0.5f;
  const std::uint64_t before = plat::VoiceSettingsPassedOn();
  framesOverPolls(1);
  EXPECT_EQ(plat::VoiceSettingsPassedOn() - before, 1u);
  framesOverPolls(10);
  EXPECT_EQ(plat::VoiceSettingsPassedOn() - before, 1u);
  EXPECT_FALSE(IsSoundStopped(key));
}

// ---- Leaving the process ----

std::string markerPath;

void WriteMarker() {
  std::ofstream(markerPath) << "later exit handlers ran";
}

const bool kChildModes = (ChildMode() = [](const std::string& mode, const std::string& marker) -> int {
  markerPath = marker;
  std::atexit(WriteMarker);  // runs after the engine's handler, if at all
  StartAudio();
  if (mode == "exit-at-once") return 3;
  if (mode == "exit-while-playing") {
    Load(L"loop", ToneFile(0.3), true);
    Load(L"paused", ToneFile(0.3), true);
    StartSound(L"loop");
    StartSound(L"paused");
    PauseSound(L"paused");
    (void)PolledOrStopped(L"loop", 2);  // playing
    return 4;
  }
  return 99;
}, true);

TEST(LeavingTheProcess, TheEngineStopsAndLaterHandlersRun) {
  struct Row {
    const char* mode;
    int code;
  };
  for (const Row& r : {Row{"exit-at-once", 3}, Row{"exit-while-playing", 4}}) {
    TempDir dir;
    const std::string marker = (dir.path() / "marker").string();
    EXPECT_EQ(RunChild(r.mode, marker), r.code) << r.mode;
    EXPECT_TRUE(std::filesystem::exists(marker)) << r.mode;
  }
}

}  // namespace
