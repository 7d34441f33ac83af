#include "XwmaDecode.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "InputLimits.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/frame.h>
}

namespace plat {
namespace {

// The most one packet can decode to, per channel: WMA packs at most 16
// frames into a packet (a 4-bit count and one frame carried over from the
// packet before), and no frame is longer than 8192 samples.
constexpr std::uint64_t kMaxSamplesPerPacket = 16 * 8192;
// What the buffer starts with per packet: a usual frame's length. It grows
// with what is decoded beyond that.
constexpr std::uint64_t kUsualSamplesPerPacket = 2048;

struct CodecContextDeleter {
  void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameDeleter {
  void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketDeleter {
  void operator()(AVPacket* p) const { av_packet_free(&p); }
};

inline std::int16_t ToS16(float v) {
  if (!(v == v)) return 0;
  float scaled = v * 32768.0f;
  if (scaled >= 32767.0f) return 32767;
  if (scaled <= -32768.0f) return -32768;
  return static_cast<std::int16_t>(std::lrintf(scaled));
}

// Appends one decoded frame, interleaved, as 16-bit samples.
void AppendFrame(const AVFrame* frame, int channels, std::vector<std::int16_t>& out) {
  const int n = frame->nb_samples;
  const auto fmt = static_cast<AVSampleFormat>(frame->format);
  const std::size_t base = out.size();
  out.resize(base + static_cast<std::size_t>(n) * channels);
  std::int16_t* dst = out.data() + base;
  for (int c = 0; c < channels; ++c) {
    for (int i = 0; i < n; ++i) {
      std::int16_t v = 0;
      switch (fmt) {
        case AV_SAMPLE_FMT_FLTP: v = ToS16(reinterpret_cast<const float*>(frame->extended_data[c])[i]); break;
        case AV_SAMPLE_FMT_FLT: v = ToS16(reinterpret_cast<const float*>(frame->extended_data[0])[i * channels + c]); break;
        case AV_SAMPLE_FMT_S16P: v = reinterpret_cast<const std::int16_t*>(frame->extended_data[c])[i]; break;
        case AV_SAMPLE_FMT_S16: v = reinterpret_cast<const std::int16_t*>(frame->extended_data[0])[i * channels + c]; break;
        default: break;
      }
      dst[static_cast<std::size_t>(i) * channels + c] = v;
    }
  }
}

}  // namespace

HRESULT DecodeXwma(const WAVEFORMATEX& format, const BYTE* extra, UINT32 extraSize, const BYTE* packets,
                   UINT32 bytes, const UINT32* cumulativeBytes, UINT32 packetCount,
                   std::shared_ptr<const DecodedPcm>* out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  AVCodecID id;
  if (format.wFormatTag == WAVE_FORMAT_WMAUDIO2) id = AV_CODEC_ID_WMAV2;
  else if (format.wFormatTag == WAVE_FORMAT_WMAUDIO3) id = AV_CODEC_ID_WMAPRO;
  else return E_INVALIDARG;
  if (format.nBlockAlign == 0 || format.nChannels == 0 || format.nChannels > XAUDIO2_MAX_AUDIO_CHANNELS ||
      format.nSamplesPerSec < XAUDIO2_MIN_SAMPLE_RATE || format.nSamplesPerSec > XAUDIO2_MAX_SAMPLE_RATE ||
      (bytes && !packets) || (packetCount && !cumulativeBytes) || packetCount == 0) {
    return E_INVALIDARG;
  }

  const AVCodec* codec = avcodec_find_decoder(id);
  if (!codec) return XAUDIO2_E_XMA_DECODER_ERROR;
  std::unique_ptr<AVCodecContext, CodecContextDeleter> ctx(avcodec_alloc_context3(codec));
  if (!ctx) return E_OUTOFMEMORY;
  ctx->sample_rate = static_cast<int>(format.nSamplesPerSec);
  av_channel_layout_default(&ctx->ch_layout, format.nChannels);
  ctx->bit_rate = static_cast<std::int64_t>(format.nAvgBytesPerSec) * 8;
  ctx->block_align = format.nBlockAlign;

  // The decoder's flags: the fmt chunk's own when it has them, else what
  // xWMA files without them were encoded with.
  std::vector<BYTE> flags;
  if (extra && extraSize > 0) {
    flags.assign(extra, extra + extraSize);
  } else if (id == AV_CODEC_ID_WMAV2) {
    flags = {0, 0, 0, 0, 0x1F, 0};
  } else {
    flags.assign(18, 0);
  }
  ctx->extradata = static_cast<std::uint8_t*>(av_mallocz(flags.size() + AV_INPUT_BUFFER_PADDING_SIZE));
  if (!ctx->extradata) return E_OUTOFMEMORY;
  std::memcpy(ctx->extradata, flags.data(), flags.size());
  ctx->extradata_size = static_cast<int>(flags.size());

  if (avcodec_open2(ctx.get(), codec, nullptr) < 0) return XAUDIO2_E_XMA_DECODER_ERROR;
  const int channels = format.nChannels;
  if (ctx->ch_layout.nb_channels != channels) return XAUDIO2_E_XMA_DECODER_ERROR;

  auto pcm = std::make_shared<DecodedPcm>();
  pcm->channels = format.nChannels;
  pcm->sampleRate = format.nSamplesPerSec;
  // The packet table says how long the sound plays, but only the packets
  // can make it so: a table that claims more than they can hold is cut to
  // what they can, and a sound longer than the player accepts is refused.
  const UINT32 packetSize = format.nBlockAlign;
  const std::uint64_t packetsInData = bytes / packetSize;
  const std::uint64_t canProduce = packetsInData * kMaxSamplesPerPacket * static_cast<std::uint64_t>(channels);
  const std::uint64_t tableSamples = cumulativeBytes[packetCount - 1] / sizeof(std::int16_t);
  const std::uint64_t want = std::min(tableSamples, canProduce);
  if (want > limits::kMaxSoundSamples) return E_INVALIDARG;
  const std::size_t wantSamples = static_cast<std::size_t>(want);
  pcm->samples.reserve(static_cast<std::size_t>(
      std::min<std::uint64_t>(want, (packetsInData + 1) * kUsualSamplesPerPacket * static_cast<std::uint64_t>(channels))));

  std::unique_ptr<AVFrame, FrameDeleter> frame(av_frame_alloc());
  std::unique_ptr<AVPacket, PacketDeleter> packet(av_packet_alloc());
  if (!frame || !packet) return E_OUTOFMEMORY;
  std::vector<std::uint8_t> packetBuf(format.nBlockAlign + AV_INPUT_BUFFER_PADDING_SIZE, 0);

  bool anyFrame = false;
  auto drain = [&]() -> bool {
    for (;;) {
      int r = avcodec_receive_frame(ctx.get(), frame.get());
      if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return true;
      if (r < 0) return false;
      AppendFrame(frame.get(), channels, pcm->samples);
      anyFrame = true;
      av_frame_unref(frame.get());
    }
  };

  for (UINT32 offset = 0; offset + packetSize <= bytes && pcm->samples.size() < wantSamples;
       offset += packetSize) {
    std::memcpy(packetBuf.data(), packets + offset, packetSize);
    packet->data = packetBuf.data();
    packet->size = static_cast<int>(packetSize);
    int r = avcodec_send_packet(ctx.get(), packet.get());
    // A damaged packet costs its samples, not the whole sound.
    if (r < 0 && r != AVERROR(EAGAIN) && r != AVERROR_INVALIDDATA) return XAUDIO2_E_XMA_DECODER_ERROR;
    if (!drain()) return XAUDIO2_E_XMA_DECODER_ERROR;
  }
  avcodec_send_packet(ctx.get(), nullptr);
  drain();
  if (!anyFrame) return XAUDIO2_E_XMA_DECODER_ERROR;

  pcm->samples.resize(wantSamples, 0);
  // Keep whole sample frames only.
  pcm->samples.resize(pcm->samples.size() - pcm->samples.size() % channels);
  *out = std::move(pcm);
  return S_OK;
}

}  // namespace plat
