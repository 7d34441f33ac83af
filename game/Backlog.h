// The backlog: the pages of logged blocks, the newest of them, and the view
// that shows one page at a time.
#pragma once

#include <cstdint>
#include <vector>

#include "BacklogPage.h"
#include "BacklogView.h"

struct Backlog {
  std::vector<BacklogPage> pages;
  // The pages are numbered 0 to this one.
  std::int32_t newestPage = 0;
  BacklogView view;

  // The page the view shows; null only before the scene's start-up.
  BacklogPage* ViewedPage();
  // The viewed page's lines from its scroll on, one line height apart, and
  // its icons beside their lines.
  void LayoutLines();
  // The scrollbar thumb over the viewed page's scroll.
  void UpdateThumb();
  // Update of every line quad, voice icon and jump icon of the viewed page.
  void UpdateViewedPage();
  // The view over the game: background, page buttons, the lines and icons
  // of the viewed page that fit, the scrollbar.
  void Draw();
};
