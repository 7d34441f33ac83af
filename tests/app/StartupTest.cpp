/*
 * Tests the player's start-up checks: AgreeGameIds on three archives built in a temporary folder,
 * and the player executable run as a child process on archives with missing members, bad
 * configuration values or differing game ids. RunPlayer starts the player in the game folder with
 * its own per-user folder, waits for it and returns its exit code. Every failing start-up is
 * expected to exit with code zero and write one line to standard error, and refusals of a value
 * must end the error log with the same reason.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <algorithm>
#include <spawn.h>
#include <unistd.h>
#include <sys/wait.h>

#include "Config.h"
#include "Pac.h"
#include "PacWriter.h"
#include "Startup.h"
#include "TempDir.h"
#include "Shell.h"
#include "Text.h"
#include "Waits.h"

extern char** environ;

namespace {

// Copies the characters as bytes with no terminating zero, so an empty string gives an empty
// member.
std::vector<std::uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

// Writes the archive under dir and loads it back; a failure in either step is recorded without
// stopping the test, which then works on an archive that did not load.
CPac LoadArchive(const TempDir& dir, const std::string& file, const std::vector<PacSourceMember>& members) {
  std::string path = (dir.path() / file).string();
  EXPECT_TRUE(WritePacFile(path, members));
  CPac pac;
  EXPECT_TRUE(pac.Load(plat::Utf8ToWide(path)));
  return pac;
}

// txt, res and id are the contents of id.txt in Txt.pac, Res.pac and ID.pac; agree is the answer
// AgreeGameIds must give.
struct IdCase {
  const char* name;
  std::string txt, res, id;
  bool agree;
};
void PrintTo(const IdCase& c, std::ostream* os) { *os << c.name; }

class GameIdTest : public ::testing::TestWithParam<IdCase> {};

TEST_P(GameIdTest, Agreement) {
  const IdCase& c = GetParam();
  TempDir dir;
  CPac txt = LoadArchive(dir, "Txt.pac", {{"Txt\\id.txt", Bytes(c.txt)}});
  CPac res = LoadArchive(dir, "Res.pac", {{"Res\\id.txt", Bytes(c.res)}});
  CPac id = LoadArchive(dir, "ID.pac", {{"ID\\id.txt", Bytes(c.id)}});
  // On disagreement gameId must come back untouched, so this value shows any partial write.
  std::wstring gameId = L"unchanged";
  EXPECT_EQ(AgreeGameIds(txt, res, id, gameId), c.agree);
  if (c.agree) EXPECT_EQ(gameId, L"Game");
  else EXPECT_EQ(gameId, L"unchanged");
}

// By this table, Txt's id.txt may start with ':' comment lines and go on past the id, and ID's may
// lack the final CRLF. Res's must hold just one line, the comparison is case-sensitive, and an
// empty file or a comment alone fails.
INSTANTIATE_TEST_SUITE_P(
    Table, GameIdTest,
    ::testing::Values(
        IdCase{"AllEqual", "Game\r\n", "Game\r\n", "Game\r\n", true},
        IdCase{"TxtMayHaveMoreLines", ":c\r\nGame\r\nmore\r\n", "Game\r\n", "Game", true},
        IdCase{"ResWithTwoLines", "Game\r\n", "Game\r\nGame\r\n", "Game\r\n", false},
        IdCase{"IdWithNoLine", "Game\r\n", "Game\r\n", ":only a comment\r\n", false},
        IdCase{"CaseDiffers", "Game\r\n", "game\r\n", "Game\r\n", false},
        IdCase{"IdDiffers", "Game\r\n", "Game\r\n", "Gamf\r\n", false},
        IdCase{"TxtEmpty", "", "Game\r\n", "Game\r\n", false}),
    [](const auto& info) { return info.param.name; });

// Res.pac has a member, but not Res\id.txt, so the ids cannot be compared although all three texts
// match.
TEST(GameId, MissingMemberFails) {
  TempDir dir;
  CPac txt = LoadArchive(dir, "Txt.pac", {{"Txt\\id.txt", Bytes("Game\r\n")}});
  CPac res = LoadArchive(dir, "Res.pac", {{"Res\\other.txt", Bytes("Game\r\n")}});
  CPac id = LoadArchive(dir, "ID.pac", {{"ID\\id.txt", Bytes("Game\r\n")}});
  std::wstring gameId;
  EXPECT_FALSE(AgreeGameIds(txt, res, id, gameId));
}

// Runs the player in `dir` with its own per-user folder; returns the exit
// code. Its standard error goes to `errFile` when one is given.
int RunPlayer(const TempDir& dir, const std::filesystem::path& dataHome, const std::filesystem::path& errFile = {}) {
  // Only these variables reach the player: HOME and XDG_DATA_HOME both point at dataHome so its
  // per-user folder lands there, and SDL gets drivers needing no display or sound device.
  std::vector<std::string> env = {"XDG_DATA_HOME=" + dataHome.string(), "HOME=" + dataHome.string(),
                                  "SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy", "LC_ALL=C.UTF-8"};
  // Sanitizer settings of the test run apply to the player too, except leak
  // checking: the GL driver leaves blocks in libraries it has unloaded, which
  // cannot be told apart from ours. The unit tests check our own leaks.
  for (const char* var : {"LSAN_OPTIONS", "UBSAN_OPTIONS"}) {
    if (const char* v = std::getenv(var)) env.push_back(std::string(var) + "=" + v);
  }
  const char* asan = std::getenv("ASAN_OPTIONS");
  // Appended after any inherited options, e.g. halt_on_error=1 becomes
  // halt_on_error=1:detect_leaks=0.
  env.push_back(std::string("ASAN_OPTIONS=") + (asan ? std::string(asan) + ":" : "") + "detect_leaks=0");
  std::vector<char*> envp;
  // The pointers come from env's strings, so env must not change until posix_spawn has run.
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string exe = ORVO_PLAYER_PATH;
  char* argv[] = {exe.data(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child starts in the game folder, where the tests write its archives.
  posix_spawn_file_actions_addchdir_np(&actions, dir.path().c_str());
  if (!errFile.empty()) {
    // Standard error goes to a truncated file readable only by the test user; without errFile the
    // child keeps the test's own.
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  }
  pid_t pid = 0;
  int err = posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // -1 marks a failed spawn and -2 a child that did not exit normally or was not seen to end, so
  // neither reads as an exit code.
  if (err != 0) return -1;
  int status = 0;
  const testing::AssertionResult ended = waits::Exit(pid, &status);
  EXPECT_TRUE(ended) << "the player did not end";
  return ended && WIFEXITED(status) ? WEXITSTATUS(status) : -2;
}

// The configuration is the first member; StartupFailureTest drops it by erasing members.begin().
std::vector<PacSourceMember> TxtMembers(const std::string& id, const std::string& config) {
  return {{"Txt\\config.txt", Bytes(config)}, {"Txt\\id.txt", Bytes(id)}};
}

std::string GoodConfig() {
  return "Demo\r\n800\r\n600\r\n28\r\nFFFFFFFF\r\n24\r\n40\r\n48\r\n24\r\n12\r\n500\r\n5\r\n"
         "window.png\r\n100\r\n3000\r\nstart\r\n(.+):(.*)\r\n";
}

// Txt.pac and ID.pac say Demo but Res.pac says Other: the player still exits with 0 and creates no
// error log.
TEST(PlayerStartup, DisagreeingIdsEndWithCodeZeroAndNoLogLine) {
  TempDir game, home;
  ASSERT_TRUE(WritePacFile((game.path() / "Txt.pac").string(), TxtMembers("Demo\r\n", GoodConfig())));
  ASSERT_TRUE(WritePacFile((game.path() / "Res.pac").string(), {{"Res\\id.txt", Bytes("Other\r\n")}}));
  ASSERT_TRUE(WritePacFile((game.path() / "ID.pac").string(), {{"ID\\id.txt", Bytes("Demo\r\n")}}));
  EXPECT_EQ(RunPlayer(game, home.path()), 0);
  EXPECT_FALSE(std::filesystem::exists(home.path() / "OrvoEngine" / "Err.txt"));
}

// Only Res.pac exists, so reading another archive fails and the log must hold the system's text
// for a missing file.
TEST(PlayerStartup, MissingArchiveLogsTheSystemText) {
  TempDir game, home;
  ASSERT_TRUE(WritePacFile((game.path() / "Res.pac").string(), {{"Res\\id.txt", Bytes("Demo\r\n")}}));
  EXPECT_EQ(RunPlayer(game, home.path()), 0);
  std::string log = TempDir::ReadFile(home.path() / "OrvoEngine" / "Err.txt");
  EXPECT_NE(log.find("No such file or directory\r\n"), std::string::npos) << log;
}

TEST(PlayerStartup, ShortConfigurationEndsWithALogLine) {
  TempDir game, home;
  ASSERT_TRUE(WritePacFile((game.path() / "Txt.pac").string(), TxtMembers("Demo\r\n", "Demo\r\n800\r\n")));
  ASSERT_TRUE(WritePacFile((game.path() / "Res.pac").string(), {{"Res\\id.txt", Bytes("Demo\r\n")}}));
  ASSERT_TRUE(WritePacFile((game.path() / "ID.pac").string(), {{"ID\\id.txt", Bytes("Demo\r\n")}}));
  EXPECT_EQ(RunPlayer(game, home.path()), 0);
  std::string log = TempDir::ReadFile(home.path() / "OrvoEngine" / "Err.txt");
  EXPECT_NE(log.find("config.txt"), std::string::npos) << log;
}

// A font taller than the screen leaves the backlog no whole line to show.
TEST(PlayerStartup, FontTallerThanTheScreenEndsWithALogLine) {
  TempDir game, home;
  std::string config = GoodConfig();
  // The first \r\n28\r\n is the font-height line; its 6 characters include both breaks, so 999
  // replaces 28 and exceeds the height 600.
  config.replace(config.find("\r\n28\r\n"), 6, "\r\n999\r\n");
  ASSERT_TRUE(WritePacFile((game.path() / "Txt.pac").string(), TxtMembers("Demo\r\n", config)));
  ASSERT_TRUE(WritePacFile((game.path() / "Res.pac").string(), {{"Res\\id.txt", Bytes("Demo\r\n")}}));
  ASSERT_TRUE(WritePacFile((game.path() / "ID.pac").string(), {{"ID\\id.txt", Bytes("Demo\r\n")}}));
  EXPECT_EQ(RunPlayer(game, home.path()), 0);
  std::string log = TempDir::ReadFile(home.path() / "OrvoEngine" / "Err.txt");
  EXPECT_NE(log.find("config.txt: the font height"), std::string::npos) << log;
}

// GoodConfig with the value at `position` replaced.
std::string ConfigWith(std::size_t position, const std::string& value) {
  std::string config = GoodConfig();
  std::size_t start = 0;
  // Skips position line breaks: position 1 starts at 6, just after Demo\r\n, and the value up to
  // the next break (800) is replaced. position must be below 17.
  for (std::size_t i = 0; i < position; ++i) start = config.find("\r\n", start) + 2;
  config.replace(start, config.find("\r\n", start) - start, value);
  return config;
}

// Every start-up that fails tells why on standard error, in one line; a
// refusal the error log tells of is named in the same words in both.
struct FailureCase {
  const char* name;
  bool txt, res, id;
  // config is the content of Txt\config.txt and resId that of Res\id.txt; ID.pac always holds
  // Demo.
  std::string config, resId;
  // The whole expected standard error, without its final newline.
  std::string line;
  bool logged = false;  // the log's last line carries the reason of `line`
  std::string txtId = "Demo\r\n";
  // false leaves config.txt out of Txt.pac but keeps id.txt.
  bool withConfig = true;
};
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class StartupFailureTest : public ::testing::TestWithParam<FailureCase> {};

TEST_P(StartupFailureTest, SaysWhyInOneLine) {
  const FailureCase& c = GetParam();
  TempDir game, home, out;
  if (c.txt) {
    std::vector<PacSourceMember> members = TxtMembers(c.txtId, c.config);
    if (!c.withConfig) members.erase(members.begin());
    ASSERT_TRUE(WritePacFile((game.path() / "Txt.pac").string(), members));
  }
  if (c.res) {
    ASSERT_TRUE(WritePacFile((game.path() / "Res.pac").string(), {{"Res\\id.txt", Bytes(c.resId)}}));
  }
  if (c.id) {
    ASSERT_TRUE(WritePacFile((game.path() / "ID.pac").string(), {{"ID\\id.txt", Bytes("Demo\r\n")}}));
  }
  const auto errFile = out.path() / "stderr.txt";
  EXPECT_EQ(RunPlayer(game, home.path(), errFile), 0);
  // Exit code zero and exactly the expected line plus one newline, nothing more.
  EXPECT_EQ(TempDir::ReadFile(errFile), c.line + "\n");
  if (c.logged) {
    const std::string log = TempDir::ReadFile(home.path() / "OrvoEngine" / "Err.txt");
    const std::string reason = c.line.substr(std::string("orvo: ").size());
    // One line: the date, a blank, the reason.
    EXPECT_TRUE(log.ends_with(" " + reason + "\r\n")) << log;
    // The per-user folder is new for each case, so a single newline means the refusal was the only
    // line logged.
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
  }
}

const std::string kValueRefused = "orvo: Txt\\config.txt: ";

// ConfigurationTooLarge adds 64 << 20 = 67108864 colons to a valid configuration and expects the
// total size in the message. A non-numeric width gets the same message as zero. NoConfiguration,
// IdsDiffer and the missing archives leave the log unchecked.
INSTANTIATE_TEST_SUITE_P(
    Table, StartupFailureTest,
    ::testing::Values(
        FailureCase{"NoResPac", true, false, true, GoodConfig(), "Demo\r\n", "orvo: Res.pac cannot be read"},
        FailureCase{"NoTxtPac", false, true, true, GoodConfig(), "Demo\r\n", "orvo: Txt.pac cannot be read"},
        FailureCase{"NoIdPac", true, true, false, GoodConfig(), "Demo\r\n", "orvo: ID.pac cannot be read"},
        FailureCase{"NoConfiguration", true, true, true, GoodConfig(), "Demo\r\n",
                    "orvo: Txt\\config.txt in Txt.pac is missing or not a valid configuration", false, "Demo\r\n",
                    false},
        FailureCase{"ShortConfiguration", true, true, true, "Demo\r\n800\r\n", "Demo\r\n",
                    kValueRefused + "fewer than 17 configuration lines", true},
        FailureCase{"ConfigurationTooLarge", true, true, true,
                    GoodConfig() + std::string(64u << 20, ':'), "Demo\r\n",
                    kValueRefused + "larger than the player accepts (" +
                        std::to_string(GoodConfig().size() + (64u << 20)) + " bytes)",
                    true},
        FailureCase{"ScreenWidthZero", true, true, true, ConfigWith(1, "0"), "Demo\r\n",
                    kValueRefused + "the screen size must be positive", true},
        FailureCase{"ScreenWidthNotANumber", true, true, true, ConfigWith(1, "wide"), "Demo\r\n",
                    kValueRefused + "the screen size must be positive", true},
        FailureCase{"ScreenHeightNegative", true, true, true, ConfigWith(2, "-600"), "Demo\r\n",
                    kValueRefused + "the screen size must be positive", true},
        FailureCase{"FontHeightZero", true, true, true, ConfigWith(3, "0"), "Demo\r\n",
                    kValueRefused + "the font height must be from 1 to the screen height", true},
        FailureCase{"FontTallerThanTheScreen", true, true, true, ConfigWith(3, "999"), "Demo\r\n",
                    kValueRefused + "the font height must be from 1 to the screen height", true},
        FailureCase{"CharsPerLineZero", true, true, true, ConfigWith(5, "0"), "Demo\r\n",
                    kValueRefused + "characters per line must be from 1 to 4096", true},
        FailureCase{"CharsPerLineOver4096", true, true, true, ConfigWith(5, "4097"), "Demo\r\n",
                    kValueRefused + "characters per line must be from 1 to 4096", true},
        FailureCase{"NoGameIdLine", true, true, true, GoodConfig(), "Demo\r\n", "orvo: Txt\\id.txt: no game id line",
                    true, ":only a comment\r\n"},
        FailureCase{"IdsDiffer", true, true, true, GoodConfig(), "Other\r\n",
                    "orvo: the game ids of Txt.pac, Res.pac and ID.pac are missing or differ"}),
    [](const auto& info) { return info.param.name; });

}  // namespace
