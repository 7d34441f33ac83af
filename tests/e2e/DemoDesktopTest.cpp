// The demo story driven as a real desktop drives it: taps whose press and
// release arrive between two frames (a touchpad's tap-to-click, xdotool,
// remote desktops) and a pointer moved by another program. The tests share
// one running game, in their order; each ends at the start block.
#include <gtest/gtest.h>

#include <SDL.h>

#include "DemoPlayer.h"
#include "OutsideX11.h"
#include "SdlEvents.h"
#include "Window.h"

namespace e2e {
namespace {

struct Rect {
  int x0, y0, x1, y1;
};
// Where the story puts its choice buttons (demo/Txt/main.txt).
constexpr Rect kChoiceA{60, 170, 540, 226};
constexpr Rect kChoiceB{60, 250, 540, 306};
// A point over no button in any block.
constexpr int kNowhereX = 700, kNowhereY = 60;

class DemoDesktop : public ::testing::Test {
 protected:
  void SetUp() override {
    player = DemoPlayer::Get();
    ASSERT_NE(player, nullptr);
    ASSERT_FALSE(player->Quit());
    start = player->BlockLabelled(L"start");
    ASSERT_GE(start, 0);
    ASSERT_EQ(player->Block(), start);
  }
  void TearDown() override {
    if (player) {
      EXPECT_EQ(player->ErrorLog(), "");
    }
  }
  // The press and the release both wait for the same drain.
  void Tap(int x, int y) {
    player->MoveMouse(x, y);
    const Uint32 window = SDL_GetWindowID(plat::AcquireSdlWindow(GetGame().hwnd).get());
    for (bool down : {true, false}) {
      SDL_Event e = sdltest::ButtonEvent(window, down, x, y);
      SDL_PushEvent(&e);
    }
    player->Step();
  }
  void JumpTo(int block) {
    CTitle& t = player->Title();
    t.pendingJump = block;
    t.AdvanceToNextBlock(FloatPoint{0, 0});
    ASSERT_EQ(player->Block(), block);
  }

  DemoPlayer* player = nullptr;
  int start = -1;
};

// A tap completes the text, the next leaves the block: one step each.
TEST_F(DemoDesktop, QuickTapsCompleteTheTextAndAdvanceTheStoryOnce) {
  CTitle& t = player->Title();
  const int arrival = player->BlockLabelled(L"arrival");
  ASSERT_GE(arrival, 0);
  if (!t.pulse.textComplete) {
    Tap(kNowhereX, kNowhereY);
    EXPECT_TRUE(player->RunUntil([&] { return t.pulse.textComplete; }, kCompletedWithinMs))
        << "the tap did not complete the text";
  }
  Tap(kNowhereX, kNowhereY);
  EXPECT_TRUE(player->RunUntilBlock(arrival)) << "the tap did not advance the story";
  player->Run(200);
  EXPECT_EQ(player->Block(), arrival);
  EXPECT_FALSE(t.pulse.textComplete) << "one tap acted twice";
  JumpTo(start);
}

// On the choice, a pointer warped onto a button by another program and
// left there shows the button's hover skin, with no motion of our own.
TEST_F(DemoDesktop, APointerWarpedByAnotherProgramShowsTheHoverSkin) {
  if (!outsidex11::Available()) GTEST_SKIP() << "needs an X display (run under xvfb-run)";
  CTitle& t = player->Title();
  const int choice = player->BlockLabelled(L"choice");
  ASSERT_GE(choice, 0);
  player->MoveMouse(kNowhereX, kNowhereY);
  JumpTo(choice);
  player->Run(400);
  ASSERT_FALSE(t.buttons.buttonHovered);
  const Screen plain = player->Capture();

  POINT onA{300, 198};
  ASSERT_TRUE(ClientToScreen(GetGame().hwnd, &onA));
  ASSERT_TRUE(outsidex11::WarpPointer(onA.x, onA.y));
  // The pointer is the X server's: it reaches the player in real time.
  EXPECT_TRUE(player->RunUntilRealTime([&] { return t.buttons.buttonHovered; })) << "the warped pointer hovers nothing";
  player->Run(30);
  const Screen hovered = player->Capture();
  EXPECT_GT(DifferingPixels(plain, hovered, kChoiceA.x0, kChoiceA.y0, kChoiceA.x1, kChoiceA.y1, 16), 500);
  EXPECT_LT(DifferingPixels(plain, hovered, kChoiceB.x0, kChoiceB.y0, kChoiceB.x1, kChoiceB.y1, 16), 50);

  player->MoveMouse(kNowhereX, kNowhereY);
  JumpTo(start);
}

}  // namespace
}  // namespace e2e
