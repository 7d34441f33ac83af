// The page arithmetic of the backlog: how many lines a screen holds, how far
// a page scrolls, where the scrollbar thumb lies and when a page is full.
// Everything is in virtual screen pixels.
#pragma once

#include <cstddef>
#include <cstdint>

namespace backlog {

// Whole lines on a screen: screen height over line height, rounded toward
// zero; 0 for a line height of 0.
std::int32_t LinesPerScreen(std::int32_t screenHeight, std::uint32_t lineHeight);

// The largest scroll of a page of `lines` lines; 0 or negative when the
// page cannot scroll.
std::int64_t ScrollLimit(std::size_t lines, std::int32_t perScreen);

// The scroll that shows the end of the page: max(0, limit).
std::int32_t ScrollToEnd(std::size_t lines, std::int32_t perScreen);

struct ThumbSpan {
  float top = 0.0f;
  float bottom = 0.0f;
};

// The thumb of a page of `lines` lines scrolled to `scroll`, worked out in
// double precision: its length is the screen over the number of screens
// the page fills (at least one), it moves one line's share per scrolled
// line, and it never runs past the bottom.
ThumbSpan ThumbPlacement(std::int32_t screenHeight, std::uint32_t lineHeight, std::size_t lines,
                         std::int32_t scroll);

// Whether the page fills more than one screen, counted in fractions of
// screens (the thumb is drawn only then).
bool ThumbShown(std::int32_t screenHeight, std::uint32_t lineHeight, std::size_t lines);

// Whether a page holding `blocksOnPage` blocks takes no more; with a
// capacity of 0 every block starts a page of its own.
bool PageFull(std::size_t blocksOnPage, std::uint32_t capacity);

// The integer percentage of `done` out of `total` for the load progress,
// rounded down exactly (29 of 100 gives 29); 100 for a total of 0.
std::int32_t ProgressPercent(std::int64_t done, std::int64_t total);

}  // namespace backlog
