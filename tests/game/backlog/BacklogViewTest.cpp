// The backlog view's input: opening, scrolling and its limits, held keys,
// the track, the thumb drag, paging, voice replay and the jump back.
#include "BacklogFixture.h"

namespace {

using backlogtest::BacklogFixture;
using backlogtest::Block;
using backlogtest::Story;

class BacklogView : public BacklogFixture {
 protected:
  // The sound commands but the per-frame effect parameters.
  std::vector<std::string> Sounds() const {
    std::vector<std::string> out;
    for (const std::string& s : soundLog) {
      if (s.rfind("SetAllSoundParams", 0) != 0) out.push_back(s);
    }
    return out;
  }
  // 15 blocks passed: one page of 30 lines, scrolled to its end (9).
  void StartLongPage() {
    ASSERT_TRUE(StartPassed(Story(15), 15));
    OpenByWheel();
    ASSERT_TRUE(title->backlog.view.backlogOpen);
  }
  std::int32_t Scroll() { return Viewed().scroll; }
  void ScrollTo(std::int32_t s) {
    Viewed().scroll = s;
    title->backlog.LayoutLines();
    title->backlog.UpdateThumb();
    Frame();
  }
  // The drawn top and bottom of the thumb.
  std::pair<float, float> Thumb() {
    float c[8];
    title->backlog.view.backlogThumb.GetScreenCorners(c);
    return {c[1], c[5]};
  }
};

TEST_F(BacklogView, TheOpeningNotchDoesNotScrollAndTheEndsBehave) {
  StartLongPage();
  EXPECT_EQ(Scroll(), 9) << "the notch that opened the view did not scroll it";
  EXPECT_EQ(MouseWheelDelta, 0);
  EXPECT_FALSE(title->modes.skipMode);
  // Up the whole page by the wheel; at the top the wheel does nothing more.
  for (int i = 0; i < 12; ++i) {
    MouseWheelDelta = 120;
    Wait(16);
    Frame();
  }
  EXPECT_EQ(Scroll(), 0);
  EXPECT_TRUE(title->backlog.view.backlogOpen);
  // Down again; past the end the view closes and the story stays.
  for (int i = 0; i < 9; ++i) {
    MouseWheelDelta = -120;
    Wait(16);
    Frame();
  }
  EXPECT_EQ(Scroll(), 9);
  ASSERT_TRUE(title->backlog.view.backlogOpen);
  MouseWheelDelta = -120;
  Wait(16);
  Frame();
  EXPECT_FALSE(title->backlog.view.backlogOpen);
  EXPECT_EQ(title->currentBlock, 15);
  EXPECT_EQ(MouseWheelDelta, 0);
}

TEST_F(BacklogView, DoesNotOpenOnABlockWithoutText) {
  ASSERT_TRUE(StartPassed(Story(2) + "{-1 1 0 -1 -1 b3 0\n\timg 0 0 bg01.png\n}\n", 3));
  ASSERT_TRUE(title->Current().messages.empty());
  OpenByWheel();
  EXPECT_FALSE(title->backlog.view.backlogOpen);
}

TEST_F(BacklogView, HeldDownStepsEveryHundredMillisecondsAndClosesAtTheEnd) {
  StartLongPage();
  ScrollTo(6);
  Down(VK_DOWN);
  Wait(16);
  Frame();
  EXPECT_EQ(Scroll(), 7);
  Wait(50);
  Frame();
  EXPECT_EQ(Scroll(), 7) << "no second step within 100 ms";
  Wait(50);
  Frame();
  EXPECT_EQ(Scroll(), 8);
  Wait(100);
  Frame();
  EXPECT_EQ(Scroll(), 9);
  EXPECT_TRUE(title->backlog.view.backlogOpen);
  Wait(100);
  Frame();
  EXPECT_FALSE(title->backlog.view.backlogOpen) << "one more step at the end closes the view";
  Up(VK_DOWN);
}

TEST_F(BacklogView, TrackClicksActAsTheArrows) {
  StartLongPage();  // thumb from 187 to 584
  struct Case {
    const char* what;
    int startScroll;
    int x, y;
    int after;
  };
  const Case cases[] = {
      {"the up arrow", 5, 790, 8, 4},
      {"the down arrow", 5, 790, 592, 6},
      {"the track above the thumb", 9, 790, 100, 8},
      {"the up arrow at the top", 0, 790, 8, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScrollTo(c.startScroll);
    MoveCursor(c.x, c.y);
    Wait(16);
    Frame();
    Down(VK_LBUTTON);
    Wait(16);
    Frame();
    EXPECT_EQ(Scroll(), c.startScroll) << "the press acts 100 ms later";
    Up(VK_LBUTTON);
    Settle();
    EXPECT_EQ(Scroll(), c.after);
    EXPECT_TRUE(title->backlog.view.backlogOpen);
    EXPECT_EQ(title->currentBlock, 15) << "a click in the view never advances the story";
  }
}

TEST_F(BacklogView, HoldingTheTrackPressesAgainAtEachRepeat) {
  StartLongPage();
  MoveCursor(790, 60);
  Down(VK_LBUTTON);
  for (int i = 0; i < 4; ++i) {
    Wait(100);
    Frame();
  }
  Up(VK_LBUTTON);
  Settle();
  EXPECT_EQ(Scroll(), 5);
}

TEST_F(BacklogView, TheThumbDragStepsUntilTheGrabPointMeetsTheCursor) {
  StartLongPage();
  ScrollTo(0);
  const auto [top, bottom] = Thumb();
  ASSERT_FLOAT_EQ(top, 16.0f);
  ASSERT_NEAR(bottom, 412.57f, 0.01f);
  MoveCursor(790, 100);
  Wait(16);
  Frame();
  EXPECT_EQ(title->backlog.view.backlogThumb.textureName, L"Default\\s2.dds");
  Down(VK_LBUTTON);
  Wait(16);
  Frame();
  ASSERT_TRUE(title->backlog.view.backlogThumbDrag);
  EXPECT_EQ(title->backlog.view.backlogThumb.textureName, L"Default\\s3.dds");
  // One pixel down scrolls one line at once.
  MoveCursor(790, 101);
  Wait(16);
  Frame();
  EXPECT_EQ(Scroll(), 1);
  // Far below the thumb: several lines in one frame, here to the end.
  MoveCursor(790, 580);
  Wait(16);
  Frame();
  EXPECT_EQ(Scroll(), 9);
  // Back up a little: one line.
  MoveCursor(790, 570);
  Wait(16);
  Frame();
  EXPECT_EQ(Scroll(), 8);
  Up(VK_LBUTTON);
  Wait(16);
  Frame();
  EXPECT_FALSE(title->backlog.view.backlogThumbDrag);
  EXPECT_TRUE(title->backlog.view.backlogOpen);
}

TEST_F(BacklogView, PageButtonsAndArrowKeysPageWithDimmingAtTheEnds) {
  ASSERT_TRUE(StartPassed(Story(7), 7, 3));  // pages of 3, 3 and 1 blocks
  OpenByWheel();
  ASSERT_EQ(title->backlog.view.viewedBacklogPage, 2);
  EXPECT_EQ(title->backlog.view.newerPageButton.diffuse[0], 0x32FFFFFFu);
  EXPECT_EQ(title->backlog.view.olderPageButton.diffuse[0], 0xFFFFFFFFu);
  Click(750, 8);  // older
  EXPECT_EQ(title->backlog.view.olderPageButton.textureName, L"Default\\l3.dds");
  EXPECT_EQ(title->backlog.view.viewedBacklogPage, 2);
  Settle();
  EXPECT_EQ(title->backlog.view.viewedBacklogPage, 1);
  Frame();
  EXPECT_EQ(title->backlog.view.newerPageButton.diffuse[0], 0xFFFFFFFFu);
  EXPECT_EQ(title->backlog.view.olderPageButton.diffuse[0], 0xFFFFFFFFu);
  // Left pages at the press edge only: held, it pages once.
  Down(VK_LEFT);
  for (int i = 0; i < 4; ++i) {
    Wait(100);
    Frame();
  }
  Up(VK_LEFT);
  EXPECT_EQ(title->backlog.view.viewedBacklogPage, 0);
  Frame();
  EXPECT_EQ(title->backlog.view.olderPageButton.diffuse[0], 0x32FFFFFFu);
  Click(750, 8);  // older, at the first page: nothing
  Settle();
  EXPECT_EQ(title->backlog.view.viewedBacklogPage, 0);
  Down(VK_RIGHT);
  Wait(16);
  Frame();
  Up(VK_RIGHT);
  EXPECT_EQ(title->backlog.view.viewedBacklogPage, 1);
  Click(770, 8);  // newer
  Settle();
  EXPECT_EQ(title->backlog.view.viewedBacklogPage, 2);
}

TEST_F(BacklogView, VoiceReplayUnloadsThePreviousReplayAndClosingUnloadsIt) {
  std::string script = Block(0, {"first"}, "\tsnd voice01.xwma 0 2\n") +
                       Block(1, {"second"}, "\tsnd voice02.xwma 0 2\n") + Block(2, {"now"}, "\tsnd se01.xwma 0 2\n");
  ASSERT_TRUE(StartPassed(script, 2));
  OpenByWheel();
  RecordSounds();
  // Block 1's voice icon: line 2, the first screen row of 28 pixels.
  MoveCursor(750, 2 * 28 + 20);
  Wait(16);
  Frame();
  EXPECT_EQ(Viewed().voiceIcons[1]->textureName, L"Default\\v2.dds");
  EXPECT_EQ(Viewed().lines[2]->quad->diffuse[0], 0xFFFFCC00u) << "the block's lines are tinted";
  Down(VK_LBUTTON);
  Wait(16);
  Frame();
  Up(VK_LBUTTON);
  EXPECT_EQ(Viewed().voiceIcons[1]->textureName, L"Default\\v3.dds");
  EXPECT_TRUE(Sounds().empty());
  Settle();
  EXPECT_EQ(Sounds(), (std::vector<std::string>{"UnloadSound se01.xwma", "LoadSoundFile voice02.xwma once",
                                                "SetSoundVolume voice02.xwma 1.00", "StartSound voice02.xwma"}));
  EXPECT_EQ(title->backlog.view.replayedVoice, L"voice02.xwma");
  soundLog.clear();
  MoveCursor(750, 20);
  Wait(16);
  Frame();
  Down(VK_LBUTTON);
  Wait(16);
  Frame();
  Up(VK_LBUTTON);
  Settle();
  ASSERT_GE(Sounds().size(), 2u);
  EXPECT_EQ(Sounds()[0], "UnloadSound voice02.xwma");
  EXPECT_EQ(title->backlog.view.replayedVoice, L"voice01.xwma");
  soundLog.clear();
  Down(VK_RBUTTON);
  Wait(16);
  Frame();
  Up(VK_RBUTTON);
  EXPECT_FALSE(title->backlog.view.backlogOpen);
  EXPECT_EQ(Sounds(), (std::vector<std::string>{"UnloadSound voice01.xwma"}));
  EXPECT_TRUE(title->backlog.view.replayedVoice.empty());
  EXPECT_EQ(Viewed().lines[0]->quad->diffuse[0], 0xFFFFFFFFu) << "closing restores the tints";
  EXPECT_FALSE(title->messageWindow.windowHidden) << "the right button that closed the view does not also hide the window";
}

TEST_F(BacklogView, AJumpIconLeavesForItsBlockAHundredMillisecondsLater) {
  StartLongPage();
  // Block 5: line 10, screen row 1 at scroll 9.
  MoveCursor(770, 28 + 20);
  Wait(16);
  Frame();
  EXPECT_EQ(Viewed().jumpIcons[5]->textureName, L"Default\\b2.dds");
  Down(VK_LBUTTON);
  Wait(16);
  Frame();
  Up(VK_LBUTTON);
  EXPECT_TRUE(title->backlog.view.backlogOpen);
  EXPECT_EQ(title->currentBlock, 15);
  Wait(50);
  Frame();
  EXPECT_EQ(title->currentBlock, 15);
  Wait(50);
  Frame();
  EXPECT_FALSE(title->backlog.view.backlogOpen);
  EXPECT_EQ(title->currentBlock, 5);
  EXPECT_EQ(title->previousBlock, 15);
}

TEST_F(BacklogView, JumpIconsAreInertDuringAReplayRange) {
  StartLongPage();
  title->replayEndBlock = 14;
  MoveCursor(770, 28 + 20);
  Wait(16);
  Frame();
  EXPECT_EQ(Viewed().jumpIcons[5]->textureName, L"Default\\b1.dds");
  Down(VK_LBUTTON);
  Wait(16);
  Frame();
  Up(VK_LBUTTON);
  Settle();
  EXPECT_TRUE(title->backlog.view.backlogOpen);
  EXPECT_EQ(title->currentBlock, 15);
}

// A press remembers its page: turning the page before it is due drops it
// (its index would name another page's icon, or none).
TEST_F(BacklogView, AnIconPressIsDroppedWhenThePageTurnsFirst) {
  ASSERT_TRUE(StartPassed(Story(9), 9, 3));  // pages: 0-2, 3-5, 6-8
  OpenByWheel();
  Down(VK_LEFT);
  Wait(16);
  Frame();
  Up(VK_LEFT);
  ASSERT_EQ(title->backlog.view.viewedBacklogPage, 1);
  // Block 5's jump icon, the third of page 1, on its line 4.
  MoveCursor(770, 4 * 28 + 20);
  Wait(16);
  Frame();
  Down(VK_LBUTTON);
  Wait(16);
  Frame();
  Up(VK_LBUTTON);
  ASSERT_TRUE(title->backlog.view.jumpPressed);
  ASSERT_EQ(title->backlog.view.pressedJumpIcon, 2);
  // Within the 100 ms, Right turns to page 2, whose third icon is block 8's.
  Down(VK_RIGHT);
  Wait(16);
  Frame();
  Up(VK_RIGHT);
  EXPECT_EQ(title->backlog.view.viewedBacklogPage, 2);
  Settle();
  Settle();
  EXPECT_TRUE(title->backlog.view.backlogOpen);
  EXPECT_EQ(title->currentBlock, 9) << "no jump to block 8 nor to block 5";
  EXPECT_FALSE(title->backlog.view.jumpPressed);
}

// Right and the left button in one frame: the page turns first, so the
// icon hovered on the old page is not pressed on the new one.
TEST_F(BacklogView, AHoverDoesNotCarryOverAPageTurnInTheSameFrame) {
  ASSERT_TRUE(StartPassed(Story(9), 9, 3));
  OpenByWheel();
  Down(VK_LEFT);
  Wait(16);
  Frame();
  Up(VK_LEFT);
  ASSERT_EQ(title->backlog.view.viewedBacklogPage, 1);
  MoveCursor(770, 4 * 28 + 20);
  Wait(16);
  Frame();
  Down(VK_RIGHT);
  Down(VK_LBUTTON);
  Wait(16);
  Frame();
  Up(VK_RIGHT);
  Up(VK_LBUTTON);
  EXPECT_EQ(title->backlog.view.viewedBacklogPage, 2);
  EXPECT_FALSE(title->backlog.view.jumpPressed);
  Settle();
  EXPECT_EQ(title->currentBlock, 9);
  EXPECT_TRUE(title->backlog.view.backlogOpen);
}

}  // namespace
