// Text textures: the block sampler and texel packing on synthetic bitmaps,
// the sizes and the height retry against the GDI layer's own measurement,
// the game's cache, and rendering with a real font before and after a
// device reset.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "DeviceTestAccess.h"
#include "Game.h"
#include "TexString.h"
#include "TextTestSupport.h"
#include "Gdi.h"

namespace {

using texttest::DeviceFixture;
using texttest::MeiryoFont;

TEST(TexelPacking, RoundsEachChannelToNearest) {
  struct Case {
    BYTE a, r, g, b;
    WORD p1555, p4444;
  };
  const Case cases[] = {
      {0, 0, 0, 0, 0x0000, 0x0000},
      {255, 255, 255, 255, 0xFFFF, 0xFFFF},
      {127, 0, 0, 0, 0x0000, 0x7000},  // alpha below half: no A1 bit
      {128, 0, 0, 0, 0x8000, 0x8000},
      {0, 4, 5, 8, (0 << 10) | (1 << 5) | 1, 0x0000},  // 8 is under half a 4-bit step
      {255, 255, 0, 0, 0xFC00, 0xFF00},
      {0, 0, 255, 0, 0x03E0, 0x00F0},
      {0, 0, 0, 255, 0x001F, 0x000F},
      {136, 128, 128, 128, 0x8000 | (16 << 10) | (16 << 5) | 16, 0x8888},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.a) << "," << int(c.r) << "," << int(c.g) << "," << int(c.b));
    EXPECT_EQ(PackA1R5G5B5(c.a, c.r, c.g, c.b), c.p1555);
    EXPECT_EQ(PackA4R4G4B4(c.a, c.r, c.g, c.b), c.p4444);
  }
  // Every value lands on the nearest step of the narrower channel.
  for (int v = 0; v < 256; ++v) {
    const int five = PackA1R5G5B5(0, BYTE(v), 0, 0) >> 10;
    const int four = PackA4R4G4B4(0, BYTE(v), 0, 0) >> 8 & 0xF;
    EXPECT_LE(std::abs(five * 255 - v * 31), 255 / 2 + 1) << v;
    EXPECT_LE(std::abs(four * 255 - v * 15), 255 / 2 + 1) << v;
  }
}

// One 4 x 4 block of 24-bit pixels (B, G, R), each pixel pure red (fill),
// green (outline) or blue (background), or anything a case needs.
struct Block {
  BYTE px[4][4][3] = {};
  void Fill(int count, BYTE b, BYTE g, BYTE r) {
    for (int i = 0; i < count; ++i) {
      BYTE* p = px[i / 4][i % 4];
      p[0] = b, p[1] = g, p[2] = r;
    }
  }
};

TEST(SampleTextBlock, MixesCoverageIntoColours) {
  struct Case {
    const char* name;
    D3DCOLOR fill, outline, background;
    int redPixels, greenPixels, bluePixels;  // in that order across the block
    BYTE argb[4];
  };
  const Case cases[] = {
      // A full block of white fill is 255 x 255 / 256, not 255.
      {"AllFill", 0xFFFFFFFF, 0xFF000000, 0, 16, 0, 0, {254, 254, 254, 254}},
      {"AllOutline", 0xFFFFFFFF, 0xFF102030, 0, 0, 16, 0, {254, 0x0F, 0x1F, 0x2F}},
      // Half background with a zero background colour: the outline's
      // colour, alpha outline.A x (255 - 127) / 256.
      {"HalfBackgroundZeroColour", 0xFFFFFFFF, 0x80C08040, 0, 0, 8, 8, {0x80 * 128 / 256, 0xC0, 0x80, 0x40}},
      {"HalfFillHalfBackground", 0xFFFFFFFF, 0xFF00FF00, 0, 8, 0, 8, {127, 0, 255, 0}},
      // A non-zero background mixes in by coverage.
      {"HalfBackgroundColoured", 0xFFFFFFFF, 0xFF000000, 0x80FF0000, 8, 0, 8,
       {BYTE(127 * 255 / 256 + 127 * 0x80 / 256), BYTE(127 * 255 / 256 + 127 * 255 / 256), 127 * 255 / 256,
        127 * 255 / 256}},
      {"AllBackgroundZero", 0xFFFFFFFF, 0xFF000000, 0, 0, 0, 16, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CTexString t;
    t.fillColor = c.fill;
    t.outlineColor = c.outline;
    t.backgroundColor = c.background;
    Block b;
    int i = 0;
    for (; i < c.redPixels; ++i) b.px[i / 4][i % 4][2] = 255;
    for (int k = 0; k < c.greenPixels; ++k, ++i) b.px[i / 4][i % 4][1] = 255;
    for (int k = 0; k < c.bluePixels; ++k, ++i) b.px[i / 4][i % 4][0] = 255;
    BYTE out[4];
    t.SampleTextBlock(&b.px[0][0][0], 12, 0, 0, out);
    EXPECT_EQ(std::vector<int>(out, out + 4), std::vector<int>(c.argb, c.argb + 4));
  }
}

TEST(SampleTextBlock, CapsTheSumAndAddressesTheRightBlock) {
  // Fill and outline both fully covered (not a GDI result, but the sum must
  // not wrap): capped at 255.
  CTexString t;
  t.fillColor = 0xFFFFFFFF;
  t.outlineColor = 0xFFFFFFFF;
  Block b;
  b.Fill(16, 0, 255, 255);
  BYTE out[4];
  t.SampleTextBlock(&b.px[0][0][0], 12, 0, 0, out);
  EXPECT_EQ(std::vector<int>(out, out + 4), (std::vector<int>{255, 255, 255, 255}));

  // An 8 x 8 bitmap with a padded stride: only block (1, 1) is red.
  const int stride = 8 * 3 + 4;
  std::vector<BYTE> bits(stride * 8, 0);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      BYTE* p = &bits[y * stride + x * 3];
      (x >= 4 && y >= 4 ? p[2] : p[0]) = 255;
    }
  const BYTE want[2][2] = {{0, 0}, {0, 254}};
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 2; ++x) {
      t.SampleTextBlock(bits.data(), stride, x, y, out);
      EXPECT_EQ(out[0], want[y][x]) << x << "," << y;
    }
}

// The GDI layer's own measurement of a text at a font height.
struct Size {
  LONG cx, cy;
};
Size Measure(const std::wstring& text, LONG height) {
  LOGFONTW lf = MeiryoFont(height);
  HFONT f = CreateFontIndirectW(&lf);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, f);
  RECT r{0, 0, 0, 0};
  DrawTextW(dc, text.c_str(), int(text.size()), &r, DT_CALCRECT);
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(f);
  return Size{r.right, r.bottom};
}

const D3DCOLOR kWhite = 0xFFFFFFFF, kZero = 0;

TEST(TexStringCreate, SizesFollowTheFourfoldMeasurement) {
  DeviceFixture f;
  ASSERT_TRUE(f.created);
  const std::wstring texts[] = {L"Hello, world", L"二行の\nテキスト", L"x"};
  for (const std::wstring& text : texts) {
    SCOPED_TRACE(plat::WideToUtf8(text));
    CTexString t;
    EXPECT_EQ(t.penStyle, -1);
    EXPECT_EQ(t.outlineColor, 0xFF000000u);
    ASSERT_TRUE(t.Create(text, MeiryoFont(-20), f.device.get(), text, &kWhite, &kWhite, &kZero)) << f.Log();
    const Size m = Measure(text, -80);
    EXPECT_EQ(t.width, m.cx / 4);
    EXPECT_EQ(t.height, m.cy / 4);
    UINT tw = UINT(m.cx / 4), th = UINT(m.cy / 4);
    RoundUpPow2(tw, th);
    EXPECT_EQ(t.rect.left, 0);
    EXPECT_EQ(t.rect.top, 0);
    EXPECT_EQ(t.rect.right, LONG(4 * tw));
    EXPECT_EQ(t.rect.bottom, LONG(4 * th));
    EXPECT_EQ(t.penStyle, PS_SOLID);
    EXPECT_EQ(t.outlineColor, kWhite);
    D3DSURFACE_DESC desc{};
    ASSERT_EQ(f.device->GetTexture(text)->GetLevelDesc(0, &desc), S_OK);
    EXPECT_EQ(desc.Width, tw);
    EXPECT_EQ(desc.Height, th);
    const TextureInfo& info = f.device->TextureInfos().at(text);
    EXPECT_EQ(info.imageWidth, float(t.width));
    EXPECT_EQ(info.imageHeight, float(t.height));
    EXPECT_EQ(f.device->textureReloads.count(text), 0u);
  }
}

// A text texture keeps its font and its texture, nothing else: the
// supersampled surface, its DC, pens and brushes go on every path, and the
// texture holds no copy of its texels outside the GL texture.
TEST(TexStringCreate, KeepsOnlyItsFontAndTexture) {
  struct Case {
    const char* name;
    std::size_t dibLimit;  // 0: the default
    bool restore;          // unload and restore after creating
    bool created;
  };
  const Case cases[] = {
      {"Created", 0, false, true},
      {"Restored", 0, true, true},
      {"SurfaceRefused", 16, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DeviceFixture f;
    ASSERT_TRUE(f.created);
    const std::size_t before = plat::GdiHandleCountForTest();
    {
      CTexString t;
      plat::SetDibByteLimitForTest(c.dibLimit);
      EXPECT_EQ(t.Create(L"漢字", MeiryoFont(-24), f.device.get(), L"k", &kWhite, &kWhite, &kZero), c.created);
      if (c.restore) {
        ASSERT_TRUE(f.device->UnloadTexture(L"k"));
        EXPECT_TRUE(t.Restore()) << f.Log();
      }
      plat::SetDibByteLimitForTest(0);
      EXPECT_EQ(plat::GdiHandleCountForTest(), before + 1);  // the font
      if (c.created) {
        IDirect3DTexture9* texture = f.device->GetTexture(L"k");
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(plat::d3d9::TextureCopyBytes(texture), 0u);
      }
    }
    EXPECT_EQ(plat::GdiHandleCountForTest(), before);
  }
}

// A text too large for the device's textures is shrunk to the largest
// height that fits, as walking down a pixel at a time would find.
TEST(TexStringCreate, HeightRetryFindsTheLargestFittingHeight) {
  struct Case {
    const char* name;
    UINT maxSize;
    LONG height;
  };
  const Case cases[] = {{"Negative", 32, -60}, {"Positive", 32, 60}, {"Large", 64, -600}, {"Fits", 2048, -20}};
  const std::wstring text = L"Retry ABC";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    plat::d3d9::SetCapsHook([&](D3DCAPS9& caps) { caps.MaxTextureWidth = caps.MaxTextureHeight = c.maxSize; });
    DeviceFixture f;
    ASSERT_TRUE(f.created);
    auto fits = [&](LONG h) {
      Size m = Measure(text, h * 4);
      UINT w = UINT(m.cx / 4), hh = UINT(m.cy / 4);
      RoundUpPow2(w, hh);
      return w <= c.maxSize && hh <= c.maxSize;
    };
    LONG expected = c.height;
    const LONG step = c.height < 0 ? 1 : -1;
    while (expected != 0 && !fits(expected)) expected += step;
    ASSERT_NE(expected, 0);
    CTexString t;
    ASSERT_TRUE(t.Create(text, MeiryoFont(c.height), f.device.get(), L"t", &kWhite, &kWhite, &kZero)) << f.Log();
    const Size m = Measure(text, expected * 4);
    EXPECT_EQ(t.width, m.cx / 4);
    EXPECT_EQ(t.height, m.cy / 4);
  }
}

TEST(TexStringCreate, FailsWhenNoHeightFits) {
  plat::d3d9::SetCapsHook([](D3DCAPS9& caps) { caps.MaxTextureWidth = caps.MaxTextureHeight = 1; });
  DeviceFixture f;
  ASSERT_TRUE(f.created);
  for (LONG height : {-10L, 10L, 0L}) {
    CTexString t;
    EXPECT_FALSE(t.Create(L"WWWWWWWW", MeiryoFont(height), f.device.get(), L"wide", &kWhite, &kWhite, &kZero))
        << height;
    EXPECT_EQ(f.device->GetTexture(L"wide"), nullptr);
  }
}

// Texels with some alpha inside the text's area, none in the padding (which
// keeps the outline's colour at zero alpha, so a filtered edge does not
// darken). The size is the measurement divided down, so the texel just past
// it can still hold the end of a glyph.
void ExpectGlyphsAndEmptyPadding(DeviceFixture& f, const std::wstring& key, int w, int h) {
  UINT tw = 0, th = 0;
  std::vector<D3DCOLOR> px = f.Texels(key, tw, th);
  ASSERT_EQ(px.size(), size_t(tw) * th);
  unsigned maxInside = 0;
  bool paddingClear = true;
  for (UINT y = 0; y < th; ++y)
    for (UINT x = 0; x < tw; ++x) {
      const unsigned a = px[y * tw + x] >> 24;
      if (int(x) < w && int(y) < h) maxInside = std::max(maxInside, a);
      else if ((int(x) > w || int(y) > h) && a != 0) paddingClear = false;
    }
  EXPECT_GT(maxInside, 200u);
  EXPECT_TRUE(paddingClear);
}

TEST(TexStringCreate, RealFontRendersJapaneseAndLatin) {
  DeviceFixture f;
  ASSERT_TRUE(f.created);
  for (const std::wstring text : {L"日本語の文章です", L"Latin text"}) {
    SCOPED_TRACE(plat::WideToUtf8(text));
    CTexString t;
    ASSERT_TRUE(t.Create(text, MeiryoFont(-24), f.device.get(), text, &kWhite, &kWhite, &kZero)) << f.Log();
    ASSERT_GT(t.width, 0);
    ASSERT_LT(t.width + 1, t.rect.right / 4);  // there is padding to check
    ExpectGlyphsAndEmptyPadding(f, text, t.width, t.height);
  }
}

TEST(GameTextTextures, CachesOnceAndRestoresIdenticallyAfterReset) {
  texttest::DeviceFixture f;  // for the window and the Direct3D object
  ASSERT_TRUE(f.created);
  f.device.reset();
  CGame game;
  ASSERT_TRUE(game.device.CreateDevice(f.window.hwnd, 64, 32, true)) << f.Log();

  EXPECT_TRUE(game.CreateTextTexture(L"k", L"あA", -20, kWhite, kWhite, kZero));
  // The same key again keeps the first rendering.
  UINT w1 = 0, h1 = 0;
  std::vector<D3DCOLOR> first;
  ASSERT_EQ(plat::d3d9::ReadTexture(game.device.GetTexture(L"k"), first, w1, h1), S_OK);
  EXPECT_FALSE(game.CreateTextTexture(L"k", L"a much longer different text", -20, kWhite, kWhite, kZero));
  EXPECT_EQ(game.textTextures.size(), 1u);

  // A failing creation is not cached.
  plat::d3d9::InjectResult(plat::d3d9::Call::CreateTexture, E_OUTOFMEMORY);
  EXPECT_FALSE(game.CreateTextTexture(L"bad", L"x", -20, kWhite, kWhite, kZero));
  EXPECT_EQ(game.textTextures.count(L"bad"), 0u);

  ASSERT_TRUE(game.LoseAndReset()) << f.Log();
  IDirect3DTexture9* again = game.device.GetTexture(L"k");
  ASSERT_NE(again, nullptr);
  UINT w2 = 0, h2 = 0;
  std::vector<D3DCOLOR> second;
  ASSERT_EQ(plat::d3d9::ReadTexture(again, second, w2, h2), S_OK);
  EXPECT_EQ(w1, w2);
  EXPECT_EQ(h1, h2);
  EXPECT_EQ(first, second);
  EXPECT_NE(std::count_if(second.begin(), second.end(), [](D3DCOLOR c) { return c >> 24; }), 0);
  EXPECT_EQ(game.device.TextureInfos().at(L"k").imageWidth,
            static_cast<CTexString*>(game.textTextures.at(L"k").get())->width);
}

}  // namespace

namespace {

// A device that gave the text a texture without alpha gets the plain
// rendering instead of the outlined one.
TEST(TexStringFormats, FormatWithoutAlphaGetsPlainText) {
  DeviceFixture f;
  ASSERT_TRUE(f.created);
  CTexString t;
  ASSERT_TRUE(t.Create(L"Ab字", MeiryoFont(-20), f.device.get(), L"t", &kWhite, &kWhite, &kZero)) << f.Log();
  UINT w = 0, h = 0;
  f.Texels(L"t", w, h);

  IDirect3DTexture9* plain = nullptr;
  ASSERT_EQ(f.device->device->CreateTexture(w, h, 1, D3DUSAGE_DYNAMIC, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, &plain, nullptr),
            S_OK);
  CDeviceTestAccess::EditTextures(*f.device, [&](auto& textures) { textures[L"t"] = MakeComShared(plain); });
  ASSERT_TRUE(DrawTextOutlined(t)) << f.Log();
  UINT pw = 0, ph = 0;
  const std::vector<D3DCOLOR> px = f.Texels(L"t", pw, ph);
  EXPECT_NE(std::count_if(px.begin(), px.end(), [](D3DCOLOR c) { return (c & 0xFFFFFF) != 0; }), 0);
}

}  // namespace
