/*
 * Tests the text layer: which code page a locale name maps to, narrow-wide conversion under the
 * chosen code page, and how InitLocale picks the code page from the locale variables. The code
 * page is process-wide state, so the fixture puts it back to UTF-8 after each test.
 * LocaleEnvironment gives each case a clean set of locale variables and restores the caller's
 * afterwards.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <locale>
#include <string>
#include <vector>

#include "Text.h"

namespace {

// The encoding suffix does not change the answer for Japanese. zh_SG maps like zh_CN, and zh_HK
// like zh_TW. C, POSIX, C.UTF-8 and the empty name all give Utf8, while other languages give
// Other.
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
  for (const Case& c : cases) EXPECT_EQ(plat::CodePageForLocale(c.locale), c.cp) << c.locale;
}

class CodePageTest : public ::testing::Test {
 protected:
  // Tests that set no code page, such as the non-BMP one, rely on this reset to UTF-8.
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
  // The round trip must return the very same bytes, including the plain backslash between the name
  // and the file.
  EXPECT_EQ(back, sjis);
}

TEST_F(CodePageTest, Cp932RejectsTruncatedDoubleByte) {
  plat::SetCodePage(plat::CodePage::Cp932);
  std::wstring wide;
  // A lead byte with nothing after it makes the whole conversion fail rather than being dropped.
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
  // A lone surrogate has no UTF-8 form, so the reverse direction refuses it too.
  EXPECT_FALSE(plat::WideToNarrow(std::wstring(1, static_cast<wchar_t>(0xD800)), narrow));
}

TEST_F(CodePageTest, NonBmpCharacterIsOneWideCharacter) {
  std::wstring wide;
  ASSERT_TRUE(plat::NarrowToWide("\xf0\x9f\x8c\xb8", wide));
  // A four-byte sequence must come back as one wide unit, not as a surrogate pair.
  EXPECT_EQ(wide.size(), 1u);
}

TEST_F(CodePageTest, InitLocaleKeepsNumbersInTheCForm) {
  setenv("LC_ALL", "C.UTF-8", 1);
  plat::InitLocale();
  EXPECT_EQ(plat::CurrentCodePage(), plat::CodePage::Utf8);
  // Numbers must keep the C form, with '.' as the decimal point, whatever the user's locale.
  EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
  unsetenv("LC_ALL");
}

TEST_F(CodePageTest, UnknownLocaleFallsBackOnTheEnvironment) {
  // A Japanese desktop whose locale is not generated here still reads CP932.
  setenv("LC_ALL", "ja_JP.NOT-INSTALLED", 1);
  plat::InitLocale();
  EXPECT_EQ(plat::CurrentCodePage(), plat::CodePage::Cp932);
  unsetenv("LC_ALL");
  // InitLocale may have changed the C library's locale, so later tests start again from "C".
  std::setlocale(LC_ALL, "C");
}

// The locale variables of one start, with every other one unset.
class LocaleEnvironment {
 public:
  // Each variable that is set is saved first, then all of them are unset, so a case sees only the
  // variables it sets itself.
  LocaleEnvironment() {
    for (const char* var : kVars) {
      if (const char* v = std::getenv(var)) saved_.push_back({var, v});
      unsetenv(var);
    }
  }
  ~LocaleEnvironment() {
    for (const char* var : kVars) unsetenv(var);
    // All variables are unset before the saved ones are put back, so any that were unset at the
    // start stay unset.
    for (const auto& [var, value] : saved_) setenv(var.c_str(), value.c_str(), 1);
    std::setlocale(LC_ALL, "C");
    std::locale::global(std::locale::classic());
  }

 private:
  static constexpr const char* kVars[] = {"LC_ALL", "LC_CTYPE", "LANG", "LC_MESSAGES", "LC_NUMERIC"};
  std::vector<std::pair<std::string, std::string>> saved_;
};

// newlocale returns null for a locale that is not generated on this machine. The LC_CTYPE check
// below is then skipped.
bool Installed(const char* name) {
  locale_t l = newlocale(LC_CTYPE_MASK, name, nullptr);
  if (!l) return false;
  freelocale(l);
  return true;
}

// The code page the start picks from the locale variables, whether the
// locale they name is generated on this machine or not; where it is, the C
// library's character type is left at it too.
TEST_F(CodePageTest, InitLocalePicksTheCodePageOfTheUsersLocale) {
  using plat::CodePage;
  struct Case {
    const char* lcAll;
    const char* lcCtype;
    const char* lang;
    CodePage cp;
    const char* ctype;  // the C library's LC_CTYPE afterwards when that locale is installed
  };
  // LC_ALL wins over LC_CTYPE, which wins over LANG, and an empty LC_ALL counts as unset. For
  // example, LC_CTYPE=C.UTF-8 with LANG=ja_JP.UTF-8 gives Utf8. Here en_US.UTF-8 gives Utf8, not
  // Other.
  const Case cases[] = {
      {"ja_JP.UTF-8", nullptr, nullptr, CodePage::Cp932, "ja_JP.UTF-8"},
      {"ja_JP.utf8", nullptr, nullptr, CodePage::Cp932, "ja_JP.utf8"},
      {nullptr, nullptr, "ja_JP.UTF-8", CodePage::Cp932, "ja_JP.UTF-8"},
      {nullptr, "ja_JP.UTF-8", nullptr, CodePage::Cp932, "ja_JP.UTF-8"},
      {nullptr, "ja_JP.UTF-8", "C.UTF-8", CodePage::Cp932, "ja_JP.UTF-8"},
      {"", nullptr, "ja_JP.UTF-8", CodePage::Cp932, "ja_JP.UTF-8"},
      {"C.UTF-8", nullptr, "ja_JP.UTF-8", CodePage::Utf8, "C.UTF-8"},
      {nullptr, "C.UTF-8", "ja_JP.UTF-8", CodePage::Utf8, "C.UTF-8"},
      {"en_US.UTF-8", nullptr, nullptr, CodePage::Utf8, "en_US.UTF-8"},
      // Names no machine generates: the variables alone decide.
      {nullptr, nullptr, "ja_JP", CodePage::Cp932, nullptr},
      {nullptr, nullptr, "ja_JP.UTF-8@orvo", CodePage::Cp932, nullptr},
      {"ja_JP.eucJP-not-installed", nullptr, nullptr, CodePage::Cp932, nullptr},
      {nullptr, "ja", nullptr, CodePage::Cp932, nullptr},
      {nullptr, nullptr, "zh_CN.GB18030-not-installed", CodePage::Cp936, nullptr},
      {nullptr, nullptr, "ko_KR.not-installed@mod", CodePage::Cp949, nullptr},
      {nullptr, nullptr, "de_DE.ISO-8859-1-not-installed", CodePage::Utf8, nullptr},
      {nullptr, nullptr, nullptr, CodePage::Utf8, nullptr},
      {"", "", "", CodePage::Utf8, nullptr},
  };
  const std::string sjis = "\x83\x65\x83\x58\x83\x67";  // テスト
  for (const Case& c : cases) {
    const std::string label = std::string("LC_ALL=") + (c.lcAll ? c.lcAll : "(unset)") +
                              " LC_CTYPE=" + (c.lcCtype ? c.lcCtype : "(unset)") +
                              " LANG=" + (c.lang ? c.lang : "(unset)");
    // The environment is built inside the loop, so its destructor restores everything at the end
    // of each case.
    LocaleEnvironment env;
    if (c.lcAll) setenv("LC_ALL", c.lcAll, 1);
    if (c.lcCtype) setenv("LC_CTYPE", c.lcCtype, 1);
    if (c.lang) setenv("LANG", c.lang, 1);
    // The code page starts at something no case expects, so a start that left it unchanged would
    // fail.
    plat::SetCodePage(CodePage::Other, "ISO-8859-1");
    plat::InitLocale();
    EXPECT_EQ(plat::CurrentCodePage(), c.cp) << label;
    EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C") << label;
    if (c.ctype && Installed(c.ctype)) {
      EXPECT_STREQ(std::setlocale(LC_CTYPE, nullptr), c.ctype) << label;
    }
    if (c.cp == CodePage::Cp932) {
      std::wstring wide;
      EXPECT_TRUE(plat::NarrowToWide(sjis, wide) && wide == L"テスト") << label;
    }
  }
}

// Streams stay in the "C" form for numbers whatever the user's locale.
TEST_F(CodePageTest, InitLocaleLeavesStreamsInTheClassicLocale) {
  LocaleEnvironment env;
  // A real user locale is used where one is installed, so that it differs from the classic one.
  setenv("LANG", Installed("en_US.UTF-8") ? "en_US.UTF-8" : "C.UTF-8", 1);
  plat::InitLocale();
  // The global C++ locale, which new streams take, must still be the classic one.
  EXPECT_EQ(std::locale().name(), "C");
}

}  // namespace
