// The hotkeys and commands that change the process-wide window: full screen
// and back, and Alt+F4, which destroys the window and so runs last.
#include "InputFixture.h"

namespace {

using inputtest::Block;
using inputtest::Header;
using inputtest::InputFixture;

class WindowTest : public InputFixture {
 protected:
  bool DeviceWindowed() { return GetGame().device.presentParams.Windowed != FALSE; }
};

TEST_F(WindowTest, AltEnterHeldTogglesFullScreenEvery100Ms) {
  ASSERT_TRUE(Start(Block(Header("-2", 0, "start"), {"msg Hello"})));
  // A stale flag must not survive the switch: it follows the device.
  title->windowed = false;
  // Enter first, then Alt: the toggle comes with Enter's next repeat.
  Down(VK_RETURN);
  Frame();
  Wait(50);
  Down(VK_MENU);
  Frame();
  EXPECT_TRUE(DeviceWindowed());
  Wait(50);
  Frame();
  EXPECT_FALSE(FullscreenRequest);
  EXPECT_FALSE(DeviceWindowed());
  EXPECT_EQ(title->windowed, DeviceWindowed());
  EXPECT_EQ(ClientWidth, static_cast<int>(GetGame().device.presentParams.BackBufferWidth));
  EXPECT_EQ(ClientHeight, static_cast<int>(GetGame().device.presentParams.BackBufferHeight));
  EXPECT_EQ(plat::CurrentCursorId(), 32512);  // IDC_ARROW after the wait cursor
  Wait(50);
  Frame();
  EXPECT_FALSE(DeviceWindowed());
  Wait(50);
  Frame();
  Up(VK_RETURN);
  Up(VK_MENU);
  EXPECT_TRUE(DeviceWindowed());
  EXPECT_TRUE(title->windowed);
  EXPECT_EQ(ClientWidth, titletest::kWidth);
  EXPECT_EQ(ClientHeight, titletest::kHeight);
}

TEST_F(WindowTest, FullScreenButtonsActOnlyInTheOtherMode) {
  // -6 goes full screen from a window, -5 comes back; each is inert otherwise.
  ASSERT_TRUE(Start(Block(Header("-2", 0, "start"),
                          {"img 100 100 choiceA1.png choiceA2.png choiceA3.png -5 0 choiceB1.png",
                           "img 100 300 choiceA1.png choiceA2.png choiceA3.png -6 0 choiceB1.png"})));
  ClickButton(150, 120);
  EXPECT_TRUE(DeviceWindowed());
  MoveCursor(0, 0);
  Step();
  EXPECT_EQ(TextureOf(0), "choiceB1.png") << "-5 shows its skin while windowed";
  EXPECT_EQ(TextureOf(1), "choiceA1.png");

  ClickButton(150, 320);
  EXPECT_FALSE(DeviceWindowed());
  EXPECT_FALSE(title->windowed);
  EXPECT_EQ(ClientWidth, static_cast<int>(GetGame().device.presentParams.BackBufferWidth));
  MoveCursor(0, 0);
  Step();
  EXPECT_EQ(TextureOf(0), "choiceA1.png");
  EXPECT_EQ(TextureOf(1), "choiceB1.png") << "-6 shows its skin while full screen";

  float c[8];
  QuadAt(1).GetScreenCorners(c);
  ClickButton(static_cast<int>(c[0]) + 10, static_cast<int>(c[1]) + 10);
  EXPECT_FALSE(DeviceWindowed()) << "-6 while full screen";

  QuadAt(0).GetScreenCorners(c);
  ClickButton(static_cast<int>(c[0]) + 10, static_cast<int>(c[1]) + 10);
  EXPECT_TRUE(DeviceWindowed());
  EXPECT_TRUE(title->windowed);
  EXPECT_EQ(ClientWidth, titletest::kWidth);
}

// Destroys the window: must stay the last test of this binary.
TEST_F(WindowTest, AltF4DestroysTheWindowAndEndsTheFrame) {
  ASSERT_TRUE(Start(Block(Header("-2", 0, "start"), {"msg Hello"})));
  HWND hwnd = GetGame().hwnd;
  ASSERT_TRUE(IsWindow(hwnd));
  Down(VK_F1 + 3);
  Down(VK_MENU);
  Down(VK_ESCAPE);
  Wait(16);
  title->Update();
  EXPECT_FALSE(IsWindow(hwnd));
  EXPECT_FALSE(QuitConfirmShown) << "the frame went on after Alt+F4";
  EXPECT_FALSE(title->messageWindow.windowHidden);
}

}  // namespace
