// The real player's window on the test's X display, looked at and given
// input from outside as a desktop would: the helpers the suites that run
// the player binary under X share.
#pragma once
#ifdef ORVO_E2E_X11

#include <gtest/gtest.h>
#include <sys/types.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <chrono>
#include <cstddef>
#include <filesystem>

#include "DemoPlayer.h"
#include "OutsideX11.h"
#include "Waits.h"

namespace e2e {
using namespace std::chrono_literals;

// What the window shows, as the screen of the e2e helpers.
inline e2e::Screen CaptureWindow(Display* d, Window w) {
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
inline int MatchingBackgroundPixels(const e2e::Screen& screen, const e2e::Picture& bg) {
  int matching = 0;
  for (int y = 8; y < 400; y += 16)
    for (int x = 8; x < e2e::kWidth; x += 16) matching += e2e::ColourDistance(screen.At(x, y), bg.At(x, y)) <= 24;
  return matching;
}

// A connection to the test's display that can send input through XTest, or
// null. The display may refuse a connection for a moment while the previous
// test's player disconnects. A window that goes away or changes between two
// requests is not an error of the test; what it reads back is checked instead.
inline Display* OpenInputDisplay() {
  Display* d = nullptr;
  if (!waits::Until([&] { return (d = XOpenDisplay(nullptr)) != nullptr; }, 100ms)) return nullptr;
  XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  int eventBase = 0, errorBase = 0, major = 0, minor = 0;
  if (!XTestQueryExtension(d, &eventBase, &errorBase, &major, &minor)) {
    XCloseDisplay(d);
    return nullptr;
  }
  return d;
}

// Waits until the window of player `pid` on `d` shows the first block's
// background: start-up, the script, the first block and its fade. The
// window, or 0 (with a failure) when it does not come to or the player
// ended.
inline Window WaitForTheFirstBlock(Display* d, pid_t& pid) {
  e2e::Picture bg;
  EXPECT_TRUE(e2e::ReadPng(std::filesystem::path(ORVO_DEMO_DIR) / "gen" / "Res" / "bg01.png", bg));
  const pid_t player = pid;
  const int samples = (400 / 16) * (e2e::kWidth / 16);
  Window w = 0;
  const testing::AssertionResult shown = waits::UntilOrExit(
      pid,
      [&] {
        if (Window mapped = outsidex11::MappedWindowOf(d, player)) w = mapped;
        const e2e::Screen screen = w ? CaptureWindow(d, w) : e2e::Screen{};
        return !screen.empty() && MatchingBackgroundPixels(screen, bg) >= samples * 9 / 10;
      },
      nullptr, 100ms);
  EXPECT_TRUE(shown) << "the player's window " << w << " did not come to show the first block's background";
  return shown ? w : 0;
}

// Waits until window `w` shows a picture other than the one it shows now:
// frames are presented (the first block's text appears, then pulses).
inline testing::AssertionResult WaitForANewPicture(Display* d, Window w, pid_t& pid) {
  e2e::Screen before;
  return waits::UntilOrExit(
      pid,
      [&] {
        const e2e::Screen now = CaptureWindow(d, w);
        if (now.empty()) return false;
        if (before.empty()) before = now;
        return now.pixels != before.pixels;
      },
      nullptr, 100ms);
}

// Gives the window the keyboard (without a window manager nothing else
// does) and waits until the server says it has it. False when it never
// does.
inline testing::AssertionResult GiveFocus(Display* d, Window w) {
  return waits::Until(
      [&] {
        XSetInputFocus(d, w, RevertToParent, CurrentTime);
        Window focus = 0;
        int revert = 0;
        XGetInputFocus(d, &focus, &revert);
        return focus == w;
      },
      100ms);
}

// Whether the window asks to keep its size. A captioned window of the
// player does; taken to full screen it no longer does, even where no
// window manager is there to make it cover the screen.
inline bool KeepsItsSize(Display* d, Window w) {
  XSizeHints hints{};
  long supplied = 0;
  return XGetWMNormalHints(d, w, &hints, &supplied) && (hints.flags & PMinSize) && (hints.flags & PMaxSize) &&
         hints.min_width == hints.max_width && hints.min_height == hints.max_height;
}

}  // namespace e2e

#endif
