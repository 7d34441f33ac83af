// Our four effect processors on FAudio's FAPO base. Parameters arrive through
// the base's parameter blocks; every time constant is computed from the
// sample rate the processor is locked for, which is the rate the mixer runs
// it at.
//
// What the parameters do:
// - Mastering limiter: Loudness / 1000 is the gain in front of a peak
//   limiter whose ceiling is just under full scale (1000 leaves the level
//   alone, 500 halves it, 1800 drives loud passages into the limiter).
//   Attack is instant; Release x 10 ms is the time constant with which the
//   gain recovers.
// - Equaliser: four peaking bands; FrequencyCenter in Hz, Gain the linear
//   amplitude factor at the centre, Bandwidth in octaves.
// - Echo: Delay in ms, Feedback the share of the delayed signal fed back,
//   WetDryMix the share of delayed signal in the output.
// - Reverb: RoomSize sets the length of the comb filters and the decay time
//   (0.1 s for the smallest room to 2.5 s for the largest); Diffusion is the
//   gain of the all-pass diffusers (0: distinct reflections of a hard,
//   flat room; 1: a dense, diffuse tail).
#include "XAPOFX.h"

#include <FAPOBase.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>
#include <vector>

#include "FxObject.h"

const CLSID CLSID_FXMasteringLimiter = {0x4F52B001, 0x0105, 0x4A75, {0x80, 0x02, 0, 0, 0, 0, 0, 0x01}};
const CLSID CLSID_FXEQ = {0x4F52B002, 0x0105, 0x4A75, {0x80, 0x02, 0, 0, 0, 0, 0, 0x02}};
const CLSID CLSID_FXEcho = {0x4F52B003, 0x0105, 0x4A75, {0x80, 0x02, 0, 0, 0, 0, 0, 0x03}};
const CLSID CLSID_FXReverb = {0x4F52B004, 0x0105, 0x4A75, {0x80, 0x02, 0, 0, 0, 0, 0, 0x04}};

namespace {

constexpr double kPi = 3.14159265358979323846;

float Clamp(float v, float lo, float hi, float fallback) {
  if (!(v == v)) return fallback;
  return std::min(std::max(v, lo), hi);
}

// Four samples at a time: lane by lane the same float operations, in the
// same order, as one sample at a time, so the results are the same bits.
typedef float Float4 __attribute__((vector_size(16)));
Float4 Splat4(float v) { return Float4{v, v, v, v}; }
Float4 Load4(const float* p) {
  Float4 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
void Store4(float* p, Float4 v) { std::memcpy(p, &v, sizeof v); }

// The largest magnitude among the samples, NaNs left out as std::max
// leaves them out; 0 for none.
float Loudest(const float* s, std::size_t count) {
  typedef std::int32_t Int4 __attribute__((vector_size(16)));
  const Int4 magnitude = {0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF};
  Float4 most = Splat4(0.0f);
  std::size_t i = 0;
  for (; i + 4 <= count; i += 4) {
    const Float4 v = std::bit_cast<Float4>(std::bit_cast<Int4>(Load4(s + i)) & magnitude);
    most = v > most ? v : most;
  }
  float loudest = std::max(std::max(most[0], most[1]), std::max(most[2], most[3]));
  for (; i < count; ++i) loudest = std::max(loudest, std::fabs(s[i]));
  return loudest;
}

// One processor's signal work; the FAPO glue below owns the parameters.
class Processor {
 public:
  virtual ~Processor() = default;
  virtual void Lock(UINT32 rate, UINT32 channels) = 0;
  virtual void Reset() = 0;
  virtual void Apply(const void* params) = 0;  // new parameters
  virtual void Run(float* samples, UINT32 frames) = 0;

 protected:
  UINT32 rate_ = 48000;
  UINT32 channels_ = 1;
};

class Limiter final : public Processor {
 public:
  void Lock(UINT32 rate, UINT32 channels) override {
    rate_ = rate;
    channels_ = channels;
    Reset();
    Apply(&params_);
  }
  void Reset() override { reduction_ = 1.0f; }
  void Apply(const void* p) override {
    if (p != &params_) std::memcpy(&params_, p, sizeof params_);
    UINT32 release = std::clamp(params_.Release, FXMASTERINGLIMITER_MIN_RELEASE, FXMASTERINGLIMITER_MAX_RELEASE);
    UINT32 loudness =
        std::clamp(params_.Loudness, FXMASTERINGLIMITER_MIN_LOUDNESS, FXMASTERINGLIMITER_MAX_LOUDNESS);
    gain_ = static_cast<float>(loudness) / static_cast<float>(FXMASTERINGLIMITER_DEFAULT_LOUDNESS);
    const double seconds = release * 0.010;
    recover_ = static_cast<float>(1.0 - std::exp(-1.0 / (seconds * rate_)));
  }
  void Run(float* s, UINT32 frames) override {
    // The frame loop with the channel count known, for what sounds have.
    if (channels_ == 1) Frames<1>(s, frames, 1);
    else if (channels_ == 2) Frames<2>(s, frames, 2);
    else Frames<0>(s, frames, channels_);
  }
  FXMASTERINGLIMITER_PARAMETERS params_{FXMASTERINGLIMITER_DEFAULT_RELEASE, FXMASTERINGLIMITER_DEFAULT_LOUDNESS};

 private:
  // kChannels 0: any number, given by channels.
  template <UINT32 kChannels>
  void Frames(float* s, UINT32 frames, UINT32 channels) {
    if (kChannels != 0) channels = kChannels;
    // In locals: a store to the samples could change the members, as far
    // as the compiler knows.
    const float gain = gain_, recover = recover_;
    float reduction = reduction_;
    // Once a recovery step leaves the reduction as it is (back at 1, or as
    // near it as rounding lets it come), every further step does too until
    // a peak lowers it again.
    bool settled = reduction + (1.0f - reduction) * recover == reduction;
    while (frames > 0) {
      const UINT32 n = std::min(frames, kBlock);
      const std::size_t count = static_cast<std::size_t>(n) * channels;
      // Settled, and no frame's peak above the ceiling (each is at most
      // the block's loudest sample times the gain, rounding being
      // monotonic): every frame needs no reduction and keeps the one it
      // has, so all of them are multiplied by the same gain.
      if (settled && !(1.0f < reduction) && Loudest(s, count) * gain <= kCeiling) {
        const float g = gain * reduction;
        const Float4 g4 = Splat4(g);
        std::size_t i = 0;
        for (; i + 4 <= count; i += 4) Store4(s + i, Load4(s + i) * g4);
        for (; i < count; ++i) s[i] *= g;
        s += count;
        frames -= n;
        continue;
      }
      for (UINT32 f = 0; f < n; ++f, s += channels) {
        // The gain is positive and rounding is monotonic, so the loudest
        // sample times the gain is the loudest of the samples times the
        // gain.
        float loudest = 0.0f;
        for (UINT32 c = 0; c < channels; ++c) loudest = std::max(loudest, std::fabs(s[c]));
        const float peak = loudest * gain;
        const float needed = peak > kCeiling ? kCeiling / peak : 1.0f;
        if (needed < reduction) {
          reduction = needed;
          settled = false;
        }
        const float g = gain * reduction;
        for (UINT32 c = 0; c < channels; ++c) s[c] *= g;
        if (!settled) {
          const float next = reduction + (1.0f - reduction) * recover;
          settled = next == reduction;
          reduction = next;
        }
      }
      frames -= n;
    }
    reduction_ = reduction;
  }
  static constexpr float kCeiling = 0.99f;
  static constexpr UINT32 kBlock = 64;  // frames
  float gain_ = 1.0f;
  float recover_ = 0.0f;
  float reduction_ = 1.0f;
};

class Equaliser final : public Processor {
 public:
  void Lock(UINT32 rate, UINT32 channels) override {
    rate_ = rate;
    channels_ = channels;
    state_.assign(static_cast<std::size_t>(channels) * 4 * 2, 0.0);
    Apply(&params_);
  }
  void Reset() override { std::fill(state_.begin(), state_.end(), 0.0); }
  void Apply(const void* p) override {
    if (p != &params_) std::memcpy(&params_, p, sizeof params_);
    const float* v = &params_.FrequencyCenter0;
    const float defaults[4] = {FXEQ_DEFAULT_FREQUENCY_CENTER_0, FXEQ_DEFAULT_FREQUENCY_CENTER_1,
                               FXEQ_DEFAULT_FREQUENCY_CENTER_2, FXEQ_DEFAULT_FREQUENCY_CENTER_3};
    for (int b = 0; b < 4; ++b) {
      double f0 = Clamp(v[b * 3], FXEQ_MIN_FREQUENCY_CENTER, FXEQ_MAX_FREQUENCY_CENTER, defaults[b]);
      double gain = Clamp(v[b * 3 + 1], FXEQ_MIN_GAIN, FXEQ_MAX_GAIN, FXEQ_DEFAULT_GAIN);
      double bw = Clamp(v[b * 3 + 2], FXEQ_MIN_BANDWIDTH, FXEQ_MAX_BANDWIDTH, FXEQ_DEFAULT_BANDWIDTH);
      f0 = std::min(f0, 0.45 * rate_);
      const double a = std::sqrt(gain);
      const double w0 = 2.0 * kPi * f0 / rate_;
      const double sn = std::sin(w0), cs = std::cos(w0);
      const double alpha = sn * std::sinh(std::log(2.0) / 2.0 * bw * w0 / sn);
      const double a0 = 1.0 + alpha / a;
      Band& band = bands_[b];
      band.b0 = (1.0 + alpha * a) / a0;
      band.b1 = (-2.0 * cs) / a0;
      band.b2 = (1.0 - alpha * a) / a0;
      band.a1 = (-2.0 * cs) / a0;
      band.a2 = (1.0 - alpha / a) / a0;
      band.flat = gain == 1.0;
    }
  }
  void Run(float* s, UINT32 frames) override {
    for (int b = 0; b < 4; ++b) {
      const Band& k = bands_[b];
      if (k.flat) continue;
      for (UINT32 c = 0; c < channels_; ++c) {
        double* z = &state_[(static_cast<std::size_t>(c) * 4 + b) * 2];
        float* x = s + c;
        for (UINT32 f = 0; f < frames; ++f, x += channels_) {
          // Transposed direct form II.
          const double in = *x;
          const double out = k.b0 * in + z[0];
          z[0] = k.b1 * in - k.a1 * out + z[1];
          z[1] = k.b2 * in - k.a2 * out;
          *x = static_cast<float>(out);
        }
      }
    }
  }
  FXEQ_PARAMETERS params_{FXEQ_DEFAULT_FREQUENCY_CENTER_0, FXEQ_DEFAULT_GAIN, FXEQ_DEFAULT_BANDWIDTH,
                          FXEQ_DEFAULT_FREQUENCY_CENTER_1, FXEQ_DEFAULT_GAIN, FXEQ_DEFAULT_BANDWIDTH,
                          FXEQ_DEFAULT_FREQUENCY_CENTER_2, FXEQ_DEFAULT_GAIN, FXEQ_DEFAULT_BANDWIDTH,
                          FXEQ_DEFAULT_FREQUENCY_CENTER_3, FXEQ_DEFAULT_GAIN, FXEQ_DEFAULT_BANDWIDTH};

 private:
  struct Band {
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    bool flat = true;
  };
  Band bands_[4];
  std::vector<double> state_;
};

class Echo final : public Processor {
 public:
  void Lock(UINT32 rate, UINT32 channels) override {
    rate_ = rate;
    channels_ = channels;
    length_ = static_cast<UINT32>(std::ceil(FXECHO_MAX_DELAY / 1000.0 * rate)) + 1;
    line_.assign(static_cast<std::size_t>(length_) * channels, 0.0f);
    pos_ = 0;
    Apply(&params_);
  }
  void Reset() override {
    std::fill(line_.begin(), line_.end(), 0.0f);
    pos_ = 0;
  }
  void Apply(const void* p) override {
    if (p != &params_) std::memcpy(&params_, p, sizeof params_);
    wet_ = Clamp(params_.WetDryMix, FXECHO_MIN_WETDRYMIX, FXECHO_MAX_WETDRYMIX, FXECHO_DEFAULT_WETDRYMIX);
    feedback_ = Clamp(params_.Feedback, FXECHO_MIN_FEEDBACK, FXECHO_MAX_FEEDBACK, FXECHO_DEFAULT_FEEDBACK);
    float delay = Clamp(params_.Delay, FXECHO_MIN_DELAY, FXECHO_MAX_DELAY, FXECHO_DEFAULT_DELAY);
    delay_ = std::clamp<UINT32>(static_cast<UINT32>(std::lround(delay / 1000.0 * rate_)), 1, length_ - 1);
  }
  void Run(float* s, UINT32 frames) override {
    if (line_.empty()) return;
    const UINT32 channels = channels_, length = length_, delay = delay_;
    float* const line = line_.data();
    UINT32 pos = pos_;
    UINT32 read = pos >= delay ? pos - delay : pos + length - delay;
    // Within a run of frames in which neither position wraps, and which is
    // no longer than the distance between them either way round, no frame
    // reads what the run writes: the run is one flat loop over its
    // interleaved samples.
    const UINT32 apart = std::min(delay, length - delay);
    while (frames > 0) {
      const UINT32 n = std::min({frames, length - pos, length - read, apart});
      const std::size_t count = static_cast<std::size_t>(n) * channels;
      Span(s, line + static_cast<std::size_t>(pos) * channels, line + static_cast<std::size_t>(read) * channels, count);
      s += count;
      frames -= n;
      if ((pos += n) == length) pos = 0;
      if ((read += n) == length) read = 0;
    }
    pos_ = pos;
  }
  FXECHO_PARAMETERS params_{FXECHO_DEFAULT_WETDRYMIX, FXECHO_DEFAULT_FEEDBACK, FXECHO_DEFAULT_DELAY};

 private:
  void Span(float* s, float* write, const float* read, std::size_t count) const {
    const float dry = 1.0f - wet_, wet = wet_, feedback = feedback_;
    std::size_t i = 0;
    const Float4 dry4 = Splat4(dry), wet4 = Splat4(wet), feedback4 = Splat4(feedback);
    for (; i + 4 <= count; i += 4) {
      const Float4 delayed = Load4(read + i);
      const Float4 in = Load4(s + i);
      Store4(write + i, in + feedback4 * delayed);
      Store4(s + i, dry4 * in + wet4 * delayed);
    }
    for (; i < count; ++i) {
      const float delayed = read[i];
      const float in = s[i];
      write[i] = in + feedback * delayed;
      s[i] = dry * in + wet * delayed;
    }
  }

  std::vector<float> line_;
  UINT32 length_ = 0;
  UINT32 pos_ = 0;
  UINT32 delay_ = 1;
  float wet_ = 0.0f;
  float feedback_ = 0.0f;
};

class Reverb final : public Processor {
 public:
  void Lock(UINT32 rate, UINT32 channels) override {
    rate_ = rate;
    channels_ = channels;
    lines_.assign(channels, Channel{});
    for (UINT32 c = 0; c < channels; ++c) {
      Channel& ch = lines_[c];
      for (int i = 0; i < kCombs; ++i) ch.comb[i].Size(Samples(kCombMs[i] + kSpreadMs * c));
      for (int i = 0; i < kAllPasses; ++i) ch.allPass[i].Size(Samples(kAllPassMs[i] + kSpreadMs * c));
    }
    Apply(&params_);
  }
  void Reset() override {
    for (Channel& ch : lines_) {
      for (auto& d : ch.comb) d.Clear();
      for (auto& d : ch.allPass) d.Clear();
    }
  }
  void Apply(const void* p) override {
    if (p != &params_) std::memcpy(&params_, p, sizeof params_);
    const float size = Clamp(params_.RoomSize, FXREVERB_MIN_ROOMSIZE, FXREVERB_MAX_ROOMSIZE, FXREVERB_DEFAULT_ROOMSIZE);
    const float diffusion =
        Clamp(params_.Diffusion, FXREVERB_MIN_DIFFUSION, FXREVERB_MAX_DIFFUSION, FXREVERB_DEFAULT_DIFFUSION);
    const double scale = 0.25 + 0.75 * size;  // smaller rooms, shorter paths
    const double decaySeconds = 0.1 + 2.4 * size;
    for (Channel& ch : lines_) {
      for (int i = 0; i < kCombs; ++i) {
        Delay& d = ch.comb[i];
        d.Resize(std::max<UINT32>(1, static_cast<UINT32>(d.buffer.size() * scale)));
        const double seconds = static_cast<double>(d.length) / rate_;
        d.gain = static_cast<float>(std::pow(10.0, -3.0 * seconds / decaySeconds));
      }
      for (int i = 0; i < kAllPasses; ++i) {
        Delay& d = ch.allPass[i];
        d.Resize(std::max<UINT32>(1, static_cast<UINT32>(d.buffer.size() * scale)));
        d.gain = 0.7f * diffusion;
      }
    }
  }
  void Run(float* s, UINT32 frames) override {
    const UINT32 channels = channels_;
    for (UINT32 c = 0; c < channels && c < lines_.size(); ++c) {
      Channel& ch = lines_[c];
      float* x = s + c;
      for (UINT32 left = frames; left > 0;) {
        // A run of frames in which no line wraps around.
        UINT32 n = left;
        for (const Delay& d : ch.comb) n = std::min(n, d.length - d.pos);
        for (const Delay& d : ch.allPass) n = std::min(n, d.length - d.pos);
        Span(ch, x, n, channels);
        x += static_cast<std::size_t>(n) * channels;
        left -= n;
        for (Delay& d : ch.comb) d.Advance(n);
        for (Delay& d : ch.allPass) d.Advance(n);
      }
    }
  }
  FXREVERB_PARAMETERS params_{FXREVERB_DEFAULT_DIFFUSION, FXREVERB_DEFAULT_ROOMSIZE};

 private:
  static constexpr int kCombs = 4;
  static constexpr int kAllPasses = 2;
  static constexpr double kCombMs[kCombs] = {25.3, 26.9, 29.0, 30.7};
  static constexpr double kAllPassMs[kAllPasses] = {12.6, 10.0};
  static constexpr double kSpreadMs = 0.52;  // decorrelates the channels
  static constexpr float kDamping = 0.2f;
  static constexpr float kWet = 0.3f;

  struct Delay {
    std::vector<float> buffer;
    UINT32 length = 1;
    UINT32 pos = 0;
    float gain = 0.0f;
    float damp = 0.0f;
    void Size(UINT32 n) {
      buffer.assign(std::max<UINT32>(n, 1), 0.0f);
      length = static_cast<UINT32>(buffer.size());
      pos = 0;
    }
    void Clear() {
      std::fill(buffer.begin(), buffer.end(), 0.0f);
      pos = 0;
      damp = 0.0f;
    }
    // A shorter line goes on where the longer one was, modulo its length;
    // from then on the position wraps without a division per sample.
    void Resize(UINT32 n) {
      length = n;
      pos %= length;
    }
    // After a run of n frames, which ends at the end of the line at most.
    void Advance(UINT32 n) {
      pos += n;
      if (pos == length) pos = 0;
    }
  };
  struct Channel {
    Delay comb[kCombs];
    Delay allPass[kAllPasses];
  };
  // The lines' state in locals for the run, written back after it: every
  // store to a line or a sample could otherwise change it, as far as the
  // compiler knows.
  static void Span(Channel& ch, float* x, UINT32 frames, UINT32 stride) {
    float* comb[kCombs];
    float damp[kCombs], gain[kCombs], keep[kCombs];
    for (int i = 0; i < kCombs; ++i) {
      Delay& d = ch.comb[i];
      comb[i] = d.buffer.data() + d.pos;
      damp[i] = d.damp;
      gain[i] = d.gain;
      keep[i] = 1.0f - d.gain;
    }
    float* allPass[kAllPasses];
    float diffusion[kAllPasses];
    for (int i = 0; i < kAllPasses; ++i) {
      allPass[i] = ch.allPass[i].buffer.data() + ch.allPass[i].pos;
      diffusion[i] = ch.allPass[i].gain;
    }
    UINT32 f = 0;
    // Four frames at a time: each line's four slots are read before any of
    // them is written, as one at a time (a run never wraps, so they are
    // four different slots). Only the damping is a recurrence, and it runs
    // lane by lane.
    for (; f + 4 <= frames; f += 4, x += 4 * stride) {
      const Float4 in = {x[0], x[stride], x[2 * stride], x[3 * stride]};
      Float4 tail = Splat4(0.0f);
#pragma GCC unroll 4
      for (int i = 0; i < kCombs; ++i) {
        const float* o = comb[i] + f;
        const Float4 out = Load4(o);
        const float d0 = o[0] * (1.0f - kDamping) + damp[i] * kDamping;
        const float d1 = o[1] * (1.0f - kDamping) + d0 * kDamping;
        const float d2 = o[2] * (1.0f - kDamping) + d1 * kDamping;
        const float d3 = o[3] * (1.0f - kDamping) + d2 * kDamping;
        damp[i] = d3;
        const Float4 damped = {d0, d1, d2, d3};
        Store4(comb[i] + f, in * Splat4(keep[i]) + damped * Splat4(gain[i]));
        tail += out;
      }
#pragma GCC unroll 2
      for (int i = 0; i < kAllPasses; ++i) {
        const Float4 delayed = Load4(allPass[i] + f);
        const Float4 v = tail + Splat4(diffusion[i]) * delayed;
        Store4(allPass[i] + f, v);
        tail = delayed - Splat4(diffusion[i]) * v;
      }
      const Float4 y = in + Splat4(kWet) * tail;
      x[0] = y[0];
      x[stride] = y[1];
      x[2 * stride] = y[2];
      x[3 * stride] = y[3];
    }
    for (; f < frames; ++f, x += stride) {
      const float in = *x;
      float tail = 0.0f;
      // Unrolled, so that the lines' state stays in registers.
#pragma GCC unroll 4
      for (int i = 0; i < kCombs; ++i) {
        const float out = comb[i][f];
        damp[i] = out * (1.0f - kDamping) + damp[i] * kDamping;
        comb[i][f] = in * keep[i] + damp[i] * gain[i];
        tail += out;
      }
#pragma GCC unroll 2
      for (int i = 0; i < kAllPasses; ++i) {
        const float delayed = allPass[i][f];
        const float v = tail + diffusion[i] * delayed;
        allPass[i][f] = v;
        tail = delayed - diffusion[i] * v;
      }
      *x = in + kWet * tail;
    }
    for (int i = 0; i < kCombs; ++i) ch.comb[i].damp = damp[i];
  }
  UINT32 Samples(double ms) const { return static_cast<UINT32>(std::ceil(ms / 1000.0 * rate_)); }
  std::vector<Channel> lines_;
};

// The FAPO glue: FAudio sees a FAPOBase; the processor hangs off it.
struct FxFapo {
  FAPOBase base;
  Processor* processor;
  UINT32 paramSize;
  UINT32 channels;
  UINT32 runRate;  // 0: the rate it is locked with
  std::uint8_t* blocks;
};
static_assert(std::is_standard_layout_v<FxFapo>);

const FAPORegistrationProperties kProperties = [] {
  FAPORegistrationProperties p{};
  const char name[] = "Orvo effect";
  for (std::size_t i = 0; i < sizeof name; ++i) p.FriendlyName[i] = name[i];
  p.MajorVersion = 1;
  p.MinorVersion = 5;
  p.Flags = FAPO_FLAG_CHANNELS_MUST_MATCH | FAPO_FLAG_FRAMERATE_MUST_MATCH | FAPO_FLAG_BITSPERSAMPLE_MUST_MATCH |
            FAPO_FLAG_BUFFERCOUNT_MUST_MATCH | FAPO_FLAG_INPLACE_SUPPORTED;
  p.MinInputBufferCount = p.MaxInputBufferCount = 1;
  p.MinOutputBufferCount = p.MaxOutputBufferCount = 1;
  return p;
}();

FxFapo* Self(void* fapo) { return reinterpret_cast<FxFapo*>(fapo); }

std::uint32_t FAPOCALL FxLock(void* fapo, std::uint32_t inCount, const FAPOLockForProcessBufferParameters* in,
                              std::uint32_t outCount, const FAPOLockForProcessBufferParameters* out) {
  FxFapo* self = Self(fapo);
  std::uint32_t r = FAPOBase_LockForProcess(&self->base, inCount, in, outCount, out);
  if (r != 0) return r;
  self->channels = in[0].pFormat->nChannels;
  self->processor->Lock(self->runRate ? self->runRate : in[0].pFormat->nSamplesPerSec, in[0].pFormat->nChannels);
  return 0;
}

void FAPOCALL FxReset(void* fapo) {
  FxFapo* self = Self(fapo);
  FAPOBase_Reset(&self->base);
  self->processor->Reset();
}

void FAPOCALL FxRun(void* fapo, std::uint32_t, const FAPOProcessBufferParameters* in, std::uint32_t,
                    FAPOProcessBufferParameters* out, std::int32_t enabled) {
  FxFapo* self = Self(fapo);
  // The base tells of new parameters only until BeginProcess takes them.
  const bool changed = FAPOBase_ParametersChanged(&self->base) != 0;
  const std::uint8_t* params = FAPOBase_BeginProcess(&self->base);
  if (changed) self->processor->Apply(params);
  const UINT32 frames = in->ValidFrameCount;
  const std::size_t count = static_cast<std::size_t>(frames) * self->channels;
  auto* dst = static_cast<float*>(out->pBuffer);
  const auto* src = static_cast<const float*>(in->pBuffer);
  // A silent input buffer has no defined contents; the tails still ring.
  if (in->BufferFlags == FAPO_BUFFER_SILENT) {
    std::fill(dst, dst + count, 0.0f);
  } else if (dst != src) {
    std::memcpy(dst, src, count * sizeof(float));
  }
  if (enabled) self->processor->Run(dst, frames);
  out->ValidFrameCount = frames;
  out->BufferFlags = FAPO_BUFFER_VALID;
  FAPOBase_EndProcess(&self->base);
}

// The base copies whatever size it is given into its fixed-size blocks.
void FAPOCALL FxSetParameters(void* fapo, const void* parameters, std::uint32_t size) {
  FxFapo* self = Self(fapo);
  if (!parameters || size != self->paramSize) return;
  FAPOBase_SetParameters(&self->base, parameters, size);
}

void FAPOCALL FxGetParameters(void* fapo, void* parameters, std::uint32_t size) {
  FxFapo* self = Self(fapo);
  if (!parameters || size != self->paramSize) return;
  FAPOBase_GetParameters(&self->base, parameters, size);
}

std::uint32_t FAPOCALL FxInitialize(void* fapo, const void* data, std::uint32_t size) {
  FxFapo* self = Self(fapo);
  if (!data || size == 0) return 0;
  if (size != self->paramSize) return static_cast<std::uint32_t>(E_INVALIDARG);
  FAPOBase_SetParameters(&self->base, data, size);
  return 0;
}

void FAPOCALL FxDestroy(void* fapo) {
  FxFapo* self = Self(fapo);
  delete self->processor;
  delete[] self->blocks;
  self->~FxFapo();
  ::operator delete(self);
}

template <class P>
FAPO* MakeFx() {
  auto* processor = new (std::nothrow) P();
  if (!processor) return nullptr;
  void* memory = ::operator new(sizeof(FxFapo), std::nothrow);
  if (!memory) {
    delete processor;
    return nullptr;
  }
  auto* self = new (memory) FxFapo{};
  self->processor = processor;
  self->paramSize = sizeof processor->params_;
  self->channels = 1;
  self->blocks = new (std::nothrow) std::uint8_t[self->paramSize * 3];
  if (!self->blocks) {
    FxDestroy(self);
    return nullptr;
  }
  for (int i = 0; i < 3; ++i) std::memcpy(self->blocks + i * self->paramSize, &processor->params_, self->paramSize);
  CreateFAPOBase(&self->base, &kProperties, self->blocks, self->paramSize, 0);
  self->base.base.LockForProcess = FxLock;
  self->base.base.Reset = FxReset;
  self->base.base.Process = FxRun;
  self->base.base.Initialize = FxInitialize;
  self->base.base.SetParameters = FxSetParameters;
  self->base.base.GetParameters = FxGetParameters;
  self->base.Destructor = FxDestroy;
  return &self->base.base;
}

}  // namespace

HRESULT CreateFX(REFCLSID clsid, IUnknown** effect, const void* initData, UINT32 initDataByteSize) {
  if (!effect) return E_POINTER;
  *effect = nullptr;
  FAPO* fapo = nullptr;
  if (clsid == CLSID_FXMasteringLimiter) fapo = MakeFx<Limiter>();
  else if (clsid == CLSID_FXEQ) fapo = MakeFx<Equaliser>();
  else if (clsid == CLSID_FXEcho) fapo = MakeFx<Echo>();
  else if (clsid == CLSID_FXReverb) fapo = MakeFx<Reverb>();
  else return REGDB_E_CLASSNOTREG;
  if (!fapo) return E_OUTOFMEMORY;
  if (initData) {
    std::uint32_t r = fapo->Initialize(fapo, initData, initDataByteSize);
    if (r != 0) {
      fapo->Release(fapo);
      return static_cast<HRESULT>(r);
    }
  }
  auto* fx = new (std::nothrow) plat::FxObject(fapo);
  if (!fx) {
    fapo->Release(fapo);
    return E_OUTOFMEMORY;
  }
  *effect = fx;
  return S_OK;
}

namespace plat {

bool SetFxProcessingRate(FAPO* fapo, UINT32 sampleRate) {
  if (!fapo || fapo->Process != FxRun) return false;
  Self(fapo)->runRate = sampleRate;
  return true;
}

HRESULT FxLockForProcess(IUnknown* effect, UINT32 sampleRate, UINT32 channels, UINT32 maxFrames) {
  FAPO* fapo = FapoOf(effect);
  if (!fapo) return E_INVALIDARG;
  FAudioWaveFormatEx format{};
  format.wFormatTag = 3;
  format.nChannels = static_cast<std::uint16_t>(channels);
  format.nSamplesPerSec = sampleRate;
  format.wBitsPerSample = 32;
  format.nBlockAlign = static_cast<std::uint16_t>(channels * 4);
  format.nAvgBytesPerSec = sampleRate * format.nBlockAlign;
  FAPOLockForProcessBufferParameters p{&format, maxFrames};
  return static_cast<HRESULT>(fapo->LockForProcess(fapo, 1, &p, 1, &p));
}

void FxSetParameters(IUnknown* effect, const void* parameters, UINT32 byteSize) {
  FAPO* fapo = FapoOf(effect);
  if (fapo && parameters) fapo->SetParameters(fapo, parameters, byteSize);
}

void FxProcess(IUnknown* effect, float* samples, UINT32 frames, bool enabled) {
  FAPO* fapo = FapoOf(effect);
  if (!fapo || !samples) return;
  FAPOProcessBufferParameters in{samples, FAPO_BUFFER_VALID, frames};
  FAPOProcessBufferParameters out{samples, FAPO_BUFFER_VALID, frames};
  fapo->Process(fapo, 1, &in, 1, &out, enabled ? 1 : 0);
}

}  // namespace plat
