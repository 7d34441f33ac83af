/*
 * Checks the platform text layer: which code page a locale name maps to, conversion between narrow
 * and wide strings under CP932 and UTF-8 in both directions with malformed input rejected, and how
 * InitLocale sets the code page from LC_ALL while keeping LC_NUMERIC in the C form. Tests that
 * change the process-wide code page use CodePageTest, which puts it back to UTF-8.
 */
#include <gtest/gtest.h>

#include <clocale>

#include "text.h"

namespace {

TEST(CodePage, ChosenAsWindowsWouldForTheLocale) {
  using plat::CodePage;
  struct Case { const char* locale; CodePage cp; };
  const Case cases[] = {
      {"ja_JP.UTF-8", CodePage::Cp932}, {"ja_JP.eucJP", CodePage::Cp932}, {"ja_JP", CodePage::Cp932},
      {"zh_CN.UTF-8", CodePage::Cp936}, {"zh_SG", CodePage::Cp936},       {"zh_TW.UTF-8", CodePage::Cp950},
      {"zh_HK", CodePage::Cp950},       {"ko_KR.UTF-8", CodePage::Cp949}, {"C", CodePage::Utf8},
      {"POSIX", CodePage::Utf8},        {"C.UTF-8", CodePage::Utf8},      {"", CodePage::Utf8},
      {"en_US.UTF-8", CodePage::Other}, {"de_DE.UTF-8@euro", CodePage::Other},
  };
  // Streaming the locale into the expectation makes a failing case name itself.
  for (const Case& c : cases) EXPECT_EQ(plat::CodePageForLocale(c.locale), c.cp) << c.locale;
}

class CodePageTest : public ::testing::Test {
 protected:
  // The code page is global state, so later tests would otherwise run under CP932.
  void TearDown() override { plat::SetCodePage(plat::CodePage::Utf8); }
};

TEST_F(CodePageTest, Cp932NameAndTextRoundTrip) {
  plat::SetCodePage(plat::CodePage::Cp932);
  const std::string sjis = "\x83\x65\x83\x58\x83\x67\\a.txt";  // テスト\a.txt
  std::wstring wide;
  ASSERT_TRUE(plat::NarrowToWide(sjis, wide));
  EXPECT_EQ(wide, L"テスト\\a.txt");
  std::string back;
  ASSERT_TRUE(plat::WideToNarrow(wide, back));
  EXPECT_EQ(back, sjis);
}

TEST_F(CodePageTest, Cp932RejectsTruncatedDoubleByte) {
  plat::SetCodePage(plat::CodePage::Cp932);
  std::wstring wide;
  // The input ends on a lead byte with no trail byte; conversion must fail rather than drop it.
  EXPECT_FALSE(plat::NarrowToWide("ok\x83", wide));
}

TEST_F(CodePageTest, Utf8IsStrict) {
  plat::SetCodePage(plat::CodePage::Utf8);
  std::wstring wide;
  ASSERT_TRUE(plat::NarrowToWide("\xe3\x83\x86st", wide));
  EXPECT_EQ(wide, L"テst");
  EXPECT_FALSE(plat::NarrowToWide("\xff", wide));
  EXPECT_FALSE(plat::NarrowToWide("\xed\xa0\x80", wide));  // a surrogate
  EXPECT_FALSE(plat::NarrowToWide("\xc0\x80", wide));      // overlong
  std::string narrow;
  EXPECT_FALSE(plat::WideToNarrow(std::wstring(1, static_cast<wchar_t>(0xD800)), narrow));
}

TEST_F(CodePageTest, NonBmpCharacterIsOneWideCharacter) {
  std::wstring wide;
  ASSERT_TRUE(plat::NarrowToWide("\xf0\x9f\x8c\xb8", wide));
  // One code point gives one wide character, not a surrogate pair.
  EXPECT_EQ(wide.size(), 1u);
}

TEST_F(CodePageTest, InitLocaleKeepsNumbersInTheCForm) {
  setenv("LC_ALL", "C.UTF-8", 1);
  plat::InitLocale();
  EXPECT_EQ(plat::CurrentCodePage(), plat::CodePage::Utf8);
  EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
  // Cleared so later tests see the environment unchanged.
  unsetenv("LC_ALL");
}

TEST_F(CodePageTest, UnknownLocaleFallsBackOnTheEnvironment) {
  // A Japanese desktop whose locale is not generated here still reads CP932.
  setenv("LC_ALL", "ja_JP.NOT-INSTALLED", 1);
  plat::InitLocale();
  EXPECT_EQ(plat::CurrentCodePage(), plat::CodePage::Cp932);
  unsetenv("LC_ALL");
  // InitLocale changed the process locale; putting it back to C keeps other tests independent of
  // it.
  std::setlocale(LC_ALL, "C");
}

}  // namespace
