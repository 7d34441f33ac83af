/*
 * Runs the packer as a separate process on a temporary folder tree and checks its archive through
 * CPac and ReadPacRecords. RunPacker spawns the tool with its standard error sent to a file in the
 * temp folder, waits for it, and returns the exit code and that text. SetUp builds the same tree
 * before each test, and P turns a name into a path under the temp folder. The success tests check
 * member names under the given root, contents, stored order and identical bytes when the folders
 * are swapped. The table-driven failure test expects a non-zero exit, a given substring in
 * standard error and no bad.pac.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "Pac.h"
#include "PacFileView.h"
#include "TempDir.h"
#include "Text.h"
#include "Waits.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

// exitCode stays -1 when the spawn fails, the wait fails or the child ends other than by exit,
// such as by a signal.
struct RunResult {
  int exitCode = -1;
  std::string errors;
};

// Runs the packer with `args`, its error output captured.
RunResult RunPacker(const TempDir& dir, const std::vector<std::string>& args) {
  std::vector<std::string> all = {ORVO_PAC_TOOL};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // posix_spawn wants non-const char*, and these pointers point into the strings of `all`, which
  // must outlive the spawn.
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);

  std::string errFile = (dir.path() / "stderr.txt").string();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Only the child's descriptor 2 goes to errFile, and O_TRUNC keeps text from an earlier run in
  // the same folder out of this result.
  posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid = 0;
  RunResult result;
  // posix_spawn does not search PATH, so ORVO_PAC_TOOL must be a usable path.
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
    int status = 0;
    const testing::AssertionResult ended = waits::Exit(pid, &status);
    EXPECT_TRUE(ended) << "the packer did not end";
    // WEXITSTATUS means something only after WIFEXITED, so a signalled child gives -1.
    result.exitCode = ended && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  posix_spawn_file_actions_destroy(&actions);
  result.errors = TempDir::ReadFile(errFile);
  return result;
}

// Parents are created first, and binary mode writes "\r\n" and NUL bytes unchanged.
void Put(const fs::path& p, const std::string& content) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << content;
}

std::vector<std::uint8_t> FileBytes(const fs::path& p) {
  std::string s = TempDir::ReadFile(p);
  return {s.begin(), s.end()};
}

class PackerTest : public ::testing::Test {
 protected:
  // A and B hold files; Empty holds only a subfolder and Missing is never made, so neither gives
  // members. B/empty.bin has zero bytes.
  void SetUp() override {
    plat::SetCodePage(plat::CodePage::Utf8);
    Put(dir_.path() / "A" / "id.txt", "Demo\r\n");
    Put(dir_.path() / "A" / "Default" / "color.dds", std::string(5000, 'c'));
    Put(dir_.path() / "A" / "Default" / "deep" / "z.bin", std::string("\0\1\2", 3));
    Put(dir_.path() / "B" / "Sound" / "bgm.wma", std::string(20000, 'w'));
    Put(dir_.path() / "B" / "empty.bin", "");
    fs::create_directories(dir_.path() / "Empty" / "inner");
  }
  std::string P(const char* name) const { return (dir_.path() / name).string(); }

  TempDir dir_;
};

TEST_F(PackerTest, PacksEveryFileBelowEachFolderUnderTheRoot) {
  // A and B are merged under the root name "Res", and Missing and Empty must not make the run
  // fail.
  RunResult run = RunPacker(dir_, {P("out/Res.pac"), "Res", P("A"), P("Missing"), P("B"), P("Empty")});
  ASSERT_EQ(run.exitCode, 0) << run.errors;

  CPac pac;
  ASSERT_TRUE(pac.Load(plat::Utf8ToWide(P("out/Res.pac"))));
  const std::pair<const wchar_t*, std::string> expected[] = {
      {L"Res\\id.txt", "Demo\r\n"},
      {L"Res\\Default\\color.dds", std::string(5000, 'c')},
      {L"Res\\Default\\deep\\z.bin", std::string("\0\1\2", 3)},
      {L"Res\\Sound\\bgm.wma", std::string(20000, 'w')},
      {L"Res\\empty.bin", ""},
  };
  // Five members means folders such as Empty/inner get no entry of their own.
  EXPECT_EQ(pac.MemberCount(), std::size(expected));
  for (const auto& [name, content] : expected) {
    const BYTE* bytes = nullptr;
    UINT32 size = 0;
    ASSERT_TRUE(pac.Get(name, &bytes, &size)) << plat::WideToUtf8(name);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes), size), content);
  }

  // Stored sorted by name, so the same input always packs to the same bytes.
  std::vector<std::string> order;
  // ReadPacRecords reads the names in the order they are stored in the file, not the order CPac
  // looks them up.
  for (const PacFileRecord& r : ReadPacRecords(FileBytes(P("out/Res.pac")))) order.push_back(r.name);
  std::vector<std::string> sorted = order;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(order, sorted);

  // With the folders in reverse order and another output name, equal bytes show that neither
  // changes the content.
  ASSERT_EQ(RunPacker(dir_, {P("again.pac"), "Res", P("B"), P("A")}).exitCode, 0);
  EXPECT_EQ(FileBytes(P("again.pac")), FileBytes(P("out/Res.pac")));
}

TEST_F(PackerTest, NothingToPackGivesAnEmptyArchive) {
  // Folders that are absent or hold no files still give exit 0 and an archive that loads with zero
  // members.
  ASSERT_EQ(RunPacker(dir_, {P("none.pac"), "ID", P("Missing"), P("Empty")}).exitCode, 0);
  CPac pac;
  ASSERT_TRUE(pac.Load(plat::Utf8ToWide(P("none.pac"))));
  EXPECT_EQ(pac.MemberCount(), 0u);
}

struct BadRun {
  const char* name;
  std::vector<std::string> args;  // "@X" is the temp folder's X
  const char* message;            // part of the error output
};
// Lets gtest show a case by its name instead of dumping its fields.
void PrintTo(const BadRun& c, std::ostream* os) { *os << c.name; }

class PackerFailureTest : public PackerTest, public ::testing::WithParamInterface<BadRun> {};

TEST_P(PackerFailureTest, ExitsNonZeroWithAMessageAndNoArchive) {
  // Gives C the same relative path as A, which the SamePathInTwoFolders case needs.
  Put(dir_.path() / "C" / "Default" / "color.dds", "other");
  std::vector<std::string> args;
  // For example "@A/id.txt" becomes <temp>/A/id.txt, and arguments without '@' pass through as
  // they are.
  for (const std::string& a : GetParam().args) args.push_back(a[0] == '@' ? P(a.c_str() + 1) : a);
  RunResult run = RunPacker(dir_, args);
  EXPECT_NE(run.exitCode, 0);
  EXPECT_NE(run.errors.find(GetParam().message), std::string::npos) << run.errors;
  // For OutputFolderUnwritable the output path runs through a regular file, so only the root
  // bad.pac is checked.
  EXPECT_FALSE(fs::exists(P("bad.pac")));
}

INSTANTIATE_TEST_SUITE_P(
    Table, PackerFailureTest,
    ::testing::Values(BadRun{"SamePathInTwoFolders", {"@bad.pac", "Res", "@A", "@C"}, "Res\\Default\\color.dds"},
                      BadRun{"FolderIsAFile", {"@bad.pac", "Res", "@A", "@A/id.txt"}, "not a folder"},
                      BadRun{"NoFolders", {"@bad.pac", "Res"}, "usage"},
                      BadRun{"OutputFolderUnwritable", {"@A/id.txt/bad.pac", "Res", "@A"}, "orvo_pac"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
