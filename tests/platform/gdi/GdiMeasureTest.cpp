// Measuring text as DrawTextW with DT_CALCRECT does, and the LOGFONTW height
// rules.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Gdi.h"
#include "GdiCanvas.h"

namespace {

using gditest::Canvas;
using gditest::Font;

struct LineCase {
  const char* name;
  std::wstring text;
  // Each entry is one measured line; an empty string is a line with no characters that still adds
  // the font's height.
  std::vector<std::wstring> lines;  // how the text must break
};
void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

class MeasureLines : public ::testing::TestWithParam<LineCase> {};

// The width of a line is the sum of its characters' advances: no kerning,
// no shaping.
int SumOfAdvances(const Canvas& canvas, const std::wstring& line) {
  int sum = 0;
  // Each character is measured alone, so the sum has no pair kerning, and the whole-line width is
  // expected to equal it.
  for (wchar_t c : line) sum += canvas.Measure(std::wstring(1, c)).right;
  return sum;
}

TEST_P(MeasureLines, WidestLineByLineCountHigh) {
  const LineCase& c = GetParam();
  // Both faces must obey the same rules, including a face that takes Japanese glyphs from another.
  for (const wchar_t* face : {L"Meiryo", L"DejaVu Sans"}) {
    SCOPED_TRACE(face);
    // A negative height asks for a 112-pixel em; line height comes from tmHeight, not from 112.
    Font font(-112, face);
    ASSERT_NE(font.get(), nullptr);
    Canvas canvas(font.get());
    TEXTMETRICW tm = canvas.Metrics();
    int widest = 0;
    for (const std::wstring& line : c.lines) widest = std::max(widest, SumOfAdvances(canvas, line));

    // The rectangle keeps its corner and grows by the text's size.
    RECT r{5, 7, 5, 7};
    int result = DrawTextW(canvas.dc(), c.text.c_str(), static_cast<int>(c.text.size()), &r, DT_CALCRECT);
    // For example, "OnlyBreaks" ("\r\n\n") has 2 lines, since CRLF is one break and the trailing
    // LF adds none after it, so the expected height is 2 * tmHeight.
    LONG height = static_cast<LONG>(c.lines.size()) * tm.tmHeight;
    // DrawTextW with DT_CALCRECT returns the text's height, so it must match the bottom growth.
    EXPECT_EQ(result, height);
    EXPECT_EQ(r.left, 5);
    EXPECT_EQ(r.top, 7);
    EXPECT_EQ(r.right, 5 + widest);
    EXPECT_EQ(r.bottom, 7 + height);

    // A terminated text measures the same with a length of -1.
    RECT r2{0, 0, 0, 0};
    // A length of -1 makes DrawTextW count up to the terminator, which must give the same measure
    // as the explicit size.
    EXPECT_EQ(DrawTextW(canvas.dc(), c.text.c_str(), -1, &r2, DT_CALCRECT), height);
    EXPECT_EQ(r2.right, widest);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Breaks, MeasureLines,
    ::testing::Values(LineCase{"OneLine", L"Hello", {L"Hello"}},
                      LineCase{"NoKerning", L"AVAWTo", {L"AVAWTo"}},
                      LineCase{"LineFeed", L"ab\ncdefg", {L"ab", L"cdefg"}},
                      LineCase{"CarriageReturn", L"abcde\rfg", {L"abcde", L"fg"}},
                      LineCase{"CrLfIsOneBreak", L"ab\r\ncdef", {L"ab", L"cdef"}},
                      LineCase{"LfCrIsTwoBreaks", L"ab\n\rcd", {L"ab", L"", L"cd"}},
                      LineCase{"BlankLine", L"ab\n\ncd", {L"ab", L"", L"cd"}},
                      LineCase{"TrailingBreakAddsNoLine", L"abc\r\n", {L"abc"}},
                      LineCase{"OnlyBreaks", L"\r\n\n", {L"", L""}},
                      LineCase{"WidestIsLast", L"i\nWWW\nii", {L"i", L"WWW", L"ii"}},
                      LineCase{"Japanese", L"あい\n漢字です", {L"あい", L"漢字です"}},
                      LineCase{"Ampersands", L"A&B\n&&", {L"A&B", L"&&"}}),
    [](const ::testing::TestParamInfo<LineCase>& info) { return std::string(info.param.name); });

TEST(MeasureText, SingleLineIgnoresBreaks) {
  Font font(-40);
  Canvas canvas(font.get());
  // DT_SINGLELINE keeps the whole text on one line, so the height is one tmHeight.
  RECT r = canvas.Measure(L"ab\ncd\r\nef", DT_SINGLELINE);
  EXPECT_EQ(r.bottom, canvas.Metrics().tmHeight);
  // At least the width of the letters alone, since the break characters may take some width on a
  // single line.
  EXPECT_GE(r.right, canvas.Measure(L"abcdef").right);
}

TEST(MeasureText, AmpersandIsAnOrdinaryCharacter) {
  Font font(-112);
  Canvas canvas(font.get());
  int amp = canvas.Measure(L"&").right;
  EXPECT_GT(amp, 0);
  EXPECT_EQ(canvas.Measure(L"&").bottom, canvas.Metrics().tmHeight);
  // With no prefix handling, "&&" is two ampersands wide, not one.
  EXPECT_EQ(canvas.Measure(L"&&").right, 2 * amp);
  EXPECT_EQ(canvas.Measure(L"&A").right, amp + canvas.Measure(L"A").right);
  // DT_NOPREFIX must change nothing, since ampersands already measure as ordinary characters.
  EXPECT_EQ(canvas.Measure(L"&A", DT_NOPREFIX).right, canvas.Measure(L"&A").right);
}

// A negative height is the em height, a positive one the whole cell; real
// faces have a cell taller than their em.
TEST(FontHeight, NegativeIsEmPositiveIsCell) {
  struct Case {
    const wchar_t* face;
    LONG height;
  };
  for (const Case& c : {Case{L"Meiryo", 112}, Case{L"Meiryo", 13}, Case{L"MS Gothic", 40},
                        Case{L"DejaVu Sans", 80}}) {
    SCOPED_TRACE(testing::Message() << static_cast<int>(c.face[0]) << " " << c.height);
    Font cell(c.height, c.face);
    Font em(-c.height, c.face);
    ASSERT_NE(cell.get(), nullptr);
    ASSERT_NE(em.get(), nullptr);
    // The temporary canvas selects the font only long enough to read its metrics and restores the
    // old one at the end of the statement.
    TEXTMETRICW cellTm = Canvas(cell.get()).Metrics();
    TEXTMETRICW emTm = Canvas(em.get()).Metrics();
    // For Meiryo at 112, the positive font's tmHeight is exactly 112, while the negative font's
    // tmHeight exceeds 112 by its internal leading.
    EXPECT_EQ(cellTm.tmHeight, c.height);
    EXPECT_EQ(cellTm.tmAscent + cellTm.tmDescent, c.height);
    EXPECT_GT(emTm.tmHeight, c.height);
    EXPECT_EQ(emTm.tmHeight - emTm.tmInternalLeading, c.height);
    EXPECT_EQ(emTm.tmAscent + emTm.tmDescent, emTm.tmHeight);
  }
}

TEST(FontHeight, MetricsScaleWithTheHeight) {
  Font small(-28), large(-112);
  TEXTMETRICW s = Canvas(small.get()).Metrics(), l = Canvas(large.get()).Metrics();
  // 112 is 4 x 28, and a few pixels of rounding are allowed.
  EXPECT_NEAR(l.tmHeight, 4 * s.tmHeight, 4);
  EXPECT_NEAR(l.tmAscent, 4 * s.tmAscent, 4);
  int smallWidth = Canvas(small.get()).Measure(L"Hello, world").right;
  int largeWidth = Canvas(large.get()).Measure(L"Hello, world").right;
  // The tolerance is 4 pixels for each of the 12 characters in "Hello, world", since each advance
  // rounds on its own.
  EXPECT_NEAR(largeWidth, 4 * smallWidth, 4 * 12);
}

}  // namespace
