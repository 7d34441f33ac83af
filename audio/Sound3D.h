// The X3DAudio state of one playing pass of a sound: one listener, one
// emitter, and the DSP settings their positions give.
#pragma once

#include <vector>

#include "audio/X3DAudio.h"
#include "audio/XAudio2.h"

struct Sound3D {
  X3DAUDIO_HANDLE handle{};
  X3DAUDIO_DSP_SETTINGS dsp{};
  X3DAUDIO_LISTENER listener{};
  X3DAUDIO_EMITTER emitter{};
  X3DAUDIO_CONE emitterCone{};
  X3DAUDIO_VECTOR listenerTarget{};
  X3DAUDIO_VECTOR emitterTarget{};
  bool redirectToLfe = false;
  std::vector<float> emitterAzimuths;
  std::vector<float> matrixCoefficients;

  // `details` describe the output: channel count and mask of OutputFormat.
  void Init(const XAUDIO2_DEVICE_DETAILS& details, UINT32 sourceChannels, const X3DAUDIO_VECTOR& listenerPosition,
            const X3DAUDIO_VECTOR& emitterPosition);
  // Moves listener and emitter to their targets and recalculates.
  void Update();
  // The flags Update passes to X3DAudioCalculate.
  UINT32 CalculateFlags() const;
};

// The process-wide constant tables.
extern const X3DAUDIO_CONE ListenerCone;
extern const X3DAUDIO_DISTANCE_CURVE VolumeCurve;
extern const X3DAUDIO_DISTANCE_CURVE LfeCurve;
extern const X3DAUDIO_DISTANCE_CURVE ReverbCurve;
