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
#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>

namespace waits {

// The net of every wait in the suite. ctest gives each test at least 300 s
// (the game suites, each one binary, 900 s): a test that has spent one net
// still has the time to fail with its own message.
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

// The status of a child waitpid refused to report on (not a child of this
// process, or reaped elsewhere): no status waitpid gives, so it never reads
// as an exit code.
inline constexpr int kNoStatus = -1;

// "exit code 3", "signal 9", as waitpid's status says.
inline std::string Describe(int status) {
  if (status == kNoStatus) return "no status, waitpid failed";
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

namespace detail {
// One look at child `pid` (flags WNOHANG or 0), retried when a signal cut
// it short. 1 with `status` set once it has ended and is reaped, 0 while
// it runs, -1 when waitpid refused, with its errno in `error`.
inline int Reap(pid_t pid, int flags, int& status, int& error) {
  for (;;) {
    const pid_t r = waitpid(pid, &status, flags);
    if (r == pid) return 1;
    if (r == 0) return 0;
    if (errno == EINTR) continue;
    error = errno;
    return -1;
  }
}

inline std::string Refused(pid_t pid, int error) {
  return "waitpid(" + std::to_string(pid) + ") failed: " + std::strerror(error);
}
}  // namespace detail

// Whether child `pid` has ended, without waiting. Once it has, it is reaped:
// `*status` gets its status and `pid` becomes 0 (a pid of 0 has ended). A
// child waitpid refuses to report on is lost: that fails the test, and it
// counts as ended with kNoStatus.
inline bool Ended(pid_t& pid, int* status = nullptr) {
  if (pid <= 0) return true;
  int s = 0, error = 0;
  const int r = detail::Reap(pid, WNOHANG, s, error);
  if (r == 0) return false;
  if (r < 0) {
    ADD_FAILURE() << detail::Refused(pid, error);
    s = kNoStatus;
  }
  if (status) *status = s;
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
    int s = 0, error = 0;
    const int r = pid <= 0 ? 1 : detail::Reap(pid, WNOHANG, s, error);
    if (r != 0) {
      pid = 0;
      if (r < 0) {
        if (status) *status = kNoStatus;
        return testing::AssertionFailure() << detail::Refused(watched, error);
      }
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

// Waits for child `pid` to end and reaps it, as Ended does; a child waitpid
// refuses to report on fails the wait, with kNoStatus. At the net it is
// killed (SIGKILL), reaped, and the wait fails.
inline testing::AssertionResult Exit(pid_t& pid, int* status = nullptr) {
  if (pid <= 0) return testing::AssertionSuccess();
  Deadline net;
  const pid_t watched = pid;
  int s = 0, error = 0;
  int r = 0;
  std::string killed;
  while ((r = detail::Reap(pid, WNOHANG, s, error)) == 0) {
    if (net.Reached()) {
      kill(pid, SIGKILL);
      r = detail::Reap(pid, 0, s, error);
      killed = "process " + std::to_string(watched) + " still running, killed: " + Deadline::Why();
      break;
    }
    std::this_thread::sleep_for(kPoll);
  }
  pid = 0;
  if (status) *status = r < 0 ? kNoStatus : s;
  if (r < 0)
    return testing::AssertionFailure() << killed << (killed.empty() ? "" : "; ") << detail::Refused(watched, error);
  if (!killed.empty()) return testing::AssertionFailure() << killed;
  return testing::AssertionSuccess();
}

}  // namespace waits
