// The leak check at exit of a sanitized build, run over dtls_exit_probe: a
// dynamic thread-local block where the sanitizer runtime misreads glibc's
// layout must not crash the checker's tracer (as it did after drawing
// tests on a loaded machine), and the check must still find a leak and
// still see what such a block holds.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "Waits.h"

extern char** environ;

namespace {

struct Exit {
  std::string output;
  int code;
};

Exit RunProbe(const std::string& args) {
  std::string command = "exec '" ORVO_DTLS_PROBE "' '" ORVO_DTLS_MODULE "' " + args + " 2>&1";
  Exit e{"", -1};
  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) return e;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  std::string sh = "/bin/sh", dashC = "-c";
  char* argv[] = {sh.data(), dashC.data(), command.data(), nullptr};
  pid_t pid = 0;
  const bool spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv, environ) == 0;
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  if (!spawned) {
    close(out[0]);
    return e;
  }
  EXPECT_TRUE(waits::Output(out[0], e.output)) << "the probe's output did not end";
  close(out[0]);
  int status = 0;
  if (!waits::Exit(pid, &status)) return e;
  e.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return e;
}

struct Case {
  const char* name;
  const char* args;
  bool leaks;
};

TEST(LeakCheckAtExit, SurvivesDynamicTlsBlocksOnAPageOffsetAndStillFindsLeaks) {
  const Case cases[] = {
      {"the main thread's block", "main", false},
      {"a block of a thread still running at exit", "thread", false},
      {"a heap block held only by the main thread's dynamic storage", "main hold", false},
      {"a heap block held only by a running thread's dynamic storage", "thread hold", false},
      {"a leak made beside such a block", "thread leak", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Exit e = RunProbe(c.args);
    // The probe must have made the layout the case is about.
    ASSERT_NE(e.output.find("placed at page offset 16\n"), std::string::npos) << e.output;
    EXPECT_EQ(e.output.find("LeakSanitizer has encountered a fatal error"), std::string::npos) << e.output;
    EXPECT_EQ(e.output.find("Tracer caught signal"), std::string::npos) << e.output;
    if (c.leaks) {
      EXPECT_NE(e.code, 0) << e.output;
      EXPECT_NE(e.output.find("ERROR: LeakSanitizer: detected memory leaks"), std::string::npos) << e.output;
      EXPECT_NE(e.output.find("Direct leak of 33 byte(s) in 1 object(s)"), std::string::npos) << e.output;
      EXPECT_NE(e.output.find("LeakOne"), std::string::npos) << e.output;
    } else {
      EXPECT_EQ(e.code, 0) << e.output;
      EXPECT_EQ(e.output.find("detected memory leaks"), std::string::npos) << e.output;
    }
  }
}

}  // namespace
