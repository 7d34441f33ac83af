// The window layer over SDL: messages from events, placement, cursor,
// icons and cursors, titles.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "GfxTestSupport.h"
#include "TempDir.h"
#include "Input.h"
#include "SdlEvents.h"
#include "Text.h"
#include "Window.h"
#include "WindowArea.h"

namespace {

using gfxtest::TestWindow;

std::vector<MSG> Drain() {
  std::vector<MSG> out;
  MSG m;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    out.push_back(m);
    if (m.message == WM_QUIT) break;
  }
  return out;
}

// Every drain until the queue is empty: a key pressed after another key's
// release in one drain waits for the next.
std::vector<MSG> DrainAll() {
  std::vector<MSG> out;
  for (std::vector<MSG> drain = Drain(); !drain.empty(); drain = Drain()) out.insert(out.end(), drain.begin(), drain.end());
  return out;
}

Uint32 SdlId(HWND hwnd) { return SDL_GetWindowID(plat::AcquireSdlWindow(hwnd).get()); }

SDL_Event WindowEvent(HWND hwnd, Uint8 which) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.windowID = SdlId(hwnd);
  e.window.event = which;
  return e;
}

SDL_Event Wheel(HWND hwnd, Sint32 y, float precise, Uint32 direction) {
  SDL_Event e{};
  e.type = SDL_MOUSEWHEEL;
  e.wheel.windowID = SdlId(hwnd);
  e.wheel.y = y;
  e.wheel.preciseY = precise;
  e.wheel.direction = direction;
  return e;
}

SDL_Event Key(HWND hwnd, bool down, SDL_Scancode scancode, SDL_Keycode sym) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.windowID = SdlId(hwnd);
  e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.key.keysym.scancode = scancode;
  e.key.keysym.sym = sym;
  return e;
}

// Every event becomes the message the window procedure expects, in order.
TEST(Messages, EventsBecomeWindowMessages) {
  TestWindow w(64, 32);
  Drain();  // the activation of the new window
  struct Case {
    const char* name;
    SDL_Event event;
    UINT message;
    WPARAM wParam;
  };
  const Case cases[] = {
      {"WheelAway", Wheel(w.hwnd, 1, 1.0f, SDL_MOUSEWHEEL_NORMAL), WM_MOUSEWHEEL, WPARAM(120) << 16},
      {"WheelTowardsTwice", Wheel(w.hwnd, -2, -2.0f, SDL_MOUSEWHEEL_NORMAL), WM_MOUSEWHEEL,
       WPARAM(std::uint16_t(-240)) << 16},
      {"FlippedWheel", Wheel(w.hwnd, 1, 1.0f, SDL_MOUSEWHEEL_FLIPPED), WM_MOUSEWHEEL,
       WPARAM(std::uint16_t(-120)) << 16},
      {"HalfNotch", Wheel(w.hwnd, 0, 0.5f, SDL_MOUSEWHEEL_NORMAL), WM_MOUSEWHEEL, WPARAM(60) << 16},
      {"CloseBox", WindowEvent(w.hwnd, SDL_WINDOWEVENT_CLOSE), WM_CLOSE, 0},
      {"FocusLost", WindowEvent(w.hwnd, SDL_WINDOWEVENT_FOCUS_LOST), WM_ACTIVATE, WA_INACTIVE},
      {"FocusGained", WindowEvent(w.hwnd, SDL_WINDOWEVENT_FOCUS_GAINED), WM_ACTIVATE, WA_ACTIVE},
      {"Key", Key(w.hwnd, true, SDL_SCANCODE_A, SDLK_a), WM_KEYDOWN, 'A'},
      {"KeyUp", Key(w.hwnd, false, SDL_SCANCODE_A, SDLK_a), WM_KEYUP, 'A'},
      {"Escape", Key(w.hwnd, true, SDL_SCANCODE_ESCAPE, SDLK_ESCAPE), WM_KEYDOWN, VK_ESCAPE},
      {"Alt", Key(w.hwnd, true, SDL_SCANCODE_LALT, SDLK_LALT), WM_SYSKEYDOWN, VK_MENU},
      {"AltF4", Key(w.hwnd, true, SDL_SCANCODE_F4, SDLK_F4), WM_SYSKEYDOWN, VK_F4},
      {"AltUp", Key(w.hwnd, false, SDL_SCANCODE_LALT, SDLK_LALT), WM_SYSKEYUP, VK_MENU},
      {"F10", Key(w.hwnd, true, SDL_SCANCODE_F10, SDLK_F10), WM_SYSKEYDOWN, VK_F10},
  };
  for (const Case& c : cases) {
    SDL_Event e = c.event;
    ASSERT_EQ(SDL_PushEvent(&e), 1);
  }
  auto msgs = DrainAll();
  ASSERT_EQ(msgs.size(), std::size(cases));
  for (std::size_t i = 0; i < msgs.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    EXPECT_EQ(msgs[i].hwnd, w.hwnd);
    EXPECT_EQ(msgs[i].message, cases[i].message);
    if (cases[i].message == WM_MOUSEWHEEL) {
      EXPECT_EQ(msgs[i].wParam & 0xFFFF0000u, cases[i].wParam);
    } else {
      EXPECT_EQ(msgs[i].wParam, cases[i].wParam);
    }
  }
  plat::ReleaseAllKeys();
}

// Keys and buttons land in the polled table as they are drained; losing
// the focus lets go of all of them.
TEST(Messages, KeyTableFollowsEventsAndFocus) {
  TestWindow w(64, 32);
  Drain();
  plat::ReleaseAllKeys();
  SDL_Event ctrl = Key(w.hwnd, true, SDL_SCANCODE_RCTRL, SDLK_RCTRL);
  SDL_Event digit = Key(w.hwnd, true, SDL_SCANCODE_1, SDLK_1);
  SDL_Event button{};
  button.type = SDL_MOUSEBUTTONDOWN;
  button.button.windowID = SdlId(w.hwnd);
  button.button.button = SDL_BUTTON_LEFT;
  button.button.state = SDL_PRESSED;
  SDL_PushEvent(&ctrl);
  SDL_PushEvent(&digit);
  SDL_PushEvent(&button);
  EXPECT_GE(GetAsyncKeyState(VK_CONTROL), 0);  // nothing before the drain
  DrainAll();  // one press a drain
  EXPECT_LT(GetAsyncKeyState(VK_CONTROL), 0);
  EXPECT_LT(GetAsyncKeyState(VK_RCONTROL), 0);
  EXPECT_LT(GetAsyncKeyState('1'), 0);
  EXPECT_LT(GetAsyncKeyState(VK_LBUTTON), 0);
  EXPECT_EQ(GetActiveWindow(), w.hwnd);
  SDL_Event lost = WindowEvent(w.hwnd, SDL_WINDOWEVENT_FOCUS_LOST);
  SDL_PushEvent(&lost);
  Drain();
  EXPECT_GE(GetAsyncKeyState(VK_CONTROL), 0);
  EXPECT_GE(GetAsyncKeyState(VK_LBUTTON), 0);
  EXPECT_EQ(GetActiveWindow(), nullptr);
}

SDL_Event MouseButton(HWND hwnd, bool down, Uint8 button = SDL_BUTTON_LEFT) {
  return sdltest::ButtonEvent(SdlId(hwnd), down, 0, 0, button);
}

bool Down(int vk) { return GetAsyncKeyState(vk) < 0; }

// A press and its release within one drain show as the key down until the
// next drain starts; a key held across drains goes up in the drain its
// release arrives in.
TEST(Messages, ATapWithinOneDrainIsDownUntilTheNextDrain) {
  TestWindow w(64, 32);
  Drain();
  plat::ReleaseAllKeys();
  struct Case {
    const char* name;
    std::vector<std::vector<SDL_Event>> drains;  // the events of each drain, in order
    std::vector<bool> downAfter;                 // the key after each drain
  };
  const SDL_Event press = MouseButton(w.hwnd, true), release = MouseButton(w.hwnd, false);
  const SDL_Event keyDown = Key(w.hwnd, true, SDL_SCANCODE_PAGEDOWN, SDLK_PAGEDOWN);
  const SDL_Event keyUp = Key(w.hwnd, false, SDL_SCANCODE_PAGEDOWN, SDLK_PAGEDOWN);
  const Case buttonCases[] = {
      {"Tap", {{press, release}, {}, {}}, {true, false, false}},
      // A frame sees the key up between two presses, or the second would be
      // no press to it.
      {"TwoTaps", {{press, release, press, release}, {}, {}, {}}, {true, false, true, false}},
      {"TapThenPressed", {{press, release, press}, {}, {}, {release}, {}}, {true, false, true, false, false}},
      {"Held", {{press}, {}, {}, {release}, {}}, {true, true, true, false, false}},
      {"ReleasedThenTapped", {{press}, {release, press, release}, {}, {}}, {true, false, true, false}},
      {"TapEachDrain", {{press, release}, {press, release}, {}, {}}, {true, false, true, false}},
  };
  for (int vk : {VK_LBUTTON, VK_NEXT}) {
    for (const Case& c : buttonCases) {
      SCOPED_TRACE(std::string(c.name) + (vk == VK_LBUTTON ? " button" : " key"));
      for (std::size_t i = 0; i < c.drains.size(); ++i) {
        for (const SDL_Event& event : c.drains[i]) {
          SDL_Event e = vk == VK_LBUTTON ? event : (event.type == SDL_MOUSEBUTTONDOWN ? keyDown : keyUp);
          ASSERT_EQ(SDL_PushEvent(&e), 1);
        }
        Drain();
        EXPECT_EQ(Down(vk), c.downAfter[i]) << "after drain " << i;
      }
      plat::ReleaseAllKeys();
    }
  }

  // A tap made just before the focus goes is seen while the window still
  // has it; losing the focus then lets go of it.
  for (SDL_Event e : {press, release, WindowEvent(w.hwnd, SDL_WINDOWEVENT_FOCUS_LOST)}) SDL_PushEvent(&e);
  Drain();
  EXPECT_TRUE(Down(VK_LBUTTON));
  EXPECT_EQ(GetActiveWindow(), w.hwnd);
  Drain();
  EXPECT_FALSE(Down(VK_LBUTTON));
  EXPECT_EQ(GetActiveWindow(), nullptr);
  for (SDL_Event e : {press, WindowEvent(w.hwnd, SDL_WINDOWEVENT_FOCUS_LOST)}) SDL_PushEvent(&e);
  Drain();
  Drain();
  EXPECT_FALSE(Down(VK_LBUTTON)) << "a press is let go of when the focus goes";
  for (SDL_Event e : {WindowEvent(w.hwnd, SDL_WINDOWEVENT_FOCUS_GAINED), press, release}) SDL_PushEvent(&e);
  Drain();
  EXPECT_TRUE(Down(VK_LBUTTON)) << "nothing is left held back from before the focus went";
  Drain();
  EXPECT_FALSE(Down(VK_LBUTTON));
  EXPECT_TRUE(DrainAll().empty());
}

SDL_Event Motion(HWND hwnd, int x, int y) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.windowID = SdlId(hwnd);
  e.motion.x = x;
  e.motion.y = y;
  return e;
}

SDL_Event ButtonAt(HWND hwnd, bool down, int x, int y) { return sdltest::ButtonEvent(SdlId(hwnd), down, x, y); }

// Stands for PostMessageW(WM_APP + 5) at its place among the events.
constexpr Uint32 kPostedHere = SDL_LASTEVENT - 1;

POINT ClientPointer(HWND hwnd) {
  POINT p{-1, -1};
  EXPECT_TRUE(GetCursorPos(&p));
  EXPECT_TRUE(ScreenToClient(hwnd, &p));
  return p;
}

// Events sent in one go, several drains' worth: each drain's frame sees the
// keys, the buttons and the pointer as they were at one moment between two
// of the events, every press is seen by a frame that follows one seeing that
// key up, in order, and the wheel and posted messages come in the drain of
// their place. A tap and a move after it must not read as a click at the
// new place, Alt held over from an earlier frame with F4 tapped and Alt let
// go in one go must read as Alt+F4, and Alt tapped and then F4 must not.
TEST(Messages, EachFrameSeesOneMomentOfItsDrain) {
  TestWindow w(64, 32);
  Drain();
  plat::ReleaseAllKeys();
  const HWND h = w.hwnd;
  const SDL_Event altDown = Key(h, true, SDL_SCANCODE_LALT, SDLK_LALT);
  const SDL_Event altUp = Key(h, false, SDL_SCANCODE_LALT, SDLK_LALT);
  const SDL_Event f4Down = Key(h, true, SDL_SCANCODE_F4, SDLK_F4);
  const SDL_Event f4Up = Key(h, false, SDL_SCANCODE_F4, SDLK_F4);
  const SDL_Event enterDown = Key(h, true, SDL_SCANCODE_RETURN, SDLK_RETURN);
  const SDL_Event enterUp = Key(h, false, SDL_SCANCODE_RETURN, SDLK_RETURN);
  const SDL_Event click = ButtonAt(h, true, 10, 5), unclick = ButtonAt(h, false, 10, 5);
  const SDL_Event there = Motion(h, 50, 20), here = Motion(h, 10, 5);
  const SDL_Event clickThere = ButtonAt(h, true, 50, 20), unclickThere = ButtonAt(h, false, 50, 20);
  const SDL_Event wheel = Wheel(h, -1, -1.0f, SDL_MOUSEWHEEL_NORMAL);
  SDL_Event altRepeat = altDown;
  altRepeat.key.repeat = 1;
  SDL_Event posted{};
  posted.type = kPostedHere;
  constexpr unsigned kAlt = 1, kF4 = 2, kEnter = 4, kButton = 8, kWheel = 16, kPosted = 32;
  constexpr POINT kHere{10, 5}, kThere{50, 20};
  struct Frame {
    unsigned seen;  // keys down, and the wheel and posted messages the drain brought
    POINT pointer;
  };
  struct Case {
    const char* name;
    std::vector<std::vector<SDL_Event>> pushed;  // in one go before each drain; none past the list
    std::vector<Frame> frames;                   // what the frame after each drain sees
    UINT f4Message = 0;                          // how F4's press reaches the window, when pressed
  };
  const Case cases[] = {
      {"TapThenMove", {{here}, {click, unclick, there}}, {{0, kHere}, {kButton, kHere}, {0, kThere}}},
      {"MoveThenTap", {{here}, {there, clickThere, unclickThere}}, {{0, kHere}, {kButton, kThere}, {0, kThere}}},
      {"PressedMovedReleased", {{here}, {click, there, unclickThere}}, {{0, kHere}, {kButton, kHere}, {0, kThere}}},
      {"AltHeldThenF4TappedAndAltLetGo",
       {{here, altDown}, {f4Down, f4Up, altUp}},
       {{kAlt, kHere}, {kAlt | kF4, kHere}, {0, kHere}},
       WM_SYSKEYDOWN},
      {"AltHeldThenEnterTappedAndAltLetGo",
       {{here, altDown}, {enterDown, enterUp, altUp}},
       {{kAlt, kHere}, {kAlt | kEnter, kHere}, {0, kHere}}},
      // The repeats of a key held down change nothing.
      {"AltHeldRepeatingWhileF4Tapped",
       {{here, altDown}, {altRepeat, there, altRepeat, f4Down, f4Up, altUp}},
       {{kAlt, kHere}, {kAlt | kF4, kThere}, {0, kThere}},
       WM_SYSKEYDOWN},
      {"AltTappedThenF4Tapped", {{here, altDown, altUp, f4Down, f4Up}}, {{kAlt, kHere}, {kF4, kHere}, {0, kHere}},
       WM_KEYDOWN},
      {"AltTappedThenF4Held",
       {{here, altDown, altUp, f4Down}, {}, {f4Up}},
       {{kAlt, kHere}, {kF4, kHere}, {0, kHere}},
       WM_KEYDOWN},
      {"AltHeldOverThenLetGoBeforeF4Tapped",
       {{here, altDown}, {altUp, f4Down, f4Up}},
       {{kAlt, kHere}, {kF4, kHere}, {0, kHere}},
       WM_KEYDOWN},
      {"ChordReallyHeld",
       {{here, altDown, f4Down}, {}, {f4Up, altUp}},
       {{kAlt, kHere}, {kAlt | kF4, kHere}, {0, kHere}},
       WM_SYSKEYDOWN},
      {"ChordInOneGo", {{here, altDown, f4Down, f4Up, altUp}}, {{kAlt, kHere}, {kAlt | kF4, kHere}, {0, kHere}},
       WM_SYSKEYDOWN},
      {"AltLetGoBeforeF4", {{here, altDown, f4Down, altUp, f4Up}}, {{kAlt, kHere}, {kAlt | kF4, kHere}, {0, kHere}},
       WM_SYSKEYDOWN},
      {"SameKeyTappedTwice", {{here, f4Down, f4Up, f4Down, f4Up}},
       {{kF4, kHere}, {0, kHere}, {kF4, kHere}, {0, kHere}}, WM_KEYDOWN},
      {"ThreeTapsInARow", {{here, altDown, altUp, f4Down, f4Up, altDown, altUp}},
       {{kAlt, kHere}, {kF4, kHere}, {kAlt, kHere}, {0, kHere}}, WM_KEYDOWN},
      {"ClickThenKey", {{here, click, unclick, f4Down, f4Up}}, {{kButton, kHere}, {kF4, kHere}, {0, kHere}},
       WM_KEYDOWN},
      {"KeyThenClickThere", {{here, f4Down, f4Up, there, clickThere, unclickThere}},
       {{kF4, kHere}, {kButton, kThere}, {0, kThere}}, WM_KEYDOWN},
      {"WheelBetweenPressAndRelease", {{here, click, wheel, unclick}}, {{kButton, kHere}, {kWheel, kHere}, {0, kHere}}},
      {"WheelThenTap", {{here, wheel, click, unclick}}, {{kWheel | kButton, kHere}, {0, kHere}}},
      {"PostedBetweenPressAndRelease", {{here, click, posted, unclick}},
       {{kButton, kHere}, {kPosted, kHere}, {0, kHere}}},
      {"PostedThenTap", {{here, posted, click, unclick}}, {{kPosted | kButton, kHere}, {0, kHere}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<MSG> messages;
    for (std::size_t i = 0; i < c.frames.size(); ++i) {
      if (i < c.pushed.size()) {
        for (SDL_Event e : c.pushed[i]) {
          if (e.type == kPostedHere) ASSERT_TRUE(PostMessageW(h, WM_APP + 5, 0, 0));
          else ASSERT_EQ(SDL_PushEvent(&e), 1);
        }
      }
      unsigned seen = 0;
      for (const MSG& m : Drain()) {
        messages.push_back(m);
        if (m.message == WM_MOUSEWHEEL) seen |= kWheel;
        if (m.message == WM_APP + 5) seen |= kPosted;
      }
      seen |= (Down(VK_MENU) ? kAlt : 0) | (Down(VK_F4) ? kF4 : 0) | (Down(VK_RETURN) ? kEnter : 0) |
              (Down(VK_LBUTTON) ? kButton : 0);
      EXPECT_EQ(seen, c.frames[i].seen) << "frame " << i;
      const POINT p = ClientPointer(h);
      EXPECT_EQ(p.x, c.frames[i].pointer.x) << "frame " << i;
      EXPECT_EQ(p.y, c.frames[i].pointer.y) << "frame " << i;
    }
    EXPECT_TRUE(DrainAll().empty()) << "events were left over";
    if (c.f4Message) {
      auto f4 = std::find_if(messages.begin(), messages.end(), [](const MSG& m) {
        return (m.message == WM_KEYDOWN || m.message == WM_SYSKEYDOWN) && m.wParam == VK_F4;
      });
      ASSERT_NE(f4, messages.end());
      EXPECT_EQ(f4->message, c.f4Message);
      EXPECT_EQ((f4->lParam >> 29) & 1, c.f4Message == WM_SYSKEYDOWN ? 1 : 0) << "the Alt bit";
    }
    plat::ReleaseAllKeys();
  }
}

std::vector<UINT> g_seen;
LRESULT RecordingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  g_seen.push_back(msg);
  if (msg == WM_DESTROY) PostQuitMessage(7);
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// Posted messages keep their place among the events; destroying the window
// sends WM_DESTROY, drops what was still queued for it, and the quit
// message comes once the queue is empty.
TEST(Messages, PostedMessagesDestroyAndQuit) {
  g_seen.clear();
  TestWindow w(64, 32, RecordingProc);
  Drain();
  SDL_Event close = WindowEvent(w.hwnd, SDL_WINDOWEVENT_CLOSE);
  ASSERT_TRUE(PostMessageW(w.hwnd, WM_APP + 5, 11, 22));
  SDL_PushEvent(&close);
  ASSERT_TRUE(PostMessageW(w.hwnd, WM_APP + 6, 0, 0));
  auto msgs = Drain();
  ASSERT_EQ(msgs.size(), 3u);
  EXPECT_EQ(msgs[0].message, WM_APP + 5);
  EXPECT_EQ(msgs[0].wParam, 11u);
  EXPECT_EQ(msgs[0].lParam, 22);
  EXPECT_EQ(msgs[1].message, WM_CLOSE);
  EXPECT_EQ(msgs[2].message, WM_APP + 6);
  EXPECT_EQ(DispatchMessageW(&msgs[0]), 0);
  EXPECT_EQ(g_seen.back(), WM_APP + 5);

  ASSERT_TRUE(PostMessageW(w.hwnd, WM_APP + 7, 0, 0));
  ASSERT_TRUE(DestroyWindow(w.hwnd));
  EXPECT_EQ(g_seen.back(), UINT(WM_DESTROY));
  EXPECT_FALSE(IsWindow(w.hwnd));
  EXPECT_FALSE(DestroyWindow(w.hwnd));
  EXPECT_FALSE(PostMessageW(w.hwnd, WM_APP + 8, 0, 0));
  EXPECT_EQ(FindWindowW(w.className().c_str(), nullptr), nullptr);
  msgs = Drain();
  ASSERT_EQ(msgs.size(), 1u);
  EXPECT_EQ(msgs[0].message, UINT(WM_QUIT));
  EXPECT_EQ(msgs[0].wParam, 7u);
  MSG m;
  EXPECT_FALSE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
}

// A captioned window's client area is exactly the size asked for, however
// large the frame; a popup given no size keeps its size.
TEST(Placement, ClientSizeIsExact) {
  TestWindow w(10, 10);
  constexpr DWORD kStyle = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
  SetWindowLongW(w.hwnd, GWL_STYLE, LONG(kStyle));
  EXPECT_EQ(DWORD(GetWindowLongW(w.hwnd, GWL_STYLE)), kStyle);
  RECT rc{0, 0, 320, 200};
  ASSERT_TRUE(AdjustWindowRectEx(&rc, kStyle, FALSE, 0));
  ASSERT_TRUE(SetWindowPos(w.hwnd, nullptr, 5, 6, rc.right - rc.left, rc.bottom - rc.top, SWP_SHOWWINDOW | SWP_FRAMECHANGED));
  RECT client{};
  ASSERT_TRUE(GetClientRect(w.hwnd, &client));
  EXPECT_EQ(client.right, 320);
  EXPECT_EQ(client.bottom, 200);
  int sw = 0, sh = 0;
  SDL_GetWindowSize(plat::AcquireSdlWindow(w.hwnd).get(), &sw, &sh);
  EXPECT_EQ(sw, 320);
  EXPECT_EQ(sh, 200);

  SetWindowLongW(w.hwnd, GWL_STYLE, LONG(WS_POPUP));
  RECT popup{0, 0, 50, 40};
  AdjustWindowRectEx(&popup, WS_POPUP, FALSE, 0);
  EXPECT_EQ(popup.right, 50);
  ASSERT_TRUE(SetWindowPos(w.hwnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_SHOWWINDOW | SWP_FRAMECHANGED));
  ASSERT_TRUE(GetClientRect(w.hwnd, &client));
  EXPECT_EQ(client.right, 320);
  EXPECT_TRUE(plat::WindowTopmost(w.hwnd));
  SetWindowPos(w.hwnd, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  EXPECT_FALSE(plat::WindowTopmost(w.hwnd));
  EXPECT_FALSE(SetWindowPos(reinterpret_cast<HWND>(std::uintptr_t(0x999)), nullptr, 0, 0, 1, 1, 0));

  // The usable desktop, less the frame; and the whole display.
  SDL_Rect usable, bounds;
  SDL_GetDisplayUsableBounds(0, &usable);
  SDL_GetDisplayBounds(0, &bounds);
  RECT frame{0, 0, 0, 0};
  AdjustWindowRectEx(&frame, kStyle, FALSE, 0);
  EXPECT_EQ(GetSystemMetrics(SM_CXFULLSCREEN), usable.w - (frame.right - frame.left));
  EXPECT_EQ(GetSystemMetrics(SM_CYFULLSCREEN), usable.h - (frame.bottom - frame.top));
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), bounds.w);
}

// The layout asks for the usable area every frame; the display is asked
// once, and again only after an event that may have changed it.
TEST(Placement, TheUsableAreaIsAskedAgainOnlyAfterAWindowOrDisplayEvent) {
  TestWindow w(40, 30);
  Drain();
  SDL_Rect usable;
  ASSERT_EQ(SDL_GetDisplayUsableBounds(0, &usable), 0);
  RECT frame{0, 0, 0, 0};
  AdjustWindowRectEx(&frame, WS_CAPTION, FALSE, 0);
  const int width = usable.w - (frame.right - frame.left);
  const int height = usable.h - (frame.bottom - frame.top);

  struct Case {
    const char* what;
    SDL_Event event;
    bool asksAgain;
  };
  SDL_Event display{};
  display.type = SDL_DISPLAYEVENT;
  display.display.event = SDL_DISPLAYEVENT_CONNECTED;
  SDL_Event key{};
  key.type = SDL_KEYDOWN;
  key.key.keysym.scancode = SDL_SCANCODE_A;
  key.key.windowID = SdlId(w.hwnd);
  SDL_Event keyUp = key;
  keyUp.type = SDL_KEYUP;
  for (const Case& c : {Case{"nothing", SDL_Event{}, false}, Case{"a key", key, false},
                        Case{"a key released", keyUp, false},
                        Case{"moved", WindowEvent(w.hwnd, SDL_WINDOWEVENT_MOVED), true},
                        Case{"resized", WindowEvent(w.hwnd, SDL_WINDOWEVENT_SIZE_CHANGED), true},
                        Case{"another display", WindowEvent(w.hwnd, SDL_WINDOWEVENT_DISPLAY_CHANGED), true},
                        Case{"a display came", display, true}}) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(GetSystemMetrics(SM_CXFULLSCREEN), width);  // known from here on
    if (c.event.type) SDL_PushEvent(const_cast<SDL_Event*>(&c.event));
    Drain();
    const std::uint64_t before = plat::UsableAreaQueries();
    for (int n = 0; n < 50; ++n) {
      EXPECT_EQ(GetSystemMetrics(SM_CXFULLSCREEN), width);
      EXPECT_EQ(GetSystemMetrics(SM_CYFULLSCREEN), height);
      Drain();
    }
    EXPECT_EQ(plat::UsableAreaQueries() - before, c.asksAgain ? 1u : 0u);
  }
}

TEST(Placement, FullScreenTakesTheDisplay) {
  TestWindow w(40, 30);
  ASSERT_TRUE(plat::SetWindowFullscreen(w.hwnd, true));
  SDL_DisplayMode mode;
  SDL_GetDesktopDisplayMode(0, &mode);
  int cw = 0, ch = 0;
  plat::ClientSize(w.hwnd, cw, ch);
  EXPECT_EQ(cw, mode.w);
  EXPECT_EQ(ch, mode.h);
  ASSERT_TRUE(plat::SetWindowFullscreen(w.hwnd, false));
  RECT rc{0, 0, 40, 30};
  AdjustWindowRectEx(&rc, WS_CAPTION, FALSE, 0);
  SetWindowPos(w.hwnd, nullptr, 0, 0, rc.right - rc.left, rc.bottom - rc.top, SWP_NOZORDER);
  plat::ClientSize(w.hwnd, cw, ch);
  EXPECT_EQ(cw, 40);
}

// Titles go to the window as UTF-8, and the test hook sees every one.
TEST(Window, TitlesAndTextInput) {
  TestWindow w(16, 16);
  std::wstring hooked;
  plat::SetWindowTextHook([&](HWND, const std::wstring& t) { hooked = t; });
  ASSERT_TRUE(SetWindowTextW(w.hwnd, L"Now Loading .0%"));
  EXPECT_EQ(plat::WindowTitle(w.hwnd), "Now Loading .0%");
  ASSERT_TRUE(SetWindowTextW(w.hwnd, L"\u30C7\u30E2"));
  EXPECT_EQ(plat::WindowTitle(w.hwnd), "\xE3\x83\x87\xE3\x83\xA2");
  EXPECT_EQ(hooked, L"\u30C7\u30E2");
  EXPECT_FALSE(SetWindowTextW(nullptr, L"x"));
  EXPECT_EQ(hooked, L"x");
  plat::SetWindowTextHook(nullptr);
  SDL_StartTextInput();
  ImmAssociateContext(w.hwnd, nullptr);
  EXPECT_FALSE(SDL_IsTextInputActive());
}

// The cursor in client pixels, from the pointer's events; moving it works
// inside the window only.
TEST(Cursor, PositionsAndWarping) {
  TestWindow w(64, 32);
  SetWindowPos(w.hwnd, nullptr, 100, 50, 64, 32, SWP_NOZORDER);
  SDL_Event motion{};
  motion.type = SDL_MOUSEMOTION;
  motion.motion.windowID = SdlId(w.hwnd);
  motion.motion.x = 10;
  motion.motion.y = 5;
  SDL_PushEvent(&motion);
  Drain();
  POINT p{};
  ASSERT_TRUE(GetCursorPos(&p));
  POINT client = p;
  ASSERT_TRUE(ScreenToClient(w.hwnd, &client));
  EXPECT_EQ(client.x, 10);
  EXPECT_EQ(client.y, 5);
  POINT back{20, 30};
  ASSERT_TRUE(ClientToScreen(w.hwnd, &back));
  ASSERT_TRUE(ScreenToClient(w.hwnd, &back));
  EXPECT_EQ(back.x, 20);
  EXPECT_EQ(back.y, 30);

  // Moves the cursor to a client point and reads back where it is.
  auto warp = [&](POINT target) {
    ClientToScreen(w.hwnd, &target);
    EXPECT_TRUE(SetCursorPos(target.x, target.y));
    Drain();
    POINT now{};
    GetCursorPos(&now);
    ScreenToClient(w.hwnd, &now);
    return now;
  };
  p = warp(POINT{40, 20});
  EXPECT_EQ(p.x, 40);
  EXPECT_EQ(p.y, 20);
  p = warp(POINT{500, 20});
  EXPECT_EQ(p.x, 40);
}

TEST(Cursor, SystemCursorsAreMadeOnce) {
  HANDLE wait = LoadImageW(nullptr, IDC_WAIT, IMAGE_CURSOR, 0, 0, LR_SHARED);
  ASSERT_NE(wait, nullptr);
  EXPECT_EQ(LoadImageW(nullptr, IDC_WAIT, IMAGE_CURSOR, 0, 0, LR_SHARED), wait);
  HANDLE arrow = LoadImageW(nullptr, IDC_ARROW, IMAGE_CURSOR, 0, 0, LR_SHARED);
  HANDLE sizeAll = LoadImageW(nullptr, IDC_SIZEALL, IMAGE_CURSOR, 0, 0, LR_SHARED);
  EXPECT_NE(arrow, wait);
  EXPECT_NE(sizeAll, nullptr);
  SetCursor(static_cast<HCURSOR>(wait));
  EXPECT_EQ(plat::CurrentCursorId(), 32514);
  EXPECT_EQ(SetCursor(static_cast<HCURSOR>(arrow)), static_cast<HCURSOR>(wait));
  EXPECT_EQ(plat::CurrentCursorId(), 32512);
  EXPECT_EQ(LoadImageW(nullptr, MAKEINTRESOURCEW(1), IMAGE_CURSOR, 0, 0, LR_SHARED), nullptr);
}

// A PNG entry whose gAMA chunk says linear light: the icon still shows the
// samples it stores.
std::vector<std::uint8_t> SmallIcon() {
  gfxtest::PngSpec spec;
  spec.width = spec.height = 4;
  spec.gamma = 1.0;
  for (std::uint8_t v : gfxtest::Pattern(4, 4, true)) spec.samples.push_back(v);
  std::vector<std::uint8_t> png = gfxtest::WritePng(spec);
  std::vector<std::uint8_t> ico = {0, 0, 1, 0, 1, 0, 4, 4, 0, 0, 1, 0, 32, 0};
  gfxtest::Put32(ico, std::uint32_t(png.size()));
  gfxtest::Put32(ico, 22);
  ico.insert(ico.end(), png.begin(), png.end());
  return ico;
}

// The icon file: missing or unreadable gives no icon (not an error); a
// good one is loaded once and shown by the windows of its class.
TEST(Icons, LoadFromFile) {
  TempDir dir;
  auto write = [&](const char* name, const std::vector<std::uint8_t>& bytes) {
    std::ofstream((dir.path() / name).string(), std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                                       std::streamsize(bytes.size()));
    return plat::Utf8ToWide((dir.path() / name).string());
  };
  std::wstring good = write("Icon.ico", SmallIcon());
  std::wstring bad = write("Bad.ico", {'n', 'o', 'p', 'e'});
  const UINT flags = LR_LOADFROMFILE | LR_DEFAULTSIZE | LR_SHARED;
  EXPECT_EQ(LoadImageW(nullptr, (dir.path() / "Missing.ico").wstring().c_str(), IMAGE_ICON, 0, 0, flags), nullptr);
  EXPECT_EQ(LoadImageW(nullptr, bad.c_str(), IMAGE_ICON, 0, 0, flags), nullptr);
  HANDLE icon = LoadImageW(nullptr, good.c_str(), IMAGE_ICON, 0, 0, flags);
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(LoadImageW(nullptr, good.c_str(), IMAGE_ICON, 0, 0, flags), icon);

  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = gfxtest::QuietWndProc;
  wc.lpszClassName = L"OrvoIconTest";
  wc.hIcon = static_cast<HICON>(icon);
  wc.hIconSm = static_cast<HICON>(icon);
  ASSERT_NE(RegisterClassExW(&wc), 0);
  EXPECT_EQ(RegisterClassExW(&wc), 0);  // the class exists
  HWND hwnd = CreateWindowExW(0, L"OrvoIconTest", L"icon", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(hwnd, nullptr);
  int iw = 0, ih = 0;
  std::vector<std::uint8_t> rgba;
  ASSERT_TRUE(plat::WindowIcon(hwnd, iw, ih, rgba));
  EXPECT_EQ(iw, 4);
  EXPECT_EQ(rgba, gfxtest::Pattern(4, 4, true));
  EXPECT_FALSE(UnregisterClassW(L"OrvoIconTest", nullptr));  // still has a window
  DestroyWindow(hwnd);
  EXPECT_TRUE(UnregisterClassW(L"OrvoIconTest", nullptr));
  EXPECT_EQ(CreateWindowExW(0, L"OrvoIconTest", L"x", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr), nullptr);
  int code = 0;
  plat::TakeQuitMessage(code);
}

}  // namespace
