// The message queue: SDL events become window messages as they are
// drained, posted messages keep their order with them, and WM_QUIT comes
// when the queue is otherwise empty. Keys and mouse buttons update the key
// state table as they are drained.
#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>

#include "WindowInternal.h"
#include "Input.h"
#include "Timer.h"
#include "X11Pointer.h"

using namespace plat::window_detail;

namespace {

// The quit message may be posted from any thread.
std::mutex g_quitMutex;
bool g_quitPosted = false;
int g_quitCode = 0;

std::deque<MSG> g_pending;

// Set when the last call found the queue empty: the next call starts a new
// drain, after the frame has polled the keys.
bool g_drainEnded = true;

// The event that ended the last drain early (see plat::WaitsForNextDrain):
// the first one the next drain looks at.
std::optional<SDL_Event> g_nextDrainFirst;

POINT ScreenPointer() {
  POINT p{0, 0};
  GetCursorPos(&p);
  return p;
}

}  // namespace

namespace plat::window_detail {

void Queue(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  MSG m{};
  m.hwnd = hwnd;
  m.message = message;
  m.wParam = wParam;
  m.lParam = lParam;
  m.time = timeGetTime();
  m.pt = ScreenPointer();
  g_pending.push_back(m);
}

void DropMessagesFor(HWND hwnd) {
  g_pending.erase(std::remove_if(g_pending.begin(), g_pending.end(), [&](const MSG& m) { return m.hwnd == hwnd; }),
                  g_pending.end());
}

}  // namespace plat::window_detail

namespace {

constexpr int VK_INSERT_KEY = 0x2D;
constexpr int VK_NUMPAD0_KEY = 0x60;

int VirtualKey(const SDL_Keysym& sym) {
  SDL_Keycode k = sym.sym;
  if (k >= SDLK_a && k <= SDLK_z) return 'A' + static_cast<int>(k - SDLK_a);
  if (k >= SDLK_0 && k <= SDLK_9) return '0' + static_cast<int>(k - SDLK_0);
  SDL_Scancode s = sym.scancode;
  if (s >= SDL_SCANCODE_A && s <= SDL_SCANCODE_Z) return 'A' + (s - SDL_SCANCODE_A);
  if (s >= SDL_SCANCODE_1 && s <= SDL_SCANCODE_9) return '1' + (s - SDL_SCANCODE_1);
  if (s == SDL_SCANCODE_0) return '0';
  if (s >= SDL_SCANCODE_F1 && s <= SDL_SCANCODE_F12) return VK_F1 + (s - SDL_SCANCODE_F1);
  if (s >= SDL_SCANCODE_KP_1 && s <= SDL_SCANCODE_KP_9) return VK_NUMPAD0_KEY + 1 + (s - SDL_SCANCODE_KP_1);
  switch (s) {
    case SDL_SCANCODE_KP_0: return VK_NUMPAD0_KEY;
    case SDL_SCANCODE_RETURN: case SDL_SCANCODE_KP_ENTER: return VK_RETURN;
    case SDL_SCANCODE_ESCAPE: return VK_ESCAPE;
    case SDL_SCANCODE_BACKSPACE: return VK_BACK;
    case SDL_SCANCODE_TAB: return VK_TAB;
    case SDL_SCANCODE_SPACE: return VK_SPACE;
    case SDL_SCANCODE_PAGEUP: return VK_PRIOR;
    case SDL_SCANCODE_PAGEDOWN: return VK_NEXT;
    case SDL_SCANCODE_END: return VK_END;
    case SDL_SCANCODE_HOME: return VK_HOME;
    case SDL_SCANCODE_LEFT: return VK_LEFT;
    case SDL_SCANCODE_UP: return VK_UP;
    case SDL_SCANCODE_RIGHT: return VK_RIGHT;
    case SDL_SCANCODE_DOWN: return VK_DOWN;
    case SDL_SCANCODE_INSERT: return VK_INSERT_KEY;
    case SDL_SCANCODE_DELETE: return VK_DELETE;
    case SDL_SCANCODE_LSHIFT: return VK_LSHIFT;
    case SDL_SCANCODE_RSHIFT: return VK_RSHIFT;
    case SDL_SCANCODE_LCTRL: return VK_LCONTROL;
    case SDL_SCANCODE_RCTRL: return VK_RCONTROL;
    case SDL_SCANCODE_LALT: return VK_LMENU;
    case SDL_SCANCODE_RALT: return VK_RMENU;
    case SDL_SCANCODE_PAUSE: return 0x13;
    case SDL_SCANCODE_CAPSLOCK: return 0x14;
    case SDL_SCANCODE_PRINTSCREEN: return 0x2C;
    case SDL_SCANCODE_LGUI: return 0x5B;
    case SDL_SCANCODE_RGUI: return 0x5C;
    case SDL_SCANCODE_APPLICATION: return 0x5D;
    case SDL_SCANCODE_KP_MULTIPLY: return 0x6A;
    case SDL_SCANCODE_KP_PLUS: return 0x6B;
    case SDL_SCANCODE_KP_MINUS: return 0x6D;
    case SDL_SCANCODE_KP_PERIOD: return 0x6E;
    case SDL_SCANCODE_KP_DIVIDE: return 0x6F;
    default: return 0;
  }
}

int ButtonKey(Uint8 button) {
  switch (button) {
    case SDL_BUTTON_LEFT: return VK_LBUTTON;
    case SDL_BUTTON_RIGHT: return VK_RBUTTON;
    case SDL_BUTTON_MIDDLE: return VK_MBUTTON;
    case SDL_BUTTON_X1: return 0x05;
    case SDL_BUTTON_X2: return 0x06;
    default: return 0;
  }
}

WPARAM WheelKeyState() {
  WPARAM s = 0;
  if (GetAsyncKeyState(VK_LBUTTON) < 0) s |= 0x0001;
  if (GetAsyncKeyState(VK_RBUTTON) < 0) s |= 0x0002;
  if (GetAsyncKeyState(VK_SHIFT) < 0) s |= 0x0004;
  if (GetAsyncKeyState(VK_CONTROL) < 0) s |= 0x0008;
  if (GetAsyncKeyState(VK_MBUTTON) < 0) s |= 0x0010;
  return s;
}

LPARAM PackPoint(POINT p) {
  return static_cast<LPARAM>((static_cast<std::uint32_t>(static_cast<std::uint16_t>(p.y)) << 16) |
                             static_cast<std::uint16_t>(p.x));
}

void Translate(const SDL_Event& e) {
  if (e.type == g_postEvent) {
    if (e.user.windowID != 0 && !Find(ToHwnd(e.user.windowID))) return;  // its window has gone
    Queue(ToHwnd(e.user.windowID), static_cast<UINT>(e.user.code), reinterpret_cast<WPARAM>(e.user.data1),
          reinterpret_cast<LPARAM>(e.user.data2));
    return;
  }
  if (e.type == g_requestEvent) {
    auto* name = static_cast<std::wstring*>(e.user.data1);
    CarryOutRequest(static_cast<char>(e.user.code), *name);
    delete name;
    return;
  }
  switch (e.type) {
    case SDL_DISPLAYEVENT: ForgetUsableArea(); break;
    case SDL_WINDOWEVENT: {
      // Moved, resized, shown or put on another display: the desktop's
      // panels may have changed with it.
      ForgetUsableArea();
      Window* w = FindBySdl(e.window.windowID);
      if (!w) return;
      HWND hwnd = ToHwnd(w->id);
      switch (e.window.event) {
        case SDL_WINDOWEVENT_CLOSE: Queue(hwnd, WM_CLOSE, 0, 0); break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
          w->focused = true;
          Queue(hwnd, WM_ACTIVATE, WA_ACTIVE, 0);
          break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
          w->focused = false;
          // Keys released elsewhere would otherwise stay down.
          plat::ReleaseAllKeys();
          Queue(hwnd, WM_ACTIVATE, WA_INACTIVE, 0);
          break;
        case SDL_WINDOWEVENT_MINIMIZED: SetIconic(*w, true); break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
        case SDL_WINDOWEVENT_SHOWN:
          SetIconic(*w, false);
          ++w->exposures;
          break;
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SIZE_CHANGED: ++w->exposures; break;
        case SDL_WINDOWEVENT_LEAVE:
          if (g_pointer.sdlId == w->sdlId) g_pointer.inside = false;
          break;
        default: break;
      }
      break;
    }
    case SDL_MOUSEMOTION:
      g_pointer.sdlId = e.motion.windowID;
      g_pointer.x = e.motion.x;
      g_pointer.y = e.motion.y;
      g_pointer.inside = true;
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      if (int vk = ButtonKey(e.button.button)) plat::KeyEvent(vk, e.type == SDL_MOUSEBUTTONDOWN);
      if (e.button.windowID) {
        g_pointer.sdlId = e.button.windowID;
        g_pointer.x = e.button.x;
        g_pointer.y = e.button.y;
        g_pointer.inside = true;
      }
      break;
    case SDL_MOUSEWHEEL: {
      Window* w = FindBySdl(e.wheel.windowID);
      if (!w) {
        // A wheel event without a window goes to the focused one.
        for (auto& [id, cand] : g_windows) {
          if (cand.focused) w = &cand;
        }
      }
      if (!w) return;
      float notches = e.wheel.preciseY != 0.0f ? e.wheel.preciseY : static_cast<float>(e.wheel.y);
      if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
      long delta = std::lround(notches * WHEEL_DELTA);
      delta = std::clamp(delta, -32768L, 32767L);
      if (delta == 0) return;
      WPARAM wp = (static_cast<WPARAM>(static_cast<std::uint16_t>(delta)) << 16) | WheelKeyState();
      Queue(ToHwnd(w->id), WM_MOUSEWHEEL, wp, PackPoint(ScreenPointer()));
      break;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      int vk = VirtualKey(e.key.keysym);
      if (!vk) return;
      bool down = e.type == SDL_KEYDOWN;
      plat::KeyEvent(vk, down);
      Window* w = FindBySdl(e.key.windowID);
      if (!w) return;
      bool alt = GetAsyncKeyState(VK_MENU) < 0;
      bool sys = alt || vk == VK_F10 || vk == VK_LMENU || vk == VK_RMENU;
      UINT message = down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
      std::uint32_t lp = 1u | (static_cast<std::uint32_t>(e.key.keysym.scancode & 0xFF) << 16);
      if (alt) lp |= 1u << 29;
      if (e.key.repeat) lp |= 1u << 30;
      if (!down) lp |= 0xC0000000u;
      WPARAM key = static_cast<WPARAM>(vk == VK_LMENU || vk == VK_RMENU ? VK_MENU
                                       : vk == VK_LSHIFT || vk == VK_RSHIFT ? VK_SHIFT
                                       : vk == VK_LCONTROL || vk == VK_RCONTROL ? VK_CONTROL
                                                                                : vk);
      Queue(ToHwnd(w->id), message, key, static_cast<LPARAM>(lp));
      break;
    }
    default: break;
  }
}

// The key or button an event presses, or 0.
int PressedKey(const SDL_Event& e) {
  if (e.type == SDL_KEYDOWN) return VirtualKey(e.key.keysym);
  if (e.type == SDL_MOUSEBUTTONDOWN) return ButtonKey(e.button.button);
  return 0;
}

// The key or button an event releases, or 0.
int ReleasedKey(const SDL_Event& e) {
  if (e.type == SDL_KEYUP) return VirtualKey(e.key.keysym);
  if (e.type == SDL_MOUSEBUTTONUP) return ButtonKey(e.button.button);
  return 0;
}

// The next event to look at: the one that ended the last drain comes first,
// then SDL's. False when there is none. Whether this drain takes it is the
// caller's to decide.
bool NextEvent(SDL_Event& e) {
  if (g_nextDrainFirst) {
    e = *g_nextDrainFirst;
    g_nextDrainFirst.reset();
    return true;
  }
  return SDL_PollEvent(&e) != 0;
}

}  // namespace

BOOL PeekMessageW(MSG* msg, HWND, UINT, UINT, UINT removeMsg) {
  if (!msg) return FALSE;
  if (g_drainEnded) {
    g_drainEnded = false;
    plat::StartKeyDrain();
    plat::StartX11PointerFrame();
  }
  if (g_pending.empty() && EnsureVideo()) {
    SDL_Event e;
    while (g_pending.empty() && NextEvent(e)) {
      // An event that would make the frame see two moments at once ends the
      // drain and opens the next.
      if (plat::WaitsForNextDrain(PressedKey(e), ReleasedKey(e))) {
        g_nextDrainFirst = e;
        break;
      }
      // A move, a crossing or a moved window: the pointer is asked again.
      plat::ForgetX11Pointer();
      Translate(e);
    }
  }
  if (!g_pending.empty()) {
    *msg = g_pending.front();
    if (removeMsg & PM_REMOVE) g_pending.pop_front();
    return TRUE;
  }
  g_drainEnded = true;
  std::lock_guard<std::mutex> lock(g_quitMutex);
  if (!g_quitPosted) return FALSE;
  *msg = MSG{};
  msg->message = WM_QUIT;
  msg->wParam = static_cast<WPARAM>(g_quitCode);
  msg->time = timeGetTime();
  if (removeMsg & PM_REMOVE) g_quitPosted = false;
  return TRUE;
}

LRESULT DispatchMessageW(const MSG* msg) {
  if (!msg) return 0;
  Window* w = Find(msg->hwnd);
  if (!w) return 0;
  return w->proc(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

BOOL PostMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (hwnd && !FindLive(hwnd)) return FALSE;
  if (!EnsureVideo()) return FALSE;
  SDL_Event e{};
  e.type = g_postEvent;
  e.user.windowID = static_cast<Uint32>(FromHwnd(hwnd));
  e.user.code = static_cast<Sint32>(message);
  e.user.data1 = reinterpret_cast<void*>(wParam);
  e.user.data2 = reinterpret_cast<void*>(lParam);
  if (SDL_PushEvent(&e) <= 0) {
    SdlError();
    return FALSE;
  }
  return TRUE;
}

void PostQuitMessage(int exitCode) {
  std::lock_guard<std::mutex> lock(g_quitMutex);
  g_quitPosted = true;
  g_quitCode = exitCode;
}

LRESULT DefWindowProcW(HWND hwnd, UINT msg, WPARAM, LPARAM) {
  if (msg == WM_CLOSE && hwnd) DestroyWindow(hwnd);
  return 0;
}

// ---- Seams for the other layers and tests -------------------------------

namespace plat {

bool TakeQuitMessage(int& exitCode) {
  std::lock_guard<std::mutex> lock(g_quitMutex);
  if (!g_quitPosted) return false;
  g_quitPosted = false;
  exitCode = g_quitCode;
  return true;
}

}  // namespace plat
