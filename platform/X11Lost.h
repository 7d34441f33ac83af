// The X display connection lost while the player runs (the server ended,
// the session logged out). Kept apart from the window layer because the X11
// headers' names collide with ours.
#pragma once

namespace plat {
// From now on a lost X connection ends the process at once with status 0,
// after one line on standard error. Nothing else runs first: every later
// call on the dead connection (destroying a window waits for the server's
// answer) would never return, and a lost display is no confirmed quit, so
// the settings are not written. Does nothing when SDL draws elsewhere.
void EndWhenX11DisplayIsLost();
}  // namespace plat
