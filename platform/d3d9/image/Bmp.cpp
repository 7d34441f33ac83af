/*
 * Decodes Windows bitmaps into the RGBA Image, both whole .bmp files and the header-less bitmaps
 * stored inside icons. ParseDib reads the information header into a Dib record: size, row order,
 * depth, compression, channel masks, palette and where the pixel bits begin. The entry points then
 * pass that record to ReadRows for uncompressed rows or to ReadRle for run-length data.
 * ReadBmpInfo stops after ParseDib and names the layout through FormatOf. DecodeIconDib adds the
 * icon rules: the height is halved, and alpha comes from 32-bit rows or else from the AND mask
 * that follows the colour rows.
 */
#include <cstring>

#include "Image.h"
#include "Reader.h"

namespace plat::image {

namespace {

constexpr std::uint32_t kBiRgb = 0;
constexpr std::uint32_t kBiRle8 = 1;
constexpr std::uint32_t kBiRle4 = 2;
constexpr std::uint32_t kBiBitfields = 3;
constexpr std::uint32_t kBiAlphaBitfields = 6;

struct Dib {
  std::int64_t width = 0;
  std::int64_t height = 0;  // rows of the picture, always positive
  // True when the stored height is negative, so the first stored row is the picture's top row.
  bool topDown = false;
  std::uint32_t bitCount = 0;
  std::uint32_t compression = kBiRgb;
  std::uint32_t masks[4] = {0, 0, 0, 0};  // red, green, blue, alpha
  // Set only when masks come from the file under a bitfields compression; otherwise ParseDib fills
  // in default 16- and 32-bit masks.
  bool hasMasks = false;
  std::vector<std::uint8_t> palette;  // BGRA quads
  std::size_t bitsOffset = 0;  // from the header's start, past masks and palette
};

// Reads the information header at `p` (and the masks and palette after it).
// `iconRows` halves the height, as an icon's header counts the mask rows too.
bool ParseDib(const std::uint8_t* p, std::size_t size, bool iconRows, Dib& dib) {
  Reader r(p, size);
  // The header's own size tells its kind: 12 is the old core header with 16-bit fields, and 40 or
  // more is the info header or one of its longer forms.
  std::uint32_t hsize = r.U32(0);
  // The reads below are checked together through r.ok rather than one by one.
  if (!r.ok || hsize > size) return false;
  std::size_t paletteEntry = 4;
  std::int64_t rawHeight = 0;
  if (hsize == 12) {
    dib.width = r.U16(4);
    rawHeight = r.U16(6);
    dib.bitCount = r.U16(10);
    // Core headers have no compression field, so it stays kBiRgb, and their palette entries are 3
    // bytes (B, G, R) instead of 4.
    paletteEntry = 3;
  } else if (hsize >= 40) {
    dib.width = r.I32(4);
    rawHeight = r.I32(8);
    dib.bitCount = r.U16(14);
    dib.compression = r.U32(16);
    if (hsize >= 52) {
      // Headers of 52 bytes or more keep the colour masks inside the header at 40, and 56 or more
      // add the alpha mask; they count only under a bitfields compression.
      for (int i = 0; i < (hsize >= 56 ? 4 : 3); ++i) dib.masks[i] = r.U32(40 + 4 * i);
      dib.hasMasks = dib.compression == kBiBitfields || dib.compression == kBiAlphaBitfields;
    }
  } else {
    return false;
  }
  if (!r.ok) return false;
  dib.topDown = rawHeight < 0;
  // Example: a stored height of -64 gives a top-down picture 64 rows tall; for an icon, 64 becomes
  // 32 on the next line.
  dib.height = rawHeight < 0 ? -rawHeight : rawHeight;
  if (iconRows) dib.height /= 2;
  // Width is a signed 32-bit field, so non-positive values are refused here; SizeAcceptable
  // refuses a zero height, including an icon height of 1 that halves to 0.
  if (dib.width <= 0 || !SizeAcceptable(dib.width, dib.height)) return false;

  std::size_t after = hsize;
  // A plain 40-byte header under bitfields keeps its 3 or 4 mask dwords just after itself, which
  // pushes the palette and pixel bits 12 or 16 bytes later.
  if (hsize == 40 && (dib.compression == kBiBitfields || dib.compression == kBiAlphaBitfields)) {
    int count = dib.compression == kBiAlphaBitfields ? 4 : 3;
    for (int i = 0; i < count; ++i) dib.masks[i] = r.U32(40 + 4 * i);
    after += 4 * count;
    dib.hasMasks = true;
  }
  switch (dib.bitCount) {
    case 1: case 4: case 8: {
      // The used-colours field at 32 gives the palette length; zero means the full 2^bitCount,
      // e.g. 16 entries at 4 bits.
      std::uint32_t used = hsize >= 40 ? r.U32(32) : 0;
      std::uint32_t count = used ? used : (1u << dib.bitCount);
      // More than 256 entries is refused; a count above 2^bitCount but within 256 is still read.
      if (count > 256) return false;
      dib.palette.assign(std::size_t(count) * 4, 0);
      for (std::uint32_t i = 0; i < count; ++i) {
        // Entries follow the header and any masks with a stride of 3 or 4 bytes. They are stored
        // B, G, R, so the palette keeps that order and forces alpha to 255.
        std::size_t at = after + i * paletteEntry;
        dib.palette[i * 4] = r.U8(at);
        dib.palette[i * 4 + 1] = r.U8(at + 1);
        dib.palette[i * 4 + 2] = r.U8(at + 2);
        dib.palette[i * 4 + 3] = 255;
      }
      break;
    }
    case 16: case 24: case 32: break;
    default: return false;
  }
  if (!r.ok) return false;
  // Example: a 40-byte header with 256 colours gives 40 + 256 * 4 = 1064 bytes before the pixel
  // bits.
  dib.bitsOffset = after + dib.palette.size() / 4 * paletteEntry;
  // Each run-length coding only fits its own depth, and unknown compressions are refused.
  if (dib.compression == kBiRle8 && dib.bitCount != 8) return false;
  if (dib.compression == kBiRle4 && dib.bitCount != 4) return false;
  if (dib.compression != kBiRgb && dib.compression != kBiRle8 && dib.compression != kBiRle4 &&
      dib.compression != kBiBitfields && dib.compression != kBiAlphaBitfields) {
    return false;
  }
  // Masks are honoured only for 16- and 32-bit pixels.
  if (dib.hasMasks && dib.bitCount != 16 && dib.bitCount != 32) return false;
  if (!dib.hasMasks) {
    if (dib.bitCount == 16) {
      // Without file masks, 16 bits means 5-5-5 and 32 bits means 8-8-8, each with no alpha mask.
      dib.masks[0] = 0x7C00, dib.masks[1] = 0x03E0, dib.masks[2] = 0x001F, dib.masks[3] = 0;
    } else if (dib.bitCount == 32) {
      dib.masks[0] = 0xFF0000, dib.masks[1] = 0xFF00, dib.masks[2] = 0xFF, dib.masks[3] = 0;
    }
  }
  return true;
}

// Rows are padded to a multiple of 4 bytes; e.g. a width of 5 at 24 bits is 120 bits, (120 + 31) /
// 32 = 4 dwords, 16 bytes.
std::size_t RowBytes(const Dib& dib) { return ((std::size_t(dib.width) * dib.bitCount + 31) / 32) * 4; }

// Writes palette entry `index` as opaque RGBA, swapping the palette's BGR order; an index beyond
// the palette gives opaque black.
void PutIndex(const Dib& dib, Image& out, std::uint32_t x, std::uint32_t y, unsigned index) {
  std::uint8_t* d = out.Pixel(x, y);
  if (index * 4 + 3 < dib.palette.size()) {
    d[0] = dib.palette[index * 4 + 2];
    d[1] = dib.palette[index * 4 + 1];
    d[2] = dib.palette[index * 4];
  } else {
    d[0] = d[1] = d[2] = 0;
  }
  d[3] = 255;
}

// Uncompressed rows; the row of file order `row` lands at picture row y.
bool ReadRows(const Dib& dib, const std::uint8_t* bits, std::size_t size, Image& out) {
  std::size_t rowBytes = RowBytes(dib);
  // All rows must be present before any is read, so later row pointers stay inside `size`.
  if (rowBytes * std::size_t(dib.height) > size) return false;
  MaskChannel ch[4] = {MaskChannel(dib.masks[0]), MaskChannel(dib.masks[1]), MaskChannel(dib.masks[2]),
                       MaskChannel(dib.masks[3])};
  for (std::uint32_t row = 0; row < out.height; ++row) {
    const std::uint8_t* s = bits + rowBytes * row;
    // Bottom-up files store the last picture row first: with 100 rows, file row 0 lands at y 99.
    std::uint32_t y = dib.topDown ? row : out.height - 1 - row;
    for (std::uint32_t x = 0; x < out.width; ++x) {
      switch (dib.bitCount) {
        // The most significant bit is the leftmost pixel; e.g. x 9 reads byte 1 shifted by 6.
        case 1: PutIndex(dib, out, x, y, (s[x / 8] >> (7 - x % 8)) & 1); break;
        // Even x takes the high nibble and odd x the low one.
        case 4: PutIndex(dib, out, x, y, (s[x / 2] >> (x % 2 ? 0 : 4)) & 0xF); break;
        case 8: PutIndex(dib, out, x, y, s[x]); break;
        case 24: {
          std::uint8_t* d = out.Pixel(x, y);
          // Pixels are stored B, G, R.
          d[0] = s[x * 3 + 2];
          d[1] = s[x * 3 + 1];
          d[2] = s[x * 3];
          d[3] = 255;
          break;
        }
        default: {
          // 16- and 32-bit pixels are little-endian words that the mask channels split into red,
          // green, blue and alpha.
          std::uint32_t v = dib.bitCount == 16 ? std::uint32_t(s[x * 2] | s[x * 2 + 1] << 8)
                                               : std::uint32_t(s[x * 4] | s[x * 4 + 1] << 8 | s[x * 4 + 2] << 16 |
                                                               std::uint32_t(s[x * 4 + 3]) << 24);
          std::uint8_t* d = out.Pixel(x, y);
          for (int c = 0; c < 3; ++c) d[c] = ch[c].Get(v, 0);
          d[3] = ch[3].Get(v, 255);
        }
      }
    }
  }
  return true;
}

// Run-length coded 8- and 4-bit rows. Pixels the codes skip stay
// transparent black.
bool ReadRle(const Dib& dib, const std::uint8_t* bits, std::size_t size, Image& out) {
  // Run-length data may skip pixels or end early, so everything starts transparent black.
  std::fill(out.rgba.begin(), out.rgba.end(), 0);
  bool four = dib.bitCount == 4;
  std::size_t i = 0;
  std::int64_t x = 0, row = 0;
  // Pixels past the right edge or bottom are dropped, but x still advances, so later codes keep
  // their positions.
  auto put = [&](unsigned index) {
    if (x < out.width && row < out.height) {
      std::uint32_t y = dib.topDown ? std::uint32_t(row) : out.height - 1 - std::uint32_t(row);
      PutIndex(dib, out, std::uint32_t(x), y, index);
    }
    ++x;
  };
  // Every code is a pair of bytes: a run count and a value, or zero and an escape.
  while (i + 1 < size) {
    unsigned count = bits[i], value = bits[i + 1];
    i += 2;
    if (count > 0) {
      // An encoded run repeats one value; at 4 bits it alternates the nibbles, e.g. count 5 with
      // 0x12 gives 1, 2, 1, 2, 1.
      for (unsigned k = 0; k < count; ++k) put(four ? (k % 2 ? value & 0xF : value >> 4) : value);
    } else if (value == 0) {
      x = 0;
      ++row;
    } else if (value == 1) {
      return true;
    } else if (value == 2) {
      if (i + 1 >= size) return false;
      x += bits[i];
      row += bits[i + 1];
      i += 2;
    } else {
      // An absolute run takes one byte per pixel, or half a byte at 4 bits: 5 pixels need 3 bytes.
      std::size_t bytes = four ? (value + 1) / 2 : value;
      if (i + bytes > size) return false;
      for (unsigned k = 0; k < value; ++k) {
        unsigned b = bits[i + (four ? k / 2 : k)];
        put(four ? (k % 2 ? b & 0xF : b >> 4) : b);
      }
      // Absolute runs are padded to an even byte count, so 3 bytes advance by 4.
      i += (bytes + 1) & ~std::size_t(1);
    }
    // Decoding stops once the row passes the picture; row equal to the height still continues, but
    // put clips it.
    if (row > out.height) return true;
  }
  // Data that ends without an end-of-bitmap code still counts as success, and what is left stays
  // transparent.
  return true;
}

// Paletted depths all report P8. At 16 bits, a 6-bit green mask of 0x07E0 means 5-6-5, and an
// alpha mask means 1-5-5-5.
SourceFormat FormatOf(const Dib& dib) {
  switch (dib.bitCount) {
    case 1: case 4: case 8: return SourceFormat::P8;
    case 24: return SourceFormat::R8G8B8;
    case 16:
      if (dib.masks[1] == 0x07E0) return SourceFormat::R5G6B5;
      if (dib.masks[3]) return SourceFormat::A1R5G5B5;
      return SourceFormat::X1R5G5B5;
    default: return dib.masks[3] ? SourceFormat::A8R8G8B8 : SourceFormat::X8R8G8B8;
  }
}

}  // namespace

// Needs the 14-byte file header plus the information header's size dword.
bool IsBmp(const std::uint8_t* data, std::size_t size) { return size >= 18 && data[0] == 'B' && data[1] == 'M'; }

bool ReadBmpInfo(const std::uint8_t* data, std::size_t size, Info& info) {
  if (!IsBmp(data, size)) return false;
  Dib dib;
  // Skips the file header; at least 4 bytes remain because IsBmp asked for 18.
  if (!ParseDib(data + 14, size - 14, false, dib)) return false;
  info = Info{};
  info.file = FileFormat::Bmp;
  info.width = static_cast<std::uint32_t>(dib.width);
  info.height = static_cast<std::uint32_t>(dib.height);
  info.format = FormatOf(dib);
  return true;
}

bool DecodeBmp(const std::uint8_t* data, std::size_t size, Image& out) {
  if (!IsBmp(data, size)) return false;
  Dib dib;
  if (!ParseDib(data + 14, size - 14, false, dib)) return false;
  Reader r(data, size);
  // The file header's pixel offset at 10; a zero falls back to the computed one, e.g. 14 + 1064 =
  // 1078.
  std::size_t offset = r.U32(10);
  if (offset == 0) offset = 14 + dib.bitsOffset;
  // Only the start is checked here; ReadRows checks that every row fits in what follows.
  if (offset >= size) return false;
  out.width = static_cast<std::uint32_t>(dib.width);
  out.height = static_cast<std::uint32_t>(dib.height);
  out.rgba.assign(std::size_t(out.width) * out.height * 4, 0);
  // The rows go through ReadRle for the run-length compressions and through ReadRows for all
  // others.
  if (dib.compression == kBiRle8 || dib.compression == kBiRle4) {
    return ReadRle(dib, data + offset, size - offset, out);
  }
  return ReadRows(dib, data + offset, size - offset, out);
}

bool DecodeIconDib(const std::uint8_t* data, std::size_t size, Image& out) {
  Dib dib;
  if (!ParseDib(data, size, true, dib)) return false;
  // Icons accept only plain or bitfields bitmaps, stored bottom-up as the AND-mask layout below
  // assumes.
  if (dib.compression != kBiRgb && dib.compression != kBiBitfields) return false;
  if (dib.topDown) return false;
  std::size_t offset = dib.bitsOffset;
  if (offset >= size) return false;
  out.width = static_cast<std::uint32_t>(dib.width);
  out.height = static_cast<std::uint32_t>(dib.height);
  out.rgba.assign(std::size_t(out.width) * out.height * 4, 0);
  // An icon's 32-bit colour rows carry alpha even without a mask field.
  if (dib.bitCount == 32 && !dib.hasMasks) dib.masks[3] = 0xFF000000u;
  if (!ReadRows(dib, data + offset, size - offset, out)) return false;

  // If any pixel has non-zero alpha, the alpha rows are used as they are; all-zero alpha means the
  // mask decides instead.
  bool anyAlpha = false;
  if (dib.bitCount == 32) {
    for (std::size_t i = 3; i < out.rgba.size(); i += 4) anyAlpha |= out.rgba[i] != 0;
  }
  if (anyAlpha) return true;
  // Otherwise the AND mask marks the transparent pixels (1 = transparent);
  // an icon without its mask is shown opaque.
  std::size_t maskOffset = offset + RowBytes(dib) * out.height;
  std::size_t maskRow = ((std::size_t(out.width) + 31) / 32) * 4;
  // A truncated mask is ignored, and every pixel becomes opaque.
  bool haveMask = maskOffset + maskRow * out.height <= size;
  for (std::uint32_t row = 0; row < out.height; ++row) {
    std::uint32_t y = out.height - 1 - row;
    for (std::uint32_t x = 0; x < out.width; ++x) {
      // A set bit clears the whole pixel to zero, colour included.
      bool transparent = haveMask && ((data[maskOffset + maskRow * row + x / 8] >> (7 - x % 8)) & 1);
      std::uint8_t* d = out.Pixel(x, y);
      if (transparent) {
        d[0] = d[1] = d[2] = d[3] = 0;
      } else {
        d[3] = 255;
      }
    }
  }
  return true;
}

}  // namespace plat::image
