/*
 * Dispatches header reading and decoding to the per-format readers by content, holds the shared
 * size limit, and resamples images. Resize gets per-axis tap lists from Taps. It filters
 * horizontally into a float buffer with one row per source row, then vertically into the output,
 * carrying premultiplied colour between the passes.
 */
#include "Image.h"

#include <algorithm>
#include <cmath>

namespace plat::image {

bool SizeAcceptable(std::uint64_t width, std::uint64_t height) {
  // The product is formed in 64 bits after both sides pass kMaxSide.
  return width > 0 && height > 0 && width <= kMaxSide && height <= kMaxSide && width * height <= kMaxPixels;
}

// PNG, JPEG, BMP and DDS announce themselves; a TGA has no signature, so it
// is what is left when its header looks sane.
bool ReadInfo(const std::uint8_t* data, std::size_t size, Info& info) {
  if (!data || size == 0) return false;
  if (IsPng(data, size)) return ReadPngInfo(data, size, info);
  if (IsJpeg(data, size)) return ReadJpegInfo(data, size, info);
  if (IsDds(data, size)) return ReadDdsInfo(data, size, info);
  if (IsBmp(data, size)) return ReadBmpInfo(data, size, info);
  // Anything unrecognised above is handed to the TGA reader to accept or refuse.
  return ReadTgaInfo(data, size, info);
}

bool Decode(const std::uint8_t* data, std::size_t size, Image& out) {
  if (!data || size == 0) return false;
  if (IsPng(data, size)) return DecodePng(data, size, out);
  if (IsJpeg(data, size)) return DecodeJpeg(data, size, out);
  if (IsDds(data, size)) return DecodeDds(data, size, out);
  if (IsBmp(data, size)) return DecodeBmp(data, size, out);
  return DecodeTga(data, size, out);
}

namespace {

struct Tap {
  std::uint32_t index;
  float weight;
};

// For each destination position, the source positions and their weights.
std::vector<std::vector<Tap>> Taps(std::uint32_t src, std::uint32_t dst, Filter filter) {
  std::vector<std::vector<Tap>> taps(dst);
  double scale = double(src) / double(dst);
  for (std::uint32_t d = 0; d < dst; ++d) {
    // Maps the destination pixel centre into source coordinates; e.g. 4 to 2 gives scale 2, and d
    // 0 centres at 0.5.
    double centre = (d + 0.5) * scale - 0.5;
    if (filter == Filter::Point) {
      // Nearest texel: floor((d + 0.5) * scale), clamped into the source.
      auto s = static_cast<std::int64_t>(std::floor((d + 0.5) * scale));
      s = std::clamp<std::int64_t>(s, 0, src - 1);
      taps[d].push_back({static_cast<std::uint32_t>(s), 1.0f});
      continue;
    }
    // At least 1 so enlarging blends neighbours. For 4 to 2, d 0 gets weights 0.25, 0.75, 0.75 and
    // 0.25 at sources -1 to 2, with -1 clamped to 0.
    double radius = std::max(1.0, scale);
    auto first = static_cast<std::int64_t>(std::floor(centre - radius));
    auto last = static_cast<std::int64_t>(std::ceil(centre + radius));
    double total = 0;
    for (std::int64_t s = first; s <= last; ++s) {
      double w = 1.0 - std::abs(double(s) - centre) / radius;
      if (w <= 0) continue;
      auto clamped = static_cast<std::uint32_t>(std::clamp<std::int64_t>(s, 0, src - 1));
      taps[d].push_back({clamped, static_cast<float>(w)});
      total += w;
    }
    // Normalising makes the weights sum to 1: 0.125, 0.375, 0.375 and 0.125 in that example.
    for (Tap& t : taps[d]) t.weight = static_cast<float>(t.weight / total);
  }
  return taps;
}

}  // namespace

Image Resize(const Image& src, std::uint32_t width, std::uint32_t height, Filter filter) {
  Image out;
  out.width = width;
  out.height = height;
  out.rgba.assign(std::size_t(width) * height * 4, 0);
  // An empty source or target returns zero-filled pixels of the requested size.
  if (src.width == 0 || src.height == 0 || width == 0 || height == 0) return out;
  auto tx = Taps(src.width, width, filter);
  auto ty = Taps(src.height, height, filter);

  // Filter in premultiplied form so transparent texels lend no colour.
  std::vector<float> rows(std::size_t(width) * src.height * 4, 0.0f);
  for (std::uint32_t y = 0; y < src.height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      float acc[4] = {0, 0, 0, 0};
      for (const Tap& t : tx[x]) {
        const std::uint8_t* p = src.Pixel(t.index, y);
        float a = p[3] / 255.0f;
        acc[0] += t.weight * p[0] * a;
        acc[1] += t.weight * p[1] * a;
        acc[2] += t.weight * p[2] * a;
        acc[3] += t.weight * p[3];
      }
      std::copy(acc, acc + 4, rows.begin() + (std::size_t(y) * width + x) * 4);
    }
  }
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      float acc[4] = {0, 0, 0, 0};
      for (const Tap& t : ty[y]) {
        const float* p = &rows[(std::size_t(t.index) * width + x) * 4];
        for (int c = 0; c < 4; ++c) acc[c] += t.weight * p[c];
      }
      std::uint8_t* d = out.Pixel(x, y);
      float alpha = acc[3];
      for (int c = 0; c < 3; ++c) {
        // Divides the premultiplied colour back out; zero alpha gives black.
        float v = alpha > 0.0f ? acc[c] * 255.0f / alpha : 0.0f;
        d[c] = static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L));
      }
      d[3] = static_cast<std::uint8_t>(std::clamp(std::lround(alpha), 0L, 255L));
    }
  }
  return out;
}

}  // namespace plat::image
