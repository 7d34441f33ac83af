// The panel as built at start-up, its opening and closing, and the pacing
// and order of its commands.
#include <string>

#include "OptionsPanelCommands.h"
#include "PanelFixture.h"

namespace {

using paneltest::kScript;
using paneltest::PanelFixture;

class PanelBuild : public PanelFixture {};

// Checks the layout built at start-up for an 800-pixel-wide client against the placement tables,
// which take that width as a parameter.
TEST_F(PanelBuild, ControlsStandWhereTheTableSaysAt800Pixels) {
  ASSERT_TRUE(Start(kScript));
  OptionsPanel& p = Panel();
  // The panel holds 13 buttons, 70 slider parts and 40 labels; the index loops below rely on these
  // counts.
  ASSERT_EQ(p.buttons.size(), 13u);
  ASSERT_EQ(p.sliderParts.size(), 70u);
  ASSERT_EQ(p.labels.size(), 40u);
  EXPECT_EQ(p.background.position[0], 288.0f);
  EXPECT_EQ(p.background.textureName, L"Default\\color.dds");
  EXPECT_EQ(p.background.diffuse[0], 0xAA000000u);
  for (std::size_t i = 0; i < 13; ++i) {
    const PanelButton& b = *p.buttons[i];
    const PanelPlacement want = PanelButtonPlacement(i, 800);
    EXPECT_EQ(b.background.position[0], want.x) << i;
    EXPECT_EQ(b.background.position[1], want.y) << i;
    EXPECT_EQ(b.background.corners[3][0], want.width) << i;
    EXPECT_EQ(b.background.textureName, L"DefaultGUI");
    // Captions are centred by their text texture's size.
    ASSERT_NE(b.caption.quad, nullptr);
    // A caption's text texture is keyed by its caption text followed by the suffix "guifont".
    EXPECT_EQ(b.caption.quad->textureName, std::wstring(kPanelButtons[i].caption) + L"guifont");
    const float w = b.caption.GetWidth();
    ASSERT_GT(w, 0.0f) << i;
    // Centring example: a 96-pixel button at x with a 40-pixel caption puts the caption at x + (96
    // - 40) / 2 = x + 28.
    EXPECT_FLOAT_EQ(b.caption.quad->position[0], want.x + (want.width - w) / 2.0f) << i;
    EXPECT_FLOAT_EQ(b.caption.quad->position[1], want.y + (want.height - b.caption.GetHeight()) / 2.0f) << i;
  }
  for (std::size_t i = 0; i < 70; ++i) {
    const PanelControl& c = *p.sliderParts[i];
    // IsPanelThumb decides from the index alone whether a part is a thumb or a track.
    EXPECT_EQ(c.name, IsPanelThumb(i) ? L"Slider_Button" : L"Slider_Track") << i;
    EXPECT_EQ(c.quad.position[1], PanelSliderPartPlacement(i, 800).y) << i;
    EXPECT_EQ(c.quad.corners[3][0], PanelSliderPartPlacement(i, 800).width) << i;
  }
  // Tracks stay at the column; thumbs are placed from the values.
  EXPECT_EQ(p.sliderParts[2]->quad.position[0], 544.0f);
  // Part 0, the Contrast thumb, sits 48 pixels right of the 544 column at the default contrast of
  // 1.0, so a thumb's x comes from its value and not from the table.
  EXPECT_EQ(p.sliderParts[0]->quad.position[0], 592.0f);  // contrast 1.0
  for (std::size_t i = 0; i < 40; ++i) {
    ASSERT_NE(p.labels[i]->text.quad, nullptr);
    EXPECT_EQ(p.labels[i]->text.quad->position[0], PanelLabelPlacement(i, 800).x) << i;
    EXPECT_GT(p.labels[i]->text.GetWidth(), 0.0f) << i;
  }
  // The label's text texture is registered exactly once.
  EXPECT_EQ(GetGame().textTextures.count(L"MasteringLimiterguifont"), 1u);
}

class PanelToggle : public PanelFixture {};

// Holding Tab for ten frames opens the panel once; a new tap closes it, and a tap while another
// window is active changes nothing.
TEST_F(PanelToggle, TabTogglesOncePerPressAndOnlyWhenActive) {
  ASSERT_TRUE(Start(kScript));
  Step();
  Down(VK_TAB);
  for (int i = 0; i < 10; ++i) Step();
  EXPECT_TRUE(title->optionsPanel.shown);
  Up(VK_TAB);
  Step();
  Tap(VK_TAB);
  EXPECT_FALSE(title->optionsPanel.shown);
  Focus(false);
  Tap(VK_TAB);
  EXPECT_FALSE(title->optionsPanel.shown);
  Focus(true);
}

TEST_F(PanelToggle, MiddleButtonTogglesUnlessJustOverTheMessageWindow) {
  ASSERT_TRUE(Start(kScript));
  Step();
  Tap(VK_MBUTTON);
  EXPECT_TRUE(title->optionsPanel.shown);
  Tap(VK_MBUTTON);
  EXPECT_FALSE(title->optionsPanel.shown);
  // A middle press within 50 ms of the guard time is ignored, so the panel stays closed.
  Panel().middleButtonGuard = Now();
  Wait(50);
  Down(VK_MBUTTON);
  Frame();
  Up(VK_MBUTTON);
  EXPECT_FALSE(title->optionsPanel.shown);
}

TEST_F(PanelToggle, ClosingReleasesTheClickLatch) {
  ASSERT_TRUE(Start(kScript));
  Open();
  PointAt(Centre(PanelButtonPlacement(kButtonFirstFilter, 800)));
  // Hovering a panel button sets the click latch, which would otherwise keep swallowing the left
  // button after the panel closes.
  EXPECT_TRUE(Panel().clickLatch);
  Tap(VK_TAB);
  EXPECT_FALSE(Panel().clickLatch);
  // With the panel closed the story takes the click again.
  Tap(VK_LBUTTON);
  Tap(VK_LBUTTON);
  EXPECT_EQ(title->currentBlock, 1);
}

class PanelPacing : public PanelFixture {};

TEST_F(PanelPacing, OneClickRunsOnce100MsLaterAndTheStoryStays) {
  ASSERT_TRUE(Start(kScript));
  Open();
  PointAt(Centre(PanelButtonPlacement(kButtonFirstFilter, 800)));
  // Button states as these tests use them: 0 idle, 1 hovered, 2 pressed, 3 disabled.
  EXPECT_EQ(Panel().buttons[kButtonFirstFilter]->state, 1);
  Down(VK_LBUTTON);
  Step();
  const DWORD pressed = Now();
  // Pressing the first filter button sets command bit 6; the command only runs once 100 ms have
  // passed since the press.
  EXPECT_TRUE(Panel().commands.test(6));
  EXPECT_EQ(Panel().buttons[kButtonFirstFilter]->state, 2);
  Up(VK_LBUTTON);
  SetTime(pressed + 99);
  Frame();
  EXPECT_EQ(Panel().postEffect, 0);
  SetTime(pressed + 100);
  Frame();
  // Filter button k sets postEffect k + 1: the first filter gives 1, +2 (Sepia) gives 3 and +3
  // (HBlur) gives 4.
  EXPECT_EQ(Panel().postEffect, 1);
  EXPECT_TRUE(Panel().commands.none());
  EXPECT_EQ(title->currentBlock, 0);
  // The active filter's button is disabled; another switches directly.
  Step();
  EXPECT_EQ(Panel().buttons[kButtonFirstFilter]->state, 3);
  ClickButton(kButtonFirstFilter + 3);  // HBlur
  EXPECT_EQ(Panel().postEffect, 4);
  // The quads take the filter at the next refresh.
  Step();
  EXPECT_EQ(title->modeIndicator.postEffect, 4);
}

TEST_F(PanelPacing, HeldButtonDoesNotRepeat) {
  ASSERT_TRUE(Start(kScript));
  AddEntries(13);
  Open();
  PointAt(Centre(PanelButtonPlacement(kButtonScrollForward, 800)));
  Down(VK_LBUTTON);
  // Forty held frames scroll the list by only one row; each further scroll needs a new click.
  for (int i = 0; i < 40; ++i) Step();
  Up(VK_LBUTTON);
  for (int i = 0; i < 10; ++i) Step();
  EXPECT_EQ(Panel().listScroll, 1);
  ClickButton(kButtonScrollForward);
  EXPECT_EQ(Panel().listScroll, 2);
  ClickButton(kButtonScrollForward);
  EXPECT_EQ(Panel().listScroll, 3);
  // 13 entries from row 3 on fill the ten rows: "▼" is disabled now.
  Step();
  EXPECT_EQ(Panel().buttons[kButtonScrollForward]->state, 3);
  // Scrolling back re-enables the forward button and drops listScroll from 3 to 2.
  ClickButton(kButtonScrollBack);
  EXPECT_EQ(Panel().listScroll, 2);
}

TEST_F(PanelPacing, ButtonHandlerEndsSliderBits) {
  ASSERT_TRUE(Start(kScript));
  Open();
  // Bits 22 and 7 are preset with the time set to now, so a single frame 100 ms later runs Mono
  // (postEffect 2), clears every bit including the slider's, and leaves WetDryMix at 0.
  Panel().commands.set(22);  // WetDryMix, as if held
  Panel().commands.set(7);   // Mono
  Panel().commandTime = Now();
  Down(VK_LBUTTON);
  Wait(100);
  Frame();
  EXPECT_EQ(Panel().postEffect, 2);
  EXPECT_TRUE(Panel().commands.none());
  EXPECT_EQ(Panel().effects.echo.WetDryMix, 0.0f);
  Up(VK_LBUTTON);
}

TEST_F(PanelPacing, PendingButtonSurvivesCloseAndReopen) {
  ASSERT_TRUE(Start(kScript));
  Open();
  PressButton(kButtonFirstFilter + 2);  // Sepia
  Tap(VK_TAB);
  ASSERT_FALSE(title->optionsPanel.shown);
  Wait(500);
  Frame();
  EXPECT_EQ(Panel().postEffect, 0);
  // Sepia's bit 8 stays set for the 500 ms the panel is closed and runs in the first frame after
  // it reopens.
  EXPECT_TRUE(Panel().commands.test(8));
  Down(VK_TAB);
  Step();
  EXPECT_EQ(Panel().postEffect, 3);
  Up(VK_TAB);
}

TEST_F(PanelPacing, SliderHeldWhileClosingIsDropped) {
  ASSERT_TRUE(Start(kScript));
  Open();
  PointAt(PartCentre(0));  // the Contrast thumb
  Down(VK_LBUTTON);
  Step();
  // Grabbing the Contrast thumb sets bit 9; closing the panel clears it, so the contrast stays
  // 1.0.
  ASSERT_TRUE(Panel().commands.test(9));
  Tap(VK_TAB);
  EXPECT_TRUE(Panel().commands.none());
  Up(VK_LBUTTON);
  MoveCursor(300, 300);
  Step();
  Tap(VK_TAB);
  Wait(200);
  Frame();
  EXPECT_EQ(Panel().contrast, 1.0f);
}

TEST_F(PanelPacing, QuitDialogTakesTheCursorFromThePanel) {
  ASSERT_TRUE(Start(kScript));
  Open();
  QuitConfirmShown = true;
  PointAt(Centre(PanelButtonPlacement(kButtonFirstFilter, 800)));
  // With the quit dialog shown, a hovered button stays idle and a press queues no command.
  EXPECT_EQ(Panel().buttons[kButtonFirstFilter]->state, 0);
  Down(VK_LBUTTON);
  Step();
  Up(VK_LBUTTON);
  Wait(200);
  Frame();
  EXPECT_TRUE(Panel().commands.none());
  EXPECT_EQ(Panel().postEffect, 0);
  QuitConfirmShown = false;
}

TEST_F(PanelPacing, MessageWindowDragFreezesThePanel) {
  ASSERT_TRUE(Start(kScript));
  Open();
  PointAt(Centre(PanelButtonPlacement(kButtonFirstFilter, 800)));
  // While the message window is being dragged, the panel takes no press.
  title->messageWindow.messageWindowDrag = true;
  Down(VK_LBUTTON);
  Step();
  Up(VK_LBUTTON);
  EXPECT_TRUE(Panel().commands.none());
  title->messageWindow.messageWindowDrag = false;
}

class PanelEnablingLive : public PanelFixture {
 protected:
  void TearDown() override {
    GetGame().device.caps = savedCaps_;
    PanelFixture::TearDown();
  }
  // The caps are copied when the fixture is constructed and restored in TearDown, because the test
  // changes the shared device's caps.
  D3DCAPS9 savedCaps_ = GetGame().device.caps;
};

TEST_F(PanelEnablingLive, WithoutShadersOnlyTheAddSlidersAndAudioWork) {
  ASSERT_TRUE(Start(kScript));
  // The caps are changed before Open, so the panel decides which controls are enabled from the
  // lowered pixel shader version.
  GetGame().device.caps.PixelShaderVersion = 0xFFFF0104u;
  Open();
  // Every button from the first filter through index 12 is disabled.
  for (std::size_t i = kButtonFirstFilter; i < 13; ++i) EXPECT_EQ(Panel().buttons[i]->state, 3) << i;
  EXPECT_EQ(Panel().sliderParts[0]->state, 3);
  EXPECT_EQ(Panel().labels[4]->state, 3);
  // The Contrast thumb cannot be grabbed, the Add R thumb can.
  PointAt(PartCentre(0));
  Down(VK_LBUTTON);
  Step();
  EXPECT_TRUE(Panel().commands.none());
  Up(VK_LBUTTON);
  Step();
  // The Add R thumb at value 0 is pointed at 8 pixels into its part, starting from the 544 column
  // and row 160.
  MoveCursor(544 + 8, 160 + 8);  // Add R at 0
  Step();
  Down(VK_LBUTTON);
  Step();
  EXPECT_TRUE(Panel().commands.test(11));
  MoveCursor(544 + 8 + 96, 160 + 8);
  Wait(100);
  Frame();
  Up(VK_LBUTTON);
  Step();
  // A 96-pixel drag gives a red add value of 31, kept in bits 16 to 23 of addColour.
  EXPECT_EQ((Panel().addColour >> 16) & 0xFF, 31u);
  EXPECT_TRUE(Panel().commands.none());
}

TEST_F(PanelEnablingLive, ResetBringsBackTheDefaultsAndDisablesItself) {
  ASSERT_TRUE(Start(kScript));
  Open();
  Panel().postEffect = 5;
  Panel().contrast = 1.3f;
  Panel().effects.echo.Delay = 20.0f;
  Panel().display.c28[1] = 1.05f;
  AddEntries(2);
  Panel().listPlay = true;
  Step();
  EXPECT_EQ(Panel().buttons[kButtonReset]->state, 0);
  ClickButton(kButtonReset);
  EXPECT_EQ(Panel().postEffect, 0);
  EXPECT_EQ(Panel().contrast, 1.0f);
  EXPECT_TRUE(Panel().effects == AudioEffectParams());
  EXPECT_TRUE(Panel().display == DisplayParams());
  // Reset leaves the play list and list play alone; it only restores the effect, display and audio
  // values.
  EXPECT_EQ(Panel().playList.size(), 2u);
  EXPECT_TRUE(Panel().listPlay);
  Step();
  // Once everything is back at its defaults, Reset disables its own button.
  EXPECT_EQ(Panel().buttons[kButtonReset]->state, 3);
}

TEST_F(PanelEnablingLive, FailedResizeReadsTheRealSizeBack) {
  ASSERT_TRUE(Start(kScript));
  CDevice& d = GetGame().device;
  // A device in full screen refuses to resize the window.
  d.presentParams.Windowed = FALSE;
  ClientWidth = 1234;
  ClientHeight = 567;
  ResizeToClientSize(Panel());
  d.presentParams.Windowed = TRUE;
  EXPECT_EQ(ClientWidth, static_cast<int>(d.presentParams.BackBufferWidth));
  EXPECT_EQ(ClientHeight, static_cast<int>(d.presentParams.BackBufferHeight));
  EXPECT_EQ(Panel().windowWidth, ClientWidth);
  // The shared client size globals are put back to 800 x 600 for the following tests.
  ClientWidth = 800;
  ClientHeight = 600;
}

}  // namespace
