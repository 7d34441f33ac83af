/*
 * Passes the X3DAudio calls straight to F3DAudio by reinterpreting their structs. The
 * static_asserts require each pair of structs to match in size, and the emitter and DSP settings
 * also in the offset of their last field. That way a cast pointer reads the same memory as the
 * original.
 */
#include "X3DAudio.h"

#include <F3DAudio.h>

#include <cstddef>

static_assert(X3DAUDIO_HANDLE_BYTESIZE == F3DAUDIO_HANDLE_BYTESIZE);
static_assert(sizeof(X3DAUDIO_LISTENER) == sizeof(F3DAUDIO_LISTENER));
static_assert(sizeof(X3DAUDIO_EMITTER) == sizeof(F3DAUDIO_EMITTER));
static_assert(offsetof(X3DAUDIO_EMITTER, DopplerScaler) == offsetof(F3DAUDIO_EMITTER, DopplerScaler));
static_assert(sizeof(X3DAUDIO_DSP_SETTINGS) == sizeof(F3DAUDIO_DSP_SETTINGS));
static_assert(offsetof(X3DAUDIO_DSP_SETTINGS, ListenerVelocityComponent) ==
              offsetof(F3DAUDIO_DSP_SETTINGS, ListenerVelocityComponent));
static_assert(sizeof(X3DAUDIO_CONE) == sizeof(F3DAUDIO_CONE));
static_assert(sizeof(X3DAUDIO_DISTANCE_CURVE) == sizeof(F3DAUDIO_DISTANCE_CURVE));

void X3DAudioInitialize(UINT32 speakerChannelMask, FLOAT32 speedOfSound, X3DAUDIO_HANDLE instance) {
  F3DAudioInitialize(speakerChannelMask, speedOfSound, instance);
}

void X3DAudioCalculate(const X3DAUDIO_HANDLE instance, const X3DAUDIO_LISTENER* listener,
                       const X3DAUDIO_EMITTER* emitter, UINT32 flags, X3DAUDIO_DSP_SETTINGS* dspSettings) {
  // Any null argument returns at once and leaves dspSettings untouched.
  if (!instance || !listener || !emitter || !dspSettings) return;
  F3DAudioCalculate(instance, reinterpret_cast<const F3DAUDIO_LISTENER*>(listener),
                    reinterpret_cast<const F3DAUDIO_EMITTER*>(emitter), flags,
                    reinterpret_cast<F3DAUDIO_DSP_SETTINGS*>(dspSettings));
}
