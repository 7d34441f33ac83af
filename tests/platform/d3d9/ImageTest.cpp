// The image decoders behind the texture loader and the window icon.
#include <gtest/gtest.h>

#include "GfxTestSupport.h"
#include "D3DX9.h"
#include "Image.h"
#include <zlib.h>

namespace {

using namespace gfxtest;
using plat::image::SourceFormat;

// 7 by 5 makes a 24-bit row 21 bytes, which BMP rows must pad to 24, and a TGA row 21.
constexpr std::uint32_t kW = 7, kH = 5;  // odd sizes catch row padding faults

// One lossless container case. encode turns the RGBA pattern into file bytes, and format and file
// are what the D3DX info query must report for those bytes.
struct FileCase {
  const char* name;
  std::function<std::vector<std::uint8_t>(const std::vector<std::uint8_t>&)> encode;
  bool alpha;  // the file keeps the pattern's alpha
  D3DFORMAT format;
  D3DXIMAGE_FILEFORMAT file;
};
// gtest calls this overload to print a parameter, so a failure shows the case name instead of the
// struct's raw bytes.
void PrintTo(const FileCase& c, std::ostream* os) { *os << c.name; }

// Runs the test below once for each FileCase listed in the instantiation.
class LosslessFile : public ::testing::TestWithParam<FileCase> {};

// Every lossless container decodes to exactly the pixels written, rows top
// first, alpha 255 where the format has none, and reports its format.
TEST_P(LosslessFile, DecodesExactPixelsAndReportsFormat) {
  const FileCase& c = GetParam();
  // Pattern with alpha gives four RGBA bytes per pixel, rows top first, which is also the layout
  // the decoded Image is compared in.
  std::vector<std::uint8_t> pattern = Pattern(kW, kH, true);
  std::vector<std::uint8_t> file = c.encode(pattern);

  D3DXIMAGE_INFO info{};
  // The info query reads the same bytes as the decoder, so size and format are checked apart from
  // the decoded pixels.
  ASSERT_EQ(D3DXGetImageInfoFromFileInMemory(file.data(), UINT(file.size()), &info), S_OK);
  EXPECT_EQ(info.Width, kW);
  EXPECT_EQ(info.Height, kH);
  EXPECT_EQ(info.Format, c.format);
  EXPECT_EQ(info.ImageFileFormat, c.file);

  plat::image::Image img;
  ASSERT_TRUE(plat::image::Decode(file.data(), file.size(), img));
  ASSERT_EQ(img.width, kW);
  ASSERT_EQ(img.height, kH);
  for (std::uint32_t y = 0; y < kH; ++y) {
    for (std::uint32_t x = 0; x < kW; ++x) {
      // The pattern is top row first, so a bottom-up BMP or TGA left unflipped fails here with its
      // coordinates.
      const std::uint8_t* want = &pattern[(y * kW + x) * 4];
      const std::uint8_t* got = img.Pixel(x, y);
      ASSERT_EQ(got[0], want[0]) << x << "," << y;
      ASSERT_EQ(got[1], want[1]) << x << "," << y;
      ASSERT_EQ(got[2], want[2]) << x << "," << y;
      // Formats without alpha must come out opaque. PngRgb, both 24-bit BMPs, the 32-bit BMP whose
      // fourth byte is ignored, Tga24Rle and the X8B8G8R8 DDS all expect 255.
      ASSERT_EQ(got[3], c.alpha ? want[3] : 255) << x << "," << y;
    }
  }
}

// Each test's name comes from its case's name field through the lambda at the end.
INSTANTIATE_TEST_SUITE_P(
    Containers, LosslessFile,
    ::testing::Values(
        FileCase{"PngRgba", [](auto& p) { return EncodePng(kW, kH, p); }, true, D3DFMT_A8R8G8B8, D3DXIFF_PNG},
        FileCase{"PngRgb", [](auto& p) { return EncodePng(kW, kH, p, PNG_FORMAT_RGB); }, false, D3DFMT_R8G8B8,
                 D3DXIFF_PNG},
        FileCase{"Bmp24BottomUp", [](auto& p) { return EncodeBmp(kW, kH, p, 24); }, false, D3DFMT_R8G8B8,
                 D3DXIFF_BMP},
        FileCase{"Bmp24TopDown", [](auto& p) { return EncodeBmp(kW, kH, p, 24, true); }, false, D3DFMT_R8G8B8,
                 D3DXIFF_BMP},
        FileCase{"Bmp32IgnoresAlphaByte", [](auto& p) { return EncodeBmp(kW, kH, p, 32); }, false,
                 D3DFMT_X8R8G8B8, D3DXIFF_BMP},
        FileCase{"Tga32", [](auto& p) { return EncodeTga(kW, kH, p, 32, false); }, true, D3DFMT_A8R8G8B8,
                 D3DXIFF_TGA},
        FileCase{"Tga24Rle", [](auto& p) { return EncodeTga(kW, kH, p, 24, true); }, false, D3DFMT_R8G8B8,
                 D3DXIFF_TGA},
        FileCase{"Tga32TopDownRle", [](auto& p) { return EncodeTga(kW, kH, p, 32, true, true); }, true,
                 D3DFMT_A8R8G8B8, D3DXIFF_TGA},
        FileCase{"DdsA8R8G8B8",
                 [](auto& p) {
                   // Red is masked at bits 16 to 23, so each little-endian texel is stored blue,
                   // green, red, alpha. That is why the loop swaps bytes 0 and 2 of each pattern
                   // pixel.
                   auto v = DdsHeader(kW, kH, 0x41, 0, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000u);
                   for (std::size_t i = 0; i < p.size(); i += 4) v.insert(v.end(), {p[i + 2], p[i + 1], p[i], p[i + 3]});
                   return v;
                 },
                 true, D3DFMT_A8R8G8B8, D3DXIFF_DDS},
        FileCase{"DdsX8B8G8R8",
                 [](auto& p) {
                   // Red is masked at the low byte and there is no alpha mask, so texels go out in
                   // pattern order. Their fourth byte is 0, which must not be read as alpha.
                   auto v = DdsHeader(kW, kH, 0x40, 0, 32, 0xFF, 0xFF00, 0xFF0000, 0);
                   for (std::size_t i = 0; i < p.size(); i += 4) v.insert(v.end(), {p[i], p[i + 1], p[i + 2], 0});
                   return v;
                 },
                 false, D3DFMT_X8B8G8R8, D3DXIFF_DDS}),
    [](const auto& info) { return info.param.name; });

// PNG files reach the texture and the icon with the samples they store,
// whatever their gAMA or sRGB chunk says about the light those samples
// stand for: a texture loader does no colour management. Palettes and tRNS
// expand to RGBA, grey widens to RGB, samples under 8 bits scale up, and
// 16-bit samples keep their high byte (as gdk-pixbuf, through
// png_set_strip_16, and Pillow, unpacking "RGB;16B", give them).
struct StoredCase {
  const char* name;
  PngSpec spec;  // without samples: the test fills them in
  // The format ReadInfo must report. A keyed grey or RGB file reports a format with alpha, because
  // the key adds transparency.
  SourceFormat format;
};
void PrintTo(const StoredCase& c, std::ostream* os) { *os << c.name; }

// Samples over the whole range of the depth; where the file has a tRNS
// colour, pixel 0 is that colour and pixel 1 misses it by the lowest bit of
// its last channel (which a comparison after narrowing 16 bits would miss).
std::vector<std::uint16_t> FillSamples(const PngSpec& s, std::uint32_t seed) {
  // Samples are kept one per uint16_t whatever the bit depth, so a pixel takes this many entries.
  const std::size_t channels = PngChannels(s.colourType);
  // Samples fall in [0, count). Palette indices stay inside the palette; other samples span the
  // depth, such as 0 to 3 at 2 bits or 0 to 65535 at 16.
  const std::uint32_t count =
      s.colourType == PNG_COLOR_TYPE_PALETTE ? std::uint32_t(s.palette.size()) : (1u << s.bitDepth);
  std::vector<std::uint16_t> v(std::size_t(s.width) * s.height * channels);
  for (auto& x : v) {
    // A fixed linear congruential step, so each seed yields the same image on every run. The
    // sample takes the bits from 8 upward.
    seed = seed * 1103515245u + 12345u;
    x = std::uint16_t((seed >> 8) % count);
  }
  if (s.transparentColour) {
    const std::uint16_t key[3] = {s.transparent.red, s.transparent.green, s.transparent.blue};
    for (std::size_t c = 0; c < channels; ++c) v[c] = v[channels + c] = channels == 1 ? s.transparent.gray : key[c];
    // This flips the lowest bit of pixel 1's last channel. With grey key 9 at 4 bits, pixel 1
    // becomes 8. With blue key 0x9880 at 16 bits, it becomes 0x9881, whose high byte still
    // matches, so only a full-width comparison keeps it opaque.
    v[2 * channels - 1] ^= 1;
  }
  return v;
}

// What the file stores, as RGBA bytes, worked out without libpng.
std::vector<std::uint8_t> StoredRgba(const PngSpec& s) {
  const std::size_t channels = PngChannels(s.colourType);
  // top is the largest sample of the depth, such as 3 at 2 bits or 15 at 4, used to stretch small
  // samples onto 0 to 255.
  const unsigned top = (1u << s.bitDepth) - 1;
  // Below 16 bits a sample scales as v*255/top, so a 2-bit 2 gives 170 and a 4-bit 9 gives 153. A
  // 16-bit sample keeps its high byte, so 0xD0A1 gives 0xD0.
  auto to8 = [&](unsigned v) { return std::uint8_t(s.bitDepth == 16 ? v >> 8 : v * 255 / top); };
  std::vector<std::uint8_t> rgba;
  for (std::size_t i = 0; i < s.samples.size(); i += channels) {
    const std::uint16_t* p = &s.samples[i];
    // A palette pixel takes colour from its entry and alpha from paletteAlpha only when the index
    // has one there. With 9 alphas, index 20 is opaque.
    if (s.colourType == PNG_COLOR_TYPE_PALETTE) {
      const png_color& e = s.palette[p[0]];
      rgba.insert(rgba.end(),
                  {e.red, e.green, e.blue, p[0] < s.paletteAlpha.size() ? s.paletteAlpha[p[0]] : png_byte(255)});
      continue;
    }
    const bool colour = s.colourType & PNG_COLOR_MASK_COLOR;
    const std::size_t colours = colour ? 3 : 1;
    // A grey sample is repeated into red, green and blue; a colour pixel takes its first three
    // samples.
    for (int c = 0; c < 3; ++c) rgba.push_back(to8(p[colour ? c : 0]));
    if (s.colourType & PNG_COLOR_MASK_ALPHA) {
      // The alpha sample follows the colour samples: index 1 for grey with alpha, 3 for RGBA.
      rgba.push_back(to8(p[colours]));
    } else if (s.transparentColour) {
      // The key is compared with the raw samples before any narrowing, so FillSamples' pixel 1,
      // one low bit off the key, stays opaque even at 16 bits.
      const bool keyed = colour
                             ? (p[0] == s.transparent.red && p[1] == s.transparent.green && p[2] == s.transparent.blue)
                             : p[0] == s.transparent.gray;
      rgba.push_back(keyed ? 0 : 255);
    } else {
      rgba.push_back(255);
    }
  }
  return rgba;
}

// An 11 by 9 spec with no samples yet. Gamma and interlacing are passed unchanged to the writer.
PngSpec Spec(int colourType, int bitDepth, double gamma = 0, bool interlaced = false) {
  PngSpec s;
  s.width = 11;  // odd, and past the 8-pixel step so every Adam7 pass has pixels
  s.height = 9;
  s.colourType = colourType;
  s.bitDepth = bitDepth;
  s.gamma = gamma;
  s.interlaced = interlaced;
  return s;
}
PngSpec WithSrgb(PngSpec s) {
  s.srgb = true;
  return s;
}
// Entries come from fixed arithmetic cut to bytes. Alphas are i*61 % 256, so index 0 has alpha 0
// and index 1 has 61; indices past alphas count as opaque in StoredRgba.
PngSpec WithPalette(PngSpec s, std::size_t entries, std::size_t alphas) {
  for (std::size_t i = 0; i < entries; ++i) {
    s.palette.push_back({png_byte(i * 53 + 7), png_byte(255 - i * 29), png_byte(i * 97 ^ 0x3C)});
  }
  for (std::size_t i = 0; i < alphas; ++i) s.paletteAlpha.push_back(png_byte(i * 61 % 256));
  return s;
}
// Sets a tRNS colour key. StoredRgba uses only grey for grey files and only red, green and blue
// for colour files, so the unused values are passed as 0.
PngSpec WithKey(PngSpec s, std::uint16_t r, std::uint16_t g, std::uint16_t b, std::uint16_t grey) {
  s.transparentColour = true;
  s.transparent.red = r, s.transparent.green = g, s.transparent.blue = b, s.transparent.gray = grey;
  return s;
}

// One icon entry of the whole PNG file.
std::vector<std::uint8_t> IconOf(const std::vector<std::uint8_t>& png, std::uint32_t width, std::uint32_t height) {
  // A 6-byte header (reserved, type 1, one image), then a 16-byte entry: width and height as
  // bytes, no palette, reserved, one plane and 32 bits. Size and offset are appended below. The
  // byte casts hold for the 11 by 9 spec.
  std::vector<std::uint8_t> ico = {0, 0, 1, 0, 1, 0, std::uint8_t(width), std::uint8_t(height), 0, 0, 1, 0, 32, 0};
  Put32(ico, std::uint32_t(png.size()));
  // The image data starts after the 6-byte header and the one 16-byte entry, hence offset 22.
  Put32(ico, 22);
  ico.insert(ico.end(), png.begin(), png.end());
  return ico;
}

class PngStoredSamples : public ::testing::TestWithParam<StoredCase> {};

TEST_P(PngStoredSamples, DecodeToExactlyTheSamplesWritten) {
  PngSpec spec = GetParam().spec;
  // The seed shifts with colour type and depth; RGB at 8 bits adds 2*131+8 = 270. Different
  // layouts get different samples, and each stays reproducible.
  spec.samples = FillSamples(spec, 0x2545F491u + std::uint32_t(spec.colourType * 131 + spec.bitDepth));
  // The expected bytes are worked out from the samples before writing, so the check does not lean
  // on libpng's own transforms.
  const std::vector<std::uint8_t> want = StoredRgba(spec);
  const std::vector<std::uint8_t> file = WritePng(spec);
  ASSERT_FALSE(file.empty());

  plat::image::Info info;
  ASSERT_TRUE(plat::image::ReadInfo(file.data(), file.size(), info));
  EXPECT_EQ(info.width, spec.width);
  EXPECT_EQ(info.height, spec.height);
  EXPECT_EQ(info.format, GetParam().format);

  const std::vector<std::uint8_t> ico = IconOf(file, spec.width, spec.height);
  // The same PNG is decoded once as a texture file and once inside an icon. Both paths must give
  // the stored samples whatever gamma or sRGB chunk the file has.
  for (bool icon : {false, true}) {
    SCOPED_TRACE(icon ? "icon entry" : "texture file");
    plat::image::Image img;
    ASSERT_TRUE(icon ? plat::image::DecodeIco(ico.data(), ico.size(), img)
                     : plat::image::Decode(file.data(), file.size(), img));
    ASSERT_EQ(img.width, spec.width);
    ASSERT_EQ(img.height, spec.height);
    // The size is checked first so the loop can index both vectors up to want.size().
    ASSERT_EQ(img.rgba.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
      const std::size_t pixel = i / 4;
      ASSERT_EQ(int(img.rgba[i]), int(want[i]))
          << "pixel " << pixel % spec.width << "," << pixel / spec.width << " channel " << i % 4;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Chunks, PngStoredSamples,
    ::testing::Values(
        StoredCase{"Rgb8Gamma1", Spec(PNG_COLOR_TYPE_RGB, 8, 1.0), SourceFormat::R8G8B8},
        StoredCase{"Rgba8Gamma055", Spec(PNG_COLOR_TYPE_RGB_ALPHA, 8, 0.55), SourceFormat::A8R8G8B8},
        StoredCase{"Rgb8Srgb", WithSrgb(Spec(PNG_COLOR_TYPE_RGB, 8)), SourceFormat::R8G8B8},
        StoredCase{"Rgb16NoGamma", Spec(PNG_COLOR_TYPE_RGB, 16), SourceFormat::R8G8B8},
        StoredCase{"Rgba16NoGamma", Spec(PNG_COLOR_TYPE_RGB_ALPHA, 16), SourceFormat::A8R8G8B8},
        StoredCase{"Rgba16Gamma1", Spec(PNG_COLOR_TYPE_RGB_ALPHA, 16, 1.0), SourceFormat::A8R8G8B8},
        StoredCase{"Grey16Gamma1", Spec(PNG_COLOR_TYPE_GRAY, 16, 1.0), SourceFormat::L8},
        StoredCase{"GreyAlpha8Gamma1", Spec(PNG_COLOR_TYPE_GRAY_ALPHA, 8, 1.0), SourceFormat::A8L8},
        StoredCase{"GreyAlpha16", Spec(PNG_COLOR_TYPE_GRAY_ALPHA, 16), SourceFormat::A8L8},
        StoredCase{"Grey2", Spec(PNG_COLOR_TYPE_GRAY, 2), SourceFormat::L8},
        StoredCase{"Grey4KeyGamma055", WithKey(Spec(PNG_COLOR_TYPE_GRAY, 4, 0.55), 0, 0, 0, 9), SourceFormat::A8L8},
        StoredCase{"Palette8Alpha", WithPalette(Spec(PNG_COLOR_TYPE_PALETTE, 8), 40, 9), SourceFormat::P8},
        StoredCase{"Palette2AlphaGamma1", WithPalette(Spec(PNG_COLOR_TYPE_PALETTE, 2, 1.0), 4, 3), SourceFormat::P8},
        StoredCase{"Rgb8Key", WithKey(Spec(PNG_COLOR_TYPE_RGB, 8), 12, 200, 99, 0), SourceFormat::A8R8G8B8},
        StoredCase{"Rgb16KeyGamma1", WithKey(Spec(PNG_COLOR_TYPE_RGB, 16, 1.0), 0xD0A1, 0xB6FF, 0x9880, 0),
                   SourceFormat::A8R8G8B8},
        StoredCase{"Rgba8InterlacedGamma1", Spec(PNG_COLOR_TYPE_RGB_ALPHA, 8, 1.0, true), SourceFormat::A8R8G8B8},
        StoredCase{"Rgb16Interlaced", Spec(PNG_COLOR_TYPE_RGB, 16, 0, true), SourceFormat::R8G8B8},
        StoredCase{"Palette4AlphaInterlaced", WithPalette(Spec(PNG_COLOR_TYPE_PALETTE, 4, 0, true), 16, 16),
                   SourceFormat::P8},
        StoredCase{"GreyAlpha8Interlaced", Spec(PNG_COLOR_TYPE_GRAY_ALPHA, 8, 0.55, true), SourceFormat::A8L8}),
    [](const auto& info) { return std::string(info.param.name); });

// Formats that lose or share channels: the decoded value of one pixel.
TEST(ImageDecode, NarrowFormatsExpandToRgba) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> file;
    D3DFORMAT format;
    std::uint8_t rgba[4];
  };
  // Builds a 1 by 1 DDS: the header from DdsHeader with the given flags, bit count and masks, then
  // the raw texel bytes, least significant first.
  auto dds = [](std::uint32_t flags, std::uint32_t bits, std::uint32_t r, std::uint32_t g, std::uint32_t b,
                std::uint32_t a, std::vector<std::uint8_t> texel) {
    auto v = DdsHeader(1, 1, flags, 0, bits, r, g, b, a);
    v.insert(v.end(), texel.begin(), texel.end());
    return v;
  };
  // L8 repeats the luminance into all three colour channels, opaque. A8L8 texel 0xC040 gives
  // luminance 0x40 from the low byte and alpha 0xC0 from the high byte. A8 has no colour, so it
  // decodes black.
  std::vector<Case> cases = {
      {"L8", dds(0x20000, 8, 0xFF, 0, 0, 0, {0x80}), D3DFMT_L8, {0x80, 0x80, 0x80, 255}},
      {"A8L8", dds(0x20001, 16, 0xFF, 0, 0, 0xFF00, {0x40, 0xC0}), D3DFMT_A8L8, {0x40, 0x40, 0x40, 0xC0}},
      {"A8", dds(0x2, 8, 0, 0, 0, 0xFF, {0x33}), D3DFMT_A8, {0, 0, 0, 0x33}},
      // 565: full red and half-way green and blue.
      {"R5G6B5", dds(0x40, 16, 0xF800, 0x07E0, 0x001F, 0, {0x10, 0xFC}), D3DFMT_R5G6B5, {255, 130, 132, 255}},
      {"A1R5G5B5Transparent", dds(0x41, 16, 0x7C00, 0x03E0, 0x001F, 0x8000, {0x1F, 0x00}), D3DFMT_A1R5G5B5,
       {0, 0, 255, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    D3DXIMAGE_INFO info{};
    ASSERT_EQ(D3DXGetImageInfoFromFileInMemory(c.file.data(), UINT(c.file.size()), &info), S_OK);
    EXPECT_EQ(info.Format, c.format);
    plat::image::Image img;
    ASSERT_TRUE(plat::image::Decode(c.file.data(), c.file.size(), img));
    // A tolerance of 1 allows either rounding when short fields widen. Texel 0xFC10 has green 32
    // of 63 and blue 16 of 31; v*255/max gives 129.5 and 131.6, expected as 130 and 132.
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(img.rgba[i], c.rgba[i], 1) << i;
  }
}

// The block formats: DXT1's two colour modes (with its transparent black),
// DXT3's explicit and DXT5's interpolated alpha.
TEST(ImageDecode, BlockCompressedFormats) {
  auto block = [](std::uint32_t fourcc, std::vector<std::uint8_t> data) {
    // A 4 by 4 image is exactly one block, so the data is one 8-byte DXT1 block or one 16-byte
    // DXT3 or DXT5 block.
    auto v = DdsHeader(4, 4, 0x4, fourcc, 0, 0, 0, 0, 0);
    v.insert(v.end(), data.begin(), data.end());
    return v;
  };
  // c0 = red (0xF800), c1 = blue (0x001F), indices 0,1,2,3 on the first row.
  std::vector<std::uint8_t> fourColour = {0x00, 0xF8, 0x1F, 0x00, 0xE4, 0, 0, 0};
  // c0 < c1 selects three colours and transparent black for index 3.
  std::vector<std::uint8_t> threeColour = {0x1F, 0x00, 0x00, 0xF8, 0xE4, 0, 0, 0};

  plat::image::Image img;
  auto dxt1 = block(MakeFourCC('D', 'X', 'T', '1'), fourColour);
  ASSERT_TRUE(plat::image::Decode(dxt1.data(), dxt1.size(), img));
  // Index byte 0xE4 is 11 10 01 00 and is read from the low bits, so texels 0 to 3 of the first
  // row use indices 0, 1, 2 and 3.
  EXPECT_EQ(Argb(img.Pixel(0, 0)), 0xFFFF0000u);
  EXPECT_EQ(Argb(img.Pixel(1, 0)), 0xFF0000FFu);
  // With c0 above c1, index 2 is (2*c0 + c1)/3, giving red 170 and blue 85. Index 3 is (c0 +
  // 2*c1)/3, the reverse.
  EXPECT_EQ(Argb(img.Pixel(2, 0)), D3DCOLOR_ARGB(255, 170, 0, 85));
  EXPECT_EQ(Argb(img.Pixel(3, 0)), D3DCOLOR_ARGB(255, 85, 0, 170));

  auto dxt1t = block(MakeFourCC('D', 'X', 'T', '1'), threeColour);
  ASSERT_TRUE(plat::image::Decode(dxt1t.data(), dxt1t.size(), img));
  // With c0 below c1, index 2 is the plain average, 255/2 = 127 in red and blue, and index 3 is
  // black with alpha 0.
  EXPECT_EQ(Argb(img.Pixel(2, 0)), D3DCOLOR_ARGB(255, 127, 0, 127));
  EXPECT_EQ(Argb(img.Pixel(3, 0)), 0x00000000u);

  std::vector<std::uint8_t> dxt3Data = {0x10, 0x32, 0, 0, 0, 0, 0, 0};  // alphas 0, 1, 2, 3 (x17)
  // DXT3 puts its 8 alpha bytes first, four bits per texel, low nibble first. Each nibble is
  // widened by 17, so 1 gives 17 and 3 gives 51.
  dxt3Data.insert(dxt3Data.end(), threeColour.begin(), threeColour.end());
  auto dxt3 = block(MakeFourCC('D', 'X', 'T', '3'), dxt3Data);
  // The colour half reuses threeColour, whose c0 is below c1, yet decodes in four-colour mode. So
  // texel 3 is (c0 + 2*c1)/3 = (170, 0, 85) instead of transparent black.
  ASSERT_TRUE(plat::image::Decode(dxt3.data(), dxt3.size(), img));
  EXPECT_EQ(img.Pixel(1, 0)[3], 17);
  EXPECT_EQ(img.Pixel(3, 0)[3], 51);
  // The colour half of DXT3 never has the transparent mode.
  EXPECT_EQ(Argb(img.Pixel(3, 0)) & 0xFFFFFF, D3DCOLOR_ARGB(0, 170, 0, 85));

  // DXT5: a0 = 255, a1 = 0, first texels use indices 0, 1, 2.
  std::vector<std::uint8_t> dxt5Data = {255, 0, 0x88, 0, 0, 0, 0, 0};
  // DXT5 alpha indices are 3 bits each, from byte 2 on. 0x88 gives index 0 to texel 0, index 1 to
  // texel 1 and, through bit 7, index 2 to texel 2.
  dxt5Data.insert(dxt5Data.end(), fourColour.begin(), fourColour.end());
  auto dxt5 = block(MakeFourCC('D', 'X', 'T', '5'), dxt5Data);
  ASSERT_TRUE(plat::image::Decode(dxt5.data(), dxt5.size(), img));
  EXPECT_EQ(img.Pixel(0, 0)[3], 255);
  EXPECT_EQ(img.Pixel(1, 0)[3], 0);
  // With a0 above a1, index 2 weighs a0 by six sevenths and a1 by one seventh: (6*255 + 0)/7 =
  // 218.
  EXPECT_EQ(img.Pixel(2, 0)[3], (6 * 255) / 7);
}

TEST(ImageDecode, JpegIsCloseToTheSource) {
  // A flat 8 by 8 image is a single block of one colour, so the decoded pixel stays within 3 of
  // the source.
  std::vector<std::uint8_t> flat(8 * 8 * 4);
  for (std::size_t i = 0; i < flat.size(); i += 4) flat[i] = 200, flat[i + 1] = 40, flat[i + 2] = 90, flat[i + 3] = 255;
  for (bool grey : {false, true}) {
    SCOPED_TRACE(grey ? "grey" : "colour");
    auto file = EncodeJpeg(8, 8, flat, grey);
    D3DXIMAGE_INFO info{};
    ASSERT_EQ(D3DXGetImageInfoFromFileInMemory(file.data(), UINT(file.size()), &info), S_OK);
    // A grey JPEG must report L8 and decode with 200 in all three colour channels.
    EXPECT_EQ(info.Format, grey ? D3DFMT_L8 : D3DFMT_R8G8B8);
    EXPECT_EQ(info.ImageFileFormat, D3DXIFF_JPG);
    plat::image::Image img;
    ASSERT_TRUE(plat::image::Decode(file.data(), file.size(), img));
    const std::uint8_t* p = img.Pixel(3, 3);
    EXPECT_NEAR(p[0], 200, 3);
    EXPECT_NEAR(p[1], grey ? 200 : 40, 3);
    EXPECT_NEAR(p[2], grey ? 200 : 90, 3);
    EXPECT_EQ(p[3], 255);
  }
}

// A bitmap whose file header gives no pixel offset keeps its pixels right
// after the information header, the masks that follow a 40-byte header and
// the palette (of three-byte entries after a 12-byte header).
TEST(ImageDecode, BitmapWithoutPixelOffsetFindsItsPixels) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> dib;  // information header onwards
    D3DFORMAT format;
    std::uint8_t rgba[4];  // of the one pixel
  };
  // A 40-byte information header for a 1 by 1 image; its five trailing fields are zero except the
  // colour count.
  auto info40 = [](std::uint32_t bits, std::uint32_t compression, std::uint32_t colours) {
    std::vector<std::uint8_t> v;
    Put32(v, 40);
    Put32(v, 1);
    Put32(v, 1);
    Put16(v, 1);
    Put16(v, bits);
    Put32(v, compression);
    for (std::uint32_t x : {0u, 0u, 0u, colours, 0u}) Put32(v, x);
    return v;
  };
  // Two BGR0 palette entries, then one pixel row padded to 4 bytes. The pixel is index 1, so blue
  // 40, green 50, red 60 become RGBA 60, 50, 40.
  auto paletted = info40(8, 0, 2);
  paletted.insert(paletted.end(), {10, 20, 30, 0, 40, 50, 60, 0, /* pixels */ 1, 0, 0, 0});
  // A misplaced start would read the red mask as the pixel.
  auto bitfields = info40(16, 3, 0);
  // With compression 3, three masks follow the 40-byte header. The pixel 0x001F fills only the
  // blue field, so it decodes to 0, 0, 255.
  for (std::uint32_t mask : {0xF800u, 0x07E0u, 0x001Fu}) Put32(bitfields, mask);
  bitfields.insert(bitfields.end(), {0x1F, 0x00, 0, 0});
  std::vector<std::uint8_t> core;
  Put32(core, 12);
  // After a 12-byte header, palette entries take three bytes, so entry 1 starts at the fourth
  // byte. Pixel byte 0x80 sets the leftmost 1-bit pixel, selecting index 1.
  for (std::uint32_t x : {1u, 1u, 1u, 1u}) Put16(core, x);  // width, height, planes, bits
  core.insert(core.end(), {10, 20, 30, 40, 50, 60, /* pixels */ 0x80, 0, 0, 0});
  std::vector<Case> cases = {
      {"PalettedEntries", paletted, D3DFMT_P8, {60, 50, 40, 255}},
      {"BitfieldMasks", bitfields, D3DFMT_R5G6B5, {0, 0, 255, 255}},
      {"CoreHeaderPalette", core, D3DFMT_P8, {60, 50, 40, 255}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::uint8_t> file = {'B', 'M'};
    // The 14-byte file header: signature, total size, four reserved bytes and a zero pixel offset,
    // so the decoder must place the pixels itself.
    Put32(file, std::uint32_t(14 + c.dib.size()));
    Put32(file, 0);
    Put32(file, 0);  // no pixel offset
    file.insert(file.end(), c.dib.begin(), c.dib.end());
    D3DXIMAGE_INFO info{};
    ASSERT_EQ(D3DXGetImageInfoFromFileInMemory(file.data(), UINT(file.size()), &info), S_OK);
    EXPECT_EQ(info.Format, c.format);
    plat::image::Image img;
    ASSERT_TRUE(plat::image::Decode(file.data(), file.size(), img));
    ASSERT_EQ(img.rgba.size(), 4u);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(img.rgba[i], c.rgba[i]) << i;
  }
}

// Headers that claim absurd sizes are refused before any allocation (a
// sanitizer build would fail on a multi-gigabyte request).
TEST(ImageDecode, AbsurdDimensionsAreRefused) {
  // Each file is valid before one size field is enlarged, so only the size check can refuse it.
  std::vector<std::uint8_t> pattern = Pattern(2, 2, true);
  auto bmp = EncodeBmp(2, 2, pattern, 32);
  // Bytes 18 to 21 hold the little-endian width, after the 14-byte file header and the 4-byte
  // header size.
  bmp[18] = 0xFF, bmp[19] = 0xFF, bmp[20] = 0xFF, bmp[21] = 0x0F;  // width 0x0FFFFFFF
  auto tga = EncodeTga(2, 2, pattern, 32, false);
  // Bytes 12 to 15 are the TGA header's little-endian 16-bit width and height.
  tga[12] = tga[13] = tga[14] = tga[15] = 0xFF;  // 65535 x 65535
  auto dds = DdsHeader(100000, 100000, 0x41, 0, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000u);
  auto png = EncodePng(2, 2, pattern);
  // The IHDR data starts at 16, after 8 signature bytes, 4 of length and 4 of type. Its first four
  // bytes are the big-endian width.
  png[16] = 0x00, png[17] = 0x00, png[18] = 0x4E, png[19] = 0x20;  // width 20000, a valid header otherwise
  // The CRC covers the type and the 13 data bytes, 17 bytes from offset 12, and sits right after
  // them at 29. So the altered header still passes its checksum.
  std::uint32_t crc = std::uint32_t(crc32(0, png.data() + 12, 17));
  png[29] = std::uint8_t(crc >> 24), png[30] = std::uint8_t(crc >> 16), png[31] = std::uint8_t(crc >> 8),
  png[32] = std::uint8_t(crc);
  for (auto* file : {&bmp, &tga, &dds, &png}) {
    plat::image::Image img;
    D3DXIMAGE_INFO info{};
    EXPECT_FALSE(plat::image::Decode(file->data(), file->size(), img));
    // The info query must refuse the same bytes as well, with D3DXERR_INVALIDDATA.
    EXPECT_EQ(D3DXGetImageInfoFromFileInMemory(file->data(), UINT(file->size()), &info), D3DXERR_INVALIDDATA);
  }
}

// Every prefix of every file fails cleanly or decodes; none reads past the
// end (the sanitizer build checks).
TEST(ImageDecode, TruncatedFilesNeverReadPastTheEnd) {
  std::vector<std::uint8_t> pattern = Pattern(kW, kH, true);
  std::vector<std::vector<std::uint8_t>> files = {
      EncodePng(kW, kH, pattern),       EncodeJpeg(kW, kH, pattern),
      EncodeBmp(kW, kH, pattern, 24),   EncodeTga(kW, kH, pattern, 32, true),
      DdsHeader(kW, kH, 0x41, 0, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000u)};
  for (const auto& whole : files) {
    // n runs from 0, the empty input, to one byte short of the whole file.
    for (std::size_t n = 0; n < whole.size(); ++n) {
      std::vector<std::uint8_t> cut(whole.begin(), whole.begin() + n);
      plat::image::Image img;
      plat::image::Info info;
      // The result is not checked; the call runs so its reads on each prefix are checked too.
      plat::image::ReadInfo(cut.data(), cut.size(), info);
      // When a prefix is accepted, the buffer must still hold exactly four bytes per reported
      // pixel.
      if (plat::image::Decode(cut.data(), cut.size(), img)) {
        EXPECT_EQ(img.rgba.size(), std::size_t(img.width) * img.height * 4);
      }
    }
  }
}

// A chunk whose length runs past the end of the file is refused before
// libpng sizes a buffer by it; chunks that fit, known or not, are read past.
TEST(ImageDecode, PngChunkLongerThanTheFileIsRefused) {
  const std::vector<std::uint8_t> png = EncodePng(kW, kH, Pattern(kW, kH, true));
  // Signature 8, IHDR length and type 8, IHDR data 13 and CRC 4: the new chunk goes straight after
  // IHDR.
  const std::size_t afterHeader = 8 + 8 + 13 + 4;
  auto withChunk = [&](std::uint32_t length, const char* type, std::size_t bodyBytes) {
    std::vector<std::uint8_t> v(png.begin(), png.begin() + afterHeader);
    for (int shift = 24; shift >= 0; shift -= 8) v.push_back(std::uint8_t(length >> shift));
    v.insert(v.end(), type, type + 4);
    v.insert(v.end(), bodyBytes, 'x');
    // The CRC covers the type and the body bytes actually written, not the claimed length, so only
    // the length is wrong.
    const std::uint32_t crc = crc32(crc32(0, reinterpret_cast<const Bytef*>(type), 4),
                                    v.data() + v.size() - bodyBytes, static_cast<uInt>(bodyBytes));
    for (int shift = 24; shift >= 0; shift -= 8) v.push_back(std::uint8_t(crc >> shift));
    v.insert(v.end(), png.begin() + afterHeader, png.end());
    return v;
  };
  plat::image::Image img;
  plat::image::Info info;
  // A chunk whose length matches its 5 bytes is skipped whatever its type, so both calls succeed.
  const std::vector<std::uint8_t> fits = withChunk(5, "teXt", 5);
  EXPECT_TRUE(plat::image::ReadInfo(fits.data(), fits.size(), info));
  EXPECT_TRUE(plat::image::Decode(fits.data(), fits.size(), img));
  // Every claimed length exceeds the bytes that follow it. Even the original file's size cannot
  // fit after the 33 bytes before the chunk.
  for (std::uint32_t length : {0x63544C15u, 0x7FFFFFFFu, std::uint32_t(png.size())}) {
    SCOPED_TRACE(length);
    const std::vector<std::uint8_t> lying = withChunk(length, "zTXt", 5);
    EXPECT_FALSE(plat::image::ReadInfo(lying.data(), lying.size(), info));
    EXPECT_FALSE(plat::image::Decode(lying.data(), lying.size(), img));
  }
}

TEST(ImageDecode, NotAnImage) {
  const char text[] = "this is not a picture at all";
  D3DXIMAGE_INFO info{};
  // sizeof counts the terminating zero. The bytes are no image, so the query reports invalid data.
  EXPECT_EQ(D3DXGetImageInfoFromFileInMemory(text, sizeof text, &info), D3DXERR_INVALIDDATA);
  // A zero length is refused as a bad call rather than bad data.
  EXPECT_EQ(D3DXGetImageInfoFromFileInMemory(text, 0, &info), D3DERR_INVALIDCALL);
}

// Icons: the largest, deepest entry wins; a bitmap entry's AND mask marks
// transparent pixels unless its 32-bit rows carry alpha.
TEST(IconDecode, PicksTheBestEntryAndHonoursTheMask) {
  // A 24-bit icon DIB whose header height is twice the size, since it covers the colour rows and
  // the AND mask. Each pixel is blue 0, green 0, red r.
  auto iconDib = [](std::uint32_t size, std::uint8_t r, bool maskLeftColumn) {
    std::vector<std::uint8_t> v;
    Put32(v, 40);
    Put32(v, size);
    Put32(v, size * 2);
    Put16(v, 1);
    Put16(v, 24);
    for (int i = 0; i < 6; ++i) Put32(v, 0);
    // Rows pad to 4 bytes; 16 or 32 pixels of 3 bytes give 48 or 96, already aligned.
    std::uint32_t rowBytes = ((size * 24 + 31) / 32) * 4;
    for (std::uint32_t y = 0; y < size; ++y) {
      std::size_t start = v.size();
      for (std::uint32_t x = 0; x < size; ++x) v.insert(v.end(), {0, 0, r});
      while (v.size() - start < rowBytes) v.push_back(0);
    }
    // One mask bit per pixel, padded to 4 bytes. 0x80 in the first byte sets the leftmost pixel of
    // each row.
    std::uint32_t maskRow = ((size + 31) / 32) * 4;
    for (std::uint32_t y = 0; y < size; ++y) {
      for (std::uint32_t i = 0; i < maskRow; ++i) v.push_back(i == 0 && maskLeftColumn ? 0x80 : 0);
    }
    return v;
  };
  std::vector<std::vector<std::uint8_t>> images = {iconDib(16, 10, false), iconDib(32, 200, true),
                                                   EncodePng(8, 8, Pattern(8, 8, true))};
  std::vector<std::uint8_t> ico = {0, 0, 1, 0};
  Put16(ico, std::uint32_t(images.size()));
  // Image data starts after the 6-byte header and one 16-byte entry per image: 54 bytes for three.
  std::uint32_t offset = 6 + 16 * std::uint32_t(images.size());
  std::uint32_t dims[] = {16, 32, 8};
  for (std::size_t i = 0; i < images.size(); ++i) {
    ico.insert(ico.end(), {std::uint8_t(dims[i]), std::uint8_t(dims[i]), 0, 0});
    Put16(ico, 1);
    // The 8 by 8 PNG entry claims 32 bits and the DIBs 24, yet the checks below expect the 32 by
    // 32 DIB.
    Put16(ico, i == 2 ? 32 : 24);
    Put32(ico, std::uint32_t(images[i].size()));
    Put32(ico, offset);
    offset += std::uint32_t(images[i].size());
  }
  for (auto& img : images) ico.insert(ico.end(), img.begin(), img.end());

  plat::image::Image out;
  ASSERT_TRUE(plat::image::DecodeIco(ico.data(), ico.size(), out));
  EXPECT_EQ(out.width, 32u);
  EXPECT_EQ(out.height, 32u);
  // Taken from the 32 by 32 entry: red 200, fully opaque where the mask bit is clear.
  EXPECT_EQ(Argb(out.Pixel(5, 5)), D3DCOLOR_ARGB(255, 200, 0, 0));
  EXPECT_EQ(Argb(out.Pixel(0, 5)), 0u);  // masked

  // 20 bytes cut off the directory, which needs 54, so decoding must fail.
  std::vector<std::uint8_t> broken(ico.begin(), ico.begin() + 20);
  EXPECT_FALSE(plat::image::DecodeIco(broken.data(), broken.size(), out));
}

TEST(Resize, SmoothShrinkAveragesAndPointPicks) {
  plat::image::Image src;
  // A 4 by 2 source: left half opaque red, right half opaque blue.
  src.width = 4;
  src.height = 2;
  src.rgba.assign(4 * 2 * 4, 0);
  for (std::uint32_t y = 0; y < 2; ++y) {
    for (std::uint32_t x = 0; x < 4; ++x) {
      std::uint8_t* p = src.Pixel(x, y);
      p[0] = x < 2 ? 255 : 0;
      p[2] = x < 2 ? 0 : 255;
      p[3] = 255;
    }
  }
  auto smooth = plat::image::Resize(src, 2, 1, plat::image::Filter::Smooth);
  // Shrinking to 2 by 1 gives each output pixel one half. The bounds are loose so any smooth
  // kernel passes.
  EXPECT_GT(smooth.Pixel(0, 0)[0], 150);
  EXPECT_LT(smooth.Pixel(0, 0)[2], 100);
  EXPECT_GT(smooth.Pixel(1, 0)[2], 150);
  // Doubling with point sampling: output column 3 must read source column 1 (red), and column 4
  // source column 2 (blue).
  auto point = plat::image::Resize(src, 8, 4, plat::image::Filter::Point);
  EXPECT_EQ(Argb(point.Pixel(3, 3)), 0xFFFF0000u);
  EXPECT_EQ(Argb(point.Pixel(4, 0)), 0xFF0000FFu);

  // Transparent texels lend no colour to their neighbours.
  src.Pixel(2, 0)[3] = src.Pixel(3, 0)[3] = src.Pixel(2, 1)[3] = src.Pixel(3, 1)[3] = 0;
  auto edge = plat::image::Resize(src, 2, 1, plat::image::Filter::Smooth);
  // The right half now has alpha 0. The left output gets no blue from it, and the right output,
  // with no opaque texels of its own, must come out full red.
  EXPECT_EQ(edge.Pixel(0, 0)[2], 0);
  EXPECT_EQ(edge.Pixel(1, 0)[0], 255);
}

}  // namespace
