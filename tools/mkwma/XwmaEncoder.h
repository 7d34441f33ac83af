// Writes xWMA files: 16-bit PCM encoded with libavcodec's WMA 9 (wmav2)
// encoder, in a RIFF "XWMA" file with the encoder's flags in "fmt ", the
// cumulative packet table "dpds" and the packets in "data".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct XwmaStream {
  std::vector<std::uint8_t> fmt;  // WAVEFORMATEX with cbSize and the extra bytes
  std::vector<std::uint32_t> dpds;
  std::vector<std::uint8_t> data;
};

// Encodes interleaved samples. The stream decodes to `pcm` preceded by the
// codec's delay; its play length (the last dpds entry) covers both. False
// with a message when the encoder refuses.
bool EncodeXwmaStream(const std::vector<std::int16_t>& pcm, int sampleRate, int channels, int bitRate,
                      XwmaStream* out, std::string* error = nullptr);

// The RIFF file of a stream; chunks in the usual order (fmt, dpds, data).
std::vector<std::uint8_t> BuildXwmaFile(const XwmaStream& stream);

// Both steps; empty on failure.
std::vector<std::uint8_t> EncodeXwma(const std::vector<std::int16_t>& pcm, int sampleRate, int channels,
                                     int bitRate = 96000, std::string* error = nullptr);
