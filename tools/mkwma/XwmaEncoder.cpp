/*
 * Encodes interleaved 16-bit PCM with libavcodec's wmav2 encoder and packs it as an xWMA RIFF
 * file. EncodeXwmaStream feeds planar-float frames, padded with silence at both ends, and stores
 * each packet as one fixed-size block. It then derives the cumulative byte table and format header
 * from the opened encoder. BuildXwmaFile wraps the three parts in chunks.
 */
#include "XwmaEncoder.h"

#include <algorithm>
#include <cstring>
#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/frame.h>
}

namespace {

// These are unique_ptr deleters. The libav free functions null the pointer they are given, here
// only the deleter's own copy.
struct ContextDeleter {
  void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameDeleter {
  void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketDeleter {
  void operator()(AVPacket* p) const { av_packet_free(&p); }
};

// Little-endian writers: Put16 writes the low 16 bits, low byte first, and Put32 writes the low
// half, then the high half.
void Put16(std::vector<std::uint8_t>& v, std::uint32_t x) {
  v.push_back(static_cast<std::uint8_t>(x));
  v.push_back(static_cast<std::uint8_t>(x >> 8));
}
void Put32(std::vector<std::uint8_t>& v, std::uint32_t x) {
  Put16(v, x & 0xFFFF);
  Put16(v, x >> 16);
}
void PutId(std::vector<std::uint8_t>& v, const char* id) {
  for (int i = 0; i < 4; ++i) v.push_back(static_cast<std::uint8_t>(id[i]));
}

// Always returns false, so callers can fail in one `return`. With a null `error` the message is
// dropped.
bool Fail(std::string* error, const std::string& text) {
  if (error) *error = text;
  return false;
}

}  // namespace

bool EncodeXwmaStream(const std::vector<std::int16_t>& pcm, int sampleRate, int channels, int bitRate,
                      XwmaStream* out, std::string* error) {
  // Input must hold whole sample frames, so odd-length stereo is refused.
  if (!out || channels < 1 || channels > 2 || pcm.size() % channels) return Fail(error, "bad input");
  const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_WMAV2);
  if (!codec) return Fail(error, "no wmav2 encoder");
  std::unique_ptr<AVCodecContext, ContextDeleter> ctx(avcodec_alloc_context3(codec));
  if (!ctx) return Fail(error, "out of memory");
  ctx->sample_rate = sampleRate;
  av_channel_layout_default(&ctx->ch_layout, channels);
  ctx->bit_rate = bitRate;
  ctx->sample_fmt = AV_SAMPLE_FMT_FLTP;
  if (avcodec_open2(ctx.get(), codec, nullptr) < 0) return Fail(error, "the encoder refused the format");
  // Frame and packet sizes are only known once the encoder is open.
  const int frameSize = ctx->frame_size;
  const int blockAlign = ctx->block_align;
  if (frameSize <= 0 || blockAlign <= 0) return Fail(error, "encoder without frame or packet size");

  std::unique_ptr<AVFrame, FrameDeleter> frame(av_frame_alloc());
  std::unique_ptr<AVPacket, PacketDeleter> packet(av_packet_alloc());
  frame->nb_samples = frameSize;
  frame->format = AV_SAMPLE_FMT_FLTP;
  av_channel_layout_copy(&frame->ch_layout, &ctx->ch_layout);
  frame->sample_rate = sampleRate;
  if (av_frame_get_buffer(frame.get(), 0) < 0) return Fail(error, "out of memory");

  out->data.clear();
  std::size_t packets = 0;
  auto drain = [&]() -> bool {
    for (;;) {
      int r = avcodec_receive_packet(ctx.get(), packet.get());
      // EAGAIN means the encoder needs more input and EOF means it has been flushed. Both end the
      // drain without error.
      if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return true;
      if (r < 0) return false;
      // Every packet is one block of the stream.
      std::vector<std::uint8_t> block(static_cast<std::size_t>(blockAlign), 0);
      // Each packet is cut or zero-padded to blockAlign bytes, so the data chunk is an array of
      // equal blocks.
      std::memcpy(block.data(), packet->data, std::min(packet->size, blockAlign));
      out->data.insert(out->data.end(), block.begin(), block.end());
      ++packets;
      av_packet_unref(packet.get());
    }
  };

  // The decoder's output starts one frame into the stream: lead in with a
  // frame of silence, and flush the end out with another.
  const std::size_t frames = pcm.size() / channels;
  const std::size_t lead = static_cast<std::size_t>(frameSize);
  const std::size_t total = lead + frames + static_cast<std::size_t>(frameSize);
  // This sends ceil(total / frameSize) frames. With frameSize 2048 and 100 input frames, total is
  // 4196, so three frames go out and the last is all silence.
  for (std::size_t start = 0; start < total; start += frameSize) {
    // The encoder may still share the previous buffer, so the frame must own it again before it is
    // refilled.
    if (av_frame_make_writable(frame.get()) < 0) return Fail(error, "frame not writable");
    for (int c = 0; c < channels; ++c) {
      auto* dst = reinterpret_cast<float*>(frame->extended_data[c]);
      for (int i = 0; i < frameSize; ++i) {
        std::size_t at = start + i;
        // Outside the input span the value is silence; inside it, -32768..32767 maps onto [-1, 1).
        dst[i] = at >= lead && at - lead < frames ? pcm[(at - lead) * channels + c] / 32768.0f : 0.0f;
      }
    }
    frame->pts = static_cast<std::int64_t>(start);
    if (avcodec_send_frame(ctx.get(), frame.get()) < 0) return Fail(error, "encoding failed");
    if (!drain()) return Fail(error, "encoding failed");
  }
  // A null frame flushes the encoder, and the following drain collects its last packets.
  avcodec_send_frame(ctx.get(), nullptr);
  if (!drain()) return Fail(error, "encoding failed");
  if (packets == 0) return Fail(error, "no packets");

  const std::uint32_t frameBytes = static_cast<std::uint32_t>(frameSize * channels * 2);
  const std::uint32_t totalBytes = static_cast<std::uint32_t>(frames * channels * 2);
  out->dpds.clear();
  for (std::size_t i = 0; i < packets; ++i) {
    // Entry i is the PCM byte count decoded after packet i, capped at the input size; stereo with
    // frameSize 2048 adds 8192 per packet. The last entry is then forced to the exact input size.
    out->dpds.push_back(std::min<std::uint32_t>(static_cast<std::uint32_t>(i + 1) * frameBytes, totalBytes));
  }
  out->dpds.back() = totalBytes;

  out->fmt.clear();
  Put16(out->fmt, 0x0161);
  Put16(out->fmt, static_cast<std::uint32_t>(channels));
  Put32(out->fmt, static_cast<std::uint32_t>(sampleRate));
  // Average bytes per second, for example 16000 for 128000 bps, followed by the block size and 16
  // bits per sample.
  Put32(out->fmt, static_cast<std::uint32_t>(bitRate / 8));
  Put16(out->fmt, static_cast<std::uint32_t>(blockAlign));
  Put16(out->fmt, 16);
  // xWMA keeps the decoder's first six flag bytes (flags2 at offset 4).
  const int extra = std::min(ctx->extradata_size, 6);
  // cbSize counts the extradata bytes that follow, at most six.
  Put16(out->fmt, static_cast<std::uint32_t>(extra));
  if (extra > 0) out->fmt.insert(out->fmt.end(), ctx->extradata, ctx->extradata + extra);
  return true;
}

std::vector<std::uint8_t> BuildXwmaFile(const XwmaStream& s) {
  std::vector<std::uint8_t> body;
  PutId(body, "XWMA");
  // Each chunk is written as its id, its unpadded size and its bytes, plus one pad byte if the
  // size is odd, so the next chunk starts on an even offset.
  auto chunk = [&](const char* id, const std::uint8_t* bytes, std::size_t size) {
    PutId(body, id);
    Put32(body, static_cast<std::uint32_t>(size));
    body.insert(body.end(), bytes, bytes + size);
    if (size & 1) body.push_back(0);
  };
  chunk("fmt ", s.fmt.data(), s.fmt.size());
  chunk("dpds", reinterpret_cast<const std::uint8_t*>(s.dpds.data()), s.dpds.size() * 4);
  chunk("data", s.data.data(), s.data.size());
  std::vector<std::uint8_t> file;
  PutId(file, "RIFF");
  // The RIFF size counts everything after it: the XWMA form type and all chunks with their
  // padding.
  Put32(file, static_cast<std::uint32_t>(body.size()));
  file.insert(file.end(), body.begin(), body.end());
  return file;
}

std::vector<std::uint8_t> EncodeXwma(const std::vector<std::int16_t>& pcm, int sampleRate, int channels, int bitRate,
                                     std::string* error) {
  XwmaStream s;
  if (!EncodeXwmaStream(pcm, sampleRate, channels, bitRate, &s, error)) return {};
  return BuildXwmaFile(s);
}
