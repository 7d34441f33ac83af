// The display's usable area (the desktop less its panels). Asking for it is
// a round trip to the display server, and the layout wants it every frame,
// so it is kept until the window or the displays tell of a change.
#include <SDL.h>

#include <optional>

#include "Window.h"
#include "WindowArea.h"
#include "WindowInternal.h"

namespace {

// Only the thread that drains the messages asks and forgets.
std::optional<SDL_Rect> g_usable;
std::uint64_t g_queries = 0;

}  // namespace

namespace plat::window_detail {

bool UsableArea(SDL_Rect& area) {
  if (!g_usable) {
    SDL_Rect r{0, 0, 0, 0};
    ++g_queries;
    if (SDL_GetDisplayUsableBounds(0, &r) != 0) return false;
    g_usable = r;
  }
  area = *g_usable;
  return true;
}

void ForgetUsableArea() { g_usable.reset(); }

}  // namespace plat::window_detail

namespace plat {

std::uint64_t UsableAreaQueries() { return g_queries; }

void RefreshUsableArea() { window_detail::ForgetUsableArea(); }

}  // namespace plat
