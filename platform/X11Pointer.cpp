#include "X11Pointer.h"

#include <SDL.h>
#include <SDL_syswm.h>

namespace plat {

namespace {

// The last answer and how long it holds. Only the thread that drains the
// events asks.
struct Known {
  SDL_Window* window = nullptr;
  int x = 0, y = 0;
  bool valid = false;
  bool inWindow = false;  // holds until an event; else until the next drain
};
Known g_known;
std::uint64_t g_queries = 0;

}  // namespace

void ForgetX11Pointer() { g_known.valid = false; }

void StartX11PointerFrame() {
  if (!g_known.inWindow) g_known.valid = false;
}

std::uint64_t X11PointerQueries() { return g_queries; }

bool QueryX11Pointer(SDL_Window* window, int& x, int& y) {
#if defined(SDL_VIDEO_DRIVER_X11)
  if (!window) return false;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
  Display* display = info.info.x11.display;
  // An event not yet drained may be a move: reading the connection costs no
  // round trip to the server.
  if (g_known.valid && g_known.window == window && XEventsQueued(display, QueuedAfterReading) == 0) {
    x = g_known.x;
    y = g_known.y;
    return true;
  }
  ::Window root = 0, child = 0;
  int rootX = 0, rootY = 0, winX = 0, winY = 0;
  unsigned int mask = 0;
  ++g_queries;
  g_known.valid = false;
  if (!XQueryPointer(display, info.info.x11.window, &root, &child, &rootX, &rootY, &winX, &winY, &mask)) {
    return false;
  }
  x = winX;
  y = winY;
  // In the window as the server sees it: inside its bounds and not under
  // another window (SDL follows the crossing events).
  int w = 0, h = 0;
  SDL_GetWindowSize(window, &w, &h);
  const bool inWindow = winX >= 0 && winY >= 0 && winX < w && winY < h && SDL_GetMouseFocus() == window;
  // Events that came with the reply may already tell of a newer position.
  g_known = Known{window, winX, winY, XEventsQueued(display, QueuedAlready) == 0, inWindow};
  return true;
#else
  (void)window;
  (void)x;
  (void)y;
  return false;
#endif
}

}  // namespace plat
