/*
 * Checks that only plain names (no separators, dot entries, drive prefixes, control characters or
 * NUL) count as safe user file names, and that UserFilePath puts a safe name under a folder it
 * creates in the data home.
 */
#include <gtest/gtest.h>

#include "ErrorLog.h"
#include "TempDir.h"
#include "UserFiles.h"
#include "text.h"

namespace {

TEST(UserFiles, OnlyPlainNamesAreSafe) {
  struct Case { std::wstring name; bool safe; };
  const Case cases[] = {
      {L"GameConfig.dat", true}, {L"My GameSave12.dat", true}, {L"セーブ1.dat", true},
      {L"", false}, {L".", false}, {L"..", false}, {L"../x.dat", false}, {L"a/b", false},
      {L"a\\b", false}, {L"C:x", false}, {std::wstring(L"a\0b", 3), false}, {L"tab\there", false},
      {L"new\nline", false}, {L"..dat", true},
  };
  for (const Case& c : cases) EXPECT_EQ(IsSafeUserFileName(c.name), c.safe) << plat::WideToUtf8(c.name);
}

TEST(UserFiles, PathLiesInTheCreatedPerUserFolder) {
  ScopedDataHome home;
  LogFolderName() = L"OrvoEngine";
  std::wstring path;
  ASSERT_TRUE(UserFilePath(L"DemoConfig.dat", path));
  EXPECT_EQ(plat::WideToUtf8(path), (home.path() / "OrvoEngine" / "DemoConfig.dat").string());
  EXPECT_TRUE(std::filesystem::is_directory(home.path() / "OrvoEngine"));
  // An unsafe name fails instead of giving a path.
  EXPECT_FALSE(UserFilePath(L"../escape.dat", path));
  // Restores the folder name the archive tests read their log from.
  LogFolderName() = L"_MyErr";
}

}  // namespace
