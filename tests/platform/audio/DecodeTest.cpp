// xWMA decoding: what the encoder wrote comes back at its length, rate and
// pitch.
#include <gtest/gtest.h>

#include <cstring>

#include "AudioTestSupport.h"
#include "XwmaEncoder.h"
#include "audio/XwmaDecode.h"

namespace {

// One tone to encode: its sample rate, channel count, length in seconds and frequency.
struct Row {
  int rate;
  int channels;
  double seconds;
  double hz;
};

// Each row is encoded at 128000 bits per second and then decoded again.
TEST(XwmaDecode, GivesBackTheSoundAtItsPlayLength) {
  for (const Row& r : {Row{44100, 2, 1.0, 1000}, Row{22050, 1, 0.7, 440}, Row{48000, 2, 0.3, 3000}}) {
    SCOPED_TRACE(testing::Message() << r.rate << " Hz, " << r.channels << " channels");
    XwmaStream s;
    ASSERT_TRUE(EncodeXwmaStream(audiotest::Tone(r.hz, r.seconds, r.rate, r.channels, 0.5), r.rate, r.channels,
                                 128000, &s));
    WAVEFORMATEX f;
    // The format blob starts with a WAVEFORMATEX, and its cbSize extra bytes follow it; they are
    // passed separately.
    std::memcpy(&f, s.fmt.data(), sizeof f);
    EXPECT_EQ(f.cbSize, 6);
    std::shared_ptr<const plat::DecodedPcm> pcm;
    ASSERT_EQ(plat::DecodeXwma(f, s.fmt.data() + sizeof f, f.cbSize, s.data.data(), static_cast<UINT32>(s.data.size()),
                               s.dpds.data(), static_cast<UINT32>(s.dpds.size()), &pcm),
              S_OK);
    // The decoded size must equal the last entry of the packet table, which counts the decoded
    // bytes up to the end.
    EXPECT_EQ(pcm->ByteSize(), s.dpds.back());
    EXPECT_EQ(pcm->channels, r.channels);
    const std::size_t frames = pcm->samples.size() / r.channels;
    // The frame count must be exact, e.g. 0.7 s at 22050 Hz gives 15435 frames.
    EXPECT_EQ(frames, static_cast<std::size_t>(r.seconds * r.rate));
    std::vector<float> f32(pcm->samples.begin(), pcm->samples.end());
    // The 16-bit samples are scaled into [-1, 1) so that Level reads the 0.5 amplitude of the
    // tone.
    for (float& v : f32) v /= 32768.0f;
    const std::size_t mid = frames / 4;
    // Measured over the middle half, starting a quarter in, on the last channel at the tone's
    // frequency; the line below measures channel 0 at 1.37 times that frequency, where nothing
    // should be.
    const double at = audiotest::Level(f32.data() + mid * r.channels, frames / 2, r.channels, r.channels - 1, r.hz, r.rate);
    const double off = audiotest::Level(f32.data() + mid * r.channels, frames / 2, r.channels, 0, r.hz * 1.37, r.rate);
    EXPECT_NEAR(at, 0.5, 0.05);
    EXPECT_LT(off, 0.02);
  }
}

// Three bad inputs: a PCM tag, a block alignment of zero and an empty packet table. Each one
// fails, and the output stays null.
TEST(XwmaDecode, RefusesWhatIsNotWma) {
  WAVEFORMATEX pcm{WAVE_FORMAT_PCM, 2, 44100, 176400, 4, 16, 0};
  BYTE data[64] = {};
  UINT32 table[1] = {64};
  std::shared_ptr<const plat::DecodedPcm> out;
  EXPECT_EQ(plat::DecodeXwma(pcm, nullptr, 0, data, sizeof data, table, 1, &out), E_INVALIDARG);
  WAVEFORMATEX noBlock{WAVE_FORMAT_WMAUDIO2, 2, 44100, 16000, 0, 16, 0};
  EXPECT_EQ(plat::DecodeXwma(noBlock, nullptr, 0, data, sizeof data, table, 1, &out), E_INVALIDARG);
  WAVEFORMATEX wma{WAVE_FORMAT_WMAUDIO2, 2, 44100, 16000, 64, 16, 0};
  EXPECT_EQ(plat::DecodeXwma(wma, nullptr, 0, data, sizeof data, table, 0, &out), E_INVALIDARG);
  EXPECT_EQ(out, nullptr);
}

}  // namespace
