// Test seam of the display's usable area, which GetSystemMetrics keeps
// until a window or display event tells of a change.
#pragma once

#include <cstdint>

namespace plat {
// How many times the display was asked for its usable area.
std::uint64_t UsableAreaQueries();
}  // namespace plat
