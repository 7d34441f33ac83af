/*
 * Sets up the default effect block, compares two blocks field by field, and brings a block, or
 * converted native reverb parameters, into range. ClampToRanges copies its input and takes every
 * float fallback from a freshly built default block, so a NaN becomes the value the constructor
 * gives that field. Integer fields have no NaN and are only clamped. ClampNativeReverb works in
 * place, uses fixed fallbacks, and caps several fields only from above.
 */
#include "AudioEffectParams.h"

#include <algorithm>
#include <cmath>

AudioEffectParams::AudioEffectParams()
    : deviceIndex(0),
      i3dl2Reverb{100.0f, -10000, 0, 0.0f, 1.0f, 0.5f, -10000, 0.02f, -10000, 0.04f, 100.0f, 100.0f, 5000.0f},
      listenerPosition{0.0f, 0.0f, 0.0f},
      emitterPosition{0.0f, 0.0f, 0.0f},
      echo{0.0f, 0.5f, 500.0f},
      eq{100.0f, 1.0f, 1.0f, 800.0f, 1.0f, 1.0f, 2000.0f, 1.0f, 1.0f, 10000.0f, 1.0f, 1.0f},
      limiter{6, 1000},
      fxReverb{0.0f, 1.0f} {}

bool AudioEffectParams::operator==(const AudioEffectParams& o) const {
  const auto& a = i3dl2Reverb;
  const auto& b = o.i3dl2Reverb;
  // deviceIndex is part of the comparison, so two blocks that differ only in output device are
  // unequal.
  return deviceIndex == o.deviceIndex && a.WetDryMix == b.WetDryMix && a.Room == b.Room && a.RoomHF == b.RoomHF &&
         a.RoomRolloffFactor == b.RoomRolloffFactor && a.DecayTime == b.DecayTime &&
         a.DecayHFRatio == b.DecayHFRatio && a.Reflections == b.Reflections &&
         a.ReflectionsDelay == b.ReflectionsDelay && a.Reverb == b.Reverb && a.ReverbDelay == b.ReverbDelay &&
         a.Diffusion == b.Diffusion && a.Density == b.Density && a.HFReference == b.HFReference &&
         listenerPosition.x == o.listenerPosition.x && listenerPosition.y == o.listenerPosition.y &&
         listenerPosition.z == o.listenerPosition.z && emitterPosition.x == o.emitterPosition.x &&
         emitterPosition.y == o.emitterPosition.y && emitterPosition.z == o.emitterPosition.z &&
         echo.WetDryMix == o.echo.WetDryMix && echo.Feedback == o.echo.Feedback && echo.Delay == o.echo.Delay &&
         eq.FrequencyCenter0 == o.eq.FrequencyCenter0 && eq.Gain0 == o.eq.Gain0 &&
         eq.Bandwidth0 == o.eq.Bandwidth0 && eq.FrequencyCenter1 == o.eq.FrequencyCenter1 &&
         eq.Gain1 == o.eq.Gain1 && eq.Bandwidth1 == o.eq.Bandwidth1 &&
         eq.FrequencyCenter2 == o.eq.FrequencyCenter2 && eq.Gain2 == o.eq.Gain2 &&
         eq.Bandwidth2 == o.eq.Bandwidth2 && eq.FrequencyCenter3 == o.eq.FrequencyCenter3 &&
         eq.Gain3 == o.eq.Gain3 && eq.Bandwidth3 == o.eq.Bandwidth3 && limiter.Release == o.limiter.Release &&
         limiter.Loudness == o.limiter.Loudness && fxReverb.Diffusion == o.fxReverb.Diffusion &&
         fxReverb.RoomSize == o.fxReverb.RoomSize;
}

namespace {

// The NaN test comes first because std::clamp compares with <, and every comparison with NaN is
// false, so a NaN would pass through unchanged. Infinities are clamped like any other value: +inf
// with bounds 0.1 and 20 becomes 20.
void Fit(float& v, float lo, float hi, float fallback) {
  if (std::isnan(v)) v = fallback;
  else v = std::clamp(v, lo, hi);
}

// Integers have no NaN, so this overload only clamps; as with every std::clamp call here, lo must
// not exceed hi.
void Fit(INT& v, INT lo, INT hi) { v = std::clamp(v, lo, hi); }

// Positions have no range: finite coordinates are kept as they are, and only a NaN or infinite one
// is set to 0, the default origin coordinate.
void FitPosition(X3DAUDIO_VECTOR& v) {
  if (!std::isfinite(v.x)) v.x = 0.0f;
  if (!std::isfinite(v.y)) v.y = 0.0f;
  if (!std::isfinite(v.z)) v.z = 0.0f;
}

}  // namespace

AudioEffectParams ClampToRanges(const AudioEffectParams& in) {
  // Built only to supply fallbacks; its values are those of the constructor above.
  const AudioEffectParams d;
  AudioEffectParams p = in;
  auto& r = p.i3dl2Reverb;
  const auto& dr = d.i3dl2Reverb;
  // The I3DL2 ranges.
  Fit(r.WetDryMix, 0.0f, 100.0f, dr.WetDryMix);
  // Room, RoomHF, Reflections and Reverb go through the integer overload, so they have no
  // fallback; a Room of 500 becomes 0.
  Fit(r.Room, -10000, 0);
  Fit(r.RoomHF, -10000, 0);
  Fit(r.RoomRolloffFactor, 0.0f, 10.0f, dr.RoomRolloffFactor);
  Fit(r.DecayTime, 0.1f, 20.0f, dr.DecayTime);
  Fit(r.DecayHFRatio, 0.1f, 2.0f, dr.DecayHFRatio);
  Fit(r.Reflections, -10000, 1000);
  Fit(r.ReflectionsDelay, 0.0f, 0.3f, dr.ReflectionsDelay);
  Fit(r.Reverb, -10000, 2000);
  Fit(r.ReverbDelay, 0.0f, 0.1f, dr.ReverbDelay);
  Fit(r.Diffusion, 0.0f, 100.0f, dr.Diffusion);
  Fit(r.Density, 0.0f, 100.0f, dr.Density);
  Fit(r.HFReference, 20.0f, 20000.0f, dr.HFReference);

  FitPosition(p.listenerPosition);
  FitPosition(p.emitterPosition);

  Fit(p.echo.WetDryMix, FXECHO_MIN_WETDRYMIX, FXECHO_MAX_WETDRYMIX, d.echo.WetDryMix);
  Fit(p.echo.Feedback, FXECHO_MIN_FEEDBACK, FXECHO_MAX_FEEDBACK, d.echo.Feedback);
  Fit(p.echo.Delay, FXECHO_MIN_DELAY, FXECHO_MAX_DELAY, d.echo.Delay);

  // Treats the equaliser as twelve consecutive floats, three per band in the order centre
  // frequency, gain, bandwidth, matching the constructor and operator==. For b = 2 the indices 6,
  // 7 and 8 reach FrequencyCenter2, Gain2 and Bandwidth2. The loop depends on those fields
  // following one another with no gap.
  float* band = &p.eq.FrequencyCenter0;
  const float* defaults = &d.eq.FrequencyCenter0;
  for (int b = 0; b < 4; ++b) {
    Fit(band[b * 3], FXEQ_MIN_FREQUENCY_CENTER, FXEQ_MAX_FREQUENCY_CENTER, defaults[b * 3]);
    Fit(band[b * 3 + 1], FXEQ_MIN_GAIN, FXEQ_MAX_GAIN, defaults[b * 3 + 1]);
    Fit(band[b * 3 + 2], FXEQ_MIN_BANDWIDTH, FXEQ_MAX_BANDWIDTH, defaults[b * 3 + 2]);
  }

  // The two limiter fields are clamped directly, with no fallback taken from the default block.
  p.limiter.Release = std::clamp(p.limiter.Release, FXMASTERINGLIMITER_MIN_RELEASE, FXMASTERINGLIMITER_MAX_RELEASE);
  p.limiter.Loudness =
      std::clamp(p.limiter.Loudness, FXMASTERINGLIMITER_MIN_LOUDNESS, FXMASTERINGLIMITER_MAX_LOUDNESS);

  Fit(p.fxReverb.Diffusion, FXREVERB_MIN_DIFFUSION, FXREVERB_MAX_DIFFUSION, d.fxReverb.Diffusion);
  Fit(p.fxReverb.RoomSize, FXREVERB_MIN_ROOMSIZE, FXREVERB_MAX_ROOMSIZE, d.fxReverb.RoomSize);
  return p;
}

void ClampNativeReverb(XAUDIO2FX_REVERB_PARAMETERS& n) {
  // The fallbacks here are fixed literals, not values of a default block.
  Fit(n.WetDryMix, XAUDIO2FX_REVERB_MIN_WET_DRY_MIX, XAUDIO2FX_REVERB_MAX_WET_DRY_MIX, 100.0f);
  // These fields get only an upper cap through std::min; no lower bound is applied to them.
  n.ReflectionsDelay = std::min(n.ReflectionsDelay, XAUDIO2FX_REVERB_MAX_REFLECTIONS_DELAY);
  n.ReverbDelay = std::min(n.ReverbDelay, XAUDIO2FX_REVERB_MAX_REVERB_DELAY);
  n.RearDelay = std::min(n.RearDelay, XAUDIO2FX_REVERB_MAX_REAR_DELAY);
  n.PositionLeft = std::min(n.PositionLeft, XAUDIO2FX_REVERB_MAX_POSITION);
  n.PositionRight = std::min(n.PositionRight, XAUDIO2FX_REVERB_MAX_POSITION);
  n.PositionMatrixLeft = std::min(n.PositionMatrixLeft, XAUDIO2FX_REVERB_MAX_POSITION);
  n.PositionMatrixRight = std::min(n.PositionMatrixRight, XAUDIO2FX_REVERB_MAX_POSITION);
  n.EarlyDiffusion = std::min(n.EarlyDiffusion, XAUDIO2FX_REVERB_MAX_DIFFUSION);
  n.LateDiffusion = std::min(n.LateDiffusion, XAUDIO2FX_REVERB_MAX_DIFFUSION);
  n.LowEQGain = std::min(n.LowEQGain, XAUDIO2FX_REVERB_MAX_LOW_EQ_GAIN);
  n.LowEQCutoff = std::min(n.LowEQCutoff, XAUDIO2FX_REVERB_MAX_LOW_EQ_CUTOFF);
  n.HighEQGain = std::min(n.HighEQGain, XAUDIO2FX_REVERB_MAX_HIGH_EQ_GAIN);
  n.HighEQCutoff = std::min(n.HighEQCutoff, XAUDIO2FX_REVERB_MAX_HIGH_EQ_CUTOFF);
  Fit(n.RoomFilterFreq, XAUDIO2FX_REVERB_MIN_ROOM_FILTER_FREQ, XAUDIO2FX_REVERB_MAX_ROOM_FILTER_FREQ, 5000.0f);
  Fit(n.RoomFilterMain, XAUDIO2FX_REVERB_MIN_ROOM_FILTER_MAIN, XAUDIO2FX_REVERB_MAX_ROOM_FILTER_MAIN, 0.0f);
  Fit(n.RoomFilterHF, XAUDIO2FX_REVERB_MIN_ROOM_FILTER_HF, XAUDIO2FX_REVERB_MAX_ROOM_FILTER_HF, 0.0f);
  Fit(n.ReflectionsGain, XAUDIO2FX_REVERB_MIN_REFLECTIONS_GAIN, XAUDIO2FX_REVERB_MAX_REFLECTIONS_GAIN, 0.0f);
  Fit(n.ReverbGain, XAUDIO2FX_REVERB_MIN_REVERB_GAIN, XAUDIO2FX_REVERB_MAX_REVERB_GAIN, 0.0f);
  // DecayTime has no upper cap; a NaN and a value under the minimum both become the minimum rather
  // than a default.
  if (std::isnan(n.DecayTime) || n.DecayTime < XAUDIO2FX_REVERB_MIN_DECAY_TIME) {
    n.DecayTime = XAUDIO2FX_REVERB_MIN_DECAY_TIME;
  }
  Fit(n.Density, XAUDIO2FX_REVERB_MIN_DENSITY, XAUDIO2FX_REVERB_MAX_DENSITY, 100.0f);
  Fit(n.RoomSize, XAUDIO2FX_REVERB_MIN_ROOM_SIZE, XAUDIO2FX_REVERB_MAX_ROOM_SIZE, 100.0f);
}
