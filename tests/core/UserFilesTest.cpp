/*
 * Checks the per-user file helpers: which names are allowed, where their paths lie, writing a file
 * by replacing it whole and refusing files above a size limit. WriteFileAtomically is driven
 * through a fault hook that fails one named step at a time. Afterwards the tests count the
 * folder's entries to see that no stray file remains. The per-user folder and the refusal log are
 * placed by LogFolderName, a global, so tests set it and then set it back to "_MyErr".
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "ErrorLog.h"
#include "Shell.h"
#include "TempDir.h"
#include "UserFiles.h"
#include "Text.h"

namespace {

TEST(UserFiles, OnlyPlainNamesAreSafe) {
  struct Case { std::wstring name; bool safe; };
  // A name is refused if it is empty, "." or "..", or if it holds a slash, backslash, colon, zero,
  // tab or line break. "..dat" passes since only the exact dot names are refused.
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
  // The folder is created on the way, under the data home and named by LogFolderName.
  ASSERT_TRUE(UserFilePath(L"DemoConfig.dat", path));
  EXPECT_EQ(plat::WideToUtf8(path), (home.path() / "OrvoEngine" / "DemoConfig.dat").string());
  EXPECT_TRUE(std::filesystem::is_directory(home.path() / "OrvoEngine"));
  EXPECT_FALSE(UserFilePath(L"../escape.dat", path));
  LogFolderName() = L"_MyErr";
}

TEST(UserFiles, AtomicWriteReplacesTheFileWhole) {
  TempDir dir;
  const auto file = dir.path() / "GameConfig.dat";
  const std::wstring path = plat::Utf8ToWide(file.string());
  ASSERT_TRUE(WriteFileAtomically(path, "first", 5));
  EXPECT_EQ(TempDir::ReadFile(file), "first");
  ASSERT_TRUE(WriteFileAtomically(path, "second!", 7));
  EXPECT_EQ(TempDir::ReadFile(file), "second!");
  // A null buffer of length 0 writes an empty file.
  ASSERT_TRUE(WriteFileAtomically(path, nullptr, 0));
  EXPECT_EQ(TempDir::ReadFile(file), "");
  // Nothing is left beside it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

// Each step failing in turn leaves the old file as it was and no temporary
// file behind, with the step's error to report.
TEST(UserFiles, AFailedAtomicWriteKeepsTheOldFile) {
  TempDir dir;
  const auto file = dir.path() / "GameUnlocked.dat";
  const std::wstring path = plat::Utf8ToWide(file.string());
  ASSERT_TRUE(WriteFileAtomically(path, "old", 3));
  // Each step is failed in turn through the hook. The hook is cleared afterwards, or later writes
  // would fail too.
  const AtomicWriteStep steps[] = {AtomicWriteStep::kOpen, AtomicWriteStep::kWrite, AtomicWriteStep::kFlush,
                                   AtomicWriteStep::kClose, AtomicWriteStep::kRename};
  for (AtomicWriteStep failing : steps) {
    SCOPED_TRACE(static_cast<int>(failing));
    SetAtomicWriteFaultForTest([failing](AtomicWriteStep s) { return s == failing; });
    // Last error is zeroed first, so a nonzero value shows the failed step set it.
    SetLastError(0);
    EXPECT_FALSE(WriteFileAtomically(path, "new data", 8));
    EXPECT_NE(GetLastError(), 0u);
    EXPECT_FALSE(plat::LastErrorText().empty());
    EXPECT_EQ(TempDir::ReadFile(file), "old");
    // A single entry in the folder means no temporary file was left.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
  }
  SetAtomicWriteFaultForTest(nullptr);
  EXPECT_TRUE(WriteFileAtomically(path, "new", 3));
  EXPECT_EQ(TempDir::ReadFile(file), "new");
}

TEST(UserFiles, AtomicWriteIntoAMissingFolderFails) {
  TempDir dir;
  const std::wstring path = plat::Utf8ToWide((dir.path() / "gone" / "x.dat").string());
  EXPECT_FALSE(WriteFileAtomically(path, "x", 1));
  EXPECT_NE(GetLastError(), 0u);
}

}  // namespace

// A per-user file over its limit is refused with one log line, and a file
// within it is read from its start afterwards.
TEST(UserFiles, FilesOverTheirLimitAreRefusedWithOneLogLine) {
  ScopedDataHome home;
  LogFolderName() = L"OrvoEngine";
  TempDir dir;
  const auto file = dir.path() / "GameSave1.dat";
  const std::wstring path = plat::Utf8ToWide(file.string());
  ASSERT_TRUE(WriteFileAtomically(path, "0123456789", 10));
  const auto log = home.path() / "OrvoEngine" / "Err.txt";
  struct Case {
    std::uint64_t limit;
    bool accepted;
  };
  // The file holds 10 bytes, so a limit equal to its size passes and any smaller one fails.
  for (const Case c : {Case{10, true}, Case{100, true}, Case{9, false}, Case{0, false}}) {
    SCOPED_TRACE(c.limit);
    std::FILE* f = std::fopen(file.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    // One byte is read first, so the accepted case shows the file is rewound to its start.
    std::fgetc(f);
    const std::string before = std::filesystem::exists(log) ? TempDir::ReadFile(log) : "";
    EXPECT_EQ(FileWithinLimit(f, path, c.limit), c.accepted);
    const std::string after = std::filesystem::exists(log) ? TempDir::ReadFile(log) : "";
    if (c.accepted) {
      EXPECT_EQ(after, before);
      EXPECT_EQ(std::fgetc(f), '0') << "read again from the start";
    } else {
      // Each refusal adds exactly one log line.
      EXPECT_EQ(std::count(after.begin(), after.end(), '\n') - std::count(before.begin(), before.end(), '\n'), 1);
      EXPECT_NE(after.find("larger than the player accepts"), std::string::npos);
    }
    std::fclose(f);
  }
  LogFolderName() = L"_MyErr";
}
