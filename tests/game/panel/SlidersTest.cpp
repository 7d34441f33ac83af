// The panel's sliders in the running scene: a grab, the drag that follows
// the cursor from 100 ms on, the release, the window size, and the thumbs
// the layout puts back where the value came from.
#include <cmath>
#include <functional>
#include <vector>

#include "PanelFixture.h"
#include "PanelSliders.h"
#include "WindowArea.h"

namespace {

using paneltest::kScript;
using paneltest::PanelFixture;

class PanelSlider : public PanelFixture {};

TEST_F(PanelSlider, DragFollowsTheThumbsLeftEdgeFrom100MsOn) {
  ASSERT_TRUE(Start(kScript));
  Open();
  // The Contrast thumb stands at 592 for 1.0; grabbed 8 px into it.
  PointAt(POINT{600, 40});
  EXPECT_EQ(Panel().sliderParts[0]->state, 1);
  Down(VK_LBUTTON);
  Step();
  const DWORD grabbed = Now();
  EXPECT_EQ(Panel().grabOffset, 8);
  EXPECT_EQ(Panel().sliderParts[0]->state, 2);
  MoveCursor(640, 300);  // y does not matter
  SetTime(grabbed + 50);
  Frame();
  EXPECT_EQ(Panel().contrast, 1.0f);
  SetTime(grabbed + 100);
  Frame();
  EXPECT_FLOAT_EQ(Panel().contrast, 0.5f + 88.0f / 96.0f);
  // Far beyond the end the setting stays at 1.5.
  MoveCursor(790, 300);
  Step();
  EXPECT_FLOAT_EQ(Panel().contrast, 1.5f);
  // The release frame still writes from its cursor, then ends the drag.
  MoveCursor(560, 300);
  Up(VK_LBUTTON);
  Step();
  EXPECT_FLOAT_EQ(Panel().contrast, 0.5f + 8.0f / 96.0f);
  EXPECT_TRUE(Panel().commands.none());
  EXPECT_EQ(title->currentBlock, 0);
  // The layout moved the thumb to the value.
  Step();
  EXPECT_FLOAT_EQ(Panel().sliderParts[0]->quad.position[0], 552.0f);
}

TEST_F(PanelSlider, QuickClickWritesOnceWhenThe100MsHavePassed) {
  ASSERT_TRUE(Start(kScript));
  Open();
  // The Delay thumb (column W - 512) at 500 ms.
  const POINT at = PartCentre(25);
  PointAt(at);
  Down(VK_LBUTTON);
  Step();
  Up(VK_LBUTTON);
  MoveCursor(at.x + 30, at.y);
  Step();
  EXPECT_EQ(Panel().effects.echo.Delay, 500.0f);
  Wait(100);
  Frame();
  EXPECT_GT(Panel().effects.echo.Delay, 500.0f);
  EXPECT_TRUE(Panel().commands.none());
}

TEST_F(PanelSlider, SlidingOntoAThumbWithTheButtonHeldGrabsIt) {
  ASSERT_TRUE(Start(kScript));
  Open();
  MoveCursor(100, 100);
  Down(VK_LBUTTON);
  Step();
  PointAt(PartCentre(23));  // WetDryMix
  EXPECT_TRUE(Panel().commands.test(22));
  Up(VK_LBUTTON);
  Wait(100);
  Frame();
  EXPECT_TRUE(Panel().commands.none());
}

// Every slider: the value written for t, then the thumb the layout places
// from it stands at x0 + travel t (integer settings: within one step below).
TEST_F(PanelSlider, LayoutPutsEveryThumbBackWhereTheValueCameFrom) {
  ASSERT_TRUE(Start(kScript));
  const FullScreenSize full{GetSystemMetrics(SM_CXFULLSCREEN), GetSystemMetrics(SM_CYFULLSCREEN)};
  ASSERT_GT(full.width, 640);
  ASSERT_GT(full.height, 480);
  for (const PanelSliderRow& s : kPanelSliders) {
    const PanelColumn& c = kPanelColumns[s.column];
    const float x0 = 800.0f - c.fromRight;
    float step = 0.0f;  // the t one integer value spans
    if (s.bit >= 11 && s.bit <= 13) step = 1.0f / 31.875f;
    if (s.bit == 37) step = 1.0f / 19.0f;
    if (s.bit == 38) step = 1.0f / 1799.0f;
    if (s.bit == kBitWindowWidth) step = 1.0f / static_cast<float>(full.width - 640);
    if (s.bit == kBitWindowHeight) step = 1.0f / static_cast<float>(full.height - 480);
    for (float t : {0.0f, 0.25f, 0.5f, 0.8f, 1.0f}) {
      OptionsPanel& p = Panel();
      WritePanelSlider(p, s.bit, t, full);
      title->RefreshLayout();
      const float x = p.sliderParts[s.thumb]->quad.position[0];
      const float want = x0 + c.travel * t;
      if (step == 0.0f) {
        EXPECT_NEAR(x, want, 2e-3f) << "bit " << s.bit << " t " << t;
      } else {
        EXPECT_LE(x, want + 2e-3f) << "bit " << s.bit << " t " << t;
        EXPECT_GT(x, want - c.travel * step - 2e-3f) << "bit " << s.bit << " t " << t;
      }
    }
  }
}

// The thumb of an integer setting stands at the lowest place of its value;
// a click on it without moving (the grab offset truncated) writes the same
// value again, whichever pixel of the thumb is clicked.
TEST_F(PanelSlider, ClickWithoutMovingKeepsAnIntegerSetting) {
  ASSERT_TRUE(Start(kScript));
  Open();
  struct Row {
    int bit;
    // The ends, and values whose lowest place computed back in single
    // precision falls just short of them.
    std::vector<std::uint32_t> values;
    std::function<std::uint32_t()> read;
    std::function<void(std::uint32_t)> write;
  };
  OptionsPanel& p = Panel();
  const Row rows[] = {
      {11, {0, 3, 4, 15, 16, 28, 31}, [&] { return (p.addColour >> 16) & 0xFFu; },
       [&](std::uint32_t v) { p.addColour = v << 16; }},
      {37, {1, 3, 8, 15, 18, 20}, [&] { return p.effects.limiter.Release; },
       [&](std::uint32_t v) { p.effects.limiter.Release = v; }},
  };
  for (const Row& r : rows) {
    const std::size_t thumb = PanelSliderOfBit(r.bit)->thumb;
    for (std::uint32_t v : r.values) {
      r.write(v);
      MoveCursor(10, 590);
      Step();
      const CQuad& q = p.sliderParts[thumb]->quad;
      const int x = static_cast<int>(q.position[0] + q.corners[3][0] - 1);
      MoveCursor(x, static_cast<int>(q.position[1] + 4));
      Step();
      Down(VK_LBUTTON);
      Step();
      Up(VK_LBUTTON);
      Wait(100);
      Frame();
      ASSERT_TRUE(p.commands.none());
      EXPECT_EQ(r.read(), v) << "bit " << r.bit;
    }
  }
}

// The usable desktop area is kept between window events; the desktop's
// panels can change without one, so a window-size drag asks the display
// once as it starts. A still panel, and the drag of any other slider,
// never ask.
TEST_F(PanelSlider, WindowSizeDragAsksForTheUsableAreaOnceAsItStarts) {
  ASSERT_TRUE(Start(kScript));
  Open();
  struct Case {
    const char* what;
    std::size_t thumb;
    int bit;
    bool asks;
  };
  for (const Case& c : {Case{"Contrast", 0, 9, false}, Case{"WindowWidth", 40, kBitWindowWidth, true},
                        Case{"WindowHeight", 41, kBitWindowHeight, true}}) {
    SCOPED_TRACE(c.what);
    const POINT at = PartCentre(c.thumb);
    PointAt(at);
    Step();
    const std::uint64_t still = plat::UsableAreaQueries();
    for (int n = 0; n < 10; ++n) Step();
    EXPECT_EQ(plat::UsableAreaQueries(), still) << "a still panel asked";
    Down(VK_LBUTTON);
    Step();
    ASSERT_TRUE(Panel().commands.test(static_cast<std::size_t>(c.bit)));
    // The grab, then frames of the drag with the button held.
    Wait(100);
    Frame();
    for (int n = 0; n < 10; ++n) Step();
    EXPECT_EQ(plat::UsableAreaQueries() - still, c.asks ? 1u : 0u);
    Up(VK_LBUTTON);
    Step();
    ASSERT_TRUE(Panel().commands.none());
    // The release may have resized the window by a pixel; the next case
    // starts at the virtual size.
    if (ClientWidth != 800 || ClientHeight != 600) {
      GetGame().ResizeWindow(800, 600);
      ClientWidth = Panel().windowWidth = 800;
      ClientHeight = Panel().windowHeight = 600;
    }
    Step();
  }
}

TEST_F(PanelSlider, WindowSizeChangesOnceOnRelease) {
  ASSERT_TRUE(Start(kScript));
  const int fullWidth = GetSystemMetrics(SM_CXFULLSCREEN);
  ASSERT_GT(fullWidth, 700);
  Open();
  const POINT at = PartCentre(40);  // WindowWidth, at 800
  PointAt(at);
  Down(VK_LBUTTON);
  Step();
  ASSERT_TRUE(Panel().commands.test(39));
  const int grab = Panel().grabOffset;
  // To the left end: 640 wide.
  MoveCursor(416 + grab, at.y);
  Wait(100);
  Frame();
  EXPECT_EQ(Panel().windowWidth, 640);
  EXPECT_EQ(ClientWidth, 800);
  EXPECT_EQ(GetGame().device.presentParams.BackBufferWidth, 800u);
  Up(VK_LBUTTON);
  Step();
  EXPECT_EQ(ClientWidth, 640);
  EXPECT_EQ(ClientHeight, 600);
  EXPECT_EQ(GetGame().device.presentParams.BackBufferWidth, 640u);
  RECT r{};
  GetClientRect(GetGame().hwnd, &r);
  EXPECT_EQ(r.right, 640);
  // Reset brings the virtual size back.
  Step();
  EXPECT_EQ(Panel().buttons[kButtonReset]->state, 0);
  const PanelPlacement reset = PanelButtonPlacement(kButtonReset, 800);
  // The client is narrower than the virtual screen now: client pixels are
  // virtual pixels times 0.8.
  MoveCursor(static_cast<int>((reset.x + 64) * 0.8f), 16);
  Step();
  Down(VK_LBUTTON);
  Step();
  Up(VK_LBUTTON);
  Wait(100);
  Frame();
  EXPECT_EQ(ClientWidth, 800);
  EXPECT_EQ(Panel().windowWidth, 800);
  EXPECT_EQ(GetGame().device.presentParams.BackBufferWidth, 800u);
  if (ClientWidth != 800) {
    GetGame().ResizeWindow(800, 600);
    ClientWidth = 800;
    ClientHeight = 600;
  }
}

}  // namespace
