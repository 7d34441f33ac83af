// The four effect processors, driven directly: each parameter changes the
// signal the way it says, at the sample rate the processor is locked for.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "AudioTestSupport.h"
#include "audio/FxObject.h"
#include "audio/XAPOFX.h"

namespace {

// Pi, used to build the test sines.
constexpr double kPi = 3.14159265358979323846;

// Releases the processor's one reference when the holder goes, so each Fx frees its processor at
// the end of its scope.
struct FxDeleter {
  void operator()(IUnknown* p) const {
    if (p) p->Release();
  }
};
using Fx = std::unique_ptr<IUnknown, FxDeleter>;

// Creates the processor by its class id and locks it for the given rate, channels and largest
// block. A failure is recorded but does not stop the test.
Fx Make(const CLSID& clsid, UINT32 rate, UINT32 channels, UINT32 maxFrames) {
  IUnknown* fx = nullptr;
  EXPECT_EQ(CreateFX(clsid, &fx), S_OK);
  EXPECT_EQ(plat::FxLockForProcess(fx, rate, channels, maxFrames), S_OK);
  return Fx(fx);
}

// An interleaved sine with the same value on every channel; the phase comes from the frame index,
// so frame i is at 2πhz·i/rate.
std::vector<float> Sine(double hz, double amplitude, UINT32 frames, UINT32 rate, UINT32 channels) {
  std::vector<float> s(static_cast<std::size_t>(frames) * channels);
  for (UINT32 i = 0; i < frames; ++i) {
    for (UINT32 c = 0; c < channels; ++c) s[i * channels + c] = static_cast<float>(amplitude * std::sin(2 * kPi * hz * i / rate));
  }
  return s;
}

// Processes in blocks of the mixer's size.
void Feed(IUnknown* fx, std::vector<float>& s, UINT32 channels, UINT32 block = 480) {
  // The last block is shorter when frames is not a multiple of block, e.g. 44100 frames give 91
  // blocks of 480 and one of 420.
  const UINT32 frames = static_cast<UINT32>(s.size() / channels);
  for (UINT32 at = 0; at < frames; at += block) {
    plat::FxProcess(fx, s.data() + static_cast<std::size_t>(at) * channels, std::min(block, frames - at));
  }
}

// Skips the first skip frames so that the filter or limiter settling is not measured; only channel
// 0 is read.
double LevelAfter(const std::vector<float>& s, UINT32 channels, UINT32 skip, double hz, UINT32 rate) {
  const std::size_t frames = s.size() / channels - skip;
  return audiotest::Level(s.data() + static_cast<std::size_t>(skip) * channels, frames, static_cast<int>(channels), 0, hz,
                          static_cast<int>(rate));
}

struct EqCase {
  UINT32 rate;
  float centre, gain;
  double probe;
  double expected;  // level factor at the probe frequency
};

TEST(Equaliser, GainAppliesAtTheCentreOfTheBand) {
  // The first three cases give band 0's gain at its own centre at three rates. The last two probe
  // far from the centre (100 Hz against 5000, 8000 against 200) and expect the level unchanged.
  const EqCase cases[] = {
      {48000, 1000, 4.0f, 1000, 4.0},  {48000, 1000, 0.25f, 1000, 0.25}, {22050, 1000, 4.0f, 1000, 4.0},
      {44100, 5000, 7.94f, 100, 1.0},  {44100, 200, 0.126f, 8000, 1.0},
  };
  for (const EqCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rate << " Hz, centre " << c.centre << ", gain " << c.gain);
    Fx fx = Make(CLSID_FXEQ, c.rate, 2, 480);
    // Only band 0 takes the case's centre and gain; the other three bands have gain 1.
    FXEQ_PARAMETERS p{c.centre, c.gain, 1.0f, 800, 1, 1, 2000, 1, 1, 10000, 1, 1};
    plat::FxSetParameters(fx.get(), &p, sizeof p);
    std::vector<float> s = Sine(c.probe, 0.05, c.rate, c.rate, 2);
    Feed(fx.get(), s, 2);
    // Skips the first quarter second and allows 8% of the expected factor.
    EXPECT_NEAR(LevelAfter(s, 2, c.rate / 4, c.probe, c.rate) / 0.05, c.expected, 0.08 * c.expected);
  }
}

TEST(Echo, RepeatsAfterItsDelayWithItsMixAndFeedback) {
  for (UINT32 rate : {44100u, 48000u}) {
    SCOPED_TRACE(rate);
    Fx fx = Make(CLSID_FXEcho, rate, 1, 480);
    // Wet/dry mix 0.4, feedback 0.5 and a delay of 250 ms, which is rate / 4 frames, e.g. 12000 at
    // 48000 Hz.
    FXECHO_PARAMETERS p{0.4f, 0.5f, 250.0f};
    plat::FxSetParameters(fx.get(), &p, sizeof p);
    std::vector<float> s(rate, 0.0f);
    s[10] = 1.0f;
    Feed(fx.get(), s, 1);
    const UINT32 delay = rate / 4;
    EXPECT_NEAR(s[10], 0.6f, 1e-5);                  // the dry share
    EXPECT_NEAR(s[10 + delay], 0.4f, 1e-5);          // first echo
    // The second repeat is the first one scaled by the feedback: 0.4 × 0.5 = 0.2.
    EXPECT_NEAR(s[10 + 2 * delay], 0.4f * 0.5f, 1e-5);  // fed back once
    EXPECT_NEAR(s[10 + delay / 2], 0.0f, 1e-6);
  }
}

TEST(Echo, ASilentMixPassesTheSignal) {
  Fx fx = Make(CLSID_FXEcho, 48000, 2, 480);
  FXECHO_PARAMETERS p{0.0f, 0.5f, 500.0f};
  plat::FxSetParameters(fx.get(), &p, sizeof p);
  std::vector<float> s = Sine(440, 0.3, 48000, 48000, 2);
  const std::vector<float> dry = s;
  Feed(fx.get(), s, 2);
  // With no wet share the output must match the input bit for bit.
  EXPECT_EQ(s, dry);
}

TEST(MasteringLimiter, LoudnessIsTheGainAndPeaksStayBelowFullScale) {
  struct Row {
    UINT32 loudness;
    double amplitude;
    double expectedLevel;
  };
  // The level is amplitude × loudness / 1000, e.g. 0.1 × 500 / 1000 = 0.05 and 0.4 × 250 / 1000 =
  // 0.1.
  for (const Row& r : {Row{1000, 0.1, 0.1}, Row{500, 0.1, 0.05}, Row{250, 0.4, 0.1}}) {
    Fx fx = Make(CLSID_FXMasteringLimiter, 48000, 2, 480);
    FXMASTERINGLIMITER_PARAMETERS p{6, r.loudness};
    plat::FxSetParameters(fx.get(), &p, sizeof p);
    std::vector<float> s = Sine(1000, r.amplitude, 48000, 48000, 2);
    Feed(fx.get(), s, 2);
    EXPECT_NEAR(LevelAfter(s, 2, 4800, 1000, 48000), r.expectedLevel, 0.02 * r.expectedLevel) << r.loudness;
  }
  Fx fx = Make(CLSID_FXMasteringLimiter, 48000, 2, 480);
  // A loudness of 1800 would take a 0.9 sine to 1.62; the peak must stay at or below 1.0 while
  // still exceeding 0.9.
  FXMASTERINGLIMITER_PARAMETERS loud{6, 1800};
  plat::FxSetParameters(fx.get(), &loud, sizeof loud);
  std::vector<float> s = Sine(200, 0.9, 48000, 48000, 2);
  Feed(fx.get(), s, 2);
  float peak = 0.0f;
  for (float v : s) peak = std::max(peak, std::fabs(v));
  EXPECT_LE(peak, 1.0f);
  EXPECT_GT(peak, 0.9f);
}

// Frames until the gain is back to 90% after a loud burst.
UINT32 RecoveryFrames(UINT32 release, UINT32 rate) {
  Fx fx = Make(CLSID_FXMasteringLimiter, rate, 1, 480);
  FXMASTERINGLIMITER_PARAMETERS p{release, 1000};
  plat::FxSetParameters(fx.get(), &p, sizeof p);
  std::vector<float> s(rate, 0.1f);
  for (UINT32 i = 0; i < 100; ++i) s[i] = 4.0f;  // limited to a quarter of its gain
  Feed(fx.get(), s, 1);
  for (UINT32 i = 100; i < rate; ++i) {
    // 0.09 is 90% of the steady level of 0.1; the count starts at the first sample after the
    // burst.
    if (s[i] >= 0.09f) return i - 100;
  }
  // Returns the whole second when the gain never recovers within it.
  return rate;
}

TEST(MasteringLimiter, ReleaseSetsHowFastTheGainComesBack) {
  const UINT32 fast = RecoveryFrames(1, 48000);
  const UINT32 slow = RecoveryFrames(20, 48000);
  EXPECT_GT(fast, 0u);
  // Release 20 against release 1 should take about 20 times as long, within 2.
  EXPECT_NEAR(static_cast<double>(slow) / fast, 20.0, 2.0);
  // The same release takes the same time at another rate.
  EXPECT_NEAR(RecoveryFrames(6, 24000) * 2.0, RecoveryFrames(6, 48000), 4.0);
}

// Sum of squares over the frames from `from` up to, but not including, `to`.
double TailEnergy(const std::vector<float>& s, UINT32 from, UINT32 to) {
  double e = 0.0;
  for (UINT32 i = from; i < to; ++i) e += static_cast<double>(s[i]) * s[i];
  return e;
}

// One second of the processor's mono response to a unit impulse at frame 0.
std::vector<float> ReverbImpulse(float diffusion, float roomSize, UINT32 rate) {
  Fx fx = Make(CLSID_FXReverb, rate, 1, 480);
  FXREVERB_PARAMETERS p{diffusion, roomSize};
  plat::FxSetParameters(fx.get(), &p, sizeof p);
  std::vector<float> s(rate, 0.0f);
  s[0] = 1.0f;
  Feed(fx.get(), s, 1);
  return s;
}

TEST(RoomReverb, ALargerRoomRingsLonger) {
  const UINT32 rate = 48000;
  const auto large = ReverbImpulse(0.5f, 1.0f, rate);
  const auto small = ReverbImpulse(0.5f, 0.0001f, rate);
  // The tail is measured from 200 ms to 500 ms (rate / 5 to rate / 2).
  const double largeTail = TailEnergy(large, rate / 5, rate / 2);
  const double smallTail = TailEnergy(small, rate / 5, rate / 2);
  EXPECT_GT(largeTail, 1e-4);
  EXPECT_GT(largeTail, 1000.0 * smallTail);
  EXPECT_NEAR(large[0], 1.0f, 1e-6);  // the direct sound passes
}

TEST(RoomReverb, DiffusionFillsTheGapsBetweenReflections) {
  const UINT32 rate = 48000;
  // Counts the samples above 1e-4 in the first 100 ms, leaving out the impulse at frame 0.
  auto count = [&](const std::vector<float>& s) {
    int n = 0;
    for (UINT32 i = 1; i < rate / 10; ++i) n += std::fabs(s[i]) > 1e-4f;
    return n;
  };
  const int hard = count(ReverbImpulse(0.0f, 0.6f, rate));
  const int diffuse = count(ReverbImpulse(1.0f, 0.6f, rate));
  EXPECT_GT(hard, 0);
  EXPECT_GT(diffuse, 3 * hard);
}

TEST(EffectParameters, AWrongSizeIsIgnored) {
  Fx fx = Make(CLSID_FXEcho, 48000, 1, 480);
  // Fully wet, no feedback and a 1 ms delay, which is 48 frames at 48000 Hz.
  FXECHO_PARAMETERS p{1.0f, 0.0f, 1.0f};
  plat::FxSetParameters(fx.get(), &p, sizeof p);
  float big[64] = {0.0f};
  plat::FxSetParameters(fx.get(), big, sizeof big);  // would overrun the parameter blocks
  std::vector<float> s(200, 0.0f);
  s[0] = 1.0f;
  Feed(fx.get(), s, 1);
  EXPECT_NEAR(s[48], 1.0f, 1e-6);  // still the 1 ms, fully wet echo
}

TEST(EffectParameters, InitialParametersAreTaken) {
  // A 2 ms delay given at creation appears 96 frames after the impulse at 48000 Hz.
  FXECHO_PARAMETERS p{1.0f, 0.0f, 2.0f};
  IUnknown* fx = nullptr;
  ASSERT_EQ(CreateFX(CLSID_FXEcho, &fx, &p, sizeof p), S_OK);
  Fx holder(fx);
  ASSERT_EQ(plat::FxLockForProcess(fx, 48000, 1, 480), S_OK);
  std::vector<float> s(200, 0.0f);
  s[0] = 1.0f;
  Feed(fx, s, 1);
  EXPECT_NEAR(s[96], 1.0f, 1e-6);
  IUnknown* bad = nullptr;
  // A size of 5 does not match the parameter struct, so creation fails and the output pointer
  // stays null.
  EXPECT_NE(CreateFX(CLSID_FXEcho, &bad, &p, 5), S_OK);
  EXPECT_EQ(bad, nullptr);
}

// The processors' exact output over a long pseudo-random programme: loud
// passages that drive the limiter, quiet ones in which it recovers all the
// way, quiet ones with a rare peak, signed zeros, tiny values, infinities
// and NaNs, silent input buffers, parameter changes between buffers, resets,
// disabled buffers, odd buffer lengths, in place and out of place. The
// checksums were taken from the processors before their loops were tuned for
// speed; a faster loop must give the same samples. NaNs are hashed as one
// value: which NaN an operation with two NaN operands returns depends on the
// operand order the compiler picks, not on the source.
class Programme {
 public:
  // The seed fixes the whole sequence, so every run sees the same samples.
  explicit Programme(std::uint64_t seed) : state_(seed) {}
  enum Mode { kLoud, kQuiet, kRarePeaks, kNonFinite };
  // The low 8 bits choose a kind, and 24 higher bits give u. Kinds 0-3 (4 in 256) are the mode's
  // large values: rare peaks take 12u only when 10 further bits are all zero (1 in 1024),
  // otherwise 0.7u. Kinds 4-6 are zeros and subnormals; kinds 7-9 are non-finite only in
  // kNonFinite. Everything else is 0.5u, so quiet input never exceeds 0.7.
  float Sample(Mode mode) {
    const std::uint64_t r = Next();
    const unsigned kind = r & 255;
    const float u = static_cast<float>((r >> 40) & 0xFFFFFF) / 8388608.0f - 1.0f;  // [-1, 1)
    if (kind < 4 && mode == kQuiet) return 0.7f * u;
    if (kind < 4 && mode == kRarePeaks) return ((r >> 28) & 1023) == 0 ? 12.0f * u : 0.7f * u;
    if (kind < 4) return 12.0f * u;
    if (kind == 4) return 0.0f;
    if (kind == 5) return -0.0f;
    if (kind == 6) return 1e-39f * u;  // subnormal
    if (mode == kNonFinite && kind == 7) return std::numeric_limits<float>::infinity();
    if (mode == kNonFinite && kind == 8) return -std::numeric_limits<float>::infinity();
    if (mode == kNonFinite && kind == 9) return std::numeric_limits<float>::quiet_NaN();
    return 0.5f * u;
  }

 private:
  // Advances the state by a fixed step and mixes it; each call returns the next value of the
  // seed's sequence.
  std::uint64_t Next() {  // splitmix64
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  std::uint64_t state_;
};

// Hashes each float's bits one byte at a time, XOR before multiply.
struct Fnv {
  std::uint64_t hash = 0xCBF29CE484222325ull;
  void Add(const float* v, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
      std::uint32_t bits;
      std::memcpy(&bits, &v[i], sizeof bits);
      // A value unequal to itself is a NaN and is hashed as a single quiet-NaN pattern.
      if (v[i] != v[i]) bits = 0x7FC00000u;
      // Bytes are taken low to high from the integer value, so the hash does not depend on the
      // host's byte order.
      for (int b = 0; b < 4; ++b) {
        hash ^= (bits >> (8 * b)) & 0xFF;
        hash *= 0x100000001B3ull;
      }
    }
  }
};

// Copies a parameter struct's raw bytes so that every processor's blocks fit one list type.
template <class T>
std::vector<std::uint8_t> Bytes(const T& params) {
  std::vector<std::uint8_t> b(sizeof params);
  std::memcpy(b.data(), &params, sizeof params);
  return b;
}

struct GoldenCase {
  const char* name;
  const CLSID* clsid;
  std::vector<std::vector<std::uint8_t>> params;  // taken in turn, the first before the first buffer
  UINT32 rate, channels;
  std::uint64_t expected;
};

std::uint64_t RunProgramme(const GoldenCase& c) {
  constexpr UINT32 kMaxFrames = 1024;
  // Lengths include 0, 1 and odd sizes; none exceeds kMaxFrames, the size the processor was locked
  // for.
  constexpr UINT32 kLengths[] = {480, 441, 1, 7, 333, 1024, 0, 97, 512};
  constexpr int kBuffers = 420;
  Fx fx = Make(*c.clsid, c.rate, c.channels, kMaxFrames);
  FAPO* fapo = plat::FapoOf(fx.get());
  // The seed mixes in channels and rate, so each format gets its own signal.
  Programme signal(0x5EED0000u + c.channels * 1000 + c.rate);
  Fnv fnv;
  std::vector<float> in(static_cast<std::size_t>(kMaxFrames) * c.channels);
  std::vector<float> out(in.size());
  std::size_t next = 0;
  auto change = [&] {
    // The parameter blocks are used in turn and wrap around by modulo.
    const std::vector<std::uint8_t>& p = c.params[next++ % c.params.size()];
    plat::FxSetParameters(fx.get(), p.data(), static_cast<UINT32>(p.size()));
  };
  change();
  for (int i = 0; i < kBuffers; ++i) {
    // Changes parameters at buffers 5, 42, 79 and every 37 after, on top of the first change
    // before the loop.
    if (i % 37 == 5) change();
    if (i == 111) change();  // two in a row: the second holds
    if (i == 150 || i == 330) fapo->Reset(fapo);
    const UINT32 frames = kLengths[i % std::size(kLengths)];
    const std::size_t count = static_cast<std::size_t>(frames) * c.channels;
    Programme::Mode mode = Programme::kLoud;
    // Later assignments win: loud at 0-39, 160-289 and 296-339; quiet at 40-129 and from 370; rare
    // peaks at 130-159 and 340-369; non-finite at 290-295.
    if ((i >= 40 && i < 130) || i >= 370) mode = Programme::kQuiet;
    if ((i >= 130 && i < 160) || (i >= 340 && i < 370)) mode = Programme::kRarePeaks;
    if (i >= 290 && i < 296) mode = Programme::kNonFinite;
    for (std::size_t k = 0; k < count; ++k) in[k] = signal.Sample(mode);
    const bool silent = i % 23 == 11 || (i >= 200 && i < 212);  // the input is junk then
    // Buffers 17, 58, 99 and every 41 after are processed disabled.
    const bool enabled = i % 41 != 17;
    // Every third buffer writes to a separate output; the rest are processed in place.
    float* target = i % 3 == 0 ? out.data() : in.data();
    FAPOProcessBufferParameters inParams{in.data(), silent ? FAPO_BUFFER_SILENT : FAPO_BUFFER_VALID, frames};
    FAPOProcessBufferParameters outParams{target, FAPO_BUFFER_VALID, frames};
    fapo->Process(fapo, 1, &inParams, 1, &outParams, enabled ? 1 : 0);
    // Hashes count floats of the target, so a zero-length buffer adds nothing.
    fnv.Add(target, count);
  }
  return fnv.hash;
}

TEST(GoldenOutput, EveryProcessorGivesItsRecordedSamples) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // The lists include extreme and NaN fields, so the hashes also fix what each processor does with
  // them.
  const std::vector<std::vector<std::uint8_t>> limiter = {
      Bytes(FXMASTERINGLIMITER_PARAMETERS{6, 1000}), Bytes(FXMASTERINGLIMITER_PARAMETERS{1, 1800}),
      Bytes(FXMASTERINGLIMITER_PARAMETERS{20, 500}), Bytes(FXMASTERINGLIMITER_PARAMETERS{0, 5000}),
      Bytes(FXMASTERINGLIMITER_PARAMETERS{6, 1})};
  const std::vector<std::vector<std::uint8_t>> eq = {
      Bytes(FXEQ_PARAMETERS{100, 1, 1, 800, 1, 1, 2000, 1, 1, 10000, 1, 1}),
      Bytes(FXEQ_PARAMETERS{1000, 4, 1, 800, 1, 1, 2000, 1, 1, 10000, 1, 1}),
      Bytes(FXEQ_PARAMETERS{60, 7.94f, 0.1f, 500, 0.126f, 2, 4000, 2, 0.5f, 15000, 0.5f, 1.5f}),
      Bytes(FXEQ_PARAMETERS{nan, nan, nan, 1e9f, 100, 9, -5, 0, 0, 20000, 3, 1})};
  const std::vector<std::vector<std::uint8_t>> echo = {
      Bytes(FXECHO_PARAMETERS{0.0f, 0.5f, 500}), Bytes(FXECHO_PARAMETERS{0.5f, 0.5f, 500}),
      Bytes(FXECHO_PARAMETERS{1.0f, 0.9f, 1}),   Bytes(FXECHO_PARAMETERS{0.3f, 1.0f, 2000}),
      Bytes(FXECHO_PARAMETERS{nan, 2, 5000}),    Bytes(FXECHO_PARAMETERS{0.0f, 0.5f, 37.3f})};
  const std::vector<std::vector<std::uint8_t>> reverb = {
      Bytes(FXREVERB_PARAMETERS{0.0f, 1.0f}), Bytes(FXREVERB_PARAMETERS{0.9f, 0.6f}),
      Bytes(FXREVERB_PARAMETERS{1.0f, 0.0001f}), Bytes(FXREVERB_PARAMETERS{0.5f, 0.3f}),
      Bytes(FXREVERB_PARAMETERS{nan, 7.0f})};
  // Four processors at three formats each: mono at 48000 Hz, stereo at 44100 Hz and six channels
  // at 22050 Hz.
  const GoldenCase cases[] = {
      {"limiter", &CLSID_FXMasteringLimiter, limiter, 48000, 1, 0x19F385CAB9F9F1ACull},
      {"limiter", &CLSID_FXMasteringLimiter, limiter, 44100, 2, 0x19E00736015D1304ull},
      {"limiter", &CLSID_FXMasteringLimiter, limiter, 22050, 6, 0x1E8BB66F23779744ull},
      {"equaliser", &CLSID_FXEQ, eq, 48000, 1, 0x4DAEE0101CDB76FDull},
      {"equaliser", &CLSID_FXEQ, eq, 44100, 2, 0x218A442436874355ull},
      {"equaliser", &CLSID_FXEQ, eq, 22050, 6, 0x5CD3ED23019B9407ull},
      {"echo", &CLSID_FXEcho, echo, 48000, 1, 0x1AF8642CF56F2FA4ull},
      {"echo", &CLSID_FXEcho, echo, 44100, 2, 0x7330A6E274CB41D9ull},
      {"echo", &CLSID_FXEcho, echo, 22050, 6, 0xAFF183E68892744Cull},
      {"reverb", &CLSID_FXReverb, reverb, 48000, 1, 0x37C9FF2B51AD9030ull},
      {"reverb", &CLSID_FXReverb, reverb, 44100, 2, 0xC6BF5A7C8BA65EC7ull},
      {"reverb", &CLSID_FXReverb, reverb, 22050, 6, 0x13EC692B4DD57876ull},
  };
  for (const GoldenCase& c : cases) {
    const std::uint64_t got = RunProgramme(c);
    char hex[32];
    // Formats the result in the table's literal form and shows it in the failure message.
    std::snprintf(hex, sizeof hex, "0x%016llXull", static_cast<unsigned long long>(got));
    EXPECT_EQ(got, c.expected) << c.name << ", " << c.channels << " channels at " << c.rate << " Hz: " << hex;
  }
}

}  // namespace
