#include <png.h>

#include <cstring>

#include "Image.h"

namespace plat::image {

bool IsPng(const std::uint8_t* data, std::size_t size) {
  static const std::uint8_t kSig[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  return size >= 8 && std::memcmp(data, kSig, 8) == 0;
}

namespace {
SourceFormat FormatOf(png_uint_32 flags) {
  if (flags & PNG_FORMAT_FLAG_COLORMAP) return SourceFormat::P8;
  bool alpha = flags & PNG_FORMAT_FLAG_ALPHA;
  if (!(flags & PNG_FORMAT_FLAG_COLOR)) return alpha ? SourceFormat::A8L8 : SourceFormat::L8;
  return alpha ? SourceFormat::A8R8G8B8 : SourceFormat::R8G8B8;
}

// libpng sizes its buffer for a chunk by the chunk's length field before
// reading it, so a few bytes claiming a 2 GB text chunk cost 2 GB. A chunk
// (with its CRC) that does not fit in the bytes left is refused first; such
// a file is truncated or damaged and would fail to read anyway.
bool ChunksFit(const std::uint8_t* data, std::size_t size) {
  std::size_t pos = 8;
  while (size - pos >= 8) {
    const std::uint32_t length = std::uint32_t(data[pos]) << 24 | std::uint32_t(data[pos + 1]) << 16 |
                                 std::uint32_t(data[pos + 2]) << 8 | data[pos + 3];
    if (length > size - pos - 8 || size - pos - 8 - length < 4) return false;
    if (std::memcmp(data + pos + 4, "IEND", 4) == 0) return true;
    pos += 12 + std::size_t(length);
  }
  return true;
}

bool Begin(const std::uint8_t* data, std::size_t size, png_image& img) {
  if (!IsPng(data, size) || !ChunksFit(data, size)) return false;
  std::memset(&img, 0, sizeof img);
  img.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&img, data, size)) return false;
  if (!SizeAcceptable(img.width, img.height)) {
    png_image_free(&img);
    return false;
  }
  return true;
}
}  // namespace

bool ReadPngInfo(const std::uint8_t* data, std::size_t size, Info& info) {
  png_image img;
  if (!Begin(data, size, img)) return false;
  info = Info{};
  info.file = FileFormat::Png;
  info.width = img.width;
  info.height = img.height;
  // The colour-map flag is only set when asked for; a palette file says so
  // through its colour type in the header instead.
  png_uint_32 flags = img.format;
  if (size > 25 && data[25] == 3) flags |= PNG_FORMAT_FLAG_COLORMAP;
  info.format = FormatOf(flags);
  png_image_free(&img);
  return true;
}

bool DecodePng(const std::uint8_t* data, std::size_t size, Image& out) {
  png_image img;
  if (!Begin(data, size, img)) return false;
  img.format = PNG_FORMAT_RGBA;
  out.width = img.width;
  out.height = img.height;
  out.rgba.assign(PNG_IMAGE_SIZE(img), 0);
  bool ok = png_image_finish_read(&img, nullptr, out.rgba.data(), 0, nullptr) != 0;
  png_image_free(&img);
  return ok;
}

}  // namespace plat::image
