// A sound as loading reads it: the xWMA container, then the decode of its
// packets.
#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "InputLimits.h"
#include "SoundDecode.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::Init();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 0xFFFFFFFFu) return 0;
  auto pcm = DecodeSound(data, static_cast<UINT32>(size));
  if (pcm) {
    if (pcm->samples.size() > limits::kMaxSoundSamples || pcm->channels == 0 ||
        pcm->samples.size() % pcm->channels != 0) {
      __builtin_trap();
    }
  }
  fuzz::AfterInput();
  return 0;
}
