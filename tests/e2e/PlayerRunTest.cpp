// The real player binary on the built demo game: it starts, keeps running
// and logs nothing, and ends on SIGTERM; under a real X display it shows the
// first block's picture, and a close request answered with Yes ends it with
// status 0.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "DemoPlayer.h"
#include "OutsideX11.h"
#include "PlayerProcess.h"
#include "PlayerWindow.h"
#include "TempDir.h"
#include "Waits.h"

#ifdef ORVO_E2E_X11
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <X11/extensions/XTest.h>
#endif

namespace {

using namespace std::chrono_literals;

// The environment the player gets: this process's, with the per-user folder
// and locale of the test, less the variables named in `unset`, plus `set`.
// Its standard error goes to `errFile` when one is given.
pid_t SpawnPlayer(const std::filesystem::path& home, const std::vector<std::string>& unset = {},
                  const std::vector<std::string>& set = {}, const std::filesystem::path& errFile = {}) {
  std::vector<std::string> dropped = {"LC_ALL="};
  for (const std::string& name : unset) dropped.push_back(name + "=");
  for (const std::string& value : set) dropped.push_back(value.substr(0, value.find('=') + 1));
  std::vector<std::string> added = {"LC_ALL=C.UTF-8"};
  added.insert(added.end(), set.begin(), set.end());
  return e2e::SpawnPlayerIn(ORVO_DEMO_DIR, home, dropped, added, errFile);
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// The leak checker's settings of the test, without its list of the
// suppressions it used: what the player writes on standard error is then
// its own (and any report of a fault).
std::string QuietLeakChecker() {
  const char* options = std::getenv("LSAN_OPTIONS");
  return std::string("LSAN_OPTIONS=") + (options && *options ? std::string(options) + ":" : "") +
         "print_suppressions=0";
}

// A display number no X server on this machine answers.
std::string UnservedDisplay() {
  for (int n = 250; n < 400; ++n) {
    const std::string num = std::to_string(n);
    if (!std::filesystem::exists("/tmp/.X11-unix/X" + num) && !std::filesystem::exists("/tmp/.X" + num + "-lock")) {
      return ":" + num;
    }
  }
  return ":399";
}

#ifdef ORVO_E2E_X11
using e2e::CaptureWindow;
using e2e::GiveFocus;
using e2e::KeepsItsSize;
using e2e::OpenInputDisplay;
using e2e::WaitForANewPicture;
using e2e::WaitForTheFirstBlock;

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

#endif

// Waits until player `pid` has started and plays on. Under X its window
// comes to show the first block and then a new picture, frames after it.
// Without X this cannot be seen: the only trace the player leaves outside
// is the instance socket in the per-user folder `home`, made with its
// window before the script is loaded, and until it quits it writes no
// other file and prints nothing. There it checks no more than that the
// player got as far as its window, still running.
testing::AssertionResult PlaysOn(pid_t& pid, const std::filesystem::path& home) {
#ifdef ORVO_E2E_X11
  if (outsidex11::Available()) {
    Display* d = XOpenDisplay(nullptr);
    if (!d) return testing::AssertionFailure() << "no X display";
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    const Window w = WaitForTheFirstBlock(d, pid);
    const testing::AssertionResult framesOn =
        w ? WaitForANewPicture(d, w, pid) : testing::AssertionFailure() << "no first block";
    XCloseDisplay(d);
    if (!framesOn) return testing::AssertionFailure() << "no frames after the first block: " << framesOn.message();
    return testing::AssertionSuccess();
  }
#endif
  // Not the script loaded, nor a frame: see above.
  const std::filesystem::path folder = home / "OrvoEngine";
  return waits::UntilOrExit(pid, [&] {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
      const std::string name = entry.path().filename().string();
      if (name.starts_with("instance-") && name.ends_with(".sock")) return true;
    }
    return false;
  });
}

TEST(PlayerRun, PlaysTheDemoUntilTerminated) {
  TempDir home;
  e2e::Reaper player{SpawnPlayer(home.path())};
  ASSERT_GT(player.pid, 0);
  // Start-up, the script, the first block and its sounds, and frames after
  // that (under X; without it only as far as the window, see PlaysOn).
  EXPECT_TRUE(PlaysOn(player.pid, home.path())) << "the player did not play on";
  const auto log = home.path() / "OrvoEngine" / "Err.txt";
  EXPECT_EQ(TempDir::ReadFile(log), "");
  if (player.pid > 0) {
    kill(player.pid, SIGTERM);
    int status = 0;
    ASSERT_TRUE(waits::Exit(player.pid, &status)) << "the player did not end on SIGTERM";
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << waits::Describe(status);
  }
}

// Where no display opens, the player must not fall back to a window nobody
// sees: it says why on standard error and ends as a failed start-up, and
// the next start with the same per-user folder is not refused.
TEST(PlayerRun, EndsAtOnceWhereNoDisplayOpens) {
  struct Case {
    const char* name;
    std::vector<std::string> unset, set;
    std::string mentions;
  };
  const std::string unserved = UnservedDisplay();
  const std::vector<Case> cases = {
      {"no display at all", {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}, {QuietLeakChecker()},
       "DISPLAY is not set"},
      {"a display no server answers", {"WAYLAND_DISPLAY", "SDL_VIDEODRIVER"},
       {"DISPLAY=" + unserved, QuietLeakChecker()}, unserved},
      {"X11 asked for, no server", {"WAYLAND_DISPLAY"},
       {"DISPLAY=" + unserved, "SDL_VIDEODRIVER=x11", QuietLeakChecker()}, unserved},
      // Set but empty is unset: SDL would try every driver it has, and the
      // Wayland library, finding no runtime folder, says so first.
      {"SDL_VIDEODRIVER set but empty", {"DISPLAY", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR"},
       {"SDL_VIDEODRIVER=", QuietLeakChecker()}, "DISPLAY is not set"},
  };
  TempDir home, out;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto errFile = out.path() / "stderr.txt";
    pid_t pid = SpawnPlayer(home.path(), c.unset, c.set, errFile);
    ASSERT_GT(pid, 0);
    int status = 0;
    // The fault was a process that never ended.
    ASSERT_TRUE(waits::Exit(pid, &status)) << "the player kept running with no display";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    const std::vector<std::string> lines = Lines(TempDir::ReadFile(errFile));
    ASSERT_EQ(lines.size(), 1u) << TempDir::ReadFile(errFile);
    EXPECT_TRUE(lines[0].starts_with("orvo: ")) << lines[0];
    EXPECT_NE(lines[0].find(c.mentions), std::string::npos) << lines[0];
    EXPECT_EQ(TempDir::ReadFile(home.path() / "OrvoEngine" / "Err.txt"), "");
  }

  // The same per-user folder, the test's own display: the player runs.
  e2e::Reaper player{SpawnPlayer(home.path())};
  ASSERT_GT(player.pid, 0);
  EXPECT_TRUE(PlaysOn(player.pid, home.path())) << "the next start did not run";
}

#ifdef ORVO_E2E_X11
// Waits until three looks 100 ms apart find the pointer at one place, then
// clicks there, the button held for a few frames.
void ClickWhereThePointerRests(Display* d, Window w) {
  int lastX = -1, lastY = -1, still = 0;
  (void)waits::Until(
      [&] {
        Window rootReturn = 0, child = 0;
        int x = 0, y = 0, wx = 0, wy = 0;
        unsigned mask = 0;
        XQueryPointer(d, w, &rootReturn, &child, &x, &y, &wx, &wy, &mask);
        still = (x == lastX && y == lastY) ? still + 1 : 0;
        lastX = x;
        lastY = y;
        return still == 3;
      },
      100ms);
  XTestFakeButtonEvent(d, 1, True, CurrentTime);
  XFlush(d);
  std::this_thread::sleep_for(300ms);
  XTestFakeButtonEvent(d, 1, False, CurrentTime);
  XFlush(d);
}

// The close box asks first, and the dialog glides the cursor onto Yes; a
// click where the cursor came to rest quits. A frame slow in the middle of
// the glide can pass for its end: a click that missed Yes leaves the window
// up and is made again where the cursor rests then. Success once player
// `pid` (its window `w`) has ended, reaped, with `status`.
testing::AssertionResult QuitWithYes(Display* d, Window w, pid_t& pid, int& status) {
  const pid_t player = pid;
  SendCloseRequest(d, w);
  const testing::AssertionResult gone = waits::UntilOrExit(pid, [&] {
    if (!outsidex11::MappedWindowOf(d, player)) return true;
    ClickWhereThePointerRests(d, w);
    return false;
  }, &status, 0ms);
  if (!gone) return testing::AssertionFailure() << "the window stayed after Yes: " << gone.message();
  const testing::AssertionResult ended = waits::Exit(pid, &status);
  if (!ended) return testing::AssertionFailure() << "the player did not end after Yes: " << ended.message();
  return testing::AssertionSuccess();
}

TEST(PlayerRun, ShowsTheFirstBlockAndQuitsWithYes) {
  Display* d = OpenInputDisplay();
  ASSERT_NE(d, nullptr) << "no X display with XTest";

  TempDir home;
  e2e::Reaper player{SpawnPlayer(home.path())};  // a failed check ends it too
  ASSERT_GT(player.pid, 0);
  const Window w = WaitForTheFirstBlock(d, player.pid);
  ASSERT_NE(w, 0u);

  int status = 0;
  ASSERT_TRUE(QuitWithYes(d, w, player.pid, status));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << waits::Describe(status);
  EXPECT_EQ(TempDir::ReadFile(home.path() / "OrvoEngine" / "Err.txt"), "");
  XCloseDisplay(d);
}

// Holds the modifier and taps the key once. The game repeats a held key
// every 100 ms, so the tap is shorter than that: one press, one action.
// The pauses are the keys' timing as a hand makes it, not waits.
void TapWith(Display* d, KeySym modifier, KeySym key) {
  const auto pause = [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
  XTestFakeKeyEvent(d, XKeysymToKeycode(d, modifier), True, CurrentTime);
  XFlush(d);
  pause(150);
  XTestFakeKeyEvent(d, XKeysymToKeycode(d, key), True, CurrentTime);
  XFlush(d);
  pause(30);
  XTestFakeKeyEvent(d, XKeysymToKeycode(d, key), False, CurrentTime);
  XFlush(d);
  pause(150);
  XTestFakeKeyEvent(d, XKeysymToKeycode(d, modifier), False, CurrentTime);
  XFlush(d);
}

using KeyEvents = std::vector<std::pair<KeySym, bool>>;

// Sends the key presses and releases to the server at once: the player
// reads them all in one drain of its events.
void SendInOneGo(Display* d, const KeyEvents& keys) {
  for (const auto& [key, down] : keys) XTestFakeKeyEvent(d, XKeysymToKeycode(d, key), down ? True : False, CurrentTime);
  XFlush(d);
}

// A run that went to full screen (Alt+Enter) and was quit (Alt+F4) ends
// with status 0 and nothing on standard error: the objects destroyed at exit
// (the device leaves full screen then) must not touch what is already gone.
// The sanitized build reports any such use there.
TEST(PlayerRun, QuitsCleanlyAfterFullScreen) {
  Display* d = OpenInputDisplay();
  ASSERT_NE(d, nullptr) << "no X display with XTest";

  TempDir home, out;
  const auto errFile = out.path() / "stderr.txt";
  // A failed check ends the player too: left running, it would keep the
  // test's output open and the run would wait for it until its timeout.
  e2e::Reaper player{SpawnPlayer(home.path(), {}, {QuietLeakChecker()}, errFile)};
  const pid_t pid = player.pid;
  ASSERT_GT(pid, 0);
  int status = 0;
  Window w = 0;
  ASSERT_TRUE(waits::UntilOrExit(player.pid, [&] { return (w = outsidex11::MappedWindowOf(d, pid)) != 0; }, &status,
                                 100ms))
      << "the player showed no window";
  ASSERT_TRUE(GiveFocus(d, w)) << "the window did not take the keyboard";

  ASSERT_TRUE(KeepsItsSize(d, w)) << "the window does not start as a fixed-size window";
  // One tap: a second one would switch back. The switch resets the device,
  // which on a loaded machine can take many seconds. The tap is sent in one
  // go: a held Alt+Enter switches again on every frame, and a test stalled
  // by the load between the press and the release held it for frames.
  SendInOneGo(d, {{XK_Alt_L, true}, {XK_Return, true}, {XK_Return, false}, {XK_Alt_L, false}});
  ASSERT_TRUE(waits::UntilOrExit(player.pid, [&] { return !KeepsItsSize(d, w); }, &status, 100ms))
      << "Alt+Enter did not take the window to full screen";
  // Frames in full screen before quitting.
  ASSERT_TRUE(WaitForANewPicture(d, w, player.pid)) << "no frames in full screen";

  // A tap the player did not see is made again while the window is there.
  ASSERT_TRUE(waits::UntilOrExit(player.pid, [&] {
    if (!outsidex11::MappedWindowOf(d, pid)) return true;
    XSetInputFocus(d, w, RevertToParent, CurrentTime);
    TapWith(d, XK_Alt_L, XK_F4);
    return false;
  }, &status, 0ms)) << "the window stayed after Alt+F4";
  ASSERT_TRUE(waits::Exit(player.pid, &status)) << "the player did not end on Alt+F4";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << waits::Describe(status);
  EXPECT_EQ(TempDir::ReadFile(errFile), "");
  EXPECT_EQ(TempDir::ReadFile(home.path() / "OrvoEngine" / "Err.txt"), "");
  XCloseDisplay(d);
}

// Alt tapped and then F4 tapped, sent in one go, are two taps and no
// Alt+F4: the game goes on, and a quit confirmed afterwards writes the
// settings. Alt held while F4 is pressed, also in one go, quits at once
// without writing them.
TEST(QuickKeys, AltTappedBeforeF4IsNoAltF4) {
  Display* d = OpenInputDisplay();
  ASSERT_NE(d, nullptr) << "no X display with XTest";
  struct Row {
    const char* name;
    KeyEvents keys;
    bool isAltF4;
  };
  const Row rows[] = {
      {"Alt tapped, then F4 tapped", {{XK_Alt_L, true}, {XK_Alt_L, false}, {XK_F4, true}, {XK_F4, false}}, false},
      {"Alt held while F4 is tapped", {{XK_Alt_L, true}, {XK_F4, true}, {XK_F4, false}, {XK_Alt_L, false}}, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TempDir home;
    e2e::Reaper player{SpawnPlayer(home.path())};
    ASSERT_GT(player.pid, 0);
    const Window w = WaitForTheFirstBlock(d, player.pid);
    ASSERT_NE(w, 0u);
    ASSERT_TRUE(GiveFocus(d, w)) << "the window did not take the keyboard";
    SendInOneGo(d, row.keys);
    int status = 0;
    if (row.isAltF4) {
      ASSERT_TRUE(waits::Exit(player.pid, &status)) << "Alt held with F4 did not quit";
    } else {
      // The close request reaches the player after the keys.
      ASSERT_TRUE(QuitWithYes(d, w, player.pid, status));
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << waits::Describe(status);
    EXPECT_EQ(std::filesystem::exists(home.path() / "OrvoEngine" / "OrvoDemoConfig.dat"), !row.isAltF4)
        << (row.isAltF4 ? "Alt+F4 wrote the settings" : "the taps quit the game as Alt+F4 does");
    EXPECT_EQ(TempDir::ReadFile(home.path() / "OrvoEngine" / "Err.txt"), "");
  }
  XCloseDisplay(d);
}

struct OwnXServer {
  pid_t pid = -1;
  std::string display;
  OwnXServer() {
    int fds[2];
    if (pipe(fds) != 0) return;
    const std::string fd = std::to_string(fds[1]);
    std::vector<std::string> args = {"Xvfb", "-displayfd", fd, "-noreset", "-nolisten", "tcp", "-screen", "0",
                                      "1024x768x24"};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawnp(&pid, "Xvfb", nullptr, nullptr, argv.data(), environ) != 0) pid = -1;
    close(fds[1]);
    // The server writes its number once it takes connections.
    std::string number;
    if (pid > 0) {
      fcntl(fds[0], F_SETFL, O_NONBLOCK);
      bool whole = false;
      EXPECT_TRUE(waits::UntilOrExit(pid, [&] {
        char c = 0;
        while (!whole && read(fds[0], &c, 1) == 1) {
          if (c == '\n') whole = true;
          else number += c;
        }
        return whole;
      })) << "Xvfb did not say its display";
      if (!whole) number.clear();
    }
    close(fds[0]);
    if (!number.empty()) display = ":" + number;
  }
  void Kill() {
    if (pid <= 0) return;
    kill(pid, SIGKILL);
    (void)waits::Exit(pid);
    pid = -1;
  }
  ~OwnXServer() { Kill(); }
};

// The X server goes while the player runs: the player ends soon after with
// status 0, without hanging on the dead connection, says why on standard
// error, and writes no settings (nobody confirmed a quit).
TEST(PlayerRun, EndsWhenItsDisplayGoesAway) {
  OwnXServer server;
  ASSERT_FALSE(server.display.empty()) << "Xvfb did not start";
  Display* d = XOpenDisplay(server.display.c_str());
  ASSERT_NE(d, nullptr) << "the test's own X server does not answer";

  TempDir home, out;
  const auto errFile = out.path() / "stderr.txt";
  e2e::Reaper player{SpawnPlayer(home.path(), {}, {"DISPLAY=" + server.display, QuietLeakChecker()}, errFile)};
  ASSERT_GT(player.pid, 0);
  // Frames on the shown window, then the server is gone.
  const Window w = WaitForTheFirstBlock(d, player.pid);
  // Our own connection goes first: Xlib would end this process too.
  XCloseDisplay(d);
  ASSERT_NE(w, 0u);
  server.Kill();

  int status = 0;
  ASSERT_TRUE(waits::Exit(player.pid, &status)) << "the player kept running after its display went away";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << waits::Describe(status);
  EXPECT_EQ(Lines(TempDir::ReadFile(errFile)), std::vector<std::string>{"orvo: the display went away"});
  for (const char* name : {"OrvoDemoConfig.dat", "OrvoDemoUnlocked.dat"}) {
    EXPECT_FALSE(std::filesystem::exists(home.path() / "OrvoEngine" / name)) << name << " was written";
  }
}
#endif

}  // namespace
