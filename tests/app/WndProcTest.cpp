#include <gtest/gtest.h>

#include "Config.h"
#include "WndProc.h"
#include "Window.h"

namespace {

TEST(WndProc, MessageTable) {
  MouseWheelDelta = 0;
  QuitConfirmShown = false;
  HWND hwnd = nullptr;

  // Wheel: the signed high word of wParam.
  WndProc(hwnd, WM_MOUSEWHEEL, static_cast<WPARAM>(static_cast<std::uint16_t>(-240)) << 16, 0);
  EXPECT_EQ(MouseWheelDelta, -240);
  WndProc(hwnd, WM_MOUSEWHEEL, static_cast<WPARAM>(120) << 16, 0);
  EXPECT_EQ(MouseWheelDelta, 120);

  // The close box only asks for confirmation.
  EXPECT_EQ(WndProc(hwnd, WM_CLOSE, 0, 0), 0);
  EXPECT_TRUE(QuitConfirmShown);

  for (UINT msg : {WM_TIMER, WM_SYSKEYDOWN, WM_SYSKEYUP}) EXPECT_EQ(WndProc(hwnd, msg, 0, 0), 0);

  int code = -1;
  plat::TakeQuitMessage(code);
  EXPECT_EQ(WndProc(hwnd, WM_DESTROY, 0, 0), 0);
  ASSERT_TRUE(plat::TakeQuitMessage(code));
  EXPECT_EQ(code, 0);

  // Sounds are paused and resumed with the focus; without audio this is harmless.
  WndProc(hwnd, WM_ACTIVATE, WA_INACTIVE, 0);
  WndProc(hwnd, WM_ACTIVATE, WA_ACTIVE, 0);
  QuitConfirmShown = false;
}

}  // namespace
