/*
 * Encodes, decodes, compares and validates the settings record by walking its fields in one fixed
 * order. ForEachField visits the members of two records in pairs and hands the effect block to a
 * separate callback, which usually descends into ForEachEffectField. The visitor decides what a
 * pair means: Writer and Reader advance their own byte position, Equal folds comparisons, and
 * FiniteOrDefault replaces non-finite floats with the paired default. Encode and decode share the
 * same walk, so these two functions alone define the stored order.
 */
#include "SettingsRecord.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace {

// Calls f(a.field, b.field) for every field of the effect block in stored
// order: 39 fields, integers as integers and floats as floats.
template <class A, class B, class F>
void ForEachEffectField(A& a, B& b, F&& f) {
  // 39 fields of 4 bytes each give the effect block 156 bytes of the record.
  f(a.deviceIndex, b.deviceIndex);
  auto& r = a.i3dl2Reverb;
  auto& s = b.i3dl2Reverb;
  f(r.WetDryMix, s.WetDryMix);
  f(r.Room, s.Room);
  f(r.RoomHF, s.RoomHF);
  f(r.RoomRolloffFactor, s.RoomRolloffFactor);
  f(r.DecayTime, s.DecayTime);
  f(r.DecayHFRatio, s.DecayHFRatio);
  f(r.Reflections, s.Reflections);
  f(r.ReflectionsDelay, s.ReflectionsDelay);
  f(r.Reverb, s.Reverb);
  f(r.ReverbDelay, s.ReverbDelay);
  f(r.Diffusion, s.Diffusion);
  f(r.Density, s.Density);
  f(r.HFReference, s.HFReference);
  f(a.listenerPosition.x, b.listenerPosition.x);
  f(a.listenerPosition.y, b.listenerPosition.y);
  f(a.listenerPosition.z, b.listenerPosition.z);
  f(a.emitterPosition.x, b.emitterPosition.x);
  f(a.emitterPosition.y, b.emitterPosition.y);
  f(a.emitterPosition.z, b.emitterPosition.z);
  f(a.echo.WetDryMix, b.echo.WetDryMix);
  f(a.echo.Feedback, b.echo.Feedback);
  f(a.echo.Delay, b.echo.Delay);
  f(a.eq.FrequencyCenter0, b.eq.FrequencyCenter0);
  f(a.eq.Gain0, b.eq.Gain0);
  f(a.eq.Bandwidth0, b.eq.Bandwidth0);
  f(a.eq.FrequencyCenter1, b.eq.FrequencyCenter1);
  f(a.eq.Gain1, b.eq.Gain1);
  f(a.eq.Bandwidth1, b.eq.Bandwidth1);
  f(a.eq.FrequencyCenter2, b.eq.FrequencyCenter2);
  f(a.eq.Gain2, b.eq.Gain2);
  f(a.eq.Bandwidth2, b.eq.Bandwidth2);
  f(a.eq.FrequencyCenter3, b.eq.FrequencyCenter3);
  f(a.eq.Gain3, b.eq.Gain3);
  f(a.eq.Bandwidth3, b.eq.Bandwidth3);
  f(a.limiter.Release, b.limiter.Release);
  f(a.limiter.Loudness, b.limiter.Loudness);
  f(a.fxReverb.Diffusion, b.fxReverb.Diffusion);
  f(a.fxReverb.RoomSize, b.fxReverb.RoomSize);
}

// The same for the whole record, the effect block in its place; the two
// reserved bytes are not fields.
template <class A, class B, class F, class E>
void ForEachField(A& a, B& b, F&& f, E&& effects) {
  // Stored offsets: three volumes and two uint32 fill 0..19, the bools 20 and 21, reserved 22..23,
  // windowOpacity through windowOffsetLive 24..63, effects 64..219, and the rest 220..251. That is
  // the 252 of kSettingsRecordSize, so any field added here must grow that size by its stored
  // width.
  for (int i = 0; i < 3; ++i) f(a.channelVolume[i], b.channelVolume[i]);
  f(a.textDelay, b.textDelay);
  f(a.autoWait, b.autoWait);
  f(a.noFadeMode, b.noFadeMode);
  f(a.skipUnread, b.skipUnread);
  f(a.windowOpacity, b.windowOpacity);
  for (int i = 0; i < 3; ++i) f(a.volumeKnobX[i], b.volumeKnobX[i]);
  f(a.textDelayKnobX, b.textDelayKnobX);
  f(a.autoWaitKnobX, b.autoWaitKnobX);
  for (int i = 0; i < 2; ++i) f(a.windowOffset[i], b.windowOffset[i]);
  for (int i = 0; i < 2; ++i) f(a.windowOffsetLive[i], b.windowOffsetLive[i]);
  effects(a.effects, b.effects);
  f(a.contrast, b.contrast);
  f(a.saturation, b.saturation);
  f(a.addColour, b.addColour);
  f(a.windowWidth, b.windowWidth);
  f(a.windowHeight, b.windowHeight);
  for (int i = 0; i < 3; ++i) f(a.colourMod[i], b.colourMod[i]);
}

class Writer {
 public:
  explicit Writer(SettingsRecordBytes& out) : out_(out) {}
  // The second argument is ignored: encoding walks one record paired with itself.
  void operator()(std::uint32_t v, std::uint32_t) {
    for (int i = 0; i < 4; ++i) out_[at_++] = static_cast<std::uint8_t>(v >> (8 * i));
  }
  void operator()(std::int32_t v, std::int32_t) { (*this)(static_cast<std::uint32_t>(v), 0u); }
  void operator()(float v, float) { (*this)(std::bit_cast<std::uint32_t>(v), 0u); }
  // The bools are the only single bytes; the reserved pair follows them.
  void operator()(bool v, bool) {
    out_[at_++] = v ? 1 : 0;
    if (at_ == 22) {
      out_[at_++] = 0;
      out_[at_++] = 0;
    }
  }
  std::size_t at() const { return at_; }

 private:
  SettingsRecordBytes& out_;
  std::size_t at_ = 0;
};

class Reader {
 public:
  explicit Reader(const SettingsRecordBytes& in) : in_(in) {}
  void operator()(std::uint32_t& v, std::uint32_t&) { v = Next(); }
  void operator()(std::int32_t& v, std::int32_t&) { v = static_cast<std::int32_t>(Next()); }
  void operator()(float& v, float&) { v = std::bit_cast<float>(Next()); }
  void operator()(bool& v, bool&) {
    v = in_[at_++] != 0;
    // Skips the reserved pair exactly as Writer inserts it.
    if (at_ == 22) at_ += 2;
  }

 private:
  std::uint32_t Next() {
    std::uint32_t v = 0;
    // Reads 4 bytes with no bounds check; the walk's total of 252 bytes keeps every read inside
    // the array.
    for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(in_[at_++]) << (8 * i);
    return v;
  }
  const SettingsRecordBytes& in_;
  std::size_t at_ = 0;
};

struct Equal {
  bool same = true;
  template <class T>
  void operator()(const T& a, const T& b) {
    // Once a pair differs, the remaining comparisons are skipped. A NaN float makes the records
    // unequal, even a record compared with itself.
    same = same && a == b;
  }
};

// A float that is not finite takes its default; integers stay.
struct FiniteOrDefault {
  void operator()(float& v, const float& d) const {
    if (!std::isfinite(v)) v = d;
  }
  template <class T>
  void operator()(T&, const T&) const {}
};

// A slider's range: from `lo` (the value at its left end) over `span`. The
// right end is the larger of the sum in single and in double precision, so
// a value the slider produced at its right end survives the clamp however
// its mapping rounded.
void Clamp(float& v, float lo, float span, float nominalHi) {
  // For the eq gain, 0.126f + 7.814f may round just above or below 7.94f. Taking the maximum keeps
  // hi at 7.94f or higher, and at or above either rounded sum.
  const float hi = std::max({nominalHi, lo + span, static_cast<float>(static_cast<double>(lo) + span)});
  v = std::clamp(v, lo, hi);
}

// A stored window side: from the smaller of the sliders' least and the
// virtual screen's side (never below one pixel) up to the full-screen side.
bool SideFits(std::int32_t side, std::int32_t least, std::int32_t screen, std::int32_t full) {
  // With a virtual screen 320 wide, the least is min(640, 320) = 320. The floor of 1 rejects zero
  // and negative sides even when the screen side is 0 or less.
  return side >= std::max(std::min(least, screen), 1) && side <= full;
}

}  // namespace

// Only the timing values and window size depend on the arguments; for a maximum of 100, both
// timing values start at 50. Every other field keeps its member default.
SettingsRecord DefaultSettingsRecord(std::uint32_t textDelayMax, std::uint32_t autoWaitMax, std::int32_t windowWidth,
                                     std::int32_t windowHeight) {
  SettingsRecord r;
  r.textDelay = DefaultTextDelay(textDelayMax);
  r.autoWait = DefaultAutoWait(autoWaitMax);
  r.windowWidth = windowWidth;
  r.windowHeight = windowHeight;
  return r;
}

bool operator==(const SettingsRecord& a, const SettingsRecord& b) {
  Equal eq;
  // The effect block is compared with its own operator== rather than field by field.
  ForEachField(a, b, eq, [&eq](const AudioEffectParams& x, const AudioEffectParams& y) { eq.same = eq.same && x == y; });
  return eq.same;
}

SettingsRecordBytes EncodeSettingsRecord(const SettingsRecord& record) {
  SettingsRecordBytes out{};
  Writer w(out);
  ForEachField(record, record, w, [&w](const AudioEffectParams& p, const AudioEffectParams&) {
    ForEachEffectField(p, p, w);
  });
  return out;
}

SettingsRecord DecodeSettingsRecord(const SettingsRecordBytes& bytes) {
  SettingsRecord r;
  Reader rd(bytes);
  // Decoding starts from a default-constructed record, and every member of it is overwritten from
  // the bytes.
  ForEachField(r, r, rd, [&rd](AudioEffectParams& p, AudioEffectParams&) { ForEachEffectField(p, p, rd); });
  return r;
}

AudioEffectParams ClampToSliderRanges(const AudioEffectParams& in) {
  AudioEffectParams p = in;
  Clamp(p.fxReverb.Diffusion, 0.0f, 1.0f, 1.0f);
  Clamp(p.fxReverb.RoomSize, 0.0001f, 0.9999f, 1.0f);
  // All six position coordinates share the -5..5 range.
  for (float* v : {&p.listenerPosition.x, &p.listenerPosition.y, &p.listenerPosition.z, &p.emitterPosition.x,
                   &p.emitterPosition.y, &p.emitterPosition.z}) {
    Clamp(*v, -5.0f, 10.0f, 5.0f);
  }
  Clamp(p.echo.WetDryMix, 0.0f, 1.0f, 1.0f);
  Clamp(p.echo.Feedback, 0.0f, 1.0f, 1.0f);
  Clamp(p.echo.Delay, 1.0f, 1999.0f, 2000.0f);
  // For band b, band[3*b] is its centre, band[3*b+1] its gain and band[3*b+2] its bandwidth. For
  // example, b = 2 reaches FrequencyCenter2, Gain2 and Bandwidth2.
  float* band = &p.eq.FrequencyCenter0;
  for (int b = 0; b < 4; ++b) {
    Clamp(band[3 * b], 20.0f, 19980.0f, 20000.0f);
    Clamp(band[3 * b + 1], 0.126f, 7.814f, 7.94f);
    Clamp(band[3 * b + 2], 0.1f, 1.9f, 2.0f);
  }
  // The limiter values are integers, so their bounds are plain clamps with no rounding slack.
  p.limiter.Release = std::clamp<std::uint32_t>(p.limiter.Release, 1, 20);
  p.limiter.Loudness = std::clamp<std::uint32_t>(p.limiter.Loudness, 1, 1800);
  return p;
}

void ValidateSettingsRecord(SettingsRecord& record, const SettingsRecord& defaults, const SettingsLimits& limits) {
  // Non-finite floats are replaced first because a NaN would pass through std::clamp unchanged,
  // since every comparison with it is false.
  ForEachField(record, defaults, FiniteOrDefault{}, [](AudioEffectParams& p, const AudioEffectParams& d) {
    ForEachEffectField(p, d, FiniteOrDefault{});
    // The reverb preset's ranges, which the voice applies too.
    p.i3dl2Reverb = ClampToRanges(p).i3dl2Reverb;
    p = ClampToSliderRanges(p);
  });
  // Each side is checked on its own. With a full-screen width of 1920, a stored width of 600 fails
  // the 640 floor and becomes currentWidth, while the height may still be kept.
  if (!SideFits(record.windowWidth, kMinWindowWidth, limits.screenWidth, limits.fullScreenWidth))
    record.windowWidth = limits.currentWidth;
  if (!SideFits(record.windowHeight, kMinWindowHeight, limits.screenHeight, limits.fullScreenHeight))
    record.windowHeight = limits.currentHeight;
}
