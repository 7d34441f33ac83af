// The real player on a game whose one block shows a long still message:
// its glyph draws are repeated from frame to frame while nothing changes,
// and whatever changes must show at once. After the textures are reloaded
// (Alt+Backspace) a screen filter from the options panel reaches every
// glyph, and taking it off brings the first picture back. The text is
// white: four seconds after it is complete its pulse turns it black, and a
// white text's pulse stays black.
#include <gtest/gtest.h>

#include <sys/wait.h>

#ifdef ORVO_E2E_X11
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "OutsideX11.h"
#include "PlayerProcess.h"
#include "TempDir.h"
#include "Waits.h"

#ifdef ORVO_E2E_X11
namespace e2e {
namespace {

using outsidex11::Picture;

// The message rows over the sky, left of where the options panel lies.
constexpr int kTextLeft = 24, kTextRight = 400, kTextTop = 40, kTextBottom = 115;
// Button centres at 800 pixels: Reset, Nega.
constexpr int kButtonX = 736, kResetY = 16, kNegaY = 48;

std::string LongTextScript() {
  std::string main = "{-2 1 0 -1 -1 start 0\r\n\timg 0 0 bg01.png\r\n\timg 20 424 window.png\r\n";
  for (int row = 0; row < 6; ++row) {
    main += "\tmsg ";
    for (int w = 0; w < 20; ++w) main += "word ";
    main += "\r\n";
  }
  return main + "}\r\n";
}

// The player `pid` seen and driven from outside; a wait that finds it ended
// reaps it and sets `pid` to 0.
class Outside {
 public:
  explicit Outside(pid_t& pid) : pid_(pid), d_(XOpenDisplay(nullptr)) {}
  ~Outside() {
    if (d_) XCloseDisplay(d_);
  }
  bool ok() const { return d_ != nullptr; }
  // The window once it shows a picture `ready` accepts and four looks
  // 400 ms apart find the same one (a loaded machine may present no frame
  // for a while in the middle of a change).
  Picture Still(const std::function<bool(const Picture&)>& ready) {
    Picture last, now;
    int same = 0;
    const pid_t player = pid_;
    const testing::AssertionResult still = waits::UntilOrExit(
        pid_,
        [&] {
          if (!outsidex11::CaptureWindowOf(player, now) || now.width != 800 || now.height != 600 || !ready(now)) {
            return false;
          }
          same = now.rgb == last.rgb ? same + 1 : 0;
          last = now;
          return same == 3;
        },
        nullptr, std::chrono::milliseconds(400));
    if (still) return now;
    ADD_FAILURE() << "the window never stood still: " << still.message();
    return {};
  }
  // The pauses of Tap and Click are the input's timing as a hand makes it,
  // not waits.
  void Tap(KeySym key, KeySym modifier = NoSymbol) {
    const auto pause = [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
    if (modifier != NoSymbol) XTestFakeKeyEvent(d_, XKeysymToKeycode(d_, modifier), True, CurrentTime);
    XFlush(d_);
    pause(150);
    XTestFakeKeyEvent(d_, XKeysymToKeycode(d_, key), True, CurrentTime);
    XFlush(d_);
    pause(30);
    XTestFakeKeyEvent(d_, XKeysymToKeycode(d_, key), False, CurrentTime);
    XFlush(d_);
    pause(150);
    if (modifier != NoSymbol) XTestFakeKeyEvent(d_, XKeysymToKeycode(d_, modifier), False, CurrentTime);
    XFlush(d_);
  }
  // A click at client pixel (x, y) of the player's window, held a while so
  // that a slow frame still sees it.
  void Click(const Picture& shown, int x, int y) {
    (void)shown;
    Window w = WindowOf();
    if (!w) {
      ADD_FAILURE() << "no window to click";
      return;
    }
    int rx = 0, ry = 0;
    Window child = 0;
    XTranslateCoordinates(d_, w, DefaultRootWindow(d_), x, y, &rx, &ry, &child);
    XTestFakeMotionEvent(d_, -1, rx, ry, CurrentTime);
    XFlush(d_);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    XTestFakeButtonEvent(d_, 1, True, CurrentTime);
    XFlush(d_);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    XTestFakeButtonEvent(d_, 1, False, CurrentTime);
    XFlush(d_);
  }

 private:
  Window WindowOf() { return outsidex11::MappedWindowOf(d_, pid_); }

  pid_t& pid_;
  Display* d_;
};

int Channel(std::uint32_t rgb, int shift) { return static_cast<int>((rgb >> shift) & 0xFFu); }
// A glyph's grey over the blue sky (the clouds are lighter).
bool Dark(std::uint32_t rgb) {
  const int r = Channel(rgb, 16), g = Channel(rgb, 8), b = Channel(rgb, 0);
  return std::max({r, g, b}) - std::min({r, g, b}) < 16 && r + g + b < 3 * 160;
}
// Each channel the complement of the other's, near enough.
bool Inverse(std::uint32_t a, std::uint32_t b) {
  for (int shift : {16, 8, 0}) {
    if (std::abs(255 - Channel(a, shift) - Channel(b, shift)) > 12) return false;
  }
  return true;
}

bool Sky(std::uint32_t rgb) { return Channel(rgb, 0) > Channel(rgb, 16) + 60; }

// The text over the sky once its pulse turned it black: glyph pixels, and
// the sky between them (a black screen before the first block fades in
// has no sky).
bool TextShown(const Picture& p) {
  std::size_t glyph = 0, sky = 0;
  for (int py = kTextTop; py < kTextBottom; ++py) {
    for (int px = kTextLeft; px < kTextRight; ++px) {
      glyph += Dark(p.At(px, py)) ? 1 : 0;
      sky += Sky(p.At(px, py)) ? 1 : 0;
    }
  }
  return glyph > 500 && sky > 10000;
}
std::function<bool(const Picture&)> Unlike(const Picture& before) {
  return [&before](const Picture& p) { return p.rgb != before.rgb; };
}

TEST(LongText, ReloadsAndFiltersReachEveryGlyph) {
  if (!outsidex11::Available()) GTEST_SKIP() << "needs an X display to look at (run under xvfb-run)";
  // Font height 12, white text, 100 a row, text delay 0.
  const std::string config =
      "OrvoLongText\r\n800\r\n600\r\n12\r\nFFFFFFFF\r\n100\r\n24\r\n40\r\n24\r\n20\r\n500\r\n5\r\nwindow.png\r\n0\r\n"
      "3000\r\nstart\r\n\xE3\x80\x90(.+?)\xE3\x80\x91(.*)\r\n";
  TempDir dir, home;
  ASSERT_TRUE(MakeGameFolder(dir.path(), {{"config.txt", config},
                                          {"id.txt", "OrvoDemo\r\n"},
                                          {"scene.txt", "main.txt\r\n"},
                                          {"main.txt", LongTextScript()}}));
  Reaper player{SpawnPlayerIn(dir.path(), home.path(), {}, {})};
  ASSERT_GT(player.pid, 0);
  Outside x(player.pid);
  ASSERT_TRUE(x.ok());

  const Picture shown = x.Still(TextShown);
  ASSERT_EQ(shown.width, 800);
  // The glyphs' dark pixels in the text rows.
  std::vector<std::pair<int, int>> glyphPixels;
  for (int py = kTextTop; py < kTextBottom; ++py)
    for (int px = kTextLeft; px < kTextRight; ++px)
      if (Dark(shown.At(px, py))) glyphPixels.emplace_back(px, py);
  ASSERT_GT(glyphPixels.size(), 500u) << "the text is not there";

  // The textures made again (Alt+Backspace), then the options panel opened
  // (Tab): the player takes the keys in their order, so whatever the reload
  // did is done once the panel shows, and the last picture, the panel
  // closed again, must be the first one. What this
  // cannot see is whether the reload ran at all: it takes one frame and
  // brings back the very pixels it replaced, and the player tells nothing
  // of it. That it makes the block's textures again is checked in process,
  // with textures poisoned first (DemoStory.AltBackspaceMakesTheBlocksTexturesAgain).
  x.Tap(XK_BackSpace, XK_Alt_L);

  // The options panel's negative filter reaches every glyph.
  x.Tap(XK_Tab);
  const Picture open = x.Still(Unlike(shown));
  x.Click(open, kButtonX, kNegaY);
  const Picture negative = x.Still(Unlike(open));
  ASSERT_EQ(negative.width, 800);
  std::size_t inverted = 0;
  for (const auto& [px, py] : glyphPixels) inverted += Inverse(negative.At(px, py), open.At(px, py)) ? 1 : 0;
  // Not all: rounding and the panel's shade leave some glyph edges off.
  EXPECT_GT(inverted, glyphPixels.size() / 2) << inverted << " of " << glyphPixels.size() << " glyph pixels";

  // Reset and the panel closed: the first picture again.
  x.Click(negative, kButtonX, kResetY);
  const Picture reset = x.Still(Unlike(negative));
  EXPECT_TRUE(reset.rgb == open.rgb) << "the filter stayed on after Reset";
  x.Tap(XK_Tab);
  const Picture closed = x.Still(Unlike(reset));
  EXPECT_TRUE(closed.rgb == shown.rgb) << "the picture differs with the textures reloaded and the panel closed";
  EXPECT_EQ(TempDir::ReadFile(home.path() / "OrvoEngine" / "Err.txt"), "");
}

}  // namespace
}  // namespace e2e
#endif
