// The helpers that look at the display from outside, while another
// program's windows come and go: a window destroyed between the request
// that listed it and the one that asks about it is no error of the test.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <X11/Xlib.h>

#include "OutsideX11.h"
#include "Waits.h"

namespace {

// In a child process: top-level windows made, mapped and destroyed over and
// over on a connection of its own, until the child is killed. It writes a
// byte on `ready` once it has begun destroying them.
pid_t StartWindowChurn(int ready) {
  const pid_t pid = fork();
  if (pid != 0) return pid;
  Display* d = XOpenDisplay(nullptr);
  if (!d) _exit(1);
  // The helpers look for windows only once some client has made the atom.
  XInternAtom(d, "_NET_WM_PID", False);
  ::Window made[64] = {};
  for (unsigned i = 0;; ++i) {
    ::Window& w = made[i % 64];
    if (w) XDestroyWindow(d, w);
    w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 8, 8, 0, 0, 0);
    XMapWindow(d, w);
    XSync(d, False);
    if (i == 64) (void)!write(ready, "r", 1);
  }
}

TEST(OutsideX11, WindowsThatGoAwayWhileTheTreeIsWalked) {
  if (!outsidex11::Available()) GTEST_SKIP() << "needs an X display to look at (run under xvfb-run)";
  int ready[2];
  ASSERT_EQ(pipe2(ready, O_NONBLOCK), 0);
  pid_t churn = StartWindowChurn(ready[1]);
  ASSERT_GT(churn, 0);
  char byte = 0;
  const testing::AssertionResult churning =
      waits::UntilOrExit(churn, [&] { return read(ready[0], &byte, 1) == 1; });
  close(ready[0]);
  close(ready[1]);
  if (!churning) {
    if (churn > 0) kill(churn, SIGKILL);
    (void)waits::Exit(churn);
    FAIL() << "the window churn did not start: " << churning.message();
  }
  // Xlib's default handler ends the process on the first BadWindow; a
  // few hundred walks of a tree that changes under them meet many.
  outsidex11::Picture shown;
  int found = 0;
  for (int i = 0; i < 300; ++i) found += outsidex11::CaptureWindowOf(churn, shown);
  int status = 0;
  EXPECT_FALSE(waits::Ended(churn, &status)) << "the window churn ended by itself, " << waits::Describe(status);
  if (churn > 0) kill(churn, SIGKILL);
  (void)waits::Exit(churn);
  // Its windows do not name the process.
  EXPECT_EQ(found, 0);
}

}  // namespace
