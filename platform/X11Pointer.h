// The pointer as the X server knows it at the call. Kept apart from the
// window layer because the X11 headers' names (Window, None, Bool, ...)
// collide with ours.
#pragma once

#include <cstdint>

struct SDL_Window;

namespace plat {
// Where the pointer is relative to the window's top-left, in the window's
// points. False when the window is not an X11 window or the pointer is on
// another screen.
//
// The answer is asked of the X server only when it may have changed: while
// the pointer is in the window, the server reports every move of it (a
// warp by another program included) as an event on our connection, so an
// answer stays good until an event arrives, is drained, or we warp the
// pointer ourselves. With the pointer elsewhere no event would tell of a
// move, and the answer holds for the rest of the drain's frame only.
bool QueryX11Pointer(SDL_Window* window, int& x, int& y);
// Events were drained or the pointer was warped: ask again next time.
void ForgetX11Pointer();
// A new drain of events begins: an answer from outside the window is old.
void StartX11PointerFrame();
// Test seam: how many times the X server was asked.
std::uint64_t X11PointerQueries();
}  // namespace plat
