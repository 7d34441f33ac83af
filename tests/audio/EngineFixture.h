// The engine as the tests use it: started once per process (on whatever
// audio driver the test's environment names), sounds whose bytes live until
// exit, and the captured mix when the disk driver is in use.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "AudioTestSupport.h"
#include "SoundCommands.h"
#include "Waits.h"

namespace audiotest {

struct EngineStart {
  bool started = false;
  // The first command, issued at once after the start while the audio
  // thread was still setting up.
  bool firstCommand = false;
};
const EngineStart& StartEngineOnce();

// Keeps `bytes` alive until exit (the engine keeps a pointer to them).
const std::vector<std::uint8_t>& Keep(std::vector<std::uint8_t> bytes);
bool Load(const std::wstring& key, const std::vector<std::uint8_t>& bytes, bool loop);

// The mix as the disk driver writes it; null unless the driver is "disk".
const Capture* Mix();

// The waits have only the safety net of Waits.h: sounds play in real time,
// slowed with everything else on a busy machine.
testing::AssertionResult WaitStopped(const std::wstring& key);
// Waits until the mix from frame `from` on holds at least `loudBlocks`
// loud blocks of 480 frames.
testing::AssertionResult WaitAudible(std::size_t from, std::size_t loudBlocks);
// Waits until the mix has gone `ms` milliseconds of sound past where it is
// now: time as the mix counts it, whatever the clock on the wall says.
testing::AssertionResult WaitMixed(int ms);

// Parameters that keep the signal clean: the smallest room.
AudioEffectParams DryParams();

}  // namespace audiotest
