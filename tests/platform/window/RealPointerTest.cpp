// The cursor on a real X display: where another program puts the pointer
// is where the layer answers it is, with no event drained in between; our
// own warps read back the same way.
#include <gtest/gtest.h>

#include <SDL.h>

#include "GfxTestSupport.h"
#include "Input.h"
#include "OutsideX11.h"
#include "SdlEvents.h"
#include "Window.h"
#include "X11Pointer.h"

namespace {

POINT ClientCursor(HWND hwnd) {
  POINT p{-1, -1};
  EXPECT_TRUE(GetCursorPos(&p));
  EXPECT_TRUE(ScreenToClient(hwnd, &p));
  return p;
}

void DrainAll() {
  MSG m;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
}

TEST(RealPointer, FollowsWarpsByAnotherProgram) {
  if (!outsidex11::Available()) GTEST_SKIP() << "needs an X display (run under xvfb-run)";
  gfxtest::TestWindow w(200, 100);
  DrainAll();

  // Our own warp, as the quit dialog's glide makes it, reads back at once.
  POINT own{10, 12};
  ASSERT_TRUE(ClientToScreen(w.hwnd, &own));
  ASSERT_TRUE(SetCursorPos(own.x, own.y));
  POINT p = ClientCursor(w.hwnd);
  EXPECT_EQ(p.x, 10);
  EXPECT_EQ(p.y, 12);

  struct Case {
    LONG x, y;
    bool drained;  // events drained between the warp and the question
  };
  for (const Case& c : {Case{40, 20, false}, Case{150, 70, true}, Case{199, 0, false}, Case{3, 99, true}}) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
    POINT target{c.x, c.y};
    ASSERT_TRUE(ClientToScreen(w.hwnd, &target));
    ASSERT_TRUE(outsidex11::WarpPointer(target.x, target.y));
    if (c.drained) DrainAll();
    p = ClientCursor(w.hwnd);
    EXPECT_EQ(p.x, c.x);
    EXPECT_EQ(p.y, c.y);
  }

  // Outside the window too: the screen position, not the last one inside.
  POINT corner{0, 0};
  ASSERT_TRUE(ClientToScreen(w.hwnd, &corner));
  ASSERT_TRUE(outsidex11::WarpPointer(corner.x + 400, corner.y + 300));
  DrainAll();
  POINT screen{};
  ASSERT_TRUE(GetCursorPos(&screen));
  EXPECT_EQ(screen.x, corner.x + 400);
  EXPECT_EQ(screen.y, corner.y + 300);
}

// A still pointer costs no round trip to the server while it rests in the
// window, and one a frame at most while it rests elsewhere; a move is seen
// at once either way.
TEST(RealPointer, IsAskedOfTheServerOnlyWhenItMayHaveMoved) {
  if (!outsidex11::Available()) GTEST_SKIP() << "needs an X display (run under xvfb-run)";
  gfxtest::TestWindow w(200, 100);
  DrainAll();
  auto warp = [&](LONG x, LONG y) {
    POINT target{x, y};
    ASSERT_TRUE(ClientToScreen(w.hwnd, &target));
    ASSERT_TRUE(outsidex11::WarpPointer(target.x, target.y));
  };
  constexpr int kFrames = 30;

  warp(50, 40);
  DrainAll();
  std::uint64_t before = plat::X11PointerQueries();
  for (int frame = 0; frame < kFrames; ++frame) {
    DrainAll();
    for (int call = 0; call < 3; ++call) {
      POINT p = ClientCursor(w.hwnd);
      EXPECT_EQ(p.x, 50);
      EXPECT_EQ(p.y, 40);
    }
  }
  EXPECT_LE(plat::X11PointerQueries() - before, 1u);

  // Moved by another program while the answer was kept.
  warp(120, 60);
  POINT p = ClientCursor(w.hwnd);
  EXPECT_EQ(p.x, 120);
  EXPECT_EQ(p.y, 60);

  // Outside the window nothing tells of a move: once a frame.
  warp(400, 300);
  DrainAll();
  before = plat::X11PointerQueries();
  for (int frame = 0; frame < kFrames; ++frame) {
    DrainAll();
    for (int call = 0; call < 3; ++call) {
      p = ClientCursor(w.hwnd);
      EXPECT_EQ(p.x, 400);
      EXPECT_EQ(p.y, 300);
    }
  }
  EXPECT_GE(plat::X11PointerQueries() - before, 1u);
  EXPECT_LE(plat::X11PointerQueries() - before, static_cast<std::uint64_t>(kFrames));
}

// A tap, and then another program moves the pointer before the frame: the
// frame sees the tap where it was made, though the display already has the
// pointer elsewhere; the next frame follows the pointer there.
TEST(RealPointer, AFrameWithAPressSeesThePointerOfThePress) {
  if (!outsidex11::Available()) GTEST_SKIP() << "needs an X display (run under xvfb-run)";
  gfxtest::TestWindow w(200, 100);
  DrainAll();
  plat::ReleaseAllKeys();
  const Uint32 sdlId = SDL_GetWindowID(plat::AcquireSdlWindow(w.hwnd).get());
  for (bool down : {true, false}) {
    SDL_Event e = sdltest::ButtonEvent(sdlId, down, 30, 40);
    ASSERT_EQ(SDL_PushEvent(&e), 1);
  }
  POINT away{150, 70};
  ASSERT_TRUE(ClientToScreen(w.hwnd, &away));
  ASSERT_TRUE(outsidex11::WarpPointer(away.x, away.y));

  DrainAll();
  EXPECT_LT(GetAsyncKeyState(VK_LBUTTON), 0) << "the tap is seen";
  POINT p = ClientCursor(w.hwnd);
  EXPECT_EQ(p.x, 30);
  EXPECT_EQ(p.y, 40);

  DrainAll();
  EXPECT_GE(GetAsyncKeyState(VK_LBUTTON), 0);
  p = ClientCursor(w.hwnd);
  EXPECT_EQ(p.x, 150);
  EXPECT_EQ(p.y, 70);
}

}  // namespace
