// The millisecond multimedia timer, with a clock that tests can set.
#pragma once

#include <ctime>
#include <optional>

#include "WinTypes.h"

// Milliseconds on a monotonic clock, wrapping at 2^32. Never starts near 0,
// because the program uses a stamp of 0 to mean "none".
DWORD timeGetTime();
void Sleep(DWORD ms);

namespace plat {
// While a test time is set, timeGetTime returns it instead of the real clock.
void SetTestTime(DWORD ms);
void AdvanceTestTime(DWORD ms);
void UseRealTime();

// The local date and time now, as the C runtime's local time gives it;
// false when the clock cannot be read or converted.
bool LocalTimeNow(std::tm& out);
// While a test local time is set, LocalTimeNow returns it instead.
void SetTestLocalTime(std::optional<std::tm> local);
}  // namespace plat
