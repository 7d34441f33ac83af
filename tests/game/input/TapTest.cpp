// Clicks and key taps delivered as window events, the way a touchpad's
// tap-to-click and fast clickers deliver them: a press and its release
// often arrive between two frames.
#include <SDL.h>

#include <vector>

#include "InputFixture.h"
#include "SdlEvents.h"

namespace {

using inputtest::Block;
using inputtest::Header;
using inputtest::InputFixture;
using inputtest::PlainBlocks;

class TapTest : public InputFixture {
 protected:
  static Uint32 WindowId() { return SDL_GetWindowID(plat::AcquireSdlWindow(GetGame().hwnd).get()); }
  static SDL_Event Button(bool down) { return sdltest::ButtonEvent(WindowId(), down, 700, 60); }
  static SDL_Event PageDown(bool down) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.windowID = WindowId();
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.scancode = SDL_SCANCODE_PAGEDOWN;
    e.key.keysym.sym = SDLK_PAGEDOWN;
    return e;
  }
  // The events arrive together, then one frame drains them.
  void StepWith(std::vector<SDL_Event> events) {
    for (SDL_Event& e : events) ASSERT_EQ(SDL_PushEvent(&e), 1);
    Step();
  }
  void SetUp() override {
    InputFixture::SetUp();
    ASSERT_TRUE(Start(Block(Header("-1", 0, "start")) + PlainBlocks(1, 5)));
    MoveCursor(700, 60);
    Step();
  }
};

TEST_F(TapTest, APressAndReleaseBetweenTwoFramesAdvancesOnce) {
  for (bool key : {false, true}) {
    SCOPED_TRACE(key ? "Page Down" : "left button");
    const int from = title->currentBlock;
    StepWith({key ? PageDown(true) : Button(true), key ? PageDown(false) : Button(false)});
    EXPECT_EQ(title->currentBlock, from + 1);
    for (int i = 0; i < 5; ++i) Step();
    EXPECT_EQ(title->currentBlock, from + 1) << "the tap is one press";
    EXPECT_GE(GetAsyncKeyState(key ? VK_NEXT : VK_LBUTTON), 0) << "and is let go the frame after";
  }
}

// Each tap is a click of its own: the second waits until a frame has seen
// the button up, then is a press in the frame after.
TEST_F(TapTest, TwoTapsBetweenTwoFramesAreTwoPresses) {
  StepWith({Button(true), Button(false), Button(true), Button(false)});
  EXPECT_EQ(title->currentBlock, 1);
  Step();
  EXPECT_GE(GetAsyncKeyState(VK_LBUTTON), 0) << "a frame sees the button up between the taps";
  EXPECT_EQ(title->currentBlock, 1);
  Step();
  EXPECT_EQ(title->currentBlock, 2) << "the second tap";
  for (int i = 0; i < 5; ++i) Step();
  EXPECT_EQ(title->currentBlock, 2) << "and no more";
  // The next tap in a frame of its own is a press again.
  StepWith({Button(true), Button(false)});
  EXPECT_EQ(title->currentBlock, 3);
}

TEST_F(TapTest, AHeldButtonIsOnePressUntilItsReleaseArrives) {
  StepWith({Button(true)});
  EXPECT_EQ(title->currentBlock, 1);
  for (int i = 0; i < 5; ++i) {
    Step();
    EXPECT_LT(GetAsyncKeyState(VK_LBUTTON), 0);
  }
  EXPECT_EQ(title->currentBlock, 1);
  StepWith({Button(false)});
  EXPECT_GE(GetAsyncKeyState(VK_LBUTTON), 0) << "a release after a held press counts in its own frame";
  EXPECT_EQ(title->currentBlock, 1);
  StepWith({Button(true)});
  EXPECT_EQ(title->currentBlock, 2);
}

}  // namespace
