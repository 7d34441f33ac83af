/*
 * Checks the error log, where each message becomes one line of date, space, text and CRLF. The
 * line is appended to Err.txt in a folder named by LogFolderName under the per-user data folder.
 * The fixture fixes the log's clock and gives the folder a name of its own, restoring both
 * afterwards since they are global. ScopedDataHome points the data folder at a temporary place.
 * Narrow text is converted from the current code page and written as UTF-8.
 */
#include <gtest/gtest.h>

#include <cerrno>

#include "ErrorLog.h"
#include "TempDir.h"
#include "HResult.h"
#include "Shell.h"
#include "Text.h"

namespace {

class LogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LogFolderName() = L"LogTestFolder";
    // 5 January 2026, noon local time.
    std::tm t{};
    t.tm_year = 126;
    t.tm_mon = 0;
    t.tm_mday = 5;
    t.tm_hour = 12;
    // tm_isdst −1 lets mktime decide daylight saving itself.
    t.tm_isdst = -1;
    SetLogTimeForTest(std::mktime(&t));
    plat::SetCodePage(plat::CodePage::Utf8);
  }
  void TearDown() override {
    SetLogTimeForTest(std::nullopt);
    // Restores "_MyErr", the folder name the other tests look in.
    LogFolderName() = L"_MyErr";
  }
  std::string Log() const { return TempDir::ReadFile(home_.path() / "LogTestFolder" / "Err.txt"); }

  ScopedDataHome home_;
};

TEST_F(LogTest, LineHasPaddedDateAndCrLf) {
  WriteErr(L"first");
  WriteErr(L"second");
  EXPECT_EQ(Log(), "2026/01/05 first\r\n2026/01/05 second\r\n");
}

TEST_F(LogTest, EmptyMessageWritesNothingNotEvenADate) {
  // Empty text writes nothing at all, so the file is not even created.
  WriteErr(L"");
  WriteErrA("");
  EXPECT_FALSE(std::filesystem::exists(home_.path() / "LogTestFolder" / "Err.txt"));
}

TEST_F(LogTest, LineBreaksInsideAMessageBecomeCrLf) {
  // A bare LF inside a message becomes CRLF, and the date leads only the first line.
  WriteErrA("File: a.txt\nout of range");
  EXPECT_EQ(Log(), "2026/01/05 File: a.txt\r\nout of range\r\n");
}

TEST_F(LogTest, NarrowTextThatDoesNotConvertIsDropped) {
  // Text that does not convert from the code page drops the whole message.
  WriteErrA("bad \xff byte");
  EXPECT_EQ(Log(), "");
}

TEST_F(LogTest, HresultLinesNameTheCall) {
  // A known code is written by its name and an unknown one as 0x with eight hex digits, each after
  // the date and the call's name.
  WriteHrErr(MakeHr(0x88760868u), L"PresentEx");
  WriteHrErrA(MakeHr(0x12345678u), "Unknown");
  std::string log = Log();
  EXPECT_NE(log.find("2026/01/05 PresentEx D3DERR_DEVICELOST "), std::string::npos) << log;
  EXPECT_NE(log.find("2026/01/05 Unknown 0x12345678 "), std::string::npos) << log;
}

TEST_F(LogTest, ErrnoAndLastErrorTexts) {
  errno = ENOENT;
  WriteErrnoErr();
  plat::SetLastErrorFromErrno(EACCES);
  WriteLastErr();
  std::string log = Log();
  EXPECT_NE(log.find("2026/01/05 No such file or directory\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find("2026/01/05 Permission denied\r\n"), std::string::npos) << log;
}

TEST_F(LogTest, JapaneseTextIsWrittenAsUtf8) {
  plat::SetCodePage(plat::CodePage::Cp932);
  WriteErrA("\x83\x65\x83\x58\x83\x67");  // テスト in CP932
  plat::SetCodePage(plat::CodePage::Utf8);
  EXPECT_EQ(Log(), "2026/01/05 \xe3\x83\x86\xe3\x82\xb9\xe3\x83\x88\r\n");
}

TEST(LogWithoutFolder, NoHomeMeansNoWrite) {
  const char* home = std::getenv("HOME");
  std::string savedHome = home ? home : "";
  const char* xdg = std::getenv("XDG_DATA_HOME");
  std::string savedXdg = xdg ? xdg : "";
  unsetenv("HOME");
  unsetenv("XDG_DATA_HOME");
  // With neither variable set there is no data folder, so the write has nowhere to go.
  wchar_t buf[MAX_PATH];
  EXPECT_TRUE(FAILED(SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, buf)));
  WriteErr(L"goes nowhere");  // must not crash or write into the working folder
  // Each variable is put back only if it was set before.
  if (home) setenv("HOME", savedHome.c_str(), 1);
  if (xdg) setenv("XDG_DATA_HOME", savedXdg.c_str(), 1);
}

TEST(AppDataFolder, FollowsXdgThenHome) {
  ScopedDataHome home;
  wchar_t buf[MAX_PATH];
  ASSERT_EQ(SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, buf), S_OK);
  EXPECT_EQ(plat::WideToUtf8(buf), home.path().string());
  // XDG_DATA_HOME is used when set; without it the folder is HOME/.local/share.
  std::string saved = std::getenv("XDG_DATA_HOME");
  unsetenv("XDG_DATA_HOME");
  const char* realHome = std::getenv("HOME");
  if (realHome) {
    ASSERT_EQ(SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, buf), S_OK);
    EXPECT_EQ(plat::WideToUtf8(buf), std::string(realHome) + "/.local/share");
  }
  setenv("XDG_DATA_HOME", saved.c_str(), 1);
}

TEST(AppDataFolder, CreatingAFolderMakesItsParents) {
  TempDir dir;
  std::wstring deep = plat::Utf8ToWide((dir.path() / "a" / "b" / "c").string());
  EXPECT_TRUE(CreateDirectoryW(deep.c_str(), nullptr));
  EXPECT_TRUE(PathIsDirectoryW(deep.c_str()));
}

}  // namespace
