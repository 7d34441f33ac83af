// The leak check at exit of a sanitized build, run over dtls_exit_probe: a
// dynamic thread-local block where the sanitizer runtime misreads glibc's
// layout must not crash the checker's tracer (as it did after drawing
// tests on a loaded machine), and the check must still find a leak and
// still see what such a block holds.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace {

struct Exit {
  std::string output;
  int code;
};

Exit RunProbe(const std::string& args) {
  const std::string command = "'" ORVO_DTLS_PROBE "' '" ORVO_DTLS_MODULE "' " + args + " 2>&1";
  Exit e{"", -1};
  FILE* p = popen(command.c_str(), "r");
  if (!p) return e;
  char buf[512];
  while (std::size_t n = std::fread(buf, 1, sizeof buf, p)) e.output.append(buf, n);
  const int status = pclose(p);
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
