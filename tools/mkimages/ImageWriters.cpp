/*
 * Encodes straight RGBA bytes into file bytes held in memory. EncodeDds writes a fixed 128-byte
 * header and reorders each pixel to B, G, R, A. EncodePng packs 3 or 4 channels per pixel and
 * drives libpng through two callbacks. One write callback appends output to a vector. One error
 * callback longjmps back into EncodePng.
 */
#include "ImageWriters.h"

#include <png.h>

#include <cstring>

namespace mkimages {

namespace {

// Little-endian: 0x0000FF00 is written as 00 FF 00 00.
void Put32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Header values of an uncompressed, single-level 2D texture.
constexpr std::uint32_t kHeaderSize = 124;
constexpr std::uint32_t kCaps = 0x1, kHeight = 0x2, kWidth = 0x4, kPitch = 0x8, kPixelFormat = 0x1000;
constexpr std::uint32_t kPixelFormatSize = 32;
constexpr std::uint32_t kAlphaPixels = 0x1, kRgb = 0x40;
constexpr std::uint32_t kCapsTexture = 0x1000;

struct PngSink {
  std::vector<std::uint8_t>* out;
};

// Appends each chunk libpng emits to the vector the sink points at.
void PngWrite(png_structp png, png_bytep data, png_size_t size) {
  auto* sink = static_cast<PngSink*>(png_get_io_ptr(png));
  sink->out->insert(sink->out->end(), data, data + size);
}

// Nothing to flush, since output goes to memory.
void PngFlush(png_structp) {}

// The error pointer is the string EncodePng passed in, so the message reaches the caller.
// png_longjmp returns to the setjmp in EncodePng, which cleans up.
void PngError(png_structp png, png_const_charp message) {
  auto* error = static_cast<std::string*>(png_get_error_ptr(png));
  *error = message;
  png_longjmp(png, 1);
}

// Warnings are discarded.
void PngWarning(png_structp, png_const_charp) {}

}  // namespace

std::vector<std::uint8_t> EncodeDds(int width, int height, const std::vector<std::uint8_t>& rgba) {
  const std::size_t pixels = static_cast<std::size_t>(width) * height;
  // 128 bytes hold the 4-byte magic plus the 124-byte header, then the pixels follow with no row
  // padding.
  std::vector<std::uint8_t> out(128 + pixels * 4, 0);
  std::memcpy(out.data(), "DDS ", 4);
  Put32(out, 4, kHeaderSize);
  Put32(out, 8, kCaps | kHeight | kWidth | kPitch | kPixelFormat);
  Put32(out, 12, static_cast<std::uint32_t>(height));
  Put32(out, 16, static_cast<std::uint32_t>(width));
  Put32(out, 20, static_cast<std::uint32_t>(width) * 4);  // bytes per row
  // Offset 76 begins the pixel-format block; the masks below describe 32-bit A8R8G8B8.
  Put32(out, 76, kPixelFormatSize);
  Put32(out, 80, kRgb | kAlphaPixels);
  Put32(out, 88, 32);
  Put32(out, 92, 0x00FF0000);
  Put32(out, 96, 0x0000FF00);
  Put32(out, 100, 0x000000FF);
  Put32(out, 104, 0xFF000000);
  Put32(out, 108, kCapsTexture);
  // Each pixel is the little-endian 32-bit value 0xAARRGGBB: B, G, R, A.
  for (std::size_t i = 0; i < pixels; ++i) {
    std::uint8_t* p = &out[128 + i * 4];
    p[0] = rgba[i * 4 + 2];
    p[1] = rgba[i * 4 + 1];
    p[2] = rgba[i * 4 + 0];
    p[3] = rgba[i * 4 + 3];
  }
  return out;
}

std::vector<std::uint8_t> EncodePng(int width, int height, const std::vector<std::uint8_t>& rgba, bool keepAlpha,
                                    std::string& error) {
  std::vector<std::uint8_t> out;
  const int channels = keepAlpha ? 4 : 3;
  std::vector<std::uint8_t> rows(static_cast<std::size_t>(width) * height * channels);
  for (std::size_t i = 0, n = static_cast<std::size_t>(width) * height; i < n; ++i) {
    // When alpha is dropped, the first three channels are kept, so the R, G, B order stays.
    for (int c = 0; c < channels; ++c) rows[i * channels + c] = rgba[i * 4 + c];
  }
  std::vector<png_bytep> rowPointers(height);
  for (int y = 0; y < height; ++y) rowPointers[y] = &rows[static_cast<std::size_t>(y) * width * channels];

  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &error, PngError, PngWarning);
  if (!png) {
    error = "png_create_write_struct failed";
    return {};
  }
  png_infop info = png_create_info_struct(png);
  PngSink sink{&out};
  // Everything libpng touches after a longjmp must not be a local that
  // changes below, so the buffers above are all set up first.
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    // After a libpng error, PngError has already filled error. Otherwise the info struct was
    // missing and the message is set here.
    if (error.empty()) error = "png_create_info_struct failed";
    return {};
  }
  png_set_write_fn(png, &sink, PngWrite, PngFlush);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               keepAlpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_compression_level(png, 3);
  png_set_rows(png, info, rowPointers.data());
  png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

}  // namespace mkimages
