// The pointer and the cursor: where the pointer is on the screen, moving
// it, mapping client points to the screen and back, and the system cursors.
#include <SDL.h>

#include <cmath>
#include <cstdint>
#include <map>

#include "Input.h"
#include "WindowInternal.h"
#include "X11Pointer.h"

using namespace plat::window_detail;

namespace {

std::map<std::uintptr_t, SDL_Cursor*> g_cursors;
std::uintptr_t g_currentCursor = 0;

// Where the client area's top-left is on the screen, and the program's
// client pixels per SDL window point.
struct ClientMapping {
  int x = 0, y = 0;
  double sx = 1.0, sy = 1.0;
};

ClientMapping MappingOf(const Window& w) {
  ClientMapping m;
  SDL_GetWindowPosition(w.sdl.get(), &m.x, &m.y);
  int ww = 0, wh = 0;
  SDL_GetWindowSize(w.sdl.get(), &ww, &wh);
  if (ww > 0) m.sx = double(w.clientWidth) / ww;
  if (wh > 0) m.sy = double(w.clientHeight) / wh;
  return m;
}

Window* PointerWindow() {
  if (Window* w = FindBySdl(g_pointer.sdlId)) return w;
  if (Window* w = FocusedWindow()) return w;
  return g_windows.empty() ? nullptr : &g_windows.begin()->second;
}

}  // namespace

BOOL GetCursorPos(POINT* point) {
  if (!point || !EnsureVideo()) return FALSE;
  Window* w = PointerWindow();
  // A drain that took a press shows the moment of that press, and the
  // display may already be past it (a move after a tap, not yet drained):
  // the pointer is where the events put it then.
  if (w && plat::DrainTookPress() && g_pointer.inside && w->sdlId == g_pointer.sdlId) {
    int wx = 0, wy = 0;
    SDL_GetWindowPosition(w->sdl.get(), &wx, &wy);
    *point = POINT{wx + g_pointer.x, wy + g_pointer.y};
    return TRUE;
  }
  // Asked of the display at the call: another program may have moved the
  // pointer without any motion that SDL takes into its own state.
  int px = 0, py = 0;
  if (w && plat::QueryX11Pointer(w->sdl.get(), px, py)) {
    int wx = 0, wy = 0;
    SDL_GetWindowPosition(w->sdl.get(), &wx, &wy);
    *point = POINT{wx + px, wy + py};
    return TRUE;
  }
  if (!Headless()) {
    int x = 0, y = 0;
    SDL_GetGlobalMouseState(&x, &y);
    *point = POINT{x, y};
    return TRUE;
  }
  // Without a desktop the pointer is known only from our window's events.
  if (!w) {
    *point = POINT{0, 0};
    return TRUE;
  }
  int wx = 0, wy = 0;
  SDL_GetWindowPosition(w->sdl.get(), &wx, &wy);
  *point = POINT{wx + g_pointer.x, wy + g_pointer.y};
  return TRUE;
}

BOOL SetCursorPos(int x, int y) {
  Window* w = PointerWindow();
  if (!w) return TRUE;
  int wx = 0, wy = 0, ww = 0, wh = 0;
  SDL_GetWindowPosition(w->sdl.get(), &wx, &wy);
  SDL_GetWindowSize(w->sdl.get(), &ww, &wh);
  int rx = x - wx, ry = y - wy;
  if (rx < 0 || ry < 0 || rx >= ww || ry >= wh) return TRUE;
  SDL_WarpMouseInWindow(w->sdl.get(), rx, ry);
  plat::ForgetX11Pointer();
  g_pointer.sdlId = w->sdlId;
  g_pointer.x = rx;
  g_pointer.y = ry;
  g_pointer.inside = true;
  return TRUE;
}

BOOL ClientToScreen(HWND hwnd, POINT* point) {
  Window* w = FindLive(hwnd);
  if (!w || !point) return FALSE;
  ClientMapping m = MappingOf(*w);
  point->x = m.x + static_cast<LONG>(std::floor(point->x / m.sx));
  point->y = m.y + static_cast<LONG>(std::floor(point->y / m.sy));
  return TRUE;
}

BOOL ScreenToClient(HWND hwnd, POINT* point) {
  Window* w = FindLive(hwnd);
  if (!w || !point) return FALSE;
  ClientMapping m = MappingOf(*w);
  point->x = static_cast<LONG>(std::floor((point->x - m.x) * m.sx));
  point->y = static_cast<LONG>(std::floor((point->y - m.y) * m.sy));
  return TRUE;
}

HANDLE LoadImageW(HINSTANCE, LPCWSTR name, UINT type, int, int, UINT flags) {
  if (!name) return nullptr;
  auto value = reinterpret_cast<std::uintptr_t>(name);
  if (type == IMAGE_CURSOR && value <= 0xFFFF) {
    SDL_SystemCursor which;
    switch (value) {
      case 32512: which = SDL_SYSTEM_CURSOR_ARROW; break;
      case 32514: which = SDL_SYSTEM_CURSOR_WAIT; break;
      case 32646: which = SDL_SYSTEM_CURSOR_SIZEALL; break;
      default: return nullptr;
    }
    if (!EnsureVideo()) return nullptr;
    if (!g_cursors.count(value)) g_cursors[value] = SDL_CreateSystemCursor(which);
    return reinterpret_cast<HANDLE>(value);
  }
  if (type != IMAGE_ICON || !(flags & LR_LOADFROMFILE) || value <= 0xFFFF) return nullptr;
  return LoadIconFile(name, flags);
}

HCURSOR SetCursor(HCURSOR cursor) {
  auto previous = g_currentCursor;
  auto value = reinterpret_cast<std::uintptr_t>(cursor);
  auto it = g_cursors.find(value);
  if (it != g_cursors.end()) {
    if (it->second) SDL_SetCursor(it->second);
    g_currentCursor = value;
  } else if (!cursor) {
    g_currentCursor = 0;
  }
  return reinterpret_cast<HCURSOR>(previous);
}

// ---- Seams for the other layers and tests -------------------------------

namespace plat {

int CurrentCursorId() { return static_cast<int>(g_currentCursor); }

}  // namespace plat
