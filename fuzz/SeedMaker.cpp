// Writes the fuzzing targets' seed corpora: small well-formed files of every
// kind each reader takes, copied from the demo game where it has them and
// made here where it has not.
//
//   orvo_fuzz_seeds OUT DEMO_SOURCES DEMO_GENERATED DEMO_ARCHIVES
//
// OUT/<target>/ receives the seeds of each target.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

// libjpeg's header needs size_t and FILE declared first.
#include <jpeglib.h>
#include <png.h>

#include "PacWriter.h"
#include "XwmaEncoder.h"

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

namespace {

// Root of the seed tree. main sets it from its first argument before any Make or Write call, and
// every Write puts its file under it.
fs::path g_out;

// Creates the target's folder on demand and truncates any earlier file of the same name, so a
// rerun replaces seeds instead of appending to them.
void Write(const std::string& target, const std::string& name, const Bytes& bytes) {
  fs::create_directories(g_out / target);
  std::ofstream f(g_out / target / name, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void Write(const std::string& target, const std::string& name, const std::string& text) {
  Write(target, name, Bytes(text.begin(), text.end()));
}

// Reads the whole file as bytes. A path that cannot be opened yields an empty vector, which
// MakeArchives uses to skip an absent archive.
Bytes Read(const fs::path& path) {
  std::ifstream f(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(f), {});
}

// Copies the demo files of `dir` ending in `ext` and no larger than `maxBytes`.
void CopyFrom(const fs::path& dir, const std::string& ext, std::uintmax_t maxBytes, const std::string& target) {
  // A missing folder is skipped quietly. Errors met while walking an existing folder throw and end
  // the run through main's catch.
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) return;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    if (!entry.is_regular_file() || entry.path().extension() != ext || entry.file_size() > maxBytes) continue;
    // The relative path, with each '/' turned into '_', gives a flat name inside the target
    // folder; for example sub/a.png becomes demo_sub_a.png.
    std::string name = fs::relative(entry.path(), dir).string();
    for (char& c : name) if (c == '/') c = '_';
    Write(target, "demo_" + name, Read(entry.path()));
  }
}

// Little-endian writers. Put16 keeps the low 16 bits of x, and Put32(v, 0x12345678) appends 78 56
// 34 12.
void Put16(Bytes& v, std::uint32_t x) {
  v.push_back(std::uint8_t(x));
  v.push_back(std::uint8_t(x >> 8));
}
void Put32(Bytes& v, std::uint32_t x) {
  Put16(v, x & 0xFFFF);
  Put16(v, x >> 16);
}

// A small picture with a different colour at every pixel and some alpha.
Bytes Pattern(std::uint32_t w, std::uint32_t h) {
  // Channels are byte products that wrap modulo 256. For example, pixel (2,1) is 74, 53, 87 with
  // alpha 255 - 27 = 228; in larger pictures the alpha wraps as well.
  Bytes rgba(std::size_t(w) * h * 4);
  for (std::uint32_t y = 0; y < h; ++y)
    for (std::uint32_t x = 0; x < w; ++x) {
      std::uint8_t* p = &rgba[(std::size_t(y) * w + x) * 4];
      p[0] = std::uint8_t(x * 37), p[1] = std::uint8_t(y * 53), p[2] = std::uint8_t((x ^ y) * 29);
      p[3] = std::uint8_t(255 - (x + y) * 9);
    }
  return rgba;
}

// Encodes the pattern as PNG in the given format through libpng's simplified API, returning an
// empty vector if libpng reports failure.
Bytes Png(std::uint32_t w, std::uint32_t h, png_uint_32 format) {
  png_image img{};
  img.version = PNG_IMAGE_VERSION;
  img.width = w;
  img.height = h;
  img.format = format;
  Bytes rgba = Pattern(w, h);
  // Repacks the RGBA pattern to the format's channel count. Channel c takes RGBA channel c, except
  // in grey-alpha, whose second channel takes alpha; grey keeps red alone.
  const std::size_t channels = PNG_IMAGE_PIXEL_CHANNELS(format);
  Bytes src(std::size_t(w) * h * channels);
  for (std::size_t i = 0; i < std::size_t(w) * h; ++i)
    for (std::size_t c = 0; c < channels; ++c) src[i * channels + c] = rgba[i * 4 + (channels == 2 && c == 1 ? 3 : c)];
  png_alloc_size_t size = 0;
  // The first call only measures the encoded size so the buffer can be allocated. The second call
  // writes the data and reports the size it used, which the resize keeps.
  if (!png_image_write_get_memory_size(img, size, 0, src.data(), 0, nullptr)) return {};
  Bytes out(size);
  if (!png_image_write_to_memory(&img, out.data(), &size, 0, src.data(), 0, nullptr)) return {};
  out.resize(size);
  return out;
}

// Encodes the pattern at quality 75 with libjpeg, as baseline or progressive, and either as
// three-channel RGB or as one grey channel.
Bytes Jpeg(std::uint32_t w, std::uint32_t h, bool grey, bool progressive) {
  jpeg_compress_struct c{};
  jpeg_error_mgr err{};
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  // libjpeg allocates the output buffer itself and sets buffer and size when compression finishes.
  // The buffer is released with free after the compressor is destroyed.
  jpeg_mem_dest(&c, &buffer, &size);
  c.image_width = w;
  c.image_height = h;
  c.input_components = grey ? 1 : 3;
  c.in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 75, TRUE);
  if (progressive) jpeg_simple_progression(&c);
  jpeg_start_compress(&c, TRUE);
  Bytes rgba = Pattern(w, h);
  // Sized for three components. In grey mode only the first w bytes are filled, each with the
  // pattern's red.
  Bytes row(std::size_t(w) * 3);
  while (c.next_scanline < h) {
    for (std::uint32_t x = 0; x < w; ++x) {
      const std::uint8_t* p = &rgba[(std::size_t(c.next_scanline) * w + x) * 4];
      if (grey) row[x] = p[0];
      else row[x * 3] = p[0], row[x * 3 + 1] = p[1], row[x * 3 + 2] = p[2];
    }
    JSAMPROW r = row.data();
    // Each call consumes one row and advances next_scanline, which ends the loop after h rows.
    jpeg_write_scanlines(&c, &r, 1);
  }
  jpeg_finish_compress(&c);
  Bytes out(buffer, buffer + size);
  jpeg_destroy_compress(&c);
  std::free(buffer);
  return out;
}

// The bitmap header after "BM": the info header and, for indexed pictures,
// a palette; `pixels` are the rows as stored.
Bytes Dib(std::int32_t w, std::int32_t h, int bits, std::uint32_t compression, const Bytes& pixels,
          std::uint32_t paletteColours, const std::vector<std::uint32_t>& masks = {}) {
  // Writes the 40-byte info header fields in order. Masks follow it directly, ahead of the
  // palette, and a negative height stores the rows top first.
  Bytes v;
  Put32(v, 40);
  Put32(v, std::uint32_t(w));
  Put32(v, std::uint32_t(h));
  Put16(v, 1);
  Put16(v, std::uint32_t(bits));
  Put32(v, compression);
  // The image-size field holds the stored pixel bytes. For run-length data that is the coded
  // length, not the stride times the height.
  Put32(v, std::uint32_t(pixels.size()));
  Put32(v, 2835);
  Put32(v, 2835);
  Put32(v, paletteColours);
  Put32(v, 0);
  for (std::uint32_t m : masks) Put32(v, m);
  for (std::uint32_t i = 0; i < paletteColours; ++i) Put32(v, (i * 0x3B5D1Fu) & 0xFFFFFF);
  v.insert(v.end(), pixels.begin(), pixels.end());
  return v;
}

// Prefixes the 14-byte file header. pixelsAt is the pixel offset within dib, so the stored offset
// is 14 more; for an 8-bit picture that is 14 + 40 + 1024.
Bytes Bmp(const Bytes& dib, std::uint32_t pixelsAt) {
  Bytes v = {'B', 'M'};
  Put32(v, std::uint32_t(14 + dib.size()));
  Put32(v, 0);
  Put32(v, 14 + pixelsAt);
  v.insert(v.end(), dib.begin(), dib.end());
  return v;
}

// Rows of `bits` per pixel for a w x h picture, padded to 4 bytes.
Bytes Rows(std::uint32_t w, std::uint32_t h, int bits) {
  // The stride rounds each row up to a multiple of 32 bits. For w = 7, 1 bit gives 4 bytes and 24
  // bits give 24 bytes; the filler bytes are i*7+3 wrapped.
  const std::uint32_t stride = ((w * bits + 31) / 32) * 4;
  Bytes v(std::size_t(stride) * h);
  for (std::size_t i = 0; i < v.size(); ++i) v[i] = std::uint8_t(i * 7 + 3);
  return v;
}

void MakeBmps() {
  const std::uint32_t w = 7, h = 5;
  for (int bits : {1, 4, 8, 24, 32}) {
    // Only the 1-, 4- and 8-bit pictures carry a palette, of 2, 16 and 256 colours. Each colour
    // takes 4 bytes, which are counted into the pixel offset.
    const std::uint32_t colours = bits <= 8 ? (1u << bits) : 0;
    Bytes dib = Dib(w, std::int32_t(h), bits, 0, Rows(w, h, bits), colours);
    Write("fuzz_bmp", "rgb" + std::to_string(bits) + ".bmp", Bmp(dib, 40 + colours * 4));
  }
  Bytes top = Dib(w, -std::int32_t(h), 24, 0, Rows(w, h, 24), 0);
  Write("fuzz_bmp", "topdown24.bmp", Bmp(top, 40));
  // Compression 3 takes three masks after the header, giving offset 40 + 12 = 52. Compression 6
  // takes four masks including alpha, giving 56.
  Bytes b565 = Dib(w, std::int32_t(h), 16, 3, Rows(w, h, 16), 0, {0xF800, 0x07E0, 0x001F});
  Write("fuzz_bmp", "bitfields565.bmp", Bmp(b565, 52));
  Bytes b32 = Dib(w, std::int32_t(h), 32, 6, Rows(w, h, 32), 0, {0xFF0000, 0xFF00, 0xFF, 0xFF000000u});
  Write("fuzz_bmp", "alphabitfields32.bmp", Bmp(b32, 56));
  // Run-length coded: runs, an absolute run, a delta, line and bitmap ends.
  Bytes rle8 = {3, 1, 2, 5, 0, 3, 7, 8, 9, 0, 0, 0, 0, 2, 1, 1, 4, 2, 0, 1};
  // After the absolute run of three indices comes one zero byte, which pads the run to an even
  // length before the end-of-line pair.
  Write("fuzz_bmp", "rle8.bmp", Bmp(Dib(w, std::int32_t(h), 8, 1, rle8, 256), 40 + 1024));
  // Two indices per byte: a run of four from 0x12, an absolute run of four nibbles in two bytes,
  // an end of line, a run of three, then the end of the bitmap.
  Bytes rle4 = {4, 0x12, 0, 4, 0x34, 0x56, 0, 0, 3, 0x7F, 0, 1};
  Write("fuzz_bmp", "rle4.bmp", Bmp(Dib(w, std::int32_t(h), 4, 2, rle4, 16), 40 + 64));
}

// Builds a 5 x 4 picture: the 18-byte header, an optional colour map of 16 entries of 24 bits,
// then pixels, either raw or as run-length packets.
Bytes Tga(int type, int bits, bool rle, bool topDown, bool mapped) {
  const std::uint32_t w = 5, h = 4;
  // The image type gains 8 for the run-length variant; for example, true colour 2 becomes 10.
  Bytes v = {0, std::uint8_t(mapped ? 1 : 0), std::uint8_t(type + (rle ? 8 : 0))};
  Put16(v, 0);
  Put16(v, mapped ? 16 : 0);
  v.push_back(mapped ? 24 : 0);
  Put16(v, 0);
  Put16(v, 0);
  Put16(v, w);
  Put16(v, h);
  v.push_back(std::uint8_t(bits));
  // The descriptor's low bits give the alpha bits per pixel (8 for 32-bit, 1 for 16-bit), and 0x20
  // asks for rows top first.
  v.push_back(std::uint8_t((bits == 32 ? 8 : bits == 16 ? 1 : 0) | (topDown ? 0x20 : 0)));
  if (mapped)
    for (int i = 0; i < 16 * 3; ++i) v.push_back(std::uint8_t(i * 17));
  const int bytes = (bits + 7) / 8;
  // With RLE, run packets of three cover pixels 0-2, 3-5 and so on up to 15-17. Pixel 18 fails
  // because 21 > 20, and pixel 19 fails the modulo check, so each goes out as a one-pixel raw
  // packet with header 0.
  for (std::uint32_t p = 0; p < w * h;) {
    if (rle && p % 3 == 0 && p + 3 <= w * h) {
      v.push_back(0x80 | 2);  // a run of three
      for (int b = 0; b < bytes; ++b) v.push_back(std::uint8_t(p * 11 + b));
      p += 3;
      continue;
    }
    if (rle) v.push_back(0);
    for (int b = 0; b < bytes; ++b) v.push_back(std::uint8_t(p * 13 + b * 5));
    ++p;
  }
  return v;
}

void MakeTgas() {
  Write("fuzz_tga", "true24.tga", Tga(2, 24, false, false, false));
  Write("fuzz_tga", "true32top.tga", Tga(2, 32, false, true, false));
  Write("fuzz_tga", "true16.tga", Tga(2, 16, false, false, false));
  Write("fuzz_tga", "rle24.tga", Tga(2, 24, true, false, false));
  Write("fuzz_tga", "rle32.tga", Tga(2, 32, true, true, false));
  Write("fuzz_tga", "grey8.tga", Tga(3, 8, false, false, false));
  Write("fuzz_tga", "greyrle8.tga", Tga(3, 8, true, false, false));
  Write("fuzz_tga", "mapped8.tga", Tga(1, 8, false, false, true));
  Write("fuzz_tga", "mappedrle8.tga", Tga(1, 8, true, false, true));
}

// Builds the 4-byte magic and the 124-byte header, 128 bytes in all. The flag and caps words gain
// their mipmap bits only when mips exceeds one.
Bytes DdsHeader(std::uint32_t w, std::uint32_t h, std::uint32_t mips, std::uint32_t pfFlags, std::uint32_t fourcc,
                std::uint32_t bits, std::uint32_t r, std::uint32_t g, std::uint32_t b, std::uint32_t a) {
  Bytes v = {'D', 'D', 'S', ' '};
  Put32(v, 124);
  Put32(v, 0x1007 | (mips > 1 ? 0x20000 : 0));
  Put32(v, h);
  Put32(v, w);
  Put32(v, 0);
  Put32(v, 0);
  Put32(v, mips);
  for (int i = 0; i < 11; ++i) Put32(v, 0);
  // The pixel-format block: its size of 32, its flags, the FourCC, the bit count and the four
  // channel masks.
  Put32(v, 32);
  Put32(v, pfFlags);
  Put32(v, fourcc);
  Put32(v, bits);
  Put32(v, r);
  Put32(v, g);
  Put32(v, b);
  Put32(v, a);
  Put32(v, 0x1000 | (mips > 1 ? 0x400008 : 0));
  for (int i = 0; i < 4; ++i) Put32(v, 0);
  return v;
}

void MakeDdss() {
  // Packs four characters with the first in the lowest byte, which is the byte order Put32 then
  // writes.
  auto fourcc = [](const char* s) { return std::uint32_t(s[0]) | s[1] << 8 | s[2] << 16 | std::uint32_t(s[3]) << 24; };
  auto withData = [](Bytes v, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) v.push_back(std::uint8_t(i * 29 + 1));
    return v;
  };
  // Data sizes follow the block formats. DXT1 stores 8 bytes per 4 x 4 block, so 8 x 8 needs 32;
  // DXT3 and DXT5 store 16 per block, and the mip chain adds 16 each for the 4x4, 2x2 and 1x1
  // levels.
  Write("fuzz_dds", "dxt1.dds", withData(DdsHeader(8, 8, 1, 4, fourcc("DXT1"), 0, 0, 0, 0, 0), 32));
  Write("fuzz_dds", "dxt3.dds", withData(DdsHeader(8, 4, 1, 4, fourcc("DXT3"), 0, 0, 0, 0, 0), 32));
  Write("fuzz_dds", "dxt5mips.dds", withData(DdsHeader(8, 8, 4, 4, fourcc("DXT5"), 0, 0, 0, 0, 0), 64 + 16 * 3));
  // Uncompressed seeds use 4 x 3 pixels at bits/8 bytes each. Flag 0x40 marks RGB masks, 0x1 adds
  // alpha, 0x20000 marks luminance and 0x2 marks alpha only.
  Write("fuzz_dds", "argb32.dds",
        withData(DdsHeader(4, 3, 1, 0x41, 0, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000u), 4 * 3 * 4));
  Write("fuzz_dds", "abgr32.dds",
        withData(DdsHeader(4, 3, 1, 0x41, 0, 32, 0xFF, 0xFF00, 0xFF0000, 0xFF000000u), 4 * 3 * 4));
  Write("fuzz_dds", "rgb24.dds", withData(DdsHeader(4, 3, 1, 0x40, 0, 24, 0xFF0000, 0xFF00, 0xFF, 0), 4 * 3 * 3));
  Write("fuzz_dds", "r5g6b5.dds", withData(DdsHeader(4, 3, 1, 0x40, 0, 16, 0xF800, 0x07E0, 0x1F, 0), 4 * 3 * 2));
  Write("fuzz_dds", "a1r5g5b5.dds",
        withData(DdsHeader(4, 3, 1, 0x41, 0, 16, 0x7C00, 0x03E0, 0x1F, 0x8000), 4 * 3 * 2));
  Write("fuzz_dds", "a4r4g4b4.dds", withData(DdsHeader(4, 3, 1, 0x41, 0, 16, 0xF00, 0xF0, 0xF, 0xF000), 4 * 3 * 2));
  Write("fuzz_dds", "l8.dds", withData(DdsHeader(4, 3, 1, 0x20000, 0, 8, 0xFF, 0, 0, 0), 4 * 3));
  Write("fuzz_dds", "a8l8.dds", withData(DdsHeader(4, 3, 1, 0x20001, 0, 16, 0xFF, 0, 0, 0xFF00), 4 * 3 * 2));
  Write("fuzz_dds", "a8.dds", withData(DdsHeader(4, 3, 1, 0x2, 0, 8, 0, 0, 0, 0xFF), 4 * 3));
}

// An icon file of the given entries: (side, bits, image bytes).
struct IconEntry {
  std::uint32_t side;
  std::uint32_t bits;
  Bytes image;
};

// The header holds reserved 0, type 1 and the count. Each 16-byte directory entry records its
// image's size and offset, and the images follow in entry order.
Bytes Ico(const std::vector<IconEntry>& entries) {
  Bytes v = {0, 0, 1, 0};
  Put16(v, std::uint32_t(entries.size()));
  // The first image starts after the 6-byte header and all the entries, at 38 for two entries.
  // Each later offset adds the previous image's size.
  std::uint32_t at = 6 + 16 * std::uint32_t(entries.size());
  for (const IconEntry& e : entries) {
    v.push_back(std::uint8_t(e.side));
    v.push_back(std::uint8_t(e.side));
    v.push_back(0);
    v.push_back(0);
    Put16(v, 1);
    Put16(v, e.bits);
    Put32(v, std::uint32_t(e.image.size()));
    Put32(v, at);
    at += std::uint32_t(e.image.size());
  }
  for (const IconEntry& e : entries) v.insert(v.end(), e.image.begin(), e.image.end());
  return v;
}

// An icon bitmap: colour rows, then the AND mask's 1-bit rows.
Bytes IconDib(std::uint32_t side, int bits) {
  // Colour rows come first, then mask rows, so the height is given as twice the side. For side 8
  // at 24 bits that is 192 bytes plus 32.
  Bytes pixels = Rows(side, side, bits);
  Bytes mask = Rows(side, side, 1);
  pixels.insert(pixels.end(), mask.begin(), mask.end());
  return Dib(std::int32_t(side), std::int32_t(side * 2), bits, 0, pixels, bits <= 8 ? (1u << bits) : 0);
}

void MakeIcos() {
  Write("fuzz_ico", "dib32.ico", Ico({{16, 32, IconDib(16, 32)}}));
  Write("fuzz_ico", "dib24and8.ico", Ico({{8, 24, IconDib(8, 24)}, {8, 8, IconDib(8, 8)}}));
  Write("fuzz_ico", "dib4.ico", Ico({{8, 4, IconDib(8, 4)}}));
  Write("fuzz_ico", "png.ico", Ico({{16, 32, Png(16, 16, PNG_FORMAT_RGBA)}, {8, 24, IconDib(8, 24)}}));
}

// A save file: the block, the count of further numbers and the numbers,
// then the caption as a UTF-16 unit count and the units.
Bytes Save(std::uint32_t block, const std::vector<std::uint32_t>& numbers, const std::u16string& caption) {
  Bytes v;
  Put32(v, block);
  Put32(v, std::uint32_t(numbers.size()));
  for (std::uint32_t n : numbers) Put32(v, n);
  // The caption count is in UTF-16 units, not bytes.
  Put32(v, std::uint32_t(caption.size()));
  for (char16_t c : caption) Put16(v, c);
  return v;
}

void MakeSaves() {
  Write("fuzz_save_caption", "plain.dat", Save(3, {0, 1, 2}, u"2026/11/02 12:00 chapter one"));
  Write("fuzz_save_caption", "nocount.dat", Save(0, {}, u"x"));
  // A surrogate pair for one character, followed by an unpaired 0xD800 unit.
  Write("fuzz_save_caption", "surrogates.dat", Save(7, {5}, u"\U0001F600 \xD800 end"));
  // The explicit length 5 keeps the inner zero unit, where the literal alone would end.
  Write("fuzz_save_caption", "zero.dat", Save(1, {9, 9}, std::u16string(u"ab\0cd", 5)));
  Write("fuzz_save_file", "plain.dat", Save(3, {0, 1, 2}, u"2026/11/02 12:00 chapter one"));
  Write("fuzz_save_file", "empty-list.dat", Save(0, {}, u"x"));
  // The logged numbers include 0xFFFFFFFF beside 999, the highest block the 1,000-block target
  // accepts.
  Write("fuzz_save_file", "block-999.dat", Save(999, {998, 0xFFFFFFFFu, 5}, u"end"));
}

// The settings file: a 252-byte record (zero here, then a few set values),
// the play-list count and its blocks; the read-block file: a count and
// ascending blocks.
void MakeSettings() {
  // The record is 252 zero bytes, with the float 1.0 written little-endian at offsets 0, 4 and 8.
  Bytes record(252, 0);
  auto putFloat = [&record](std::size_t at, float f) {
    std::uint32_t u;
    std::memcpy(&u, &f, 4);
    for (int i = 0; i < 4; ++i) record[at + i] = static_cast<std::uint8_t>(u >> (8 * i));
  };
  for (std::size_t at : {0u, 4u, 8u}) putFloat(at, 1.0f);
  Bytes withList = record;
  Put32(withList, 3);
  for (std::uint32_t b : {0u, 5u, 12u}) Put32(withList, b);
  Write("fuzz_settings_file", "record-only.dat", record);
  Write("fuzz_settings_file", "with-list.dat", withList);
  // One byte short of a full record.
  Bytes shortFile(record.begin(), record.begin() + 251);
  Write("fuzz_settings_file", "short.dat", shortFile);
  Bytes blocks;
  Put32(blocks, 4);
  for (std::uint32_t b : {0u, 1u, 2u, 7u}) Put32(blocks, b);
  Write("fuzz_read_blocks", "four.dat", blocks);
  Bytes none;
  Put32(none, 0);
  Write("fuzz_read_blocks", "none.dat", none);
}

void MakeSounds() {
  // Short tones, so each run decodes a few packets only.
  auto tone = [](int rate, int channels, double seconds) {
    // Produces interleaved 16-bit samples of a sine at 440 Hz times the channel number, with
    // amplitude 8000. For example, 0.1 s at 22050 Hz is 2205 frames.
    std::vector<std::int16_t> pcm;
    const int frames = int(rate * seconds);
    for (int i = 0; i < frames; ++i)
      for (int c = 0; c < channels; ++c)
        pcm.push_back(std::int16_t(8000 * std::sin(2 * 3.14159265 * 440 * (c + 1) * i / rate)));
    return pcm;
  };
  struct Row {
    int rate, channels, bitRate;
    const char* name;
  };
  for (Row r : {Row{22050, 1, 32000, "mono22k.xwma"}, Row{44100, 2, 48000, "stereo44k.xwma"},
                Row{48000, 1, 64000, "mono48k.xwma"}}) {
    Bytes file = EncodeXwma(tone(r.rate, r.channels, 0.1), r.rate, r.channels, r.bitRate);
    // An empty encoding writes no seed.
    if (!file.empty()) Write("fuzz_xwma", r.name, file);
  }
}

void MakeNumbers() {
  // Each text begins with 0x02, whose low bit is clear, so NumberFuzz reads one character per
  // byte. Where a hex digit follows, the literal is split so the escape does not absorb it.
  const char* texts[] = {"\x02" "123",        "\x02-1",       "\x02 0x1F",     "\x02+42abc", "\x02" "1.5e3",
                         "\x02-0.25",          "\x02 4294967295", "\x02 99999999999", "\x02\t7 8", "\x02 .5e-2x",
                         "\x02" "0X7fffffff", "\x02 inf",     "\x02 nan",      "\x02 1e40"};
  int i = 0;
  for (const char* t : texts) Write("fuzz_numbers", "n" + std::to_string(i++), std::string(t));
}

void MakeScriptLines(const fs::path& demoSources) {
  Bytes main = Read(demoSources / "Txt" / "main.txt");
  // The demo story in pieces of a few dozen lines, each a seed of its own.
  std::size_t start = 0, lines = 0, piece = 0;
  // Cuts after every 40th newline and after a newline that ends the file, so each piece ends on a
  // line break.
  for (std::size_t i = 0; i < main.size(); ++i) {
    if (main[i] != '\n') continue;
    if (++lines == 40 || i + 1 == main.size()) {
      Write("fuzz_script_line", "demo_main_" + std::to_string(piece++), Bytes(main.begin() + start, main.begin() + i + 1));
      start = i + 1;
      lines = 0;
    }
  }
}

void MakeScenes(const fs::path& demoSources) {
  Bytes scene = Read(demoSources / "Txt" / "scene.txt");
  Bytes main = Read(demoSources / "Txt" / "main.txt");
  Bytes demo = {0};  // UTF-8
  // The scene list, one 0x1E separator, then main.txt. The loader target makes this second part
  // the member named by scene.txt's first kept line.
  demo.insert(demo.end(), scene.begin(), scene.end());
  demo.push_back(0x1E);
  demo.insert(demo.end(), main.begin(), main.end());
  Write("fuzz_scene_loader", "demo", demo);
  // The length 22 is given because the leading zero byte would end a plain C string. scene.txt
  // here names main.txt and sets.txt, and the two later parts become those members.
  const std::string small =
      std::string("\x00main.txt\r\nsets.txt\r\n\x1e", 22) +
      "[\r\n\timg 0 0 bg02.png\r\n]\r\n"
      "{-1 1 0 -1 -1 start 0\r\n\timg 0 0 bg01.png\r\n\tmsg Hello\r\n\tcom 0\r\n}\r\n"
      "{-1 0 1 start -1 -1 1\r\n\tsnd 0 se01.xwma 0 1.0\r\n\teff 1 2\r\n}\r\n\x1e"
      "[\r\n\timg 1 1 bg03.png\r\n]\r\n";
  Write("fuzz_scene_loader", "small", small);
}

void MakeArchives(const fs::path& demoArchives) {
  for (const char* name : {"ID.pac", "Txt.pac"}) {
    Bytes pac = Read(demoArchives / name);
    // An archive that could not be read comes back empty and yields no seed.
    if (pac.empty()) continue;
    pac.insert(pac.begin(), 0);  // UTF-8 names
    Write("fuzz_archive", std::string("demo_") + name, pac);
  }
  std::vector<PacSourceMember> members = {{"Res\\a.txt", {'h', 'i'}},
                                          {"Res\\sub\\b.bin", Bytes(300, 7)},
                                          {"Res\\empty", {}}};
  Bytes pac = BuildPac(members);
  pac.insert(pac.begin(), 0);
  Write("fuzz_archive", "three", pac);
  // A name with non-ASCII bytes, paired below with the name-encoding byte 1.
  std::vector<PacSourceMember> sjis = {{"Txt\\\x83\x65\x83\x58\x83\x67.txt", {'x'}}};
  Bytes cp932 = BuildPac(sjis);
  cp932.insert(cp932.begin(), 1);  // CP932 names
  Write("fuzz_archive", "cp932", cp932);
}

}  // namespace

int main(int argc, char** argv) {
  // Exits with 2 on a wrong argument count, with 1 when a std::exception escapes any step, and
  // with 0 otherwise.
  if (argc != 5) {
    std::cerr << "usage: orvo_fuzz_seeds OUT DEMO_SOURCES DEMO_GENERATED DEMO_ARCHIVES\n";
    return 2;
  }
  g_out = argv[1];
  const fs::path demoSources = argv[2], demoGen = argv[3], demoArchives = argv[4];
  try {
    fs::create_directories(g_out);
    MakeArchives(demoArchives);
    MakeScriptLines(demoSources);
    MakeScenes(demoSources);
    MakeSounds();
    // Demo files are copied only up to a size limit per kind (16 KiB for sounds, 8 KiB for
    // pictures, 64 KiB for shaders), alongside the seeds made here.
    CopyFrom(demoGen / "Res", ".xwma", 16 * 1024, "fuzz_xwma");
    CopyFrom(demoGen / "Res", ".png", 8 * 1024, "fuzz_png");
    // One made PNG per format, each named by the format's numeric value.
    for (png_uint_32 f : {png_uint_32(PNG_FORMAT_RGBA), png_uint_32(PNG_FORMAT_RGB), png_uint_32(PNG_FORMAT_GRAY),
                          png_uint_32(PNG_FORMAT_GA)})
      Write("fuzz_png", "made" + std::to_string(f) + ".png", Png(6, 5, f));
    Write("fuzz_jpeg", "rgb.jpg", Jpeg(9, 7, false, false));
    Write("fuzz_jpeg", "grey.jpg", Jpeg(9, 7, true, false));
    Write("fuzz_jpeg", "progressive.jpg", Jpeg(17, 9, false, true));
    MakeBmps();
    MakeTgas();
    CopyFrom(demoGen / "Res", ".dds", 8 * 1024, "fuzz_dds");
    MakeDdss();
    MakeIcos();
    CopyFrom(demoSources / "Res" / "HLSL", ".hlsl", 64 * 1024, "fuzz_hlsl_prepass");
    Bytes config = Read(demoSources / "Txt" / "config.txt");
    // Like the archive and scene seeds, the config seed starts with a zero byte ahead of the
    // file's own bytes.
    config.insert(config.begin(), 0);
    Write("fuzz_config", "demo_config", config);
    MakeNumbers();
    MakeSaves();
    MakeSettings();
  } catch (const std::exception& e) {
    std::cerr << "orvo_fuzz_seeds: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
