// What the command channel and the voice threads share.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "AudioEffectParams.h"
#include "audio/Kernel.h"
#include "audio/XAudio2.h"
#include "audio/XwmaDecode.h"

namespace CXAudio2 {

// One loaded sound. The audio thread changes `stopped`, `volume` and
// `params`; the voice thread owns `voice`; both under `lock`.
struct Info {
  const BYTE* data = nullptr;
  UINT32 size = 0;
  bool stopped = true;
  bool loop = false;
  float volume = 1.0f;
  AudioEffectParams params;
  IXAudio2SourceVoice* voice = nullptr;
  HANDLE thread = nullptr;
  HANDLE gate = nullptr;
  std::unique_ptr<CRITICAL_SECTION> lock;
  // The samples, decoded once at load (the voice plays them).
  std::shared_ptr<const plat::DecodedPcm> pcm;
  // Polls of the voice thread that passed the settings on, across passes
  // (under `lock`); lets a test wait for a poll instead of guessing its time.
  std::uint64_t polls = 0;

  Info() = default;
  ~Info();
  Info(const Info&) = delete;
  Info& operator=(const Info&) = delete;
};

struct ArgList {
  std::wstring name;
  const BYTE* data = nullptr;
  UINT32 size = 0;
  bool loop = false;
  float volume = 0.0f;
  AudioEffectParams params;
};

}  // namespace CXAudio2

extern IXAudio2* XAudio2Engine;
extern IXAudio2MasteringVoice* MasteringVoice;

// Voice threads still running; the engine is not torn down under them.
extern std::atomic<int> LiveVoiceThreads;

// The thread function of a started sound. The argument is a heap-allocated
// shared pointer to the record; the thread takes it over.
unsigned VoiceThreadMain(void* record);

// How long a voice thread may take to end once told, and the cap of the
// drain after a stop.
constexpr DWORD kVoiceThreadJoinMs = 2000;
constexpr DWORD kStopDrainMs = 200;
