/*
 * Checks the key wrapper against the test platform's key and clock state. IsTriggered reports a
 * press once, and IsRepeated reports it at once and then every 100 ms while held. IsDown accepts
 * either side of a modifier. Key state set through plat is shared between tests, so TearDown
 * releases every key.
 */
#include <gtest/gtest.h>

#include "Key.h"
#include "Input.h"
#include "Timer.h"

namespace {

class KeyTest : public ::testing::Test {
 protected:
  void TearDown() override { plat::ReleaseAllKeys(); }
};

TEST_F(KeyTest, TriggeredOnlyOnThePressEdge) {
  CKey key(VK_SPACE);
  EXPECT_FALSE(key.IsTriggered());
  plat::SetKeyDown(VK_SPACE, true);
  EXPECT_TRUE(key.IsTriggered());
  EXPECT_FALSE(key.IsTriggered());
  EXPECT_FALSE(key.IsTriggered());
  plat::SetKeyDown(VK_SPACE, false);
  EXPECT_FALSE(key.IsTriggered());
  plat::SetKeyDown(VK_SPACE, true);
  EXPECT_TRUE(key.IsTriggered());
}

// Only the state seen at each poll counts, so a press released before the poll is missed.
TEST_F(KeyTest, PressAndReleaseBetweenPollsIsNotSeen) {
  CKey key(VK_RETURN);
  plat::SetKeyDown(VK_RETURN, true);
  plat::SetKeyDown(VK_RETURN, false);
  EXPECT_FALSE(key.IsTriggered());
}

TEST_F(KeyTest, RepeatsEvery100MsAcrossTheTimerWrap) {
  CKey key(VK_LBUTTON);
  DWORD now = 0xFFFFFFF0u;  // the difference must be taken modulo 2^32
  plat::SetKeyDown(VK_LBUTTON, true);
  EXPECT_TRUE(key.IsRepeated(now));         // first poll of a press
  EXPECT_FALSE(key.IsRepeated(now + 50));
  EXPECT_FALSE(key.IsRepeated(now + 99));
  EXPECT_TRUE(key.IsRepeated(now + 100));   // crosses 2^32
  EXPECT_FALSE(key.IsRepeated(now + 150));
  EXPECT_TRUE(key.IsRepeated(now + 200));
  plat::SetKeyDown(VK_LBUTTON, false);
  EXPECT_FALSE(key.IsRepeated(now + 210));
  // Releasing clears the stamp, so the next press repeats at once instead of waiting out the
  // interval.
  EXPECT_EQ(key.stamp, 0u);
  plat::SetKeyDown(VK_LBUTTON, true);
  EXPECT_TRUE(key.IsRepeated(now + 220));   // released once: at once again
}

TEST_F(KeyTest, LatchAndRepeatAreIndependent) {
  CKey key(VK_NEXT);
  plat::SetKeyDown(VK_NEXT, true);
  // Polling the repeat does not use up the press edge, nor the other way round.
  EXPECT_TRUE(key.IsRepeated(5000));
  EXPECT_TRUE(key.IsTriggered());
  EXPECT_FALSE(key.IsTriggered());
  EXPECT_TRUE(key.IsRepeated(5100));
}

TEST_F(KeyTest, EitherSideModifierCounts) {
  CKey ctrl(VK_CONTROL);
  plat::SetKeyDown(VK_RCONTROL, true);
  EXPECT_TRUE(ctrl.IsDown());
  plat::SetKeyDown(VK_LCONTROL, true);
  plat::SetKeyDown(VK_RCONTROL, false);
  EXPECT_TRUE(ctrl.IsDown());
  plat::SetKeyDown(VK_LCONTROL, false);
  EXPECT_FALSE(ctrl.IsDown());
}

TEST(Timer, RealClockStartsFarFromZeroAndTestClockOverrides) {
  plat::UseRealTime();
  EXPECT_GT(timeGetTime(), 100000u);
  // The test clock is 32 bits wide: 0xFFFFFFFF + 2 wraps to 1.
  plat::SetTestTime(0xFFFFFFFFu);
  plat::AdvanceTestTime(2);
  EXPECT_EQ(timeGetTime(), 1u);
  plat::UseRealTime();
}

}  // namespace
