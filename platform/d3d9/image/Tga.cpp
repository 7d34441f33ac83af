/*
 * Reads TGA files, either to report their size and pixel format or to decode them to RGBA. Parse
 * reads and checks the 18-byte header and works out where the colour map and the pixel data start;
 * both public functions call it first. DecodeTga then turns the colour map into RGBA, copies or
 * run-length expands the stored pixels into a buffer of raw bytes in file order, and finally
 * converts each pixel to RGBA while placing it by the descriptor's orientation bits.
 */
#include "Image.h"
#include "Reader.h"

namespace plat::image {

namespace {

// Header values as read; Parse computes mapOffset and dataOffset from them.
struct Tga {
  unsigned idLength, mapType, type;
  unsigned mapFirst, mapLength, mapDepth;
  unsigned width, height, depth, descriptor;
  std::size_t mapOffset, dataOffset;

  // Types 9, 10 and 11 are the run-length versions of 1, 2 and 3, so BaseType keeps the low three
  // bits: 10 & 7 gives 2.
  bool Rle() const { return type >= 9; }
  unsigned BaseType() const { return type & 7; }  // 1 colour-mapped, 2 true colour, 3 grey
  unsigned AlphaBits() const { return descriptor & 0x0F; }
};

// Returns false for anything shorter than the 18-byte header, an unknown map or image type, an
// unacceptable size, an unsupported depth, or a colour map that runs past the end of the data.
bool Parse(const std::uint8_t* data, std::size_t size, Tga& t) {
  if (size < 18) return false;
  Reader r(data, size);
  t.idLength = r.U8(0);
  t.mapType = r.U8(1);
  t.type = r.U8(2);
  t.mapFirst = r.U16(3);
  t.mapLength = r.U16(5);
  t.mapDepth = r.U8(7);
  t.width = r.U16(12);
  t.height = r.U16(14);
  t.depth = r.U8(16);
  t.descriptor = r.U8(17);
  if (t.mapType > 1) return false;
  if (t.type != 1 && t.type != 2 && t.type != 3 && t.type != 9 && t.type != 10 && t.type != 11) return false;
  if (!SizeAcceptable(t.width, t.height)) return false;
  switch (t.BaseType()) {
    case 1:
      // Colour-mapped images need a non-empty map and one 8-bit index per pixel.
      if (t.mapType != 1 || t.depth != 8 || t.mapLength == 0) return false;
      if (t.mapDepth != 15 && t.mapDepth != 16 && t.mapDepth != 24 && t.mapDepth != 32) return false;
      break;
    case 2:
      if (t.depth != 15 && t.depth != 16 && t.depth != 24 && t.depth != 32) return false;
      break;
    default:
      if (t.depth != 8) return false;
  }
  // The ID field follows the header and the colour map follows the ID. Example: idLength 0 and 256
  // entries of 24 bits give mapOffset 18, 768 map bytes and dataOffset 786.
  t.mapOffset = 18 + t.idLength;
  std::size_t mapBytes = t.mapType ? std::size_t(t.mapLength) * ((t.mapDepth + 7) / 8) : 0;
  t.dataOffset = t.mapOffset + mapBytes;
  // Only the header and map are checked here; DecodeTga checks that the pixel data is all there.
  return t.dataOffset <= size;
}

// One stored pixel of `depth` bits in BGR(A) order to RGBA.
void Unpack(const std::uint8_t* s, unsigned depth, bool alpha, std::uint8_t* d) {
  switch (depth) {
    case 8: d[0] = d[1] = d[2] = s[0], d[3] = 255; break;
    case 15:
    case 16: {
      // Sixteen bits stored little-endian as one alpha bit over 5-bit red, green and blue; 5 bits
      // scale to 8 with 31 giving 255 and 16 giving 131.
      unsigned v = s[0] | s[1] << 8;
      d[0] = static_cast<std::uint8_t>(((v >> 10) & 31) * 255 / 31);
      d[1] = static_cast<std::uint8_t>(((v >> 5) & 31) * 255 / 31);
      d[2] = static_cast<std::uint8_t>((v & 31) * 255 / 31);
      // The top bit counts as alpha only in 16-bit pixels and only when the caller asks for alpha.
      d[3] = (alpha && depth == 16) ? ((v & 0x8000) ? 255 : 0) : 255;
      break;
    }
    case 24: d[0] = s[2], d[1] = s[1], d[2] = s[0], d[3] = 255; break;
    // Reached for 32-bit pixels, whose fourth byte is alpha.
    default: d[0] = s[2], d[1] = s[1], d[2] = s[0], d[3] = alpha ? s[3] : 255;
  }
}

SourceFormat FormatOf(const Tga& t) {
  switch (t.BaseType()) {
    case 1: return SourceFormat::P8;
    case 3: return SourceFormat::L8;
    default:
      switch (t.depth) {
        case 15: return SourceFormat::X1R5G5B5;
        // A 16-bit file without alpha bits in its descriptor reports the same format as a 15-bit
        // one.
        case 16: return t.AlphaBits() ? SourceFormat::A1R5G5B5 : SourceFormat::X1R5G5B5;
        case 24: return SourceFormat::R8G8B8;
        default: return t.AlphaBits() ? SourceFormat::A8R8G8B8 : SourceFormat::X8R8G8B8;
      }
  }
}

}  // namespace

bool ReadTgaInfo(const std::uint8_t* data, std::size_t size, Info& info) {
  Tga t;
  if (!Parse(data, size, t)) return false;
  info = Info{};
  info.file = FileFormat::Tga;
  info.width = t.width;
  info.height = t.height;
  info.format = FormatOf(t);
  return true;
}

bool DecodeTga(const std::uint8_t* data, std::size_t size, Image& out) {
  Tga t;
  if (!Parse(data, size, t)) return false;
  // 15-bit pixels take 2 bytes, like 16-bit ones.
  unsigned pixelBytes = (t.depth + 7) / 8;
  bool alpha = t.AlphaBits() != 0;

  // The colour map, already in RGBA.
  std::vector<std::uint8_t> map;
  if (t.BaseType() == 1) {
    unsigned entryBytes = (t.mapDepth + 7) / 8;
    map.resize(std::size_t(t.mapLength) * 4);
    // 32-bit map entries keep their alpha byte even when the descriptor gives no alpha bits.
    bool mapAlpha = alpha || t.mapDepth == 32;
    for (unsigned i = 0; i < t.mapLength; ++i) {
      // Every entry lies before dataOffset, which Parse checked against size.
      Unpack(data + t.mapOffset + i * entryBytes, t.mapDepth, mapAlpha, &map[i * 4]);
    }
  }

  std::size_t count = std::size_t(t.width) * t.height;
  // Raw stored bytes in file order; conversion and orientation happen after the whole image is
  // read.
  std::vector<std::uint8_t> pixels(count * pixelBytes);
  const std::uint8_t* src = data + t.dataOffset;
  std::size_t avail = size - t.dataOffset;
  if (t.Rle()) {
    std::size_t i = 0, n = 0;
    while (n < count) {
      if (i >= avail) return false;
      unsigned head = src[i++];
      // The packet header's low 7 bits hold the count minus one and its high bit marks a repeat:
      // 0x83 repeats the next pixel 4 times, 0x02 is followed by 3 literal pixels.
      std::size_t run = (head & 0x7F) + 1;
      // A packet that crosses the end of the image is cut to the pixels still needed, so it never
      // writes past the buffer.
      if (run > count - n) run = count - n;
      if (head & 0x80) {
        if (i + pixelBytes > avail) return false;
        for (std::size_t k = 0; k < run; ++k, ++n) std::copy(src + i, src + i + pixelBytes, &pixels[n * pixelBytes]);
        i += pixelBytes;
      } else {
        if (i + run * pixelBytes > avail) return false;
        std::copy(src + i, src + i + run * pixelBytes, &pixels[n * pixelBytes]);
        i += run * pixelBytes;
        n += run;
      }
    }
  } else {
    // Uncompressed data must hold every pixel; bytes after them are ignored.
    if (count * pixelBytes > avail) return false;
    std::copy(src, src + count * pixelBytes, pixels.begin());
  }

  out.width = t.width;
  out.height = t.height;
  out.rgba.assign(count * 4, 0);
  // Descriptor bit 5 puts the first stored row at the top and bit 4 puts the first column on the
  // right. Without bit 5, stored row 0 of a 4-row image lands at y = 3.
  bool topDown = t.descriptor & 0x20;
  bool rightToLeft = t.descriptor & 0x10;
  for (unsigned row = 0; row < t.height; ++row) {
    unsigned y = topDown ? row : t.height - 1 - row;
    for (unsigned col = 0; col < t.width; ++col) {
      unsigned x = rightToLeft ? t.width - 1 - col : col;
      const std::uint8_t* s = &pixels[(std::size_t(row) * t.width + col) * pixelBytes];
      std::uint8_t* d = out.Pixel(x, y);
      if (t.BaseType() == 1) {
        unsigned index = s[0];
        // Indices outside mapFirst up to mapFirst + mapLength become opaque black. Example: with
        // mapFirst 16 and mapLength 240, index 10 is black and index 20 takes map entry 4.
        if (index < t.mapFirst || index - t.mapFirst >= t.mapLength) {
          d[0] = d[1] = d[2] = 0, d[3] = 255;
        } else {
          std::copy(&map[(index - t.mapFirst) * 4], &map[(index - t.mapFirst) * 4] + 4, d);
        }
      } else {
        Unpack(s, t.depth, alpha, d);
      }
    }
  }
  return true;
}

}  // namespace plat::image
