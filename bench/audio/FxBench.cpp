// The audio thread's cost of our effect processors: each one on a playing
// sound's stereo 44.1 kHz 10 ms buffer, with the parameters every sound
// starts with.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "audio/XAPOFX.h"

namespace {

constexpr UINT32 kRate = 44100;
constexpr UINT32 kChannels = 2;
constexpr UINT32 kFrames = kRate / 100;

// One second of stereo sound, taken one buffer after the other.
const std::vector<float>& Music() {
  static const std::vector<float> s = [] {
    std::vector<float> v(static_cast<std::size_t>(kRate) * kChannels);
    for (UINT32 i = 0; i < kRate; ++i) {
      const double t = static_cast<double>(i) / kRate;
      const double m = 0.25 * std::sin(2 * 3.14159265358979 * 220.0 * t) + 0.15 * std::sin(2 * 3.14159265358979 * 331.0 * t);
      v[2 * i] = static_cast<float>(m * (0.8 + 0.2 * std::sin(t * 7)));
      v[2 * i + 1] = static_cast<float>(m * (0.8 - 0.2 * std::sin(t * 7)));
    }
    return v;
  }();
  return s;
}

template <class P>
void BM_Fx(benchmark::State& state, const CLSID* clsid, P params) {
  IUnknown* fx = nullptr;
  if (CreateFX(*clsid, &fx) != S_OK || plat::FxLockForProcess(fx, kRate, kChannels, kFrames) != S_OK) {
    state.SkipWithError("the effect did not come up");
    return;
  }
  plat::FxSetParameters(fx, &params, sizeof params);
  const std::vector<float>& music = Music();
  std::vector<float> buffer(static_cast<std::size_t>(kFrames) * kChannels);
  std::size_t at = 0;
  for (auto _ : state) {
    // In place, as the mixer runs it; a fresh buffer each time.
    std::memcpy(buffer.data(), music.data() + at, buffer.size() * sizeof(float));
    at = (at + buffer.size()) % (music.size() - buffer.size());
    plat::FxProcess(fx, buffer.data(), kFrames);
    benchmark::DoNotOptimize(buffer.data());
    benchmark::ClobberMemory();
  }
  fx->Release();
}
BENCHMARK_CAPTURE(BM_Fx, Limiter, &CLSID_FXMasteringLimiter, FXMASTERINGLIMITER_PARAMETERS{6, 1000});
BENCHMARK_CAPTURE(BM_Fx, Equaliser, &CLSID_FXEQ, FXEQ_PARAMETERS{100, 1, 1, 800, 1, 1, 2000, 1, 1, 10000, 1, 1});
BENCHMARK_CAPTURE(BM_Fx, Echo, &CLSID_FXEcho, FXECHO_PARAMETERS{0.0f, 0.5f, 500.0f});
BENCHMARK_CAPTURE(BM_Fx, Reverb, &CLSID_FXReverb, FXREVERB_PARAMETERS{0.0f, 1.0f});

// What the benchmarks above spend on refreshing their buffer.
void BM_FxBufferCopyOnly(benchmark::State& state) {
  const std::vector<float>& music = Music();
  std::vector<float> buffer(static_cast<std::size_t>(kFrames) * kChannels);
  std::size_t at = 0;
  for (auto _ : state) {
    std::memcpy(buffer.data(), music.data() + at, buffer.size() * sizeof(float));
    at = (at + buffer.size()) % (music.size() - buffer.size());
    benchmark::DoNotOptimize(buffer.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_FxBufferCopyOnly);

}  // namespace
