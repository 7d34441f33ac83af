// The child-process waits: a child that waitpid refuses to report on (not
// ours, or reaped by someone else) is a failure with the reason, never an
// end with exit code 0.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "Waits.h"

namespace {

// Forks a child that ends at once with `code`; the parent gets the child's pid, or -1 when fork
// failed, which each caller's ASSERT_GT catches. _exit keeps the child from running the parent's
// exit handlers or flushing its copied stdio buffers.
pid_t ChildEndingWith(int code) {
  const pid_t pid = fork();
  if (pid == 0) _exit(code);
  return pid;
}

TEST(Waits, AChildThatEndedIsReapedWithItsStatus) {
  pid_t pid = ChildEndingWith(3);
  ASSERT_GT(pid, 0);
  int status = 0;
  // Exit may block on a child still running; the second half takes the non-blocking path, Until
  // polling Ended.
  ASSERT_TRUE(waits::Exit(pid, &status));
  EXPECT_EQ(pid, 0);
  EXPECT_EQ(waits::Describe(status), "exit code 3");

  pid = ChildEndingWith(4);
  ASSERT_GT(pid, 0);
  ASSERT_TRUE(waits::Until([&] { return waits::Ended(pid, &status); }));
  EXPECT_EQ(pid, 0);
  EXPECT_EQ(waits::Describe(status), "exit code 4");
}

TEST(Waits, AProcessThatCannotBeWaitedForIsAFailureNotAnExit) {
  struct Case {
    const char* name;
    std::function<pid_t()> make;
  };
  // Each case yields a pid that waitpid answers with ECHILD: the parent process is no child of
  // ours, and the second child is already reaped by the waitpid inside its lambda.
  const Case cases[] = {
      {"not a child of this process", [] { return getppid(); }},
      {"a child reaped elsewhere",
       [] {
         const pid_t pid = ChildEndingWith(0);
         int s = 0;
         waitpid(pid, &s, 0);
         return pid;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const pid_t lost = c.make();
    ASSERT_GT(lost, 0);
    // The expected text ends with strerror's message for ECHILD, and all three waits must report
    // it word for word.
    const std::string reason = "waitpid(" + std::to_string(lost) + ") failed: No child processes";

    pid_t pid = lost;
    int status = 0;
    // Ended still returns true here; EXPECT_NONFATAL_FAILURE checks that it also added exactly one
    // failure containing the reason.
    EXPECT_NONFATAL_FAILURE(EXPECT_TRUE(waits::Ended(pid, &status)), reason);
    EXPECT_EQ(pid, 0);
    EXPECT_EQ(status, waits::kNoStatus);
    // kNoStatus is -1, whose low bits are not those of a normal exit, so it never reads as exit
    // code 0.
    EXPECT_FALSE(WIFEXITED(status));
    EXPECT_EQ(waits::Describe(status), "no status, waitpid failed");

    pid = lost;
    status = 0;
    testing::AssertionResult r = waits::Exit(pid, &status);
    EXPECT_FALSE(r);
    EXPECT_EQ(r.message(), reason);
    EXPECT_EQ(pid, 0);
    EXPECT_EQ(status, waits::kNoStatus);

    pid = lost;
    status = 0;
    // With done never holding, UntilOrExit can end only through waitpid's refusal at its first
    // look, long before the net.
    r = waits::UntilOrExit(
        pid, [] { return false; }, &status);
    EXPECT_FALSE(r);
    EXPECT_EQ(r.message(), reason);
    EXPECT_EQ(pid, 0);
    EXPECT_EQ(status, waits::kNoStatus);
  }
}

}  // namespace
