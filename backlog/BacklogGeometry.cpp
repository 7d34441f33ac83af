/*
 * Pure arithmetic for backlog pages, with no shared state between the functions; a line height of
 * 0 gives 0 lines and no thumb instead of a division by zero.
 */
#include "BacklogGeometry.h"

#include <algorithm>

namespace backlog {

std::int32_t LinesPerScreen(std::int32_t screenHeight, std::uint32_t lineHeight) {
  if (lineHeight == 0) return 0;
  // The 64-bit signed division keeps a negative height signed: -10 over 3 gives -3.
  return static_cast<std::int32_t>(static_cast<std::int64_t>(screenHeight) / static_cast<std::int64_t>(lineHeight));
}

std::int64_t ScrollLimit(std::size_t lines, std::int32_t perScreen) {
  // For example, 25 lines at 10 per screen give 15.
  return static_cast<std::int64_t>(lines) - perScreen;
}

std::int32_t ScrollToEnd(std::size_t lines, std::int32_t perScreen) {
  return static_cast<std::int32_t>(std::max<std::int64_t>(0, ScrollLimit(lines, perScreen)));
}

ThumbSpan ThumbPlacement(std::int32_t screenHeight, std::uint32_t lineHeight, std::size_t lines,
                         std::int32_t scroll) {
  const double H = screenHeight;
  const double LH = lineHeight;
  double D = static_cast<double>(lines) / (H / LH);
  // The negated test also turns a NaN into 1.
  if (!(D >= 1.0)) D = 1.0;
  const double T = H / D;
  const double F = LH * scroll / D;
  // Example: a height of 600, a line height of 20 and 60 lines give D 2 and T 300. A scroll of 30
  // gives F 300, so the top is 316 and the bottom 584, with a 16-pixel inset at each end.
  const double top = F + T > H ? H - T + 16.0 : F + 16.0;
  const double bottom = top + T - 32.0;
  return ThumbSpan{static_cast<float>(top), static_cast<float>(bottom)};
}

bool ThumbShown(std::int32_t screenHeight, std::uint32_t lineHeight, std::size_t lines) {
  if (lineHeight == 0) return false;
  return static_cast<double>(lines) / (static_cast<double>(screenHeight) / lineHeight) > 1.0;
}

bool PageFull(std::size_t blocksOnPage, std::uint32_t capacity) { return blocksOnPage >= capacity; }

std::int32_t ProgressPercent(std::int64_t done, std::int64_t total) {
  if (total <= 0) return 100;
  // Integer division rounds down, so 1 of 3 gives 33.
  return static_cast<std::int32_t>(done * 100 / total);
}

}  // namespace backlog
