// SDL mouse-button events as the window layer drains them, for tests that
// push them into SDL's own queue.
#pragma once

#include <SDL.h>

namespace sdltest {

// A press or release of `button` at client point (x, y) of the SDL window
// `windowId`.
inline SDL_Event ButtonEvent(Uint32 windowId, bool down, int x, int y, Uint8 button = SDL_BUTTON_LEFT) {
  SDL_Event e{};
  e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  e.button.windowID = windowId;
  e.button.button = button;
  e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.button.clicks = 1;
  e.button.x = x;
  e.button.y = y;
  return e;
}

}  // namespace sdltest
