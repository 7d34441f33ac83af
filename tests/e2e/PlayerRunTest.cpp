// The real player binary on the built demo game: it starts, keeps running
// and logs nothing, and ends on SIGTERM; under a real X display it shows the
// first block's picture, and a close request answered with Yes ends it with
// status 0.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "DemoPlayer.h"
#include "PlayerProcess.h"
#include "TempDir.h"

#ifdef ORVO_E2E_X11
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#endif

namespace {

pid_t SpawnPlayer(const std::filesystem::path& home) {
  return e2e::SpawnPlayerIn(ORVO_DEMO_DIR, home, {"LC_ALL="}, {"LC_ALL=C.UTF-8"});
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

#ifdef ORVO_E2E_X11
// The player's top-level window on screen, found by the process id SDL
// records on it (a window of the process not shown yet does not count).
Window FindWindowOf(Display* d, pid_t pid) {
  const Atom pidAtom = XInternAtom(d, "_NET_WM_PID", True);
  if (pidAtom == None) return 0;
  Window root = DefaultRootWindow(d), parent = 0, *children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(d, root, &root, &parent, &children, &count)) return 0;
  Window found = 0;
  for (unsigned i = 0; i < count && !found; ++i) {
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* value = nullptr;
    if (XGetWindowProperty(d, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after,
                           &value) == Success && value) {
      XWindowAttributes a{};
      if (format == 32 && items == 1 && static_cast<pid_t>(*reinterpret_cast<unsigned long*>(value)) == pid &&
          XGetWindowAttributes(d, children[i], &a) && a.map_state == IsViewable) {
        found = children[i];
      }
      XFree(value);
    }
  }
  if (children) XFree(children);
  return found;
}

// What the window shows, as the screen of the e2e helpers.
e2e::Screen CaptureWindow(Display* d, Window w) {
  e2e::Screen screen;
  // Only a window on screen at its full size can be read back.
  XWindowAttributes a{};
  if (!XGetWindowAttributes(d, w, &a) || a.map_state != IsViewable || a.width < e2e::kWidth ||
      a.height < e2e::kHeight) {
    return screen;
  }
  XImage* image = XGetImage(d, w, 0, 0, e2e::kWidth, e2e::kHeight, AllPlanes, ZPixmap);
  if (!image) return screen;
  screen.pixels.resize(static_cast<std::size_t>(e2e::kWidth) * e2e::kHeight);
  for (int y = 0; y < e2e::kHeight; ++y)
    for (int x = 0; x < e2e::kWidth; ++x)
      screen.pixels[static_cast<std::size_t>(y) * e2e::kWidth + x] = 0xFF000000u | (XGetPixel(image, x, y) & 0xFFFFFFu);
  XDestroyImage(image);
  return screen;
}

// Pixels of the first block's background, above the message window, that
// the window shows as bg01.png has them.
int MatchingBackgroundPixels(const e2e::Screen& screen, const e2e::Picture& bg) {
  int matching = 0;
  for (int y = 8; y < 400; y += 16)
    for (int x = 8; x < e2e::kWidth; x += 16) matching += e2e::ColourDistance(screen.At(x, y), bg.At(x, y)) <= 24;
  return matching;
}

void SendCloseRequest(Display* d, Window w) {
  XEvent ev{};
  ev.xclient.type = ClientMessage;
  ev.xclient.window = w;
  ev.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
  ev.xclient.format = 32;
  ev.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
  ev.xclient.data.l[1] = CurrentTime;
  XSendEvent(d, w, False, NoEventMask, &ev);
  XFlush(d);
}

// Waits up to `ms` for the process to end; whether it did.
bool WaitForExit(pid_t pid, int ms, int& status) {
  for (int waited = 0; waited < ms; waited += 50) {
    if (waitpid(pid, &status, WNOHANG) == pid) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

TEST(PlayerRun, ShowsTheFirstBlockAndQuitsWithYes) {
  // The display may refuse a connection for a moment while the previous
  // test's player disconnects.
  Display* d = nullptr;
  for (int i = 0; i < 50 && !d; ++i) {
    d = XOpenDisplay(nullptr);
    if (!d) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ASSERT_NE(d, nullptr) << "no X display";
  // A window that goes away or changes between two requests is not an
  // error of the test; what it reads back is checked instead.
  XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  int eventBase = 0, errorBase = 0, major = 0, minor = 0;
  ASSERT_TRUE(XTestQueryExtension(d, &eventBase, &errorBase, &major, &minor));
  e2e::Picture bg;
  ASSERT_TRUE(e2e::ReadPng(std::filesystem::path(ORVO_DEMO_DIR) / "gen" / "Res" / "bg01.png", bg));

  TempDir home;
  const pid_t pid = SpawnPlayer(home.path());
  ASSERT_GT(pid, 0);
  int status = 0;
  // Start-up, the script and the first block, then its fade: the window
  // must come to show the block's background (within 40 s: a sanitized
  // build on a busy machine starts slowly).
  Window w = 0;
  int matching = 0;
  const int samples = (400 / 16) * (e2e::kWidth / 16);
  for (int i = 0; i < 400 && matching < samples * 9 / 10; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_EQ(waitpid(pid, &status, WNOHANG), 0) << "the player ended by itself, status " << status;
    if (Window shown = FindWindowOf(d, pid)) w = shown;
    if (w) {
      const e2e::Screen screen = CaptureWindow(d, w);
      if (!screen.empty()) matching = MatchingBackgroundPixels(screen, bg);
    }
  }
  ASSERT_NE(w, 0u) << "the player showed no window";
  EXPECT_GE(matching, samples * 9 / 10) << "the first block's background was not presented";

  // The close box asks first, and the dialog glides the cursor onto Yes; a
  // click where the cursor came to rest quits. The button is held for a
  // few frames so a slow frame still sees it pressed.
  SendCloseRequest(d, w);
  bool ended = false;
  for (int attempt = 0; attempt < 5 && !ended; ++attempt) {
    int lastX = -1, lastY = -1;
    for (int still = 0, i = 0; still < 3 && i < 40; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      Window rootReturn = 0, child = 0;
      int x = 0, y = 0, wx = 0, wy = 0;
      unsigned mask = 0;
      XQueryPointer(d, w, &rootReturn, &child, &x, &y, &wx, &wy, &mask);
      still = (x == lastX && y == lastY) ? still + 1 : 0;
      lastX = x;
      lastY = y;
    }
    XTestFakeButtonEvent(d, 1, True, CurrentTime);
    XFlush(d);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    XTestFakeButtonEvent(d, 1, False, CurrentTime);
    XFlush(d);
    ended = WaitForExit(pid, 3000, status);
  }
  if (!ended) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  ASSERT_TRUE(ended) << "the player did not end after Yes";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  EXPECT_EQ(TempDir::ReadFile(home.path() / "OrvoEngine" / "Err.txt"), "");
  XCloseDisplay(d);
}
#endif

}  // namespace
