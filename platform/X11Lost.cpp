#include "X11Lost.h"

#include <SDL.h>
#include <unistd.h>

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xlib.h>
#endif

namespace plat {

#if defined(SDL_VIDEO_DRIVER_X11)
namespace {

// Xlib calls this once the connection fails and ends the process itself
// should it return, by exit(): static destructors would then destroy the
// windows over the dead connection. Only async-signal-safe calls here: the
// failing thread may hold any lock.
int OnDisplayLost(Display*) {
  static constexpr char kLine[] = "orvo: the display went away\n";
  ssize_t written = write(STDERR_FILENO, kLine, sizeof kLine - 1);
  (void)written;
  _exit(0);
}

}  // namespace
#endif

void EndWhenX11DisplayIsLost() {
#if defined(SDL_VIDEO_DRIVER_X11)
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver && SDL_strcasecmp(driver, "x11") == 0) XSetIOErrorHandler(OnDisplayLost);
#endif
}

}  // namespace plat
