// The effect-parameter block of a sound: output device, reverb of the reverb
// submix, listener and emitter positions and the four voice effects. The
// options panel edits one, the settings file stores its 156 bytes as they
// are, and every sound keeps its own copy.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "audio/X3DAudio.h"
#include "audio/XAPOFX.h"
#include "audio/XAudio2.h"

struct AudioEffectParams {
  std::int32_t deviceIndex;
  XAUDIO2FX_REVERB_I3DL2_PARAMETERS i3dl2Reverb;
  X3DAUDIO_VECTOR listenerPosition;
  X3DAUDIO_VECTOR emitterPosition;
  FXECHO_PARAMETERS echo;
  FXEQ_PARAMETERS eq;
  FXMASTERINGLIMITER_PARAMETERS limiter;
  FXREVERB_PARAMETERS fxReverb;

  // The defaults: device 0, the I3DL2 default preset, both positions at the
  // origin, a silent echo, a flat equaliser, the limiter's defaults and a
  // large hard room.
  AudioEffectParams();
  // Field by field: integers as integers, floats as floats (0.0 equals -0.0,
  // NaN equals nothing).
  bool operator==(const AudioEffectParams& other) const;
  bool operator!=(const AudioEffectParams& other) const { return !(*this == other); }
};

static_assert(sizeof(AudioEffectParams) == 156);
static_assert(std::is_trivially_copyable_v<AudioEffectParams>);
static_assert(std::is_standard_layout_v<AudioEffectParams>);
static_assert(offsetof(AudioEffectParams, deviceIndex) == 0);
static_assert(offsetof(AudioEffectParams, i3dl2Reverb) == 4);
static_assert(offsetof(AudioEffectParams, listenerPosition) == 56);
static_assert(offsetof(AudioEffectParams, emitterPosition) == 68);
static_assert(offsetof(AudioEffectParams, echo) == 80);
static_assert(offsetof(AudioEffectParams, eq) == 92);
static_assert(offsetof(AudioEffectParams, limiter) == 140);
static_assert(offsetof(AudioEffectParams, fxReverb) == 148);

// The block as the voice uses it: every value brought into its published
// range, a NaN (or an infinite position) replaced by its default. The stored
// block is never clamped, so a settings file reads back byte for byte.
AudioEffectParams ClampToRanges(const AudioEffectParams& params);

// Brings converted reverb parameters into the native ranges.
void ClampNativeReverb(XAUDIO2FX_REVERB_PARAMETERS& native);
