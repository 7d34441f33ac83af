// Image file decoding for the texture loader and the window icon: PNG
// (libpng), JPEG (libjpeg), BMP, TGA, DDS and ICO, each recognised by its
// content rather than its name. Every decoder produces 8-bit RGBA rows, top
// row first; formats without alpha read alpha 255.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "InputLimits.h"

namespace plat::image {

enum class FileFormat { Bmp = 0, Jpg = 1, Tga = 2, Png = 3, Dds = 4 };

// The pixel layout a file stores, named as the texture formats name them.
enum class SourceFormat {
  R8G8B8,
  A8R8G8B8,
  X8R8G8B8,
  R5G6B5,
  X1R5G5B5,
  A1R5G5B5,
  A4R4G4B4,
  X4R4G4B4,
  A8B8G8R8,
  X8B8G8R8,
  L8,
  A8L8,
  A8,
  P8,
  Dxt1,
  Dxt3,
  Dxt5,
};

struct Info {
  FileFormat file = FileFormat::Bmp;
  SourceFormat format = SourceFormat::A8R8G8B8;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t mipLevels = 1;
};

struct Image {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgba;  // width * height * 4 bytes

  std::uint8_t* Pixel(std::uint32_t x, std::uint32_t y) { return rgba.data() + (std::size_t(y) * width + x) * 4; }
  const std::uint8_t* Pixel(std::uint32_t x, std::uint32_t y) const {
    return rgba.data() + (std::size_t(y) * width + x) * 4;
  }
};

// Headers that claim more than this are refused before anything is allocated.
constexpr std::uint32_t kMaxSide = limits::kMaxImageSide;
constexpr std::uint64_t kMaxPixels = limits::kMaxImagePixels;
bool SizeAcceptable(std::uint64_t width, std::uint64_t height);

// Reads only the header. False for data that is not a supported image.
bool ReadInfo(const std::uint8_t* data, std::size_t size, Info& info);
// Decodes the first image (the top mip level of a DDS). False for truncated
// or malformed data; `out` is then unspecified.
bool Decode(const std::uint8_t* data, std::size_t size, Image& out);

// The best picture of an icon file (the largest, then the deepest); its
// entries may hold PNG data or a bottom-up bitmap with an AND mask.
bool DecodeIco(const std::uint8_t* data, std::size_t size, Image& out);

// Resampling into a new size: nearest texel, or a tent filter that widens
// with the reduction so a shrunk picture averages what it covers.
enum class Filter { Point, Smooth };
Image Resize(const Image& src, std::uint32_t width, std::uint32_t height, Filter filter);

// Per-format entry points, also used by DecodeIco.
bool ReadPngInfo(const std::uint8_t* data, std::size_t size, Info& info);
bool DecodePng(const std::uint8_t* data, std::size_t size, Image& out);
bool ReadJpegInfo(const std::uint8_t* data, std::size_t size, Info& info);
bool DecodeJpeg(const std::uint8_t* data, std::size_t size, Image& out);
bool ReadBmpInfo(const std::uint8_t* data, std::size_t size, Info& info);
bool DecodeBmp(const std::uint8_t* data, std::size_t size, Image& out);
// A bitmap without its file header, as icons store it: `height` counts the
// colour rows and the AND-mask rows, so the picture is half as tall.
bool DecodeIconDib(const std::uint8_t* data, std::size_t size, Image& out);
bool ReadTgaInfo(const std::uint8_t* data, std::size_t size, Info& info);
bool DecodeTga(const std::uint8_t* data, std::size_t size, Image& out);
bool ReadDdsInfo(const std::uint8_t* data, std::size_t size, Info& info);
bool DecodeDds(const std::uint8_t* data, std::size_t size, Image& out);

bool IsPng(const std::uint8_t* data, std::size_t size);
bool IsJpeg(const std::uint8_t* data, std::size_t size);
bool IsBmp(const std::uint8_t* data, std::size_t size);
bool IsDds(const std::uint8_t* data, std::size_t size);

}  // namespace plat::image
