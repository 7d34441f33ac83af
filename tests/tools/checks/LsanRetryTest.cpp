// tools/lsan-retry.sh repeats a run only when the leak checker itself
// crashed after a run with no failing test and no sanitizer report, and
// prints both runs.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "TempDir.h"

namespace {

// The leak checker's own fatal-error line. Cases append it to a first run's output to imitate the
// checker crashing after that run.
constexpr const char* kTracerCrash = "==1==LeakSanitizer has encountered a fatal error.\n";

struct Run {
  std::string output;
  int rc;
};

struct Result {
  std::string output;
  int rc;
  int runs;
};

// Runs the wrapper over a stand-in test binary whose first and second runs
// print and return what the case says.
Result Wrap(const TempDir& dir, const Run& first, const Run& second) {
  // The ofstream is a temporary, so each file is flushed and closed before the next statement.
  const auto write = [&](const std::string& name, const std::string& text) {
    std::ofstream(dir.path() / name, std::ios::binary) << text;
  };
  write("out1", first.output);
  write("out2", second.output);
  const std::string d = dir.path().string();
  write("fake.sh", "#!/usr/bin/env bash\n"
                   "n=$(( $(cat '" + d + "/count' 2>/dev/null || echo 0) + 1 ))\n"
                   "echo $n > '" + d + "/count'\n"
                   "cat '" + d + "/out'$n\n"
                   "[ $n -eq 1 ] && exit " + std::to_string(first.rc) + "\n"
                   "exit " + std::to_string(second.rc) + "\n");
  // ORVO_LSAN_RETRY is a string literal joined into the command; the wrapper gets "bash fake.sh"
  // as the command it runs, and 2>&1 puts both runs' stderr into the captured output.
  const std::string command = "bash '" ORVO_LSAN_RETRY "' bash '" + d + "/fake.sh' 2>&1";
  // rc -1 and runs 0 remain when popen fails.
  Result r{"", -1, 0};
  FILE* p = popen(command.c_str(), "r");
  if (!p) return r;
  char buf[512];
  while (std::size_t n = std::fread(buf, 1, sizeof buf, p)) r.output.append(buf, n);
  const int status = pclose(p);
  // pclose returns a wait status; a wrapper ended by a signal counts as -1.
  r.rc = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.runs = std::stoi(TempDir::ReadFile(dir.path() / "count"));
  return r;
}

struct Case {
  const char* name;
  Run first;
  Run second;
  int wantRc;
  int wantRuns;
};

TEST(LsanRetry, RepeatsOnlyAFailureOfTheCheckerItself) {
  const std::string passed = "[  PASSED  ] 1 test.\n";
  // For example, the second case: tests pass but the checker crashes with 23, so the wrapper runs
  // again; the second run's 0 is the result, with two runs.
  const Case cases[] = {
      {"a passing run is not repeated", {passed, 0}, {"second\n", 1}, 0, 1},
      {"a tracer crash after passing tests is repeated", {passed + kTracerCrash, 23}, {"second run\n", 0}, 0, 2},
      {"the second run's result counts", {passed + kTracerCrash, 23}, {"second run\n", 7}, 7, 2},
      {"a failing test is not repeated",
       {"[  FAILED  ] Suite.Case\n" + std::string(kTracerCrash), 1}, {"second\n", 0}, 1, 1},
      {"a leak report is not repeated",
       {"ERROR: LeakSanitizer: detected memory leaks\n" + std::string(kTracerCrash), 23}, {"second\n", 0}, 23, 1},
      {"an address error is not repeated",
       {"==1==ERROR: AddressSanitizer: heap-use-after-free\n" + std::string(kTracerCrash), 1}, {"second\n", 0}, 1, 1},
      {"undefined behaviour is not repeated",
       {"x.cpp:3:5: runtime error: signed integer overflow\n" + std::string(kTracerCrash), 1}, {"second\n", 0}, 1, 1},
      {"another failure is not repeated", {"Segmentation fault\n", 139}, {"second\n", 0}, 139, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const Result r = Wrap(dir, c.first, c.second);
    EXPECT_EQ(r.rc, c.wantRc);
    EXPECT_EQ(r.runs, c.wantRuns);
    // The first run is always shown, the second whenever there was one.
    EXPECT_NE(r.output.find(c.first.output), std::string::npos) << r.output;
    // The second run's text appears in no first run's output, so finding it means the wrapper ran
    // and printed a second time.
    EXPECT_EQ(r.output.find(c.second.output) != std::string::npos, c.wantRuns == 2) << r.output;
  }
}

}  // namespace
