// How long a pressed control of the scene shows its pressed skin before it
// acts: block buttons, the backlog view's controls and the quit dialog's
// buttons alike.
#pragma once

#include <cstdint>

inline constexpr std::uint32_t kPressDelayMs = 100;
