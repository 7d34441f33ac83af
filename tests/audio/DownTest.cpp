// No audio device: the engine never comes up, every command answers false,
// and the process leaves through self-termination with exit code 0.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "EngineFixture.h"
#include "Pac.h"
#include "PacWriter.h"
#include "TempDir.h"
#include "Text.h"

namespace {

using namespace audiotest;

// The archive is written and loaded before the engine is asked anything, and its member is
// confirmed present, so LoadSoundFile's false below can only come from the engine being down.
TEST(NoAudioDevice, EveryCommandAnswersFalse) {
  TempDir dir;
  const auto tone = Xwma(Tone(500, 0.2, 44100, 1), 44100, 1);
  const std::string pac = (dir.path() / "Res.pac").string();
  ASSERT_TRUE(WritePacFile(pac, {{"Res\\tone.xwma", tone}}));
  ASSERT_TRUE(ResPac.Load(plat::Utf8ToWide(pac)));
  ASSERT_TRUE(ResPac.Get(L"Res\\tone.xwma"));

  // With no device, StartEngineOnce's first command fails, and every row must then answer false.
  // That includes IsSoundStopped of an unknown key, which answers true on a running engine.
  EXPECT_FALSE(StartEngineOnce().firstCommand);
  struct Row {
    const char* command;
    bool (*run)();
  };
  const Row rows[] = {
      {"LoadSoundFile", [] { return LoadSoundFile(L"tone.xwma", L"tone.xwma", false); }},
      {"LoadSound", [] { return Load(L"t", Xwma(Tone(500, 0.1, 44100, 1), 44100, 1), false); }},
      {"StartSound", [] { return StartSound(L"tone.xwma"); }},
      {"PauseSound", [] { return PauseSound(L"tone.xwma"); }},
      {"UnloadSound", [] { return UnloadSound(L"tone.xwma"); }},
      {"SetSoundVolume", [] { return SetSoundVolume(L"tone.xwma", 1.0f); }},
      {"IsSoundStopped", [] { return IsSoundStopped(L"tone.xwma"); }},
      {"IsSoundStopped of an unknown key", [] { return IsSoundStopped(L"unknown"); }},
      {"PauseAllSounds", [] { return PauseAllSounds(); }},
      {"ResumeAllSounds", [] { return ResumeAllSounds(); }},
      {"SetAllSoundParams", [] { return SetAllSoundParams(AudioEffectParams()); }},
      {"IsAudioUp", [] { return IsAudioUp(); }},
  };
  for (const Row& r : rows) EXPECT_FALSE(r.run()) << r.command;

  // The error log is read from under XDG_DATA_HOME, in the folder StartEngineOnce names. The
  // test's environment must set that variable, or the assert stops the test.
  const char* home = std::getenv("XDG_DATA_HOME");
  ASSERT_NE(home, nullptr);
  const std::string log = TempDir::ReadFile(std::filesystem::path(home) / "OrvoEngine" / "Err.txt");
  EXPECT_NE(log.find("Failed creating mastering voice"), std::string::npos) << log;
}

std::string markerPath;
void WriteMarker() { std::ofstream(markerPath) << "later exit handlers ran"; }

// In the child, the marker handler is registered before StartAudio. "down-exit" issues one command
// after the start before returning 3, "down-exit-at-once" returns 3 at once, and any other mode
// answers 99.
const bool kChildModes = (ChildMode() = [](const std::string& mode, const std::string& marker) -> int {
  markerPath = marker;
  std::atexit(WriteMarker);
  StartAudio();
  if (mode == "down-exit") {
    IsAudioUp();
    return 3;
  }
  if (mode == "down-exit-at-once") return 3;
  return 99;
}, true);

// Both modes are expected to end with code 0 instead of the 3 the child returned, and with no
// marker file, so the handler the child registered never ran.
TEST(NoAudioDevice, TheProcessEndsItselfWithCodeZero) {
  for (const char* mode : {"down-exit", "down-exit-at-once"}) {
    TempDir dir;
    const std::string marker = (dir.path() / "marker").string();
    EXPECT_EQ(RunChild(mode, marker), 0) << mode;
    EXPECT_FALSE(std::filesystem::exists(marker)) << mode;
  }
}

}  // namespace
