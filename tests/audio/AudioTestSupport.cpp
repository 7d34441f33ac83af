/*
 * Helpers for the audio tests. They build 16-bit PCM tones and join them, encode PCM through
 * EncodeXwma, and measure captured interleaved float output by tone level, RMS and loud-block
 * onsets. Capture reads such a file by frame range. RunChild starts the current test binary again
 * with --audio-child and --marker arguments and returns its status; ChildMode holds the function
 * the child's main runs for that mode.
 */
#include "AudioTestSupport.h"

#include <cmath>
#include <fstream>
#include <system_error>

#include "XwmaEncoder.h"

namespace audiotest {

namespace {
constexpr double kPi = 3.14159265358979323846;
}

// Frames are seconds*rate truncated, so 0.5 s at 44100 Hz gives 22050 frames, each channel getting
// the same sample. hz <= 0 gives silence.
std::vector<std::int16_t> Tone(double hz, double seconds, int rate, int channels, double amplitude) {
  const std::size_t frames = static_cast<std::size_t>(seconds * rate);
  std::vector<std::int16_t> pcm(frames * channels);
  for (std::size_t i = 0; i < frames; ++i) {
    const double v = hz > 0 ? amplitude * std::sin(2 * kPi * hz * static_cast<double>(i) / rate) : 0.0;
    for (int c = 0; c < channels; ++c) pcm[i * channels + c] = static_cast<std::int16_t>(std::lround(v * 32767.0));
  }
  return pcm;
}

// `a` is taken by value, so a caller can move its vector in and get it back extended.
std::vector<std::int16_t> Then(std::vector<std::int16_t> a, const std::vector<std::int16_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

std::vector<std::uint8_t> Xwma(const std::vector<std::int16_t>& pcm, int rate, int channels) {
  return EncodeXwma(pcm, rate, channels, 128000);
}

// For v = A·sin(phase) over whole periods, im is about A·frames/2 and re about 0, so the result is
// A; a tone of amplitude 0.5 reads about 0.5.
double Level(const float* s, std::size_t frames, int channels, int channel, double hz, int rate) {
  // Correlation with a sine and a cosine: the amplitude of that component.
  double re = 0.0, im = 0.0;
  for (std::size_t i = 0; i < frames; ++i) {
    const double phase = 2 * kPi * hz * static_cast<double>(i) / rate;
    const double v = s[i * channels + channel];
    re += v * std::cos(phase);
    im += v * std::sin(phase);
  }
  // With zero frames the loop does nothing, and this avoids dividing by zero.
  if (frames == 0) return 0.0;
  return 2.0 * std::sqrt(re * re + im * im) / static_cast<double>(frames);
}

double Rms(const float* s, std::size_t frames, int channels, int channel) {
  double sum = 0.0;
  for (std::size_t i = 0; i < frames; ++i) sum += static_cast<double>(s[i * channels + channel]) * s[i * channels + channel];
  return frames ? std::sqrt(sum / static_cast<double>(frames)) : 0.0;
}

// A trailing partial frame is not counted, and any file_size error, such as a missing file, gives
// 0.
std::size_t Capture::Frames() const {
  std::error_code ec;
  auto size = std::filesystem::file_size(path_, ec);
  if (ec) return 0;
  return static_cast<std::size_t>(size / (sizeof(float) * channels_));
}

// Reads frames [from, to). A short file yields only what was read, cut down to whole frames.
std::vector<float> Capture::Read(std::size_t from, std::size_t to) const {
  std::vector<float> out;
  if (to <= from) return out;
  std::ifstream in(path_, std::ios::binary);
  in.seekg(static_cast<std::streamoff>(from * channels_ * sizeof(float)));
  out.resize((to - from) * channels_);
  in.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(out.size() * sizeof(float)));
  out.resize(static_cast<std::size_t>(in.gcount()) / sizeof(float));
  out.resize(out.size() - out.size() % channels_);
  return out;
}

// A trailing partial block is dropped; 1000 frames in blocks of 256 give 3 flags. Each flag is the
// block's RMS over all channels against threshold.
std::vector<bool> LoudBlocks(const std::vector<float>& samples, int channels, std::size_t block, double threshold) {
  const std::size_t frames = samples.size() / channels;
  std::vector<bool> loud;
  for (std::size_t start = 0; start + block <= frames; start += block) {
    double sum = 0.0;
    for (std::size_t i = start * channels; i < (start + block) * channels; ++i) sum += samples[i] * samples[i];
    loud.push_back(std::sqrt(sum / static_cast<double>(block * channels)) > threshold);
  }
  return loud;
}

// quiet starts at gapBlocks, so a loud first block counts. With gap 2, loud flags L Q L Q Q L give
// onsets at blocks 0 and 5, returned as frames i*block.
std::vector<std::size_t> Onsets(const std::vector<bool>& loud, std::size_t block, std::size_t gapBlocks) {
  std::vector<std::size_t> onsets;
  std::size_t quiet = gapBlocks;
  for (std::size_t i = 0; i < loud.size(); ++i) {
    if (loud[i]) {
      if (quiet >= gapBlocks) onsets.push_back(i * block);
      quiet = 0;
    } else {
      ++quiet;
    }
  }
  return onsets;
}

}  // namespace audiotest

#include <spawn.h>
#include <sys/wait.h>

#include "Waits.h"

extern char** environ;

namespace audiotest {

// Returns -2 if the spawn or the wait fails, -1 if the child did not exit normally, and otherwise
// its exit code.
int RunChild(const std::string& mode, const std::string& marker) {
  std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  std::string modeArg = "--audio-child=" + mode;
  std::string markerArg = "--marker=" + marker;
  char* argv[] = {self.data(), modeArg.data(), markerArg.data(), nullptr};
  pid_t pid = 0;
  if (posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv, environ) != 0) return -2;
  int status = 0;
  const testing::AssertionResult ended = waits::Exit(pid, &status);
  EXPECT_TRUE(ended) << mode;
  if (!ended) return -2;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The function-local static starts empty. main calls it only when set and an --audio-child
// argument is present.
std::function<int(const std::string&, const std::string&)>& ChildMode() {
  static std::function<int(const std::string&, const std::string&)> mode;
  return mode;
}

}  // namespace audiotest
