/*
 * Starts the engine once per process behind a function-local static. When SDL_AUDIODRIVER is
 * "disk", the driver's output file is pointed at a per-process temporary path that is removed at
 * exit, and wrapped in a Capture sized from the mastering voice's input channels and rate. Sound
 * bytes passed to the engine are kept in a deque that is never freed. The waits poll through
 * waits::Until: WaitAudible counts loud 480-frame blocks above 0.01 RMS in the captured mix, and
 * WaitMixed counts frames the driver has written.
 */
#include "EngineFixture.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <filesystem>

#include "AudioEngine.h"
#include "ErrorLog.h"

namespace audiotest {

namespace {
// Empty unless the disk driver is named. RemoveCapture does nothing while it is empty, and no
// Capture is made then.
std::filesystem::path capturePath;
std::unique_ptr<Capture> capture;

void RemoveCapture() {
  std::error_code ec;
  if (!capturePath.empty()) std::filesystem::remove(capturePath, ec);
}
}  // namespace

const EngineStart& StartEngineOnce() {
  // The lambda runs only on the first call. Every later call gets the same result, so a failed
  // start is never retried.
  static EngineStart start = [] {
    EngineStart s;
    LogFolderName() = L"OrvoEngine";
    const char* driver = std::getenv("SDL_AUDIODRIVER");
    // The process id in the file name keeps concurrent test processes apart. The variable must be
    // set before StartAudio for the driver to write there.
    if (driver && std::string(driver) == "disk") {
      capturePath = std::filesystem::temp_directory_path() /
                    ("orvo-audio-mix-" + std::to_string(getpid()) + ".raw");
      setenv("SDL_DISKAUDIOFILE", capturePath.c_str(), 1);
      // Registered before the engine's exit handler, so it runs after it.
      std::atexit(RemoveCapture);
    }
    s.started = StartAudio();
    s.firstCommand = SetAllSoundParams(AudioEffectParams());
    // The Capture is made only after a successful first command with a mastering voice. Otherwise
    // Mix() returns null.
    if (s.firstCommand && !capturePath.empty() && MasteringVoice) {
      XAUDIO2_VOICE_DETAILS d{};
      MasteringVoice->GetVoiceDetails(&d);
      capture = std::make_unique<Capture>(capturePath, static_cast<int>(d.InputChannels),
                                          static_cast<int>(d.InputSampleRate));
    }
    return s;
  }();
  return start;
}

// push_back on a deque never moves the elements already in it, so the reference returned here and
// the data pointer the engine holds stay valid as more sounds are kept.
const std::vector<std::uint8_t>& Keep(std::vector<std::uint8_t> bytes) {
  // Never freed: voice threads may read the bytes until the engine's exit
  // handler, which runs after the destructors of later statics.
  static auto* kept = new std::deque<std::vector<std::uint8_t>>;
  kept->push_back(std::move(bytes));
  return kept->back();
}

// Keep takes its argument by value, so the caller's bytes are copied. The engine is given the kept
// copy's pointer, with its size narrowed to UINT32.
bool Load(const std::wstring& key, const std::vector<std::uint8_t>& bytes, bool loop) {
  const auto& kept = Keep(bytes);
  return LoadSound(key, kept.data(), static_cast<UINT32>(kept.size()), loop);
}

const Capture* Mix() { return capture.get(); }

testing::AssertionResult WaitStopped(const std::wstring& key) {
  return waits::Until([&] { return IsSoundStopped(key); });
}

// capture is used without a null check here, so this needs the disk driver, unlike WaitMixed.
testing::AssertionResult WaitAudible(std::size_t from, std::size_t loudBlocks) {
  return waits::Until([&] {
    const auto loud = LoudBlocks(capture->Read(from, capture->Frames()), capture->channels(), 480, 0.01);
    return static_cast<std::size_t>(std::count(loud.begin(), loud.end(), true)) >= loudBlocks;
  });
}

testing::AssertionResult WaitMixed(int ms) {
  if (!capture) return testing::AssertionFailure() << "no captured mix";
  // Milliseconds are turned into frames by multiplying before dividing, so little is truncated: at
  // 48000 Hz, 250 ms is 12000 frames past the current count.
  const std::size_t until = capture->Frames() + static_cast<std::size_t>(capture->rate()) * ms / 1000;
  return waits::Until([&] { return capture->Frames() >= until; });
}

// Only the room size differs from the defaults, set to its smallest value.
AudioEffectParams DryParams() {
  AudioEffectParams p;
  p.fxReverb.RoomSize = FXREVERB_MIN_ROOMSIZE;
  return p;
}

}  // namespace audiotest
