// Where GDI calls fail: each failing call returns what the Windows call
// returns on failure and leaves a reason, so the caller's one WriteLastErr
// writes exactly one log line.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <string>

#include "ErrorLog.h"
#include "Gdi.h"
#include "GdiCanvas.h"
#include "Shell.h"
#include "Text.h"

namespace {

using gditest::Canvas;
using gditest::Font;
using gditest::TextFont;

std::string LogPath() {
  wchar_t folder[MAX_PATH];
  // An empty path comes back when the AppData folder cannot be found; LogLines then opens nothing
  // and counts 0.
  if (FAILED(SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, folder))) return {};
  // This is the same folder that SetUp renames per case, so each case reads only its own Err.txt.
  return plat::WideToUtf8(std::wstring(folder) + kDirSep + LogFolderName() + kDirSep + L"Err.txt");
}

// A missing or unreadable file counts as 0 lines, because getline fails at once.
int LogLines() {
  std::ifstream in(LogPath());
  int n = 0;
  for (std::string line; std::getline(in, line);) ++n;
  return n;
}

// biHeight is passed through as given, so callers pass a negative height for a top-down bitmap and
// 0 for either side to build an invalid one.
BITMAPINFO Dib(LONG w, LONG h, WORD bits = 24) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = w;
  info.bmiHeader.biHeight = h;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = bits;
  info.bmiHeader.biCompression = BI_RGB;
  return info;
}

// Runs `call`, which must report failure; then logs as the text texture
// does and expects exactly one new line.
struct FailureCase {
  const char* name;
  std::function<bool()> failed;  // true when the call returned its failure value
};
// gtest prints parameters through PrintTo, so a failing case is reported by its name rather than
// its bytes.
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class FailurePoints : public ::testing::TestWithParam<FailureCase> {
 protected:
  // Tests may run side by side: each writes a log of its own.
  void SetUp() override {
    // Every override made here or inside a case is undone in TearDown, so later tests and other
    // suites see the defaults.
    SetLogTimeForTest(0);
    LogFolderName() = L"gdi-" + plat::Utf8ToWide(GetParam().name);
  }
  void TearDown() override {
    plat::SetFontDirForTest("");
    plat::SetDibByteLimitForTest(0);
    SetLogTimeForTest(std::nullopt);
    LogFolderName() = L"_MyErr";
  }
};

TEST_P(FailurePoints, FailsWithOneLogLine) {
  // Clears any error left over from setup, so the non-empty reason checked below has to come from
  // this case's call.
  SetLastError(0);
  // Counted first because the log may already hold lines; only the difference is checked.
  int before = LogLines();
  EXPECT_TRUE(GetParam().failed());
  EXPECT_FALSE(plat::LastErrorText().empty());
  WriteLastErr();
  EXPECT_EQ(LogLines(), before + 1);
}

HBITMAP MakeDib(const BITMAPINFO& info) {
  // A non-null marker value, so the check below proves CreateDIBSection wrote nullptr rather than
  // leaving the pointer alone.
  void* bits = reinterpret_cast<void*>(1);
  HBITMAP b = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  EXPECT_EQ(bits, nullptr);  // cleared on failure
  // A call that unexpectedly succeeds still has its bitmap freed; the case then fails because the
  // handle is returned non-null.
  if (b) DeleteObject(b);
  return b;
}

INSTANTIATE_TEST_SUITE_P(
    Calls, FailurePoints,
    ::testing::Values(
        FailureCase{"NoFontInstalled",
                    [] {
                      plat::SetFontDirForTest("/nonexistent/orvo-no-fonts");
                      LOGFONTW lf = TextFont(-40);
                      return CreateFontIndirectW(&lf) == nullptr;
                    }},
        FailureCase{"NoFontDescription", [] { return CreateFontIndirectW(nullptr) == nullptr; }},
        FailureCase{"FontTooLarge",
                    [] {
                      LOGFONTW lf = TextFont(-1000000);
                      return CreateFontIndirectW(&lf) == nullptr;
                    }},
        FailureCase{"ZeroWidthBitmap", [] { return MakeDib(Dib(0, -32)) == nullptr; }},
        FailureCase{"ZeroHeightBitmap", [] { return MakeDib(Dib(32, 0)) == nullptr; }},
        FailureCase{"BitmapTooLargeToAllocate",
                    [] {
                      // 100 x 100 pixels at 3 bytes each is 300 bytes a row and 30000 in all, far
                      // over the 1000-byte limit.
                      plat::SetDibByteLimitForTest(1000);
                      return MakeDib(Dib(100, -100)) == nullptr;
                    }},
        FailureCase{"HugeBitmap", [] { return MakeDib(Dib(0x7FFFFFFF, -0x7FFFFFFF)) == nullptr; }},
        FailureCase{"PalettedBitmap", [] { return MakeDib(Dib(8, -8, 8)) == nullptr; }},
        FailureCase{"MeasureOnDeletedDc",
                    [] {
                      HDC dc = CreateCompatibleDC(nullptr);
                      DeleteDC(dc);
                      RECT r{0, 0, 0, 0};
                      // The handle is already deleted, so the measure has no DC to work in and
                      // must return 0.
                      return DrawTextW(dc, L"a", 1, &r, DT_CALCRECT) == 0;
                    }},
        FailureCase{"MeasureEmptyText",
                    [] {
                      Font font(-20);
                      Canvas canvas(font.get());
                      RECT r{3, 4, 99, 99};
                      // The rectangle starts as {3, 4, 99, 99}; after the empty measure its right
                      // and bottom must fall back to 3 and 4, the corner.
                      bool failed = DrawTextW(canvas.dc(), L"", 0, &r, DT_CALCRECT) == 0;
                      return failed && r.right == 3 && r.bottom == 4;
                    }},
        FailureCase{"UnsupportedFormat",
                    [] {
                      Font font(-20);
                      Canvas canvas(font.get());
                      RECT r{0, 0, 100, 100};
                      // Word breaking is not supported for measuring here, so even a valid DC and
                      // font yield 0.
                      return DrawTextW(canvas.dc(), L"a b", 3, &r, DT_CALCRECT | 0x10 /* word break */) == 0;
                    }},
        FailureCase{"EndPathWithoutBeginPath",
                    [] {
                      HDC dc = CreateCompatibleDC(nullptr);
                      bool failed = !EndPath(dc);
                      DeleteDC(dc);
                      return failed;
                    }},
        FailureCase{"StrokeAndFillOpenPath",
                    [] {
                      HDC dc = CreateCompatibleDC(nullptr);
                      BeginPath(dc);
                      bool failed = !StrokeAndFillPath(dc);
                      DeleteDC(dc);
                      return failed;
                    }},
        FailureCase{"StrokeAndFillTwice",
                    [] {
                      HDC dc = CreateCompatibleDC(nullptr);
                      BeginPath(dc);
                      EndPath(dc);
                      bool first = StrokeAndFillPath(dc);
                      // The first call must succeed, so the failure seen is the second one, on a
                      // path already consumed.
                      bool failed = first && !StrokeAndFillPath(dc);
                      DeleteDC(dc);
                      return failed;
                    }},
        FailureCase{"DeleteSelectedFont",
                    [] {
                      Font font(-20);
                      Canvas canvas(font.get());
                      // The font is still selected in the canvas; the canvas is destroyed first
                      // and restores its old font, so Font's destructor can then delete it.
                      return !DeleteObject(font.get());
                    }},
        FailureCase{"BitmapInTwoDcs",
                    [] {
                      BITMAPINFO info = Dib(4, -4);
                      void* bits = nullptr;
                      HBITMAP b = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
                      HDC one = CreateCompatibleDC(nullptr), two = CreateCompatibleDC(nullptr);
                      HGDIOBJ old = SelectObject(one, b);
                      // A non-null old proves the first selection worked, so a null from the
                      // second DC comes from the bitmap being held by the first.
                      bool failed = old && SelectObject(two, b) == nullptr;
                      // Deselected before the DCs and bitmap are deleted, so DeleteObject is not
                      // refused.
                      SelectObject(one, old);
                      DeleteDC(one);
                      DeleteDC(two);
                      DeleteObject(b);
                      return failed;
                    }},
        FailureCase{"SelectDeletedObject",
                    [] {
                      HBRUSH brush = CreateSolidBrush(0);
                      DeleteObject(brush);
                      HDC dc = CreateCompatibleDC(nullptr);
                      bool failed = SelectObject(dc, brush) == nullptr;
                      DeleteDC(dc);
                      return failed;
                    }},
        FailureCase{"BackgroundColourOnBadDc",
                    [] {
                      // The address of a static int is no GDI handle; CLR_INVALID is what
                      // SetBkColor returns on failure.
                      static int notADc = 0;
                      return SetBkColor(reinterpret_cast<HDC>(&notADc), 0) == CLR_INVALID;
                    }},
        FailureCase{"DcOverNoMemory", [] { return plat::CreateDCForBits(nullptr, 4, 4, 16) == nullptr; }}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

// Fonts made before the fonts went away keep drawing; new ones fail until
// they come back.
TEST(FontSource, FontsKeepTheirFaces) {
  Font before(-40);
  ASSERT_NE(before.get(), nullptr);
  // After this, new fonts fail to be created, while `before` was made earlier and is expected to
  // keep drawing.
  plat::SetFontDirForTest("/nonexistent/orvo-no-fonts");
  LOGFONTW lf = TextFont(-40);
  EXPECT_EQ(CreateFontIndirectW(&lf), nullptr);
  {
    Canvas canvas(before.get());
    // Red pixels prove the glyphs were filled from the earlier face, including the kana.
    canvas.RenderOutlined(L"Aあ");
    EXPECT_GT(canvas.Count(gditest::kRed), 0);
  }
  // The empty path is the one TearDown uses, so fonts become available again for `after`.
  plat::SetFontDirForTest("");
  Font after(-40);
  EXPECT_NE(after.get(), nullptr);
}

// A bitmap at the limit still works; one byte over fails.
TEST(FontSource, DibLimitIsInclusive) {
  // A 4-pixel row at 24 bits is 12 bytes, already a multiple of four, so 4 rows take exactly 48
  // bytes and 5 rows take 60.
  plat::SetDibByteLimitForTest(12 * 4);  // 4 x 4 pixels, 12 bytes a row
  BITMAPINFO fits = Dib(4, -4), over = Dib(4, -5);
  void* bits = nullptr;
  HBITMAP b = CreateDIBSection(nullptr, &fits, DIB_RGB_COLORS, &bits, nullptr, 0);
  EXPECT_NE(b, nullptr);
  EXPECT_NE(bits, nullptr);
  DeleteObject(b);
  EXPECT_EQ(CreateDIBSection(nullptr, &over, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
  // This test has no TearDown, so the limit is reset here or it would carry into later tests.
  plat::SetDibByteLimitForTest(0);
}

}  // namespace
