/*
 * Reads DirectDraw Surface files into the RGBA Image. Parse checks the 124-byte header and its
 * 32-byte pixel-format block, refuses cube maps and volumes, and picks a SourceFormat from the
 * FourCC code or from the bit count and channel masks. DecodeDds then decodes only the top mip
 * level that follows the 128-byte prefix (magic plus header). It uses DecodeBlocks for DXT1/3/5
 * 4x4 blocks and DecodeMasked for uncompressed pixels split by masks. ReadDdsInfo runs Parse
 * alone.
 */
#include <cstring>

#include "Image.h"
#include "Reader.h"

namespace plat::image {

namespace {

constexpr std::uint32_t kFlagAlphaPixels = 0x1;
constexpr std::uint32_t kFlagAlpha = 0x2;
constexpr std::uint32_t kFlagFourCC = 0x4;
constexpr std::uint32_t kFlagRgb = 0x40;
constexpr std::uint32_t kFlagLuminance = 0x20000;
constexpr std::uint32_t kCaps2CubeMap = 0x200;
constexpr std::uint32_t kCaps2Volume = 0x200000;

constexpr std::uint32_t FourCC(char a, char b, char c, char d) {
  return std::uint32_t(std::uint8_t(a)) | std::uint32_t(std::uint8_t(b)) << 8 | std::uint32_t(std::uint8_t(c)) << 16 |
         std::uint32_t(std::uint8_t(d)) << 24;
}

// Fields start uninitialised; Parse fills them, and `format` only on success.
struct Dds {
  std::uint32_t width, height, mips, flags, fourcc, bits;
  std::uint32_t masks[4];  // red, green, blue, alpha
  SourceFormat format;
};

bool Parse(const std::uint8_t* data, std::size_t size, Dds& d) {
  // 4 bytes of magic plus the 124-byte header.
  if (size < 128) return false;
  Reader r(data, size);
  // The header size at 4 must be 124 and the pixel-format size at 76 must be 32.
  if (r.U32(4) != 124 || r.U32(76) != 32) return false;
  // The header stores height before width.
  d.height = r.U32(12);
  d.width = r.U32(16);
  d.mips = r.U32(28);
  d.flags = r.U32(80);
  d.fourcc = r.U32(84);
  d.bits = r.U32(88);
  for (int i = 0; i < 4; ++i) d.masks[i] = r.U32(92 + 4 * i);
  std::uint32_t caps2 = r.U32(112);
  if (caps2 & (kCaps2CubeMap | kCaps2Volume)) return false;
  if (!SizeAcceptable(d.width, d.height)) return false;
  // A mip count of zero means one level.
  if (d.mips == 0) d.mips = 1;
  // The alpha mask counts only when one of the alpha flags is set.
  if (!(d.flags & kFlagAlphaPixels) && !(d.flags & kFlagAlpha)) d.masks[3] = 0;

  // Compressed data: only DXT1, DXT3 and DXT5 are taken.
  if (d.flags & kFlagFourCC) {
    if (d.fourcc == FourCC('D', 'X', 'T', '1')) d.format = SourceFormat::Dxt1;
    else if (d.fourcc == FourCC('D', 'X', 'T', '3')) d.format = SourceFormat::Dxt3;
    else if (d.fourcc == FourCC('D', 'X', 'T', '5')) d.format = SourceFormat::Dxt5;
    else return false;
    return true;
  }
  if (d.bits != 8 && d.bits != 16 && d.bits != 24 && d.bits != 32) return false;
  const std::uint32_t* m = d.masks;
  // Luminance is accepted only as 8-bit L8 or 16-bit A8L8 with the usual masks.
  if (d.flags & kFlagLuminance) {
    if (d.bits == 8 && m[0] == 0xFF) d.format = SourceFormat::L8;
    else if (d.bits == 16 && m[0] == 0xFF && m[3] == 0xFF00) d.format = SourceFormat::A8L8;
    else return false;
    return true;
  }
  // Alpha without RGB is only the 8-bit A8 layout.
  if ((d.flags & kFlagAlpha) && !(d.flags & kFlagRgb)) {
    if (d.bits != 8 || m[3] != 0xFF) return false;
    d.format = SourceFormat::A8;
    return true;
  }
  if (!(d.flags & kFlagRgb)) return false;
  bool alpha = m[3] != 0;
  if (d.bits == 32 && m[0] == 0xFF0000 && m[1] == 0xFF00 && m[2] == 0xFF) {
    d.format = alpha ? SourceFormat::A8R8G8B8 : SourceFormat::X8R8G8B8;
  } else if (d.bits == 32 && m[0] == 0xFF && m[1] == 0xFF00 && m[2] == 0xFF0000) {
    d.format = alpha ? SourceFormat::A8B8G8R8 : SourceFormat::X8B8G8R8;
  } else if (d.bits == 24) {
    d.format = SourceFormat::R8G8B8;
  } else if (d.bits == 16 && m[1] == 0x07E0) {
    d.format = SourceFormat::R5G6B5;
  } else if (d.bits == 16 && m[1] == 0x03E0) {
    d.format = alpha ? SourceFormat::A1R5G5B5 : SourceFormat::X1R5G5B5;
  } else if (d.bits == 16 && m[1] == 0x00F0) {
    d.format = alpha ? SourceFormat::A4R4G4B4 : SourceFormat::X4R4G4B4;
  } else {
    // Other masks still decode through the masks, but are reported under an 8-bit-per-channel
    // name.
    d.format = alpha ? SourceFormat::A8R8G8B8 : SourceFormat::X8R8G8B8;
  }
  // All-zero masks are refused, as no channel could be extracted.
  return m[0] || m[1] || m[2] || m[3];
}

// Stretches 5- and 6-bit fields to 0..255 by scaling and truncating: 31 gives 255, 16 gives 131.
void Rgb565(unsigned v, std::uint8_t* c) {
  c[0] = static_cast<std::uint8_t>(((v >> 11) & 31) * 255 / 31);
  c[1] = static_cast<std::uint8_t>(((v >> 5) & 63) * 255 / 63);
  c[2] = static_cast<std::uint8_t>((v & 31) * 255 / 31);
  c[3] = 255;
}

// The colour half of a block; `threeColour` allows the transparent mode of DXT1.
void ColourBlock(const std::uint8_t* b, bool threeColour, std::uint8_t out[16][4]) {
  unsigned c0 = b[0] | b[1] << 8, c1 = b[2] | b[3] << 8;
  std::uint8_t pal[4][4];
  Rgb565(c0, pal[0]);
  Rgb565(c1, pal[1]);
  if (c0 > c1 || !threeColour) {
    for (int c = 0; c < 3; ++c) {
      pal[2][c] = static_cast<std::uint8_t>((2 * pal[0][c] + pal[1][c]) / 3);
      pal[3][c] = static_cast<std::uint8_t>((pal[0][c] + 2 * pal[1][c]) / 3);
    }
    pal[2][3] = pal[3][3] = 255;
  } else {
    for (int c = 0; c < 3; ++c) pal[2][c] = static_cast<std::uint8_t>((pal[0][c] + pal[1][c]) / 2);
    pal[2][3] = 255;
    pal[3][0] = pal[3][1] = pal[3][2] = pal[3][3] = 0;
  }
  std::uint32_t idx = b[4] | b[5] << 8 | b[6] << 16 | std::uint32_t(b[7]) << 24;
  for (int i = 0; i < 16; ++i) std::memcpy(out[i], pal[(idx >> (2 * i)) & 3], 4);
}

// Fills only alpha. When a0 > a1 there are six steps between the endpoints; otherwise four steps
// plus 0 and 255. E.g. 255 and 0 give a[2] = 6 * 255 / 7 = 218. Indices are 3 bits each across 6
// bytes.
void AlphaBlock5(const std::uint8_t* b, std::uint8_t out[16][4]) {
  unsigned a[8] = {b[0], b[1]};
  if (a[0] > a[1]) {
    for (int i = 1; i < 7; ++i) a[i + 1] = ((7 - i) * a[0] + i * a[1]) / 7;
  } else {
    for (int i = 1; i < 5; ++i) a[i + 1] = ((5 - i) * a[0] + i * a[1]) / 5;
    a[6] = 0;
    a[7] = 255;
  }
  std::uint64_t bits = 0;
  for (int i = 0; i < 6; ++i) bits |= std::uint64_t(b[2 + i]) << (8 * i);
  for (int i = 0; i < 16; ++i) out[i][3] = static_cast<std::uint8_t>(a[(bits >> (3 * i)) & 7]);
}

bool DecodeBlocks(const Dds& d, const std::uint8_t* src, std::size_t avail, Image& out) {
  // Blocks cover the size rounded up, e.g. a width of 5 needs 2 block columns.
  std::size_t bw = (d.width + 3) / 4, bh = (d.height + 3) / 4;
  // DXT1 blocks are colour only; DXT3/5 blocks put 8 bytes of alpha before the 8-byte colour half.
  std::size_t blockBytes = d.format == SourceFormat::Dxt1 ? 8 : 16;
  if (bw * bh * blockBytes > avail) return false;
  std::uint8_t px[16][4];
  for (std::size_t by = 0; by < bh; ++by) {
    for (std::size_t bx = 0; bx < bw; ++bx) {
      const std::uint8_t* b = src + (by * bw + bx) * blockBytes;
      if (d.format == SourceFormat::Dxt1) {
        ColourBlock(b, true, px);
      } else {
        ColourBlock(b + 8, false, px);
        if (d.format == SourceFormat::Dxt3) {
          for (int i = 0; i < 16; ++i) {
            // DXT3 stores explicit 4-bit alpha, low nibble first; * 17 maps 15 to 255.
            unsigned nib = (b[i / 2] >> (i % 2 ? 4 : 0)) & 0xF;
            px[i][3] = static_cast<std::uint8_t>(nib * 17);
          }
        } else {
          AlphaBlock5(b, px);
        }
      }
      for (int i = 0; i < 16; ++i) {
        std::size_t x = bx * 4 + i % 4, y = by * 4 + i / 4;
        // Parts of edge blocks outside the picture are dropped.
        if (x < out.width && y < out.height) std::memcpy(out.Pixel(std::uint32_t(x), std::uint32_t(y)), px[i], 4);
      }
    }
  }
  return true;
}

bool DecodeMasked(const Dds& d, const std::uint8_t* src, std::size_t avail, Image& out) {
  std::size_t bytes = d.bits / 8;
  // Rows are taken as tightly packed, with no padding.
  std::size_t pitch = std::size_t(d.width) * bytes;
  if (pitch * d.height > avail) return false;
  MaskChannel ch[4] = {MaskChannel(d.masks[0]), MaskChannel(d.masks[1]), MaskChannel(d.masks[2]),
                       MaskChannel(d.masks[3])};
  bool luminance = d.format == SourceFormat::L8 || d.format == SourceFormat::A8L8;
  for (std::uint32_t y = 0; y < d.height; ++y) {
    for (std::uint32_t x = 0; x < d.width; ++x) {
      const std::uint8_t* s = src + pitch * y + bytes * x;
      std::uint32_t v = 0;
      // Pixels are little-endian values of 1 to 4 bytes.
      for (std::size_t k = 0; k < bytes; ++k) v |= std::uint32_t(s[k]) << (8 * k);
      std::uint8_t* p = out.Pixel(x, y);
      if (luminance) {
        // Luminance copies the first mask's channel into red, green and blue.
        p[0] = p[1] = p[2] = ch[0].Get(v, 0);
      } else {
        for (int c = 0; c < 3; ++c) p[c] = ch[c].Get(v, 0);
      }
      p[3] = ch[3].Get(v, 255);
    }
  }
  return true;
}

}  // namespace

// The magic is the four bytes "DDS " with a trailing space.
bool IsDds(const std::uint8_t* data, std::size_t size) { return size >= 4 && std::memcmp(data, "DDS ", 4) == 0; }

bool ReadDdsInfo(const std::uint8_t* data, std::size_t size, Info& info) {
  Dds d;
  if (!IsDds(data, size) || !Parse(data, size, d)) return false;
  info = Info{};
  info.file = FileFormat::Dds;
  info.width = d.width;
  info.height = d.height;
  info.mipLevels = d.mips;
  info.format = d.format;
  return true;
}

bool DecodeDds(const std::uint8_t* data, std::size_t size, Image& out) {
  Dds d;
  if (!IsDds(data, size) || !Parse(data, size, d)) return false;
  out.width = d.width;
  out.height = d.height;
  out.rgba.assign(std::size_t(d.width) * d.height * 4, 0);
  bool blocks = d.format == SourceFormat::Dxt1 || d.format == SourceFormat::Dxt3 || d.format == SourceFormat::Dxt5;
  // Pixel data starts right after the 128-byte prefix, with the top mip level first.
  return blocks ? DecodeBlocks(d, data + 128, size - 128, out) : DecodeMasked(d, data + 128, size - 128, out);
}

}  // namespace plat::image
