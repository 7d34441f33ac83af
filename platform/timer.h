// The millisecond multimedia timer, with a clock that tests can set.
#pragma once

#include "win_types.h"

// Milliseconds on a monotonic clock, wrapping at 2^32. Never starts near 0,
// because the program uses a stamp of 0 to mean "none".
DWORD timeGetTime();
void Sleep(DWORD ms);

namespace plat {
// While a test time is set, timeGetTime returns it instead of the real clock.
void SetTestTime(DWORD ms);
void AdvanceTestTime(DWORD ms);
void UseRealTime();
}  // namespace plat
