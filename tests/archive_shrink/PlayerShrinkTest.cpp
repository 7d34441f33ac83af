// The real player on a Res.pac cut short right after its first read, as
// when a game is updated while it starts: the load fails and start-up ends
// with its one line on standard error, however far the cut is from the
// start, where a mapping of the cut range would end the process with
// SIGBUS.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "PacFileView.h"
#include "PacWriter.h"
#include "TempDir.h"
#include "Waits.h"

extern char** environ;

namespace {

using Bytes = std::vector<std::uint8_t>;


struct PlayerRun {
  bool exited = false;
  int code = -1;
  int signal = 0;
  std::string err;
};

// The player in `game` with the cutting library preloaded; `shrinkTo` empty
// leaves the archive whole.
PlayerRun RunPlayer(const TempDir& game, const std::string& shrinkTo) {
  TempDir home, out;
  std::vector<std::string> env = {"XDG_DATA_HOME=" + home.path().string(),
                                  "HOME=" + home.path().string(),
                                  "SDL_VIDEODRIVER=offscreen",
                                  "SDL_AUDIODRIVER=dummy",
                                  "LC_ALL=C.UTF-8",
                                  std::string("LD_PRELOAD=") + ORVO_SHRINK_LIB};
  if (!shrinkTo.empty()) {
    env.push_back("ORVO_SHRINK_FILE=/Res.pac");
    env.push_back("ORVO_SHRINK_TO=" + shrinkTo);
  }
  for (const char* var : {"LSAN_OPTIONS", "UBSAN_OPTIONS", "TSAN_OPTIONS"}) {
    if (const char* v = std::getenv(var)) env.push_back(std::string(var) + "=" + v);
  }
  // The preloaded library comes before a sanitizer's runtime; leaks are
  // the unit tests' to find (the GL driver's cannot be told from ours).
  const char* asan = std::getenv("ASAN_OPTIONS");
  env.push_back(std::string("ASAN_OPTIONS=") + (asan ? std::string(asan) + ":" : "") +
                "detect_leaks=0:verify_asan_link_order=0");
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  const std::filesystem::path errFile = out.path() / "stderr.txt";
  std::string exe = ORVO_PLAYER_PATH;
  char* argv[] = {exe.data(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, game.path().c_str());
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid = 0;
  PlayerRun run;
  const int spawned = posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return run;
  int status = 0;
  const testing::AssertionResult ended = waits::Exit(pid, &status);
  EXPECT_TRUE(ended) << "the player did not end";
  if (!ended) return run;
  run.exited = WIFEXITED(status);
  run.code = run.exited ? WEXITSTATUS(status) : -1;
  run.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  run.err = TempDir::ReadFile(errFile);
  return run;
}

struct CutCase {
  const char* name;
  // Where Res.pac is cut; none: it stays whole.
  std::function<std::string(const std::vector<PacFileRecord>&)> cut;
  const char* line;
};
void PrintTo(const CutCase& c, std::ostream* os) { *os << c.name; }

class PlayerShrinkTest : public ::testing::TestWithParam<CutCase> {};

TEST_P(PlayerShrinkTest, EndsWithItsLine) {
  const CutCase& c = GetParam();
  TempDir game;
  // The id first, then two members larger than any range the loader keeps
  // a buffer for; no Txt.pac, so a whole Res.pac ends start-up one step on.
  const Bytes res = BuildPac({{"Res\\id.txt", {'D', 'e', 'm', 'o', '\r', '\n'}},
                              {"Res\\big\\a.bin", PacNoise(6u << 20, 1)},
                              {"Res\\big\\b.bin", PacNoise(5u << 20, 2)}});
  ASSERT_TRUE(WritePacBytes((game.path() / "Res.pac").string(), res));
  const PlayerRun run = RunPlayer(game, c.cut(ReadPacRecords(res)));
  EXPECT_TRUE(run.exited) << "ended by signal " << run.signal;
  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(run.err, std::string(c.line) + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Table, PlayerShrinkTest,
    ::testing::Values(CutCase{"Whole", [](auto&) { return std::string(); }, "orvo: Txt.pac cannot be read"},
                      CutCase{"InTheFirstLargeStream",
                              [](auto& r) { return std::to_string(r[1].offset + r[1].compSize / 2); },
                              "orvo: Res.pac cannot be read"},
                      CutCase{"OneByteShort", [](auto& r) { return std::to_string(r[2].offset + r[2].compSize - 1); },
                              "orvo: Res.pac cannot be read"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
