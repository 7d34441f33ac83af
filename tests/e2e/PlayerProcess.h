// The real player binary started as its own process on a game folder made
// for the test, with a per-user folder of its own.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "PacWriter.h"
#include "Waits.h"

extern char** environ;

namespace e2e {

// A game folder: Txt.pac of the given members (names below "Txt\"), and
// the demo's Res.pac (its window image and effects) and ID.pac.
inline bool MakeGameFolder(const std::filesystem::path& dir,
                           const std::vector<std::pair<std::string, std::string>>& txtMembers) {
  std::vector<PacSourceMember> members;
  for (const auto& [name, bytes] : txtMembers) members.push_back({"Txt\\" + name, {bytes.begin(), bytes.end()}});
  if (!WritePacFile((dir / "Txt.pac").string(), members)) return false;
  std::error_code ec;
  for (const char* pac : {"Res.pac", "ID.pac"}) {
    std::filesystem::create_symlink(std::filesystem::path(ORVO_DEMO_DIR) / pac, dir / pac, ec);
    if (ec) return false;
  }
  return true;
}

// The player in `dir` with the per-user folder `home`: the test's own
// environment less the variables named in `dropped` (prefixes such as
// "LANG="), plus `added`. Its standard error goes to `errFile` when one is
// given.
inline pid_t SpawnPlayerIn(const std::filesystem::path& dir, const std::filesystem::path& home,
                           const std::vector<std::string>& dropped, const std::vector<std::string>& added,
                           const std::filesystem::path& errFile = {}) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string var = *e;
    bool drop = var.starts_with("XDG_DATA_HOME=");
    for (const std::string& name : dropped) drop |= var.starts_with(name);
    if (!drop) env.push_back(var);
  }
  env.push_back("XDG_DATA_HOME=" + home.string());
  env.insert(env.end(), added.begin(), added.end());
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string exe = ORVO_PLAYER_PATH;
  char* argv[] = {exe.data(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
  if (!errFile.empty()) {
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  }
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv, envp.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// Ends the player as a desktop session would, SIGKILL only when it does
// not go. A wait that reaps the player sets `pid` to 0 (see Waits.h).
struct Reaper {
  pid_t pid;
  ~Reaper() {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    (void)waits::Exit(pid);
  }
};

}  // namespace e2e
