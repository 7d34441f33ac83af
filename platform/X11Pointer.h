// The pointer as the X server knows it at the call. Kept apart from the
// window layer because the X11 headers' names (Window, None, Bool, ...)
// collide with ours.
#pragma once

struct SDL_Window;

namespace plat {
// Where the pointer is relative to the window's top-left, in the window's
// points. False when the window is not an X11 window or the pointer is on
// another screen.
bool QueryX11Pointer(SDL_Window* window, int& x, int& y);
}  // namespace plat
