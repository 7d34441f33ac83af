#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <cwctype>

#include "NumberRead.h"
#include "Text.h"

namespace {

TEST(NumberRead, SignedDecimal) {
  struct Case { const wchar_t* text; std::optional<std::int32_t> value; };
  const Case cases[] = {
      {L"800", 800},        {L"600px", 600},           {L"  -12", -12},     {L"+7", 7},
      {L"x", std::nullopt}, {L"", std::nullopt},       {L"-", std::nullopt}, {L" - 1", std::nullopt},
      {L"2147483647", 2147483647}, {L"-2147483648", INT32_MIN}, {L"2147483648", std::nullopt},
      {L"99999999999999999999", std::nullopt}, {L"12.5", 12},
  };
  for (const Case& c : cases) EXPECT_EQ(ReadInt32(c.text), c.value) << std::wstring(c.text).size();
}

TEST(NumberRead, UnsignedFollowsTheStreamSignRule) {
  EXPECT_EQ(ReadUInt32(L"-1"), 4294967295u);
  EXPECT_EQ(ReadUInt32(L"4294967295"), 4294967295u);
  EXPECT_EQ(ReadUInt32(L"4294967296"), std::nullopt);
  EXPECT_EQ(ReadUInt32(L"500ms"), 500u);
  EXPECT_EQ(ReadUInt32(L"ms"), std::nullopt);
}

TEST(NumberRead, HexColourSpellings) {
  for (const wchar_t* text : {L"FF000000", L"ff000000", L"0xFF000000", L"0XFF000000", L" FF000000 x"}) {
    EXPECT_EQ(ReadHex32(text), 0xFF000000u) << plat::WideToUtf8(text);
  }
  EXPECT_EQ(ReadHex32(L"0x"), 0u);  // the 0 reads, the x ends it
  EXPECT_EQ(ReadHex32(L"g"), std::nullopt);
  EXPECT_EQ(ReadHex32(L"1FFFFFFFF"), std::nullopt);
}

TEST(NumberRead, Floats) {
  EXPECT_EQ(ReadFloat(L"40"), 40.0f);
  EXPECT_EQ(ReadFloat(L"-1.5e2x"), -150.0f);
  EXPECT_EQ(ReadFloat(L".5"), 0.5f);
  EXPECT_EQ(ReadFloat(L"3."), 3.0f);
  // An unfinished exponent is no number, whatever follows the mark.
  for (const wchar_t* unfinished : {L"2e", L"1e", L"1.5em", L"2E+", L"3e-x", L"-4E"}) {
    EXPECT_EQ(ReadFloat(unfinished), std::nullopt) << plat::WideToUtf8(unfinished);
  }
  EXPECT_EQ(ReadFloat(L"2e+3"), 2000.0f);
  EXPECT_EQ(ReadFloat(L"1,5"), 1.0f);  // never a decimal comma
  EXPECT_EQ(ReadFloat(L"."), std::nullopt);
  EXPECT_EQ(ReadFloat(L"nan"), std::nullopt);
  EXPECT_EQ(ReadFloat(L"1e999"), std::nullopt);
}

// Whole numbers take a shortcut past the general reader; each must read as
// strtof reads the same characters, sign of zero and rounding included.
TEST(NumberRead, WholeNumbersReadAsTheGeneralReaderDoes) {
  const char* texts[] = {"0",       "-0",       "+0",      "7",        "+7",       "-7",        "007",
                         "320",     "-40",      "9999999", "16777215", "16777216", "16777217",  "33554433",
                         "123456789", "4294967297", "5x",  "5 6",      "5.",       "5.25",      "5e1",
                         "5E-1",    "5e0",      "-5e+2",   "12345678.9", "99999999999999999999"};
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    std::wstring wide(text, text + std::strlen(text));
    std::optional<float> got = ReadFloat(wide);
    ASSERT_TRUE(got.has_value());
    // The general reader's answer: strtof of the longest number at the start.
    const float want = std::strtof(text, nullptr);
    EXPECT_EQ(*got, want);
    EXPECT_EQ(std::signbit(*got), std::signbit(want));
  }
}

// The blanks that end a word and lead a number are the locale's: ASCII ones
// and, where the locale says so, wider ones.
TEST(NumberRead, BlanksAreAllTheLocalesSpaces) {
  EXPECT_EQ(ReadWord(L"\t\v\f\r\n word\tnext"), L"word");
  EXPECT_EQ(ReadInt32(L"\t 12"), 12);
  EXPECT_EQ(ReadWord(L"a\x1fb"), std::iswspace(0x1f) ? L"a" : L"a\x1fb");
  EXPECT_EQ(ReadWord(L"\u3000x\u3000y"), std::iswspace(0x3000) ? L"x" : L"\u3000x\u3000y");
}

TEST(NumberRead, Words) {
  EXPECT_EQ(ReadWord(L"start label"), L"start");
  EXPECT_EQ(ReadWord(L"  lead"), L"lead");
  EXPECT_EQ(ReadWord(L"   "), L"");
  EXPECT_EQ(ReadWord(L""), L"");
}

}  // namespace
