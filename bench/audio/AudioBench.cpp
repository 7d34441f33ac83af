// Decoding cost of a long xWMA track, and the game thread's cost of handing
// the effect parameters to every playing sound once per frame.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "SoundCommands.h"
#include "XwmaEncoder.h"
#include "audio/XwmaDecode.h"

namespace {

// Used as 2 * kPi * frequency * t, so each sine's argument is in radians.
constexpr double kPi = 3.14159265358979323846;

// Three minutes of stereo music-like sound: chords that change every second.
const XwmaStream& ThreeMinutes() {
  static XwmaStream stream = [] {
    const int rate = 44100, seconds = 180;
    // Interleaved left and right samples: 44100 * 180 * 2 = 15,876,000 values.
    std::vector<std::int16_t> pcm(static_cast<std::size_t>(rate) * seconds * 2);
    const double roots[] = {261.6, 220.0, 174.6, 196.0};
    for (std::size_t i = 0; i < pcm.size() / 2; ++i) {
      const double t = static_cast<double>(i) / rate;
      // Whole seconds pick the chord: at t = 5.3, 5 % 4 = 1 gives 220.0.
      const double root = roots[static_cast<int>(t) % 4];
      // The three amplitudes sum to at most 0.45, and the gain below is at most 1.0, so a sample
      // peaks near 14,745 and never leaves the int16 range.
      const double v = 0.2 * std::sin(2 * kPi * root * t) + 0.15 * std::sin(2 * kPi * root * 1.26 * t) +
                       0.1 * std::sin(2 * kPi * root * 1.5 * t) * std::exp(-3.0 * std::fmod(t, 0.25));
      // Left and right gains swing opposite each other with sin(t), so the sound pans slowly.
      pcm[2 * i] = static_cast<std::int16_t>(v * 32767 * (0.8 + 0.2 * std::sin(t)));
      pcm[2 * i + 1] = static_cast<std::int16_t>(v * 32767 * (0.8 - 0.2 * std::sin(t)));
    }
    XwmaStream s;
    EncodeXwmaStream(pcm, rate, 2, 128000, &s);
    return s;
  }();
  return stream;
}

void BM_DecodeThreeMinuteStereoTrack(benchmark::State& state) {
  const XwmaStream& s = ThreeMinutes();
  WAVEFORMATEX format;
  // The fixed header is copied out of the start of fmt; the cbSize bytes that follow it are passed
  // separately as extra data.
  std::memcpy(&format, s.fmt.data(), sizeof format);
  double seconds = 0.0;
  for (auto _ : state) {
    // Timed by hand beside the framework's clock so the counter below can divide by play time.
    const auto start = std::chrono::steady_clock::now();
    std::shared_ptr<const plat::DecodedPcm> pcm;
    HRESULT hr = plat::DecodeXwma(format, s.fmt.data() + sizeof format, format.cbSize, s.data.data(),
                                  static_cast<UINT32>(s.data.size()), s.dpds.data(),
                                  static_cast<UINT32>(s.dpds.size()), &pcm);
    if (FAILED(hr)) state.SkipWithError("decoding failed");
    benchmark::DoNotOptimize(pcm);
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  // Seconds of decoding per second of playing (goal: below 0.05).
  state.counters["share_of_play_time"] = seconds / (static_cast<double>(state.iterations()) * 180.0);
}
BENCHMARK(BM_DecodeThreeMinuteStereoTrack)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SetAllSoundParamsWithEightPlaying(benchmark::State& state) {
  // Runs once for every run of this benchmark, so the eight sounds are loaded and started only
  // once.
  static bool ready = [] {
    if (!StartAudio()) return false;
    // Static, so the encoded bytes handed to LoadSound last as long as the program.
    static std::vector<std::vector<std::uint8_t>> files;
    for (int i = 0; i < 8; ++i) {
      std::vector<std::int16_t> pcm(44100 * 2);
      // Each sound gets its own pitch from the step 0.03 * (i + 1) per sample.
      for (std::size_t k = 0; k < pcm.size(); ++k) pcm[k] = static_cast<std::int16_t>(8000 * std::sin(k * 0.03 * (i + 1)));
      files.push_back(EncodeXwma(pcm, 44100, 1));
      const std::wstring key = L"bench" + std::to_wstring(i);
      if (!LoadSound(key, files.back().data(), static_cast<UINT32>(files.back().size()), true)) return false;
      if (!StartSound(key)) return false;
    }
    return true;
  }();
  // If any load or start failed, every run of this benchmark skips.
  if (!ready) {
    state.SkipWithError("the engine did not come up");
    return;
  }
  AudioEffectParams params;
  for (auto _ : state) {
    // Flips WetDryMix between 0 and 1, so consecutive calls never hand over the same value.
    params.echo.WetDryMix = params.echo.WetDryMix > 0.5f ? 0.0f : 1.0f;
    benchmark::DoNotOptimize(SetAllSoundParams(params));
  }
}
BENCHMARK(BM_SetAllSoundParamsWithEightPlaying)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  // The silent driver: the mix runs, nothing is heard.
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
