// Drawing text: the outlined path drawing text textures use (colours, fill
// rule, outline over fill, line placement, per-glyph fallback), direct text
// drawing, brushes, and the life of GDI objects.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Gdi.h"
#include "GdiCanvas.h"
#include "Text.h"

namespace {

using gditest::Canvas;
using gditest::Font;
using gditest::kBlue;
using gditest::kGreen;
using gditest::kRed;

// Fill pixels with a background pixel beside them: none when the outline
// lies over the fill's whole edge.
int FillBesideBackground(const Canvas& canvas, COLORREF fill = kRed, COLORREF background = kBlue) {
  int touching = 0;
  for (int y = 0; y < canvas.height(); ++y)
    for (int x = 0; x < canvas.width(); ++x) {
      if (canvas.At(x, y) != fill) continue;
      if ((x > 0 && canvas.At(x - 1, y) == background) ||
          (x + 1 < canvas.width() && canvas.At(x + 1, y) == background) ||
          (y > 0 && canvas.At(x, y - 1) == background) ||
          (y + 1 < canvas.height() && canvas.At(x, y + 1) == background))
        ++touching;
    }
  return touching;
}

struct Colours {
  const char* name;
  COLORREF background, outline, fill;
};
void PrintTo(const Colours& c, std::ostream* os) { *os << c.name; }

class OutlinedColours : public ::testing::TestWithParam<Colours> {};

// Every pixel is exactly one of the three colours, as set; the outline lies
// over the fill, so no fill pixel touches the background; 'O' keeps a hole.
TEST_P(OutlinedColours, EveryPixelIsOneOfTheThree) {
  const Colours& c = GetParam();
  Font font(-112);
  Canvas canvas(font.get());
  canvas.RenderOutlined(L"O", c.background, c.outline, c.fill);
  int bg = canvas.Count(c.background), ol = canvas.Count(c.outline), fi = canvas.Count(c.fill);
  EXPECT_GT(bg, 0);
  EXPECT_GT(ol, 0);
  EXPECT_GT(fi, 0);
  EXPECT_EQ(bg + ol + fi, canvas.width() * canvas.height());

  EXPECT_EQ(FillBesideBackground(canvas, c.fill, c.background), 0);

  // Across the middle row: background, ring, the hole in background, ring,
  // background.
  RECT ink = canvas.InkBox(c.background);
  int midY = (ink.top + ink.bottom) / 2, midX = (ink.left + ink.right) / 2;
  EXPECT_EQ(canvas.At(midX, midY), c.background);
  std::vector<bool> runs;
  for (int x = 0; x < canvas.width(); ++x) {
    bool isInk = canvas.At(x, midY) != c.background;
    if (runs.empty() || runs.back() != isInk) runs.push_back(isInk);
  }
  EXPECT_EQ(runs, (std::vector<bool>{false, true, false, true, false}));
}

INSTANTIATE_TEST_SUITE_P(Sets, OutlinedColours,
                         ::testing::Values(Colours{"PureBlueGreenRed", kBlue, kGreen, kRed},
                                           Colours{"Arbitrary", RGB(0x12, 0x34, 0x56), RGB(0xAB, 0xCD, 0xEF),
                                                   RGB(1, 2, 3)},
                                           Colours{"BlackGreyWhite", 0, RGB(128, 128, 128),
                                                   RGB(255, 255, 255)}),
                         [](const ::testing::TestParamInfo<Colours>& info) { return std::string(info.param.name); });

// The one-pixel outline covers the edge of the fill everywhere, for any
// glyph shape and size.
TEST(OutlinedText, OutlineEnclosesTheFill) {
  for (LONG height : {-13, -28, -57, -112, -200}) {
    for (const wchar_t* text : {L"Sg@%&", L"あ漢字ゑ", L"/\\|—~"}) {
      SCOPED_TRACE(testing::Message() << height << " " << plat::WideToUtf8(text));
      Font font(height);
      Canvas canvas(font.get());
      canvas.RenderOutlined(text);
      EXPECT_EQ(FillBesideBackground(canvas), 0);
      EXPECT_GT(canvas.Count(kGreen), 0);
    }
  }
}

// The bytes of the bitmap are B, G, R per pixel, rows top-down, each row
// padded to four bytes: what the texture sampler reads.
TEST(OutlinedText, BitmapBytesAreBlueGreenRed) {
  Font font(-112);
  Canvas canvas(font.get());
  canvas.MakeBitmap(37, 130);  // an odd width: rows need padding
  canvas.DrawOutlined(L"I");
  bool sawFill = false, sawOutline = false;
  for (int y = 0; y < canvas.height(); ++y)
    for (int x = 0; x < canvas.width(); ++x) {
      const BYTE* p = canvas.Bytes(x, y);
      bool bg = p[0] == 255 && p[1] == 0 && p[2] == 0;
      bool ol = p[0] == 0 && p[1] == 255 && p[2] == 0;
      bool fi = p[0] == 0 && p[1] == 0 && p[2] == 255;
      ASSERT_TRUE(bg || ol || fi) << x << "," << y;
      sawFill |= fi;
      sawOutline |= ol;
    }
  EXPECT_TRUE(sawFill);
  EXPECT_TRUE(sawOutline);
}

// Each line's baseline is its ascent below the line's top; lines stack by
// the font's height; the rectangle's corner moves the whole text.
TEST(OutlinedText, LinesStackByTheFontHeight) {
  Font font(-60);
  Canvas one(font.get()), two(font.get());
  one.RenderOutlined(L"Og");
  two.RenderOutlined(L"Og\nOg");
  int h = one.Metrics().tmHeight;
  ASSERT_EQ(one.height(), h);
  ASSERT_EQ(two.height(), 2 * h);
  ASSERT_EQ(one.width(), two.width());
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < one.width(); ++x) {
      ASSERT_EQ(two.At(x, y), one.At(x, y)) << x << "," << y;
      ASSERT_EQ(two.At(x, y + h), one.At(x, y)) << x << "," << y;
    }

  Canvas moved(font.get());
  moved.MakeBitmap(one.width() + 9, h + 5);
  moved.DrawOutlined(L"Og", kBlue, kGreen, kRed, RECT{9, 5, one.width() + 9, h + 5});
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < one.width(); ++x) ASSERT_EQ(moved.At(x + 9, y + 5), one.At(x, y)) << x << "," << y;
}

// A glyph from a face that lacks a character comes from a face that has it,
// drawn inside the requesting font's line.
struct FallbackCase {
  const char* name;
  const wchar_t* face;
  std::wstring text;
};
void PrintTo(const FallbackCase& c, std::ostream* os) { *os << c.name; }

class Fallback : public ::testing::TestWithParam<FallbackCase> {};

TEST_P(Fallback, EveryGlyphHasInkInsideTheLine) {
  const FallbackCase& c = GetParam();
  Font font(-112, c.face);
  ASSERT_NE(font.get(), nullptr);
  Canvas canvas(font.get());
  TEXTMETRICW tm = canvas.Metrics();
  RECT r = canvas.Measure(c.text);
  EXPECT_EQ(r.bottom, tm.tmHeight);  // the requesting face's line height
  canvas.RenderOutlined(c.text);

  // Each character, in its own advance, has fill and stays in the line and
  // within a sane size for its em.
  int x = 0;
  for (wchar_t ch : c.text) {
    int advance = canvas.Measure(std::wstring(1, ch)).right;
    SCOPED_TRACE(testing::Message() << "U+" << std::hex << static_cast<int>(ch));
    ASSERT_GT(advance, 0);
    int fill = 0;
    for (int y = 0; y < canvas.height(); ++y)
      for (int xx = x; xx < x + advance; ++xx) fill += canvas.At(xx, y) == kRed;
    EXPECT_GT(fill, 0);
    RECT ink = canvas.InkBox(kBlue, x, x + advance);
    EXPECT_GE(ink.top, 1);  // not cut at the top of the line
    EXPECT_LE(ink.bottom, tm.tmHeight - 1);
    EXPECT_LE(ink.bottom - ink.top, 112 + 2);
    EXPECT_LE(ink.bottom, tm.tmAscent + 112 / 4);  // sits on the baseline
    x += advance;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Faces, Fallback,
    ::testing::Values(FallbackCase{"MeiryoJapanese", L"Meiryo", L"あいう漢字ア"},
                      FallbackCase{"MeiryoLatin", L"Meiryo", L"Hello"},
                      FallbackCase{"LatinFaceJapanese", L"DejaVu Sans", L"Aあ漢"},
                      FallbackCase{"MsGothicMixed", L"MS Gothic", L"Ab漢字"}),
    [](const ::testing::TestParamInfo<FallbackCase>& info) { return std::string(info.param.name); });

// The Windows Japanese faces a game asks for resolve to a face that has
// Japanese itself, so the line height is a Japanese font's.
TEST(FaceAliases, WindowsJapaneseFacesHaveJapanese) {
  for (const wchar_t* face : {L"Meiryo", L"meiryo", L"メイリオ", L"MS Gothic", L"ＭＳ ゴシック", L"MS PGothic",
                              L"MS Mincho", L"Yu Gothic"}) {
    Font font(-40, face);
    ASSERT_NE(font.get(), nullptr);
    EXPECT_TRUE(plat::FontFaceHasChar(font.get(), U'あ')) << plat::FontFileForChar(font.get(), U'あ');
    EXPECT_TRUE(plat::FontFaceHasChar(font.get(), U'漢'));
    EXPECT_TRUE(plat::FontFaceHasChar(font.get(), U'A'));
  }
}

TEST(FaceAliases, LatinFaceTakesJapaneseFromAnotherFace) {
  Font font(-40, L"DejaVu Sans");
  ASSERT_NE(font.get(), nullptr);
  if (plat::FontFaceHasChar(font.get(), U'あ') || plat::FontFileForChar(font.get(), U'A').find("DejaVu") ==
                                                     std::string::npos)
    GTEST_SKIP() << "DejaVu Sans is not installed as a Latin-only face";
  std::string latin = plat::FontFileForChar(font.get(), U'A');
  std::string kana = plat::FontFileForChar(font.get(), U'あ');
  EXPECT_FALSE(kana.empty());
  EXPECT_NE(kana, latin);
  EXPECT_EQ(plat::FontFileForChar(font.get(), U'漢'), kana);  // the same fallback face again
}

TEST(OutlinedText, AmpersandIsDrawn) {
  Font font(-112);
  Canvas amp(font.get());
  amp.RenderOutlined(L"&");
  EXPECT_GT(amp.Count(kRed), 0);
  EXPECT_GT(amp.Count(kGreen), 0);
  Canvas two(font.get());
  two.RenderOutlined(L"&&");
  EXPECT_EQ(two.Count(kRed), 2 * amp.Count(kRed));
}

// Text without a path: glyphs in the text colour over background boxes when
// opaque, clipped to the rectangle unless DT_NOCLIP.
TEST(DirectText, TextOutIntoOutsideMemory) {
  Font font(-40);
  constexpr int W = 96, H = 64, kPitch = W * 4 + 8;
  std::vector<BYTE> pixels(kPitch * H, 0xAB);
  HDC dc = plat::CreateDCForBits(pixels.data(), W, H, kPitch);
  ASSERT_NE(dc, nullptr);
  HGDIOBJ old = SelectObject(dc, font.get());
  TEXTMETRICW tm{};
  ASSERT_TRUE(GetTextMetricsW(dc, &tm));
  RECT r{0, 0, 0, 0};
  DrawTextW(dc, L"H", 1, &r, DT_CALCRECT);
  SetTextColor(dc, RGB(10, 20, 30));
  SetBkColor(dc, RGB(200, 210, 220));
  ASSERT_TRUE(TextOutW(dc, 3, 2, L"H", 1));
  auto at = [&](int x, int y) {
    const BYTE* p = &pixels[y * kPitch + x * 4];
    return RGB(p[2], p[1], p[0]);
  };
  int text = 0, back = 0;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      bool inBox = x >= 3 && x < 3 + r.right && y >= 2 && y < 2 + tm.tmHeight;
      if (!inBox) {
        const BYTE* p = &pixels[y * kPitch + x * 4];
        ASSERT_TRUE(p[0] == 0xAB && p[1] == 0xAB && p[2] == 0xAB) << x << "," << y;
        continue;
      }
      COLORREF c = at(x, y);
      ASSERT_TRUE(c == RGB(10, 20, 30) || c == RGB(200, 210, 220)) << x << "," << y;
      text += c == RGB(10, 20, 30);
      back += c == RGB(200, 210, 220);
    }
  EXPECT_GT(text, 0);
  EXPECT_GT(back, 0);
  // Row padding beyond the width is never written.
  for (int y = 0; y < H; ++y)
    for (int i = W * 4; i < kPitch; ++i) ASSERT_EQ(pixels[y * kPitch + i], 0xAB);

  // Transparent: only the glyph's pixels change.
  std::fill(pixels.begin(), pixels.end(), 0xAB);
  SetBkMode(dc, TRANSPARENT);
  ASSERT_TRUE(TextOutW(dc, 3, 2, L"H", 1));
  int changed = 0;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      const BYTE* p = &pixels[y * kPitch + x * 4];
      if (p[0] == 0xAB && p[1] == 0xAB && p[2] == 0xAB) continue;
      ASSERT_EQ(at(x, y), RGB(10, 20, 30));
      ++changed;
    }
  EXPECT_EQ(changed, text);
  SelectObject(dc, old);
  EXPECT_TRUE(DeleteDC(dc));
}

TEST(DirectText, ClippedToTheRectangleUnlessNoClip) {
  Font font(-40);
  Canvas canvas(font.get());
  RECT full = canvas.Measure(L"WWWW");
  canvas.MakeBitmap(full.right, full.bottom);
  SetBkMode(canvas.dc(), TRANSPARENT);
  SetTextColor(canvas.dc(), RGB(255, 255, 255));
  int half = full.right / 2;
  RECT left{0, 0, half, full.bottom};
  ASSERT_GT(DrawTextW(canvas.dc(), L"WWWW", 4, &left, DT_LEFT), 0);
  EXPECT_GT(canvas.InkBox(0, 0, half).right, 0);
  EXPECT_EQ(canvas.InkBox(0, half).right, half);  // nothing right of the clip: box stays empty
  RECT again{0, 0, half, full.bottom};
  ASSERT_GT(DrawTextW(canvas.dc(), L"WWWW", 4, &again, DT_NOCLIP), 0);
  EXPECT_GT(canvas.InkBox(0, half).right, half);
}

// A positive biHeight stores the bottom row first; 32-bit rows have a
// fourth byte per pixel. The picture is the same either way.
TEST(DirectText, BitmapLayouts) {
  Font font(-40);
  struct Layout {
    LONG heightSign;
    WORD bits;
  };
  std::vector<std::vector<COLORREF>> pictures;
  for (Layout layout : {Layout{-1, 24}, Layout{1, 24}, Layout{-1, 32}, Layout{1, 32}}) {
    constexpr int W = 50, H = 47;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = W;
    info.bmiHeader.biHeight = layout.heightSign * H;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = layout.bits;
    void* bits = nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(bitmap, nullptr);
    HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
    HGDIOBJ oldFont = SelectObject(dc, font.get());
    SetTextColor(dc, RGB(250, 128, 3));
    SetBkColor(dc, RGB(1, 2, 3));
    ASSERT_TRUE(TextOutW(dc, 2, 1, L"Fg", 2));
    int bpp = layout.bits / 8, stride = ((W * layout.bits + 31) / 32) * 4;
    std::vector<COLORREF> picture;
    for (int y = 0; y < H; ++y) {
      int row = layout.heightSign < 0 ? y : H - 1 - y;
      for (int x = 0; x < W; ++x) {
        const BYTE* p = static_cast<const BYTE*>(bits) + row * stride + x * bpp;
        picture.push_back(RGB(p[2], p[1], p[0]));
      }
    }
    pictures.push_back(picture);
    SelectObject(dc, oldFont);
    SelectObject(dc, oldBitmap);
    DeleteDC(dc);
    DeleteObject(bitmap);
  }
  EXPECT_NE(pictures[0][2 + 1 * 50], 0u);  // the text's opaque box starts at (2, 1)
  EXPECT_EQ(pictures[0][1 + 1 * 50], 0u);
  for (size_t i = 1; i < pictures.size(); ++i) EXPECT_EQ(pictures[i], pictures[0]) << i;
}

// Hatched brushes: the hatch in the brush colour, the gaps in the
// background colour when opaque and untouched when transparent; the
// pattern repeats every eight pixels.
TEST(Brushes, HatchGapsFollowTheBackgroundMode) {
  for (int hatch : {HS_HORIZONTAL, HS_VERTICAL, HS_FDIAGONAL, HS_BDIAGONAL, HS_CROSS, HS_DIAGCROSS}) {
    SCOPED_TRACE(hatch);
    Font font(-10);
    Canvas canvas(font.get());
    canvas.MakeBitmap(24, 24);
    HBRUSH brush = CreateHatchBrush(hatch, RGB(1, 2, 3));
    ASSERT_NE(brush, nullptr);
    RECT all{0, 0, 24, 24};
    SetBkColor(canvas.dc(), RGB(9, 9, 9));
    ASSERT_TRUE(FillRect(canvas.dc(), &all, brush));
    EXPECT_GT(canvas.Count(RGB(1, 2, 3)), 0);
    EXPECT_GT(canvas.Count(RGB(9, 9, 9)), 0);
    EXPECT_EQ(canvas.Count(RGB(1, 2, 3)) + canvas.Count(RGB(9, 9, 9)), 24 * 24);
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) {
        ASSERT_EQ(canvas.At(x, y), canvas.At(x + 8, y));
        ASSERT_EQ(canvas.At(x, y), canvas.At(x, y + 8));
      }
    int hatched = canvas.Count(RGB(1, 2, 3));
    HBRUSH solid = CreateSolidBrush(RGB(7, 7, 7));
    FillRect(canvas.dc(), &all, solid);
    SetBkMode(canvas.dc(), TRANSPARENT);
    FillRect(canvas.dc(), &all, brush);
    EXPECT_EQ(canvas.Count(RGB(1, 2, 3)), hatched);
    EXPECT_EQ(canvas.Count(RGB(7, 7, 7)), 24 * 24 - hatched);
    EXPECT_TRUE(DeleteObject(solid));
    EXPECT_TRUE(DeleteObject(brush));
  }
  EXPECT_EQ(CreateHatchBrush(6, 0), nullptr);
}

// Selection hands back what was selected before; a selected object cannot be
// deleted; a deleted DC leaves its objects usable.
TEST(Objects, SelectRestoreAndDelete) {
  Font font(-20);
  HDC dc = CreateCompatibleDC(nullptr);
  ASSERT_NE(dc, nullptr);
  HPEN pen = CreatePen(PS_SOLID, 0, 0);
  HBRUSH brush = CreateSolidBrush(0);
  HGDIOBJ oldFont = SelectObject(dc, font.get());
  HGDIOBJ oldPen = SelectObject(dc, pen);
  HGDIOBJ oldBrush = SelectObject(dc, brush);
  ASSERT_NE(oldFont, nullptr);
  ASSERT_NE(oldPen, nullptr);
  ASSERT_NE(oldBrush, nullptr);
  EXPECT_EQ(SelectObject(dc, font.get()), static_cast<HGDIOBJ>(font.get()));
  EXPECT_FALSE(DeleteObject(pen));
  EXPECT_EQ(SelectObject(dc, oldPen), static_cast<HGDIOBJ>(pen));
  EXPECT_TRUE(DeleteObject(pen));
  EXPECT_EQ(SelectObject(dc, oldFont), static_cast<HGDIOBJ>(font.get()));
  EXPECT_TRUE(DeleteDC(dc));  // the brush is still selected: it survives the DC
  HDC other = CreateCompatibleDC(nullptr);
  EXPECT_NE(SelectObject(other, brush), nullptr);
  EXPECT_FALSE(DeleteObject(brush));
  EXPECT_TRUE(DeleteDC(other));
  EXPECT_TRUE(DeleteObject(brush));
  EXPECT_FALSE(DeleteObject(brush));  // gone
  EXPECT_TRUE(DeleteObject(oldBrush));  // a stock object stays
}

}  // namespace
