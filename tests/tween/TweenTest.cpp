/*
 * Tests Tween against the test clock. A started tween takes its start time at its first Evaluate,
 * moves linearly from from to to over duration milliseconds, then reports done and clears running.
 * An idle or zero-length tween answers its end value at once and never records a start. Each test
 * sets the clock with plat::SetTestTime and AdvanceTestTime and switches back with UseRealTime.
 * TruncateToInt's rounding and clamping are checked separately.
 */
#include "Tween.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>

#include "Timer.h"

namespace {

using Value = std::array<float, 4>;

struct Sample {
  DWORD atMs;  // since the first evaluation
  float x;
  bool done;
};

// 10 -> 20 over 1000 ms.
constexpr Sample kProgress[] = {
    {0, 10.0f, false},    {1, 10.01f, false},  {250, 12.5f, false},
    {500, 15.0f, false},  {999, 19.99f, false}, {1000, 20.0f, true},
    {1001, 20.0f, true},  {90000, 20.0f, true},
};

class TweenClock : public ::testing::TestWithParam<DWORD> {
 protected:
  // Restores the real clock even when an assertion stops the test early.
  void TearDown() override { plat::UseRealTime(); }
};

Value Eval(Tween& t, bool* done) {
  // Filled with -1 so that any component Evaluate fails to write shows up.
  Value v{-1, -1, -1, -1};
  *done = t.Evaluate(v.data());
  return v;
}

// The same progression whether the clock is far from the wrap or wraps in
// the middle of the tween.
TEST_P(TweenClock, MovesLinearlyFromItsFirstEvaluation) {
  const DWORD firstEval = GetParam();
  Tween t;
  // Starting 500 ms before the first evaluation checks that the wait does not count toward the
  // tween. With 0xFFFFFE0C, later samples cross the 32-bit wrap at +500; with 0xFFFFFFFF they
  // cross it one millisecond in.
  plat::SetTestTime(firstEval - 500);
  t.StartScalar(1000, 10.0f, 20.0f);
  // Not evaluated for 500 ms: the clock only begins at the first evaluation.
  for (const Sample& s : kProgress) {
    plat::SetTestTime(firstEval + s.atMs);
    bool done = false;
    const Value v = Eval(t, &done);
    SCOPED_TRACE(s.atMs);
    EXPECT_FLOAT_EQ(v[0], s.x);
    EXPECT_EQ(v[1], 0.0f);
    EXPECT_EQ(v[2], 0.0f);
    EXPECT_EQ(v[3], 0.0f);
    EXPECT_EQ(done, s.done);
    EXPECT_EQ(t.running, !s.done);
    // The start time stays at the first evaluation through and after completion.
    EXPECT_EQ(t.start, firstEval);
  }
}

INSTANTIATE_TEST_SUITE_P(Clock, TweenClock,
                         ::testing::Values(DWORD{5000}, DWORD{0xFFFFFE0Cu}, DWORD{0xFFFFFFFFu}));

struct EndCase {
  const char* name;
  void (*setUp)(Tween&);
  Value expected;
};

const EndCase kAtOnce[] = {
    {"default", [](Tween&) {}, {0, 0, 0, 0}},
    {"zero duration", [](Tween& t) { t.StartScalar(0, 3.0f, 7.0f); }, {7, 0, 0, 0}},
    {"fields set but not running",
     [](Tween& t) {
       t.duration = 1000;
       t.from[0] = 1;
       t.to[0] = 2;
       t.to[3] = 4;
     },
     {2, 0, 0, 4}},
};

TEST(Tween, AnswersItsEndAtOnceWhenIdleOrZeroLength) {
  plat::SetTestTime(100000);
  for (const EndCase& c : kAtOnce) {
    SCOPED_TRACE(c.name);
    Tween t;
    c.setUp(t);
    // Evaluated twice, 10 ms apart, to show the answer and the idle state do not change over time.
    for (int i = 0; i < 2; ++i) {
      bool done = false;
      EXPECT_EQ(Eval(t, &done), c.expected);
      EXPECT_TRUE(done);
      EXPECT_FALSE(t.running);
      EXPECT_EQ(t.start, 0u) << "an idle tween never takes a start time";
      plat::AdvanceTestTime(10);
    }
  }
  plat::UseRealTime();
}

TEST(Tween, InterpolatesEveryComponentWhenSetDirectly) {
  plat::SetTestTime(7000);
  Tween t;
  t.from[0] = 0;   t.to[0] = 1;      // alpha
  t.from[1] = 1;   t.to[1] = 0;      // falls
  t.from[2] = -8;  t.to[2] = 8;
  t.from[3] = 5;   t.to[3] = 5;
  t.duration = 400;
  // start 0 with running set means the first Evaluate takes the current time, 7000, as its start.
  t.start = 0;
  t.running = true;
  bool done = true;
  EXPECT_EQ(Eval(t, &done), (Value{0, 1, -8, 5}));
  EXPECT_FALSE(done);
  plat::AdvanceTestTime(100);
  // 100 of 400 ms is a quarter of the way: 0 to 0.25, 1 to 0.75, -8 + 16 × 0.25 = -4, and 5 stays
  // at 5.
  EXPECT_EQ(Eval(t, &done), (Value{0.25f, 0.75f, -4, 5}));
  EXPECT_FALSE(done);
  plat::AdvanceTestTime(300);
  EXPECT_EQ(Eval(t, &done), (Value{1, 0, 8, 5}));
  EXPECT_TRUE(done);
  plat::UseRealTime();
}

TEST(Tween, StartScalarRestartsAFinishedTweenAndClearsOtherComponents) {
  plat::SetTestTime(2000);
  Tween t;
  // Leftovers in the other components, which StartScalar must zero in both from and to.
  t.from[1] = 9; t.to[1] = 9; t.to[2] = 3; t.from[3] = -1;
  t.StartScalar(100, 0.0f, 1.0f);
  bool done = false;
  Eval(t, &done);
  plat::AdvanceTestTime(100);
  EXPECT_EQ(Eval(t, &done), (Value{1, 0, 0, 0}));
  EXPECT_TRUE(done);

  plat::AdvanceTestTime(5000);
  t.StartScalar(200, 1.0f, 0.0f);
  EXPECT_TRUE(t.running);
  // Restarting puts start back to 0 until the next Evaluate, which happens at 2000 + 100 + 5000 =
  // 7100.
  EXPECT_EQ(t.start, 0u);
  EXPECT_EQ(Eval(t, &done), (Value{1, 0, 0, 0}));
  EXPECT_FALSE(done);
  EXPECT_EQ(t.start, 7100u);
  plat::AdvanceTestTime(50);
  // 50 of 200 ms: 1 + (0 - 1) × 0.25 = 0.75.
  EXPECT_FLOAT_EQ(Eval(t, &done)[0], 0.75f);
  plat::UseRealTime();
}

TEST(Tween, CopiesCarryTheClockAndRunIndependently) {
  plat::SetTestTime(30000);
  Tween a;
  a.StartScalar(1000, 0.0f, 100.0f);
  bool done = false;
  Eval(a, &done);
  plat::AdvanceTestTime(200);
  Tween b = a;  // a copy of a running tween keeps its start time
  EXPECT_EQ(b.start, 30000u);
  // The copy measures from the original's start of 30000, so at 30200 it gives 0 + 100 × 200 /
  // 1000 = 20.
  EXPECT_FLOAT_EQ(Eval(b, &done)[0], 20.0f);
  plat::AdvanceTestTime(800);
  EXPECT_FLOAT_EQ(Eval(b, &done)[0], 100.0f);
  EXPECT_TRUE(done);
  EXPECT_FALSE(b.running);
  EXPECT_TRUE(a.running) << "finishing the copy leaves the original running";
  plat::UseRealTime();
}

}  // namespace

namespace {

TEST(TruncateToInt, TruncatesTowardZeroAndClampsTheRest) {
  struct C {
    float in;
    std::int32_t out;
  };
  const C kCases[] = {
      {0.0f, 0},
      {254.99f, 254},
      {-0.9f, 0},
      {-1.5f, -1},
      {2147483520.0f, 2147483520},  // the largest float below 2^31
      {2147483648.0f, INT32_MAX},
      {1e30f, INT32_MAX},
      {-2147483648.0f, INT32_MIN},
      {-1e30f, INT32_MIN},
      {std::numeric_limits<float>::infinity(), INT32_MAX},
      {-std::numeric_limits<float>::infinity(), INT32_MIN},
      {std::numeric_limits<float>::quiet_NaN(), 0},
  };
  // 2147483648.0f is 2^31, one past INT32_MAX, so it clamps, and NaN gives 0.
  for (const C& c : kCases) EXPECT_EQ(TruncateToInt(c.in), c.out) << c.in;
}

}  // namespace
