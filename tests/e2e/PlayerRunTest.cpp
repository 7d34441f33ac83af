// The real player binary on the built demo game: it starts, keeps running
// and logs nothing, and ends on SIGTERM.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "TempDir.h"

extern char** environ;

namespace {

pid_t SpawnPlayer(const std::filesystem::path& home) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string var = *e;
    if (var.starts_with("XDG_DATA_HOME=") || var.starts_with("LC_ALL=")) continue;
    env.push_back(var);
  }
  env.push_back("XDG_DATA_HOME=" + home.string());
  env.push_back("LC_ALL=C.UTF-8");
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string exe = ORVO_PLAYER_PATH;
  char* argv[] = {exe.data(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, ORVO_DEMO_DIR);
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv, envp.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

TEST(PlayerRun, PlaysTheDemoUntilTerminated) {
  TempDir home;
  const pid_t pid = SpawnPlayer(home.path());
  ASSERT_GT(pid, 0);
  // A couple of seconds: start-up, the script, the first block and its
  // sounds, and frames after that.
  int status = 0;
  pid_t ended = 0;
  for (int i = 0; i < 25 && ended == 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ended = waitpid(pid, &status, WNOHANG);
  }
  EXPECT_EQ(ended, 0) << "the player ended by itself, status " << status;
  const auto log = home.path() / "OrvoEngine" / "Err.txt";
  EXPECT_EQ(TempDir::ReadFile(log), "");
  if (ended == 0) {
    kill(pid, SIGTERM);
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << "status " << status;
  }
}

}  // namespace
