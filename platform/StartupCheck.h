// What start-up needs from the platform to tell a user why the program
// cannot start: the reason noted where the failure is found, and a start of
// the video that takes only a display someone can see.
#pragma once

#include <string>

namespace plat {

// Why the program cannot start, in the platform's words (no display, no
// OpenGL context, ...), as one line; start-up tells it on standard error.
// The first note is kept.
void NoteStartupFailure(const std::string& reason);
// The note, or empty when nothing was noted.
std::string StartupFailure();

// Starts SDL's video (and events) on a display the user can see. SDL's
// offscreen and dummy drivers are taken only when SDL_VIDEODRIVER names
// them: SDL falls back to them by itself where no display opens, and the
// program would then run with no window anyone sees. On failure the reason
// is noted and video is not left up.
bool StartVideo();

}  // namespace plat
