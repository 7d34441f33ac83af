// Another program on the X display the code under test uses: over a
// connection of its own it moves the pointer and looks at windows, as a
// user's tools (xdotool, screenshots, remote desktops) do. Everything
// answers false where there is no X display.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <vector>

struct _XDisplay;

namespace outsidex11 {

// True when SDL draws on X11 and the display opens.
bool Available();

// Moves the pointer to (x, y) of the root window, as a warp by another
// program does: no motion reaches the program under test's input devices.
bool WarpPointer(int x, int y);

// The picture of the mapped window that process `pid` made, as 0xRRGGBB
// pixels, top row first.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> rgb;
  std::uint32_t At(int x, int y) const { return rgb.at(static_cast<std::size_t>(y) * width + x); }
};
bool CaptureWindowOf(pid_t pid, Picture& out);

// The mapped window that process `pid` made, asked over the caller's own
// connection `display`; 0 where there is none. Windows that go away while
// the tree is walked are passed over.
unsigned long MappedWindowOf(_XDisplay* display, pid_t pid);

}  // namespace outsidex11
