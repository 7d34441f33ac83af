// The page arithmetic: lines per screen, scroll limits, the thumb and the
// load percentage.
#include <gtest/gtest.h>

#include "BacklogGeometry.h"

namespace {

using namespace backlog;

// One row of the thumb table: screen height, line height, the page's line count and its scroll in
// lines, with the thumb's expected top and bottom edges.
struct ThumbCase {
  const char* what;
  std::int32_t screenHeight;
  std::uint32_t lineHeight;
  std::size_t lines;
  std::int32_t scroll;
  float top, bottom;
};

TEST(BacklogThumb, PlacementTable) {
  const ThumbCase cases[] = {
      {"30 lines of 28 at their end: pinned to the bottom", 600, 28, 30, 9, 187.42857f, 584.0f},
      {"50 lines of 24 at the top", 600, 24, 50, 0, 16.0f, 284.0f},
      {"50 lines of 24 scrolled halfway", 600, 24, 50, 25, 316.0f, 584.0f},
      {"a page shorter than the screen spans the track", 600, 28, 5, 0, 16.0f, 584.0f},
      {"an empty page", 600, 28, 0, 0, 16.0f, 584.0f},
      {"exactly one screen", 600, 24, 25, 0, 16.0f, 584.0f},
      {"a taller screen", 720, 24, 60, 0, 16.0f, 344.0f},
  };
  // The expected numbers fit this arithmetic. In the first row the thumb is 600 × (600 / 28) / 30
  // − 32 ≈ 396.57 tall. It would start at 16 + 600 × 9 / 30 = 196 and so end past 584. It is
  // therefore pinned to end at 584 and starts at 187.43.
  for (const ThumbCase& c : cases) {
    SCOPED_TRACE(c.what);
    const ThumbSpan span = ThumbPlacement(c.screenHeight, c.lineHeight, c.lines, c.scroll);
    EXPECT_NEAR(span.top, c.top, 1e-3f);
    EXPECT_NEAR(span.bottom, c.bottom, 1e-3f);
  }
}

TEST(BacklogThumb, ShownOnlyForMoreThanAScreen) {
  // 600 / 28 is about 21.43 lines, so 21 lines fit with no thumb, while 22 exceed a screen.
  EXPECT_FALSE(ThumbShown(600, 28, 21));
  EXPECT_TRUE(ThumbShown(600, 28, 22));
  // 21.43 lines fit: 21 whole lines draw, yet the thumb counts fractions.
  EXPECT_EQ(LinesPerScreen(600, 28), 21);
  EXPECT_FALSE(ThumbShown(600, 24, 25));
  EXPECT_TRUE(ThumbShown(600, 24, 26));
  EXPECT_FALSE(ThumbShown(600, 0, 100));
}

TEST(BacklogPaging, LimitsAndCapacity) {
  // The limit is lines minus lines per screen, 30 − 21 = 9, and goes negative for a short page;
  // ScrollToEnd clamps it to 0.
  EXPECT_EQ(ScrollLimit(30, 21), 9);
  EXPECT_EQ(ScrollLimit(5, 21), -16);
  EXPECT_EQ(ScrollToEnd(30, 21), 9);
  EXPECT_EQ(ScrollToEnd(5, 21), 0);
  EXPECT_EQ(LinesPerScreen(600, 0), 0);
  EXPECT_EQ(LinesPerScreen(600, 601), 0);
  EXPECT_FALSE(PageFull(2, 3));
  EXPECT_TRUE(PageFull(3, 3));
  EXPECT_TRUE(PageFull(0, 0)) << "a capacity of 0 gives every block a page of its own";
}

TEST(LoadProgress, IntegerPercentagesRoundedDownExactly) {
  EXPECT_EQ(ProgressPercent(1, 3), 33);
  EXPECT_EQ(ProgressPercent(2, 3), 66);
  EXPECT_EQ(ProgressPercent(3, 3), 100);
  EXPECT_EQ(ProgressPercent(29, 100), 29) << "29 / 100 x 100 in floating point is just below 29";
  EXPECT_EQ(ProgressPercent(57, 100), 57);
  // 0x7FFFFFFF × 100 does not fit in 32 bits, yet the exact result must still be 100.
  EXPECT_EQ(ProgressPercent(0x7FFFFFFF, 0x7FFFFFFF), 100);
}

}  // namespace
