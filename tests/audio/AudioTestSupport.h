// Sound fixtures and measurements for the audio tests: synthesised tones as
// xWMA files, reading the mix the disk audio driver writes, and the level of
// one frequency in a stretch of samples.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace audiotest {

// A sine of `hz` (0: silence) for `seconds`, all channels alike.
std::vector<std::int16_t> Tone(double hz, double seconds, int rate, int channels, double amplitude = 0.5);
// Concatenation.
std::vector<std::int16_t> Then(std::vector<std::int16_t> a, const std::vector<std::int16_t>& b);
std::vector<std::uint8_t> Xwma(const std::vector<std::int16_t>& pcm, int rate, int channels);

// The amplitude of `hz` in one channel of interleaved samples.
double Level(const float* samples, std::size_t frames, int channels, int channel, double hz, int rate);
double Rms(const float* samples, std::size_t frames, int channels, int channel);

// The file the disk driver writes: interleaved float samples.
class Capture {
 public:
  Capture(std::filesystem::path path, int channels, int rate) : path_(std::move(path)), channels_(channels), rate_(rate) {}
  // Frames written so far.
  std::size_t Frames() const;
  std::vector<float> Read(std::size_t from, std::size_t to) const;
  int channels() const { return channels_; }
  int rate() const { return rate_; }

 private:
  std::filesystem::path path_;
  int channels_;
  int rate_;
};

// Blocks of `block` frames whose RMS (over all channels) is above `threshold`.
std::vector<bool> LoudBlocks(const std::vector<float>& samples, int channels, std::size_t block, double threshold);
// First frame of each run of loud blocks that follows at least `gapBlocks` quiet ones.
std::vector<std::size_t> Onsets(const std::vector<bool>& loud, std::size_t block, std::size_t gapBlocks);

}  // namespace audiotest

namespace audiotest {
// Runs this test executable again as a child process in `mode` (see
// ChildMain); its exit code, or -1 when it did not exit normally.
int RunChild(const std::string& mode, const std::string& marker);
// A test executable that has child modes sets this; it gets the mode and the
// marker path and answers an exit code, or -1 to run the tests.
std::function<int(const std::string& mode, const std::string& marker)>& ChildMode();
}  // namespace audiotest
