// Waiting in a test: for a condition, polled, or for a child process to
// end. The only deadline is a safety net far beyond what the slowest build
// (sanitized, on a machine busy with other work) needs, so a wait fails
// only when what it waits for is not coming.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

namespace waits {

// The net of every wait in the suite. ctest gives a test 300 s: a test
// that has spent one net still has the time to fail with its own message.
inline constexpr std::chrono::seconds kNet{120};
inline constexpr std::chrono::milliseconds kPoll{10};

// The end of one wait, kNet after it began. Once a wait of this process
// has reached its net the test has failed; every later wait's net counts
// as reached at once (its condition is still looked at once), so the waits
// of a failing test never add up past its timeout.
class Deadline {
 public:
  Deadline() : end_(std::chrono::steady_clock::now() + kNet) {}
  bool Reached() {
    if (Spent().load()) return true;
    if (std::chrono::steady_clock::now() < end_) return false;
    Spent().store(true);
    return true;
  }
  // Why a wait gave up, for its failure message.
  static std::string Why() {
    return "not within the " + std::to_string(kNet.count()) +
           " s safety net (or after an earlier wait of this process reached it)";
  }

 private:
  static std::atomic<bool>& Spent() {
    static std::atomic<bool> spent{false};
    return spent;
  }
  std::chrono::steady_clock::time_point end_;
};

// "exit code 3", "signal 9", as waitpid's status says.
inline std::string Describe(int status) {
  if (WIFEXITED(status)) return "exit code " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return "signal " + std::to_string(WTERMSIG(status));
  return "status " + std::to_string(status);
}

// Polls `done` every `poll` until it holds.
inline testing::AssertionResult Until(const std::function<bool()>& done, std::chrono::milliseconds poll = kPoll) {
  Deadline net;
  for (;;) {
    if (done()) return testing::AssertionSuccess();
    if (net.Reached()) return testing::AssertionFailure() << Deadline::Why();
    std::this_thread::sleep_for(poll);
  }
}

// Whether child `pid` has ended, without waiting. Once it has, it is reaped:
// `*status` gets its status and `pid` becomes 0 (a pid of 0 has ended).
inline bool Ended(pid_t& pid, int* status = nullptr) {
  if (pid <= 0) return true;
  int s = 0;
  const pid_t r = waitpid(pid, &s, WNOHANG);
  if (r == 0) return false;
  if (r == pid && status) *status = s;
  pid = 0;
  return true;
}

// As Until, watching child `pid` meanwhile: fails at once when it ends
// before `done` holds (it is reaped, as by Ended), so a test waiting on a
// process that died says so instead of waiting out the net.
inline testing::AssertionResult UntilOrExit(pid_t& pid, const std::function<bool()>& done, int* status = nullptr,
                                            std::chrono::milliseconds poll = kPoll) {
  Deadline net;
  const pid_t watched = pid;
  for (;;) {
    if (done()) return testing::AssertionSuccess();
    int s = 0;
    if (Ended(pid, &s)) {
      if (status) *status = s;
      if (done()) return testing::AssertionSuccess();  // it did what was waited for, then ended
      return testing::AssertionFailure() << "process " << watched << " ended (" << Describe(s) << ") first";
    }
    if (net.Reached()) return testing::AssertionFailure() << Deadline::Why();
    std::this_thread::sleep_for(poll);
  }
}

// Reads the pipe `fd` to its end (every writer closed it), appending what
// came to `out`.
inline testing::AssertionResult Output(int fd, std::string& out) {
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  return Until([&] {
    char buf[512];
    ssize_t n = 0;
    while ((n = read(fd, buf, sizeof buf)) > 0) out.append(buf, static_cast<std::size_t>(n));
    return n == 0;
  });
}

// Waits for child `pid` to end and reaps it, as Ended does. At the net it
// is killed (SIGKILL), reaped, and the wait fails.
inline testing::AssertionResult Exit(pid_t& pid, int* status = nullptr) {
  Deadline net;
  const pid_t watched = pid;
  for (;;) {
    if (Ended(pid, status)) return testing::AssertionSuccess();
    if (net.Reached()) {
      kill(pid, SIGKILL);
      int s = 0;
      waitpid(pid, &s, 0);
      if (status) *status = s;
      pid = 0;
      return testing::AssertionFailure() << "process " << watched << " still running, killed: " << Deadline::Why();
    }
    std::this_thread::sleep_for(kPoll);
  }
}

}  // namespace waits
