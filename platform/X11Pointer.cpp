#include "X11Pointer.h"

#include <SDL.h>
#include <SDL_syswm.h>

namespace plat {

bool QueryX11Pointer(SDL_Window* window, int& x, int& y) {
#if defined(SDL_VIDEO_DRIVER_X11)
  if (!window) return false;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
  ::Window root = 0, child = 0;
  int rootX = 0, rootY = 0, winX = 0, winY = 0;
  unsigned int mask = 0;
  if (!XQueryPointer(info.info.x11.display, info.info.x11.window, &root, &child, &rootX, &rootY, &winX, &winY,
                     &mask)) {
    return false;
  }
  x = winX;
  y = winY;
  return true;
#else
  (void)window;
  (void)x;
  (void)y;
  return false;
#endif
}

}  // namespace plat
