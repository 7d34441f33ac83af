// The XAPOFX 1.5 effects: mastering limiter, four-band equaliser, echo and
// room reverb, with their published parameter structures and ranges. The
// processors are our own (see xapofx.cpp for what each parameter does).
#pragma once

#include "Kernel.h"
#include "WinTypes.h"

#pragma pack(push, 1)
struct FXEQ_PARAMETERS {
  float FrequencyCenter0;
  float Gain0;
  float Bandwidth0;
  float FrequencyCenter1;
  float Gain1;
  float Bandwidth1;
  float FrequencyCenter2;
  float Gain2;
  float Bandwidth2;
  float FrequencyCenter3;
  float Gain3;
  float Bandwidth3;
};

struct FXMASTERINGLIMITER_PARAMETERS {
  UINT32 Release;
  UINT32 Loudness;
};

struct FXREVERB_PARAMETERS {
  float Diffusion;
  float RoomSize;
};

struct FXECHO_PARAMETERS {
  float WetDryMix;
  float Feedback;
  float Delay;
};
#pragma pack(pop)
static_assert(sizeof(FXEQ_PARAMETERS) == 48);
static_assert(sizeof(FXMASTERINGLIMITER_PARAMETERS) == 8);
static_assert(sizeof(FXREVERB_PARAMETERS) == 8);
static_assert(sizeof(FXECHO_PARAMETERS) == 12);

constexpr float FXEQ_MIN_FREQUENCY_CENTER = 20.0f;
constexpr float FXEQ_MAX_FREQUENCY_CENTER = 20000.0f;
constexpr float FXEQ_DEFAULT_FREQUENCY_CENTER_0 = 100.0f;
constexpr float FXEQ_DEFAULT_FREQUENCY_CENTER_1 = 800.0f;
constexpr float FXEQ_DEFAULT_FREQUENCY_CENTER_2 = 2000.0f;
constexpr float FXEQ_DEFAULT_FREQUENCY_CENTER_3 = 10000.0f;
constexpr float FXEQ_MIN_GAIN = 0.126f;
constexpr float FXEQ_MAX_GAIN = 7.94f;
constexpr float FXEQ_DEFAULT_GAIN = 1.0f;
constexpr float FXEQ_MIN_BANDWIDTH = 0.1f;
constexpr float FXEQ_MAX_BANDWIDTH = 2.0f;
constexpr float FXEQ_DEFAULT_BANDWIDTH = 1.0f;

constexpr UINT32 FXMASTERINGLIMITER_MIN_RELEASE = 1;
constexpr UINT32 FXMASTERINGLIMITER_MAX_RELEASE = 20;
constexpr UINT32 FXMASTERINGLIMITER_DEFAULT_RELEASE = 6;
constexpr UINT32 FXMASTERINGLIMITER_MIN_LOUDNESS = 1;
constexpr UINT32 FXMASTERINGLIMITER_MAX_LOUDNESS = 1800;
constexpr UINT32 FXMASTERINGLIMITER_DEFAULT_LOUDNESS = 1000;

constexpr float FXREVERB_MIN_DIFFUSION = 0.0f;
constexpr float FXREVERB_MAX_DIFFUSION = 1.0f;
constexpr float FXREVERB_DEFAULT_DIFFUSION = 0.9f;
constexpr float FXREVERB_MIN_ROOMSIZE = 0.0001f;
constexpr float FXREVERB_MAX_ROOMSIZE = 1.0f;
constexpr float FXREVERB_DEFAULT_ROOMSIZE = 0.6f;

constexpr float FXECHO_MIN_WETDRYMIX = 0.0f;
constexpr float FXECHO_MAX_WETDRYMIX = 1.0f;
constexpr float FXECHO_DEFAULT_WETDRYMIX = 0.5f;
constexpr float FXECHO_MIN_FEEDBACK = 0.0f;
constexpr float FXECHO_MAX_FEEDBACK = 1.0f;
constexpr float FXECHO_DEFAULT_FEEDBACK = 0.5f;
constexpr float FXECHO_MIN_DELAY = 1.0f;
constexpr float FXECHO_MAX_DELAY = 2000.0f;
constexpr float FXECHO_DEFAULT_DELAY = 500.0f;

extern const CLSID CLSID_FXMasteringLimiter;
extern const CLSID CLSID_FXEQ;
extern const CLSID CLSID_FXEcho;
extern const CLSID CLSID_FXReverb;

// Creates one effect; the initial parameters, when given, must be the
// effect's whole parameter structure.
HRESULT CreateFX(REFCLSID clsid, IUnknown** effect, const void* initData = nullptr, UINT32 initDataByteSize = 0);

namespace plat {
// Drive an effect outside a voice, in place on interleaved float samples
// (tools and tests): lock it for a format, set parameters, process.
HRESULT FxLockForProcess(IUnknown* effect, UINT32 sampleRate, UINT32 channels, UINT32 maxFrames);
void FxSetParameters(IUnknown* effect, const void* parameters, UINT32 byteSize);
void FxProcess(IUnknown* effect, float* samples, UINT32 frames, bool enabled = true);
}  // namespace plat
