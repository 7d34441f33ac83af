// The real player under X, given input sent in one go (XTest events, then
// one flush), as a quick hand or a touchpad makes it: each frame must act on
// the keys, the buttons and the pointer as they were at one moment. A tap on
// a button followed by a move away presses the button, and Alt held from an
// earlier frame while F4 or Enter is tapped, Alt let go with them, is the
// chord.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "DemoPlayer.h"
#include "OutsideX11.h"
#include "PlayerProcess.h"
#include "PlayerWindow.h"
#include "TempDir.h"
#include "Waits.h"

#ifdef ORVO_E2E_X11
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <X11/extensions/XTest.h>
#endif

namespace {

#ifdef ORVO_E2E_X11
using namespace std::chrono_literals;
using e2e::CaptureWindow;
using e2e::GiveFocus;
using e2e::KeepsItsSize;
using e2e::OpenInputDisplay;
using e2e::WaitForANewPicture;
using e2e::WaitForTheFirstBlock;

// The title's SAVE button (demo/Txt/main.txt), and a place on no button.
constexpr int kSaveX = 660, kSaveY = 554, kSaveW = 64, kSaveH = 24;
constexpr int kNowhereX = 400, kNowhereY = 200;

pid_t SpawnPlayer(const std::filesystem::path& home) {
  return e2e::SpawnPlayerIn(ORVO_DEMO_DIR, home, {"LC_ALL="}, {"LC_ALL=C.UTF-8"});
}

e2e::Picture Art(const char* name) {
  e2e::Picture p;
  EXPECT_TRUE(e2e::ReadPng(std::filesystem::path(ORVO_DEMO_DIR) / "gen" / "Res" / name, p)) << name;
  return p;
}

// The share (0..1) of samples of rows y0..y1 that show the background `bg`.
double BackgroundShare(const e2e::Screen& screen, const e2e::Picture& bg, int y0, int y1) {
  int matching = 0, samples = 0;
  for (int y = y0; y < y1; y += 16) {
    for (int x = 8; x < e2e::kWidth; x += 16, ++samples) matching += e2e::ColourDistance(screen.At(x, y), bg.At(x, y)) <= 24;
  }
  return samples ? double(matching) / samples : 0.0;
}

// The diary shows bg02 below its slot rows, and nothing else near the
// title does.
bool ShowsTheDiary(const e2e::Screen& s, const e2e::Picture& bg02) {
  return !s.empty() && BackgroundShare(s, bg02, 264, 392) >= 0.9;
}

// Whether the SAVE button shows its hover skin: of the opaque pixels where
// the normal and the hover skin differ, most are nearer the hover one.
bool SaveIsHovered(const e2e::Screen& s, const e2e::Picture& normal, const e2e::Picture& hover) {
  if (s.empty()) return false;
  int differing = 0, nearerHover = 0;
  for (int y = 0; y < kSaveH; ++y) {
    for (int x = 0; x < kSaveW; ++x) {
      const std::uint32_t n = normal.At(x, y), h = hover.At(x, y);
      if ((n >> 24) != 0xFF || (h >> 24) != 0xFF || e2e::ColourDistance(n, h) <= 48) continue;
      ++differing;
      const std::uint32_t seen = s.At(kSaveX + x, kSaveY + y);
      nearerHover += e2e::ColourDistance(seen, h) < e2e::ColourDistance(seen, n);
    }
  }
  return differing > 0 && nearerHover * 10 >= differing * 8;
}

// One input event as XTest sends it: a key, the left button, or a move to a
// point of the window's client area.
struct Input {
  enum Kind { kKey, kButton, kMove } kind;
  KeySym key = 0;
  bool down = false;
  int x = 0, y = 0;
};
Input KeyEvent(KeySym key, bool down) { return {Input::kKey, key, down}; }
Input ButtonEvent(bool down) { return {Input::kButton, 0, down}; }
Input MoveTo(int x, int y) { return {Input::kMove, 0, false, x, y}; }

// Sends the events to the server at once and waits until it has taken them:
// the player gets them together, as one burst of its connection.
void SendInOneGo(Display* d, Window w, const std::vector<Input>& events) {
  for (const Input& e : events) {
    switch (e.kind) {
      case Input::kKey: XTestFakeKeyEvent(d, XKeysymToKeycode(d, e.key), e.down, CurrentTime); break;
      case Input::kButton: XTestFakeButtonEvent(d, 1, e.down, CurrentTime); break;
      case Input::kMove: {
        int rootX = 0, rootY = 0;
        Window child = 0;
        XTranslateCoordinates(d, w, DefaultRootWindow(d), e.x, e.y, &rootX, &rootY, &child);
        XTestFakeMotionEvent(d, DefaultScreen(d), rootX, rootY, CurrentTime);
        break;
      }
    }
  }
  XSync(d, False);
}

// Alt goes down and frames run on with it held: two new pictures after the
// press, the second drawn by a frame that began after the first was shown.
testing::AssertionResult HoldAltOverFrames(Display* d, Window w, pid_t& pid) {
  SendInOneGo(d, w, {KeyEvent(XK_Alt_L, true)});
  for (int picture = 0; picture < 2; ++picture) {
    testing::AssertionResult drawn = WaitForANewPicture(d, w, pid);
    if (!drawn) return drawn << " (no frames with Alt held)";
  }
  return testing::AssertionSuccess();
}

class OneMoment : public ::testing::Test {
 protected:
  void SetUp() override {
    d = OpenInputDisplay();
    ASSERT_NE(d, nullptr) << "no X display with XTest";
    bg02 = Art("bg02.png");
    player.pid = SpawnPlayer(home.path());
    ASSERT_GT(player.pid, 0);
    w = WaitForTheFirstBlock(d, player.pid);
    ASSERT_NE(w, 0u);
    ASSERT_FALSE(ShowsTheDiary(CaptureWindow(d, w), bg02)) << "the first block passes for the diary";
    ASSERT_TRUE(GiveFocus(d, w)) << "the window did not take the keyboard";
  }
  void TearDown() override {
    if (d) XCloseDisplay(d);
  }
  Display* d = nullptr;
  TempDir home;
  e2e::Reaper player{-1};  // a failed check ends it too
  Window w = 0;
  e2e::Picture bg02;
};

// The pointer rests on SAVE; a quick press and release there and a move
// away, in one go, open the diary: the click acts where it was made.
TEST_F(OneMoment, ATapOnAButtonThenAMoveAwayPressesTheButton) {
  const e2e::Picture normal = Art("btn_save1.png"), hover = Art("btn_save2.png");
  SendInOneGo(d, w, {MoveTo(kSaveX + kSaveW / 2, kSaveY + kSaveH / 2)});
  ASSERT_TRUE(waits::UntilOrExit(player.pid, [&] { return SaveIsHovered(CaptureWindow(d, w), normal, hover); },
                                 nullptr, 100ms))
      << "the pointer on SAVE did not show its hover skin";

  SendInOneGo(d, w, {ButtonEvent(true), ButtonEvent(false), MoveTo(kNowhereX, kNowhereY)});
  EXPECT_TRUE(waits::UntilOrExit(player.pid, [&] { return ShowsTheDiary(CaptureWindow(d, w), bg02); }, nullptr,
                                 100ms))
      << "the tap on SAVE did not open the diary";
}

// Alt held from an earlier frame, then F4 tapped and Alt let go in one go:
// Alt+F4, which ends the player at once without writing the settings.
TEST_F(OneMoment, AltHeldOverThenF4TappedWithAltLetGoQuits) {
  ASSERT_TRUE(HoldAltOverFrames(d, w, player.pid));
  SendInOneGo(d, w, {KeyEvent(XK_F4, true), KeyEvent(XK_F4, false), KeyEvent(XK_Alt_L, false)});
  int status = 0;
  ASSERT_TRUE(waits::Exit(player.pid, &status)) << "Alt+F4 did not end the player";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << waits::Describe(status);
  EXPECT_FALSE(std::filesystem::exists(home.path() / "OrvoEngine" / "OrvoDemoConfig.dat")) << "Alt+F4 wrote the settings";
  EXPECT_EQ(TempDir::ReadFile(home.path() / "OrvoEngine" / "Err.txt"), "");
}

// The same with Enter: Alt+Enter, the window goes to full screen.
TEST_F(OneMoment, AltHeldOverThenEnterTappedWithAltLetGoGoesFullScreen) {
  ASSERT_TRUE(KeepsItsSize(d, w)) << "the window does not start as a fixed-size window";
  ASSERT_TRUE(HoldAltOverFrames(d, w, player.pid));
  SendInOneGo(d, w, {KeyEvent(XK_Return, true), KeyEvent(XK_Return, false), KeyEvent(XK_Alt_L, false)});
  EXPECT_TRUE(waits::UntilOrExit(player.pid, [&] { return !KeepsItsSize(d, w); }, nullptr, 100ms))
      << "Alt+Enter did not take the window to full screen";
  EXPECT_EQ(TempDir::ReadFile(home.path() / "OrvoEngine" / "Err.txt"), "");
}
#endif

}  // namespace
