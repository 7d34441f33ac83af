// The frame update: press edges against held-key repeats, keys shared
// between the steps of one frame, the hidden-window view, moving the
// message window, the ways of advancing and the auto and skip modes.
#include <new>

#include "FrameInput.h"
#include "InputFixture.h"
#include "Waits.h"

namespace {

using inputtest::Block;
using inputtest::Header;
using inputtest::InputFixture;
using inputtest::PlainBlocks;

class FrameTest : public InputFixture {
 protected:
  // Auto mode leaves block 0 for block 1 exactly autoWait + 100 ms after
  // its timer was armed at `armed`.
  void ExpectAutoAdvanceFrom(DWORD armed) {
    // One ms before the deadline the block must stay and at the deadline it must change, which
    // pins the wait to the millisecond.
    SetTime(armed + title->autoWait + 99);
    Frame();
    EXPECT_EQ(title->currentBlock, 0);
    SetTime(armed + title->autoWait + 100);
    Frame();
    EXPECT_EQ(title->currentBlock, 1);
  }
};

// ---- Press edges and repeats ----------------------------------------------

TEST_F(FrameTest, OnePressOnNoButtonEndsSkipModeThenAutoModeThenAdvances) {
  ASSERT_TRUE(Start(Block(Header("-1", 0, "start")) + PlainBlocks(1, 3)));
  // With both modes on, the first press ends only skip mode, the second only auto mode, and only
  // the third advances.
  title->modes.skipMode = true;
  title->modes.autoMode = true;

  // Held over several frames, the press is still one press.
  Down(VK_LBUTTON);
  // Five frames with the button down and one after the release still count as a single press.
  for (int i = 0; i < 5; ++i) Step();
  Up(VK_LBUTTON);
  Step();
  EXPECT_FALSE(title->modes.skipMode);
  EXPECT_TRUE(title->modes.autoMode);
  EXPECT_EQ(title->currentBlock, 0);

  Tap(VK_LBUTTON);
  EXPECT_FALSE(title->modes.autoMode);
  EXPECT_EQ(title->currentBlock, 0);

  Tap(VK_LBUTTON);
  EXPECT_EQ(title->currentBlock, 1);
}

// The hidden-window view and the backlog view cover the story; those and a
// message-window drag take the story's click away.
TEST_F(FrameTest, AClickAdvancesOnlyWhileTheStoryTakesTheInput) {
  struct Case {
    bool hidden, backlog, drag;
    bool covered, takesInput;
  };
  // covered is true whenever hidden or backlog is set, and takesInput only when none of the three
  // is set; a drag alone takes the input away without covering the story.
  const Case cases[] = {
      {false, false, false, false, true}, {true, false, false, true, false}, {false, true, false, true, false},
      {false, false, true, false, false}, {true, true, false, true, false},  {true, false, true, true, false},
      {false, true, true, true, false},   {true, true, true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "hidden " << c.hidden << ", backlog " << c.backlog << ", drag " << c.drag);
    ASSERT_TRUE(Start(Block(Header("-1", 0, "start")) + PlainBlocks(1, 2)));
    title->messageWindow.windowHidden = c.hidden;
    title->backlog.view.backlogOpen = c.backlog;
    title->messageWindow.messageWindowDrag = c.drag;
    EXPECT_EQ(title->StoryCovered(), c.covered);
    EXPECT_EQ(title->StoryTakesInput(), c.takesInput);
    Tap(VK_LBUTTON);
    // Only the first case, with nothing set, moves to block 1.
    EXPECT_EQ(title->currentBlock, c.takesInput ? 1 : 0);
  }
}

TEST_F(FrameTest, HeldCtrlAdvancesAtOnceAndThenEvery100Ms) {
  ASSERT_TRUE(Start(Block(Header("-1", 1, "start"), {"msg Not read yet"}) + PlainBlocks(1, 8)));
  Down(VK_CONTROL);
  // The first frame with Ctrl down advances at once, although the block is unread and its text is
  // still appearing.
  Frame();
  EXPECT_EQ(title->currentBlock, 1) << "unread, text still appearing: Ctrl passes anyway";
  // 50 + 49 = 99 ms after the first advance nothing happens; the next ms reaches 100 and moves to
  // block 2, and another 100 ms moves to block 3.
  Wait(50);
  Frame();
  EXPECT_EQ(title->currentBlock, 1);
  Wait(49);
  Frame();
  EXPECT_EQ(title->currentBlock, 1);
  Wait(1);
  Frame();
  EXPECT_EQ(title->currentBlock, 2);
  Wait(100);
  Frame();
  EXPECT_EQ(title->currentBlock, 3);

  // Let go for one frame: the next press acts at once.
  Up(VK_CONTROL);
  // One frame with Ctrl up is enough for the next Ctrl down, 10 ms later, to count as a new press
  // and advance to 4 at once.
  Wait(10);
  Frame();
  Down(VK_CONTROL);
  Wait(10);
  Frame();
  EXPECT_EQ(title->currentBlock, 4);
}

TEST_F(FrameTest, SpaceHidesTheWindowAndTheSamePressDoesNotShowItAgain) {
  ASSERT_TRUE(Start(Block(Header("-2", 0, "start"), {"img 20 420 window.png", "msg Hello"})));
  // Skip mode is set only once, before the loop, so the skip check matters in the Space pass; the
  // right-button pass finds it already off.
  title->modes.skipMode = true;
  for (int vk : {VK_SPACE, VK_RBUTTON}) {
    SCOPED_TRACE(vk);
    Down(vk);
    Step();
    EXPECT_TRUE(title->messageWindow.windowHidden);
    EXPECT_FALSE(title->modes.skipMode);
    // A second frame with the key still down must not toggle the window back.
    Step();
    EXPECT_TRUE(title->messageWindow.windowHidden) << "a held key is not a new press";
    Up(vk);
    Step();
    EXPECT_TRUE(title->messageWindow.windowHidden);

    // A new press and release shows the window again.
    Tap(vk);
    EXPECT_FALSE(title->messageWindow.windowHidden);
  }
}

// The press that hides the window covers the story at once: the wheel
// turned away from the user or Page Up in the same frame does not open the
// backlog; the wheel zooms the view the press opened.
TEST_F(FrameTest, APressThatHidesTheWindowKeepsTheSameFramesBacklogKeysOff) {
  struct Case {
    const char* name;
    int hide;
    bool wheel;  // else Page Up
  };
  const Case cases[] = {{"Space and the wheel", VK_SPACE, true},
                        {"Space and Page Up", VK_SPACE, false},
                        {"the right button and the wheel", VK_RBUTTON, true},
                        {"the right button and Page Up", VK_RBUTTON, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(Start(Block(Header("-2", 0, "start"), {"img 20 420 window.png", "msg Hello"})));
    Down(c.hide);
    if (c.wheel) {
      // The wheel turned up in the same frame as the hiding press leaves the backlog closed and
      // goes to the zoom instead, 1.25 after one notch.
      MouseWheelDelta = 120;
    } else {
      Down(VK_PRIOR);
    }
    Step();
    EXPECT_TRUE(title->messageWindow.windowHidden);
    EXPECT_FALSE(title->backlog.view.backlogOpen);
    // Page Up does not zoom, so the zoom stays 1.0 in its cases; in every case the wheel delta is
    // consumed.
    EXPECT_FLOAT_EQ(title->messageWindow.zoom, c.wheel ? 1.25f : 1.0f);
    EXPECT_EQ(MouseWheelDelta, 0);
    Up(c.hide);
    // Page Up is released in the wheel cases too, so no key stays held into the next case.
    Up(VK_PRIOR);
  }
}

TEST_F(FrameTest, SpaceDoesNothingInABlockWithoutText) {
  // A block with only an image has no text window to hide.
  ASSERT_TRUE(Start(Block(Header("-2", 0, "start"), {"img 0 0 bg01.png"})));
  Tap(VK_SPACE);
  EXPECT_FALSE(title->messageWindow.windowHidden);
}

TEST_F(FrameTest, AButtonHeldWhileTheQuitDialogClosesDoesNotAdvanceTheStory) {
  ASSERT_TRUE(Start(Block(Header("-1", 0, "start")) + PlainBlocks(1, 2)));
  Tap(VK_ESCAPE);
  ASSERT_TRUE(QuitConfirmShown);
  // Let the cursor glide onto Yes, then go to No.
  for (int i = 0; i < 20; ++i) Step();
  // The cursor is placed at the midpoint of the first and fourth corners of the No button.
  float c[8];
  title->quit.noButton.GetScreenCorners(c);
  MoveCursor(static_cast<int>((c[0] + c[6]) / 2), static_cast<int>((c[1] + c[7]) / 2));
  Step();
  Down(VK_LBUTTON);
  Step();
  // The No button takes the press but acts only after 100 ms, when the dialog closes.
  ASSERT_TRUE(title->quit.noPressed);
  Wait(100);
  Frame();
  EXPECT_FALSE(QuitConfirmShown);
  // The left button stays down for two more frames after the dialog has closed, and its release
  // must not reach the story.
  Step();
  Step();
  Up(VK_LBUTTON);
  Step();
  EXPECT_EQ(title->currentBlock, 0) << "the dialog's press reached the story";
  // A fresh click afterwards does advance, so the story is not left blocked.
  Tap(VK_LBUTTON);
  EXPECT_EQ(title->currentBlock, 1);
}

TEST_F(FrameTest, WhileTheQuitDialogShowsNothingElseRuns) {
  ASSERT_TRUE(Start(Block(Header("-1", 0, "start"), {"msg Hello"}) + PlainBlocks(1, 2)));
  Tap(VK_ESCAPE);
  ASSERT_TRUE(QuitConfirmShown);
  // While the dialog shows, the wheel turned up and Ctrl held for two frames change nothing except
  // the wheel delta, which is consumed.
  MouseWheelDelta = 120;
  Down(VK_CONTROL);
  Step();
  Step();
  Up(VK_CONTROL);
  EXPECT_EQ(MouseWheelDelta, 0);
  EXPECT_FALSE(title->backlog.view.backlogOpen);
  EXPECT_EQ(title->currentBlock, 0);
  Tap(VK_ESCAPE);
  EXPECT_FALSE(QuitConfirmShown);
  // Closing the dialog also resets its cursor glide.
  EXPECT_FALSE(title->quit.quitGlideStarted);
}

// ---- Pending clicks ----------------------------------------------------------

const char* const kButton = "img 100 100 choiceA1.png choiceA2.png choiceA3.png 2 0";

TEST_F(FrameTest, AClickedButtonShowsItsPressedSkinAndActs100MsLater) {
  ASSERT_TRUE(Start(Block(Header("-2", 0, "start"), {kButton}) + PlainBlocks(1, 3)));
  // Hovering shows the second skin; pressing shows the third and stamps the press time.
  MoveCursor(150, 120);
  Step();
  EXPECT_EQ(TextureOf(0), "choiceA2.png");
  Down(VK_LBUTTON);
  Step();
  ASSERT_TRUE(title->buttons.clickPending);
  const DWORD pressed = title->buttons.buttonPressTime;
  EXPECT_EQ(pressed, Now());
  EXPECT_EQ(TextureOf(0), "choiceA3.png");
  Up(VK_LBUTTON);
  Wait(40);
  Frame();
  // A second press while the first waits is ignored.
  Down(VK_LBUTTON);
  Wait(20);
  Frame();
  Up(VK_LBUTTON);
  EXPECT_EQ(title->buttons.buttonPressTime, pressed);
  // At 99 ms the pressed skin still shows and nothing has run; at 100 ms the jump to block 2 runs
  // and the pending flag clears.
  SetTime(pressed + 99);
  Frame();
  EXPECT_EQ(title->currentBlock, 0);
  EXPECT_EQ(TextureOf(0), "choiceA3.png");
  SetTime(pressed + 100);
  Frame();
  EXPECT_EQ(title->currentBlock, 2);
  EXPECT_FALSE(title->buttons.clickPending);
}

TEST_F(FrameTest, AClickWhoseDelayEndsDuringTheExitAnimationIsDropped) {
  // The header's next of -1 leads to block 1 while the button jumps to 2, so the block reached
  // shows which of the two ran.
  ASSERT_TRUE(Start(Block(Header("-1", 1, "start"), {"[o] 0 0 bg01.png 500", kButton}) + PlainBlocks(1, 3)));
  MoveCursor(150, 120);
  Step();
  Down(VK_LBUTTON);
  Step();
  Up(VK_LBUTTON);
  ASSERT_TRUE(title->buttons.clickPending);
  // Page Down starts the exit animation before the click's 100 ms are up.
  Down(VK_NEXT);
  Step();
  Up(VK_NEXT);
  ASSERT_TRUE(title->exitAnim.exitAnimation);
  // The limit of 60 frames caps the wait for the 500 ms animation.
  for (int i = 0; i < 60 && title->currentBlock == 0; ++i) Step();
  EXPECT_EQ(title->currentBlock, 1) << "the animation leaves to the next block, the button's jump never runs";
}

TEST_F(FrameTest, APendingClickIsDroppedWhileTheWindowIsInactiveDuringAnExitAnimation) {
  ASSERT_TRUE(Start(Block(Header("-2", 0, "start"), {kButton}) + PlainBlocks(1, 3)));
  MoveCursor(150, 120);
  Step();
  Down(VK_LBUTTON);
  Step();
  Up(VK_LBUTTON);
  ASSERT_TRUE(title->buttons.clickPending);
  // The exit animation is switched on directly instead of being started by a key.
  title->exitAnim.exitAnimation = true;
  Focus(false);
  Wait(100);
  Frame();
  // Focus comes back only after the frame, so the frame at the 100 ms mark sees an inactive
  // window.
  Focus(true);
  EXPECT_FALSE(title->buttons.clickPending);
  EXPECT_EQ(title->currentBlock, 0);
}

// ---- Advancing ---------------------------------------------------------------

TEST_F(FrameTest, AStayBlockIsLeftByNoClickPageDownWheelOrCtrl) {
  ASSERT_TRUE(Start(Block(Header("-2", 1, "start"), {"[o] 0 0 bg01.png 300", "msg Stay"}) + PlainBlocks(1, 2)));
  // Three clicks, Page Down, the wheel turned down and Ctrl all leave a -2 block in place.
  for (int i = 0; i < 3; ++i) Tap(VK_LBUTTON);
  EXPECT_FALSE(title->exitAnim.exitAnimation) << "a block that stays starts no exit animation";
  Tap(VK_NEXT);
  MouseWheelDelta = -120;
  Step();
  Tap(VK_CONTROL);
  EXPECT_EQ(title->currentBlock, 0);
  EXPECT_TRUE(title->blockText.empty());
  // The stay block is not marked read either.
  EXPECT_EQ(title->unlockedBlocks.count(0), 0u);
}

TEST_F(FrameTest, PageDownAndTheWheelAdvanceLikeAClick) {
  ASSERT_TRUE(Start(Block(Header("-1", 0, "start"), {"msg Hello"}) + PlainBlocks(1, 4)));
  Tap(VK_NEXT);
  EXPECT_EQ(title->currentBlock, 0) << "the first advance completes the text";
  Tap(VK_NEXT);
  EXPECT_EQ(title->currentBlock, 1);
  // The wheel turned toward the user, -120, advances like a click and is consumed.
  MouseWheelDelta = -120;
  Step();
  EXPECT_EQ(title->currentBlock, 2);
  EXPECT_EQ(MouseWheelDelta, 0);
}

TEST_F(FrameTest, RightClickGoesBackInABlockWithoutText) {
  // Block 1's header names b3 as its back target; block 2's names none.
  const std::string script = Block(Header("-1", 0, "start")) + Block(Header("-1", 0, "b1", 1, "b3")) +
                             Block(Header("-1", 0, "b2", 1)) + PlainBlocks(3, 2);
  ASSERT_TRUE(Start(script));
  Tap(VK_CONTROL);
  ASSERT_EQ(title->currentBlock, 1);
  Tap(VK_RBUTTON);
  EXPECT_EQ(title->currentBlock, 3) << "to the back target";

  ASSERT_TRUE(Start(script));
  // Ctrl held for 100 ms reaches block 2, which leaves block 1 as the block left last.
  Down(VK_CONTROL);
  Step();
  Wait(100);
  Step();
  Up(VK_CONTROL);
  ASSERT_EQ(title->currentBlock, 2);
  Tap(VK_RBUTTON);
  EXPECT_EQ(title->currentBlock, 1) << "without a back target, to the block left last";
}

TEST_F(FrameTest, WheelUpAndPageUpOpenTheBacklogOnlyInABlockWithText) {
  ASSERT_TRUE(Start(Block(Header("-2", 0, "start"), {"msg Hello"})));
  // Opening the backlog also ends skip mode.
  title->modes.skipMode = true;
  MouseWheelDelta = 120;
  Step();
  EXPECT_TRUE(title->backlog.view.backlogOpen);
  EXPECT_FALSE(title->modes.skipMode);
  EXPECT_EQ(MouseWheelDelta, 0);

  ASSERT_TRUE(Start(Block(Header("-2", 0, "start"), {"msg Hello"})));
  Tap(VK_PRIOR);
  EXPECT_TRUE(title->backlog.view.backlogOpen);

  // Without text, Page Up opens no backlog.
  ASSERT_TRUE(Start(Block(Header("-2", 0, "start"))));
  Tap(VK_PRIOR);
  EXPECT_FALSE(title->backlog.view.backlogOpen);
}

TEST_F(FrameTest, FKeysToggleTheModesAndRestartTheChannelSounds) {
  ASSERT_TRUE(Start(Block(Header("-2", 0, "start"), {"snd bgm01.xwma 1 1", "snd voice01.xwma 0 2", "msg Hi"})));
  RecordSounds();
  Tap(VK_F3);
  // VK_F1 + 3 is F4. F3 and F4 between them restart the two channel sounds, F1 toggles auto mode
  // and F2 skip mode; only StartSound entries are compared, bgm01 before voice01.
  Tap(VK_F1 + 3);
  Tap(VK_F1);
  EXPECT_TRUE(title->modes.autoMode);
  Tap(VK_F2);
  EXPECT_TRUE(title->modes.skipMode);
  Tap(VK_F1);
  EXPECT_FALSE(title->modes.autoMode);
  std::vector<std::string> starts;
  for (const std::string& s : soundLog)
    if (s.rfind("StartSound", 0) == 0) starts.push_back(s);
  EXPECT_EQ(starts, (std::vector<std::string>{"StartSound bgm01.xwma", "StartSound voice01.xwma"}));

  // In a block without text, F1 and F2 toggle nothing.
  ASSERT_TRUE(Start(Block(Header("-2", 0, "start"), {"img 0 0 bg01.png"})));
  Tap(VK_F1);
  Tap(VK_F2);
  EXPECT_FALSE(title->modes.autoMode);
  EXPECT_FALSE(title->modes.skipMode);
}

TEST_F(FrameTest, SkipModeMovesOneReadBlockPerFrame) {
  ASSERT_TRUE(Start(Block(Header("-1", 0, "start"), {"msg Hello"}) + PlainBlocks(1, 4)));
  title->modes.skipMode = true;
  Step();
  EXPECT_EQ(title->currentBlock, 0) << "the block is unread";
  // Once blocks 0 .. 2 are read, each frame moves one block; block 3 is unread, so skip mode stops
  // there.
  title->unlockedBlocks = {0, 1, 2};
  Step();
  EXPECT_EQ(title->currentBlock, 1);
  Step();
  EXPECT_EQ(title->currentBlock, 2);
  Step();
  EXPECT_EQ(title->currentBlock, 3);
  Step();
  EXPECT_EQ(title->currentBlock, 3);
}

// ---- Auto mode ---------------------------------------------------------------

TEST_F(FrameTest, AutoModeWaitsForTheCompleteTextThenTheAutoWait) {
  ASSERT_TRUE(Start(Block(Header("-1", 0, "start"), {"msg Hello there"}) + PlainBlocks(1, 2)));
  const DWORD start = Now();
  Tap(VK_F1);
  ASSERT_TRUE(title->modes.autoMode);
  // At most 400 frames of 10 ms, four seconds in all, wait for the timer to arm.
  for (int i = 0; i < 400 && !title->modes.autoTimerArmed; ++i) {
    Wait(10);
    Frame();
  }
  ASSERT_TRUE(title->modes.autoTimerArmed);
  // The timer must not arm within the first 500 ms, while the text is still appearing.
  EXPECT_GT(Now() - start, 500u) << "armed before the text was complete";
  // It arms in the frame that finds the text complete and is stamped with that frame's time.
  EXPECT_EQ(title->modes.autoTimerStart, Now());
  const DWORD armed = Now();
  ExpectAutoAdvanceFrom(armed);
}

TEST_F(FrameTest, AutoModeWaitsWhileTheVoicePlays) {
  // Without an audio engine no voice plays, so there is nothing to check.
  if (!IsAudioUp()) GTEST_SKIP() << "no audio engine";
  ASSERT_TRUE(Start(Block(Header("-1", 0, "start"), {"snd voice01.xwma 0 2", "msg Hi"}) + PlainBlocks(1, 2)));
  ASSERT_EQ(plat::WideToUtf8(title->channelSound[2]), "voice01.xwma");
  ASSERT_FALSE(IsSoundStopped(L"voice01.xwma"));
  // Held paused, the voice still plays for as long as the frames take,
  // however slow they are.
  ASSERT_TRUE(PauseSound(L"voice01.xwma"));
  Tap(VK_F1);
  CompleteText();
  // Three frames of 5 s each, 15 s in all: the paused voice keeps the block in place and the auto
  // timer unarmed.
  for (int i = 0; i < 3; ++i) {
    Wait(5000);
    Frame();
  }
  EXPECT_EQ(title->currentBlock, 0);
  ASSERT_FALSE(IsSoundStopped(L"voice01.xwma"));
  EXPECT_FALSE(title->modes.autoTimerArmed) << "the voice holds the timer off";

  // The voice plays to its end in real time.
  ASSERT_TRUE(ResumeAllSounds());
  // Waits in real time for the voice to end; the frame after that arms the timer.
  ASSERT_TRUE(waits::Until([] { return IsSoundStopped(L"voice01.xwma"); }));
  Step();
  ASSERT_TRUE(title->modes.autoTimerArmed);
  const DWORD armed = title->modes.autoTimerStart;
  ExpectAutoAdvanceFrom(armed);
}

TEST(VoiceStillPlays, OnlyAPlayingVoiceOfARunningEngineHoldsAutoMode) {
  struct Case {
    const wchar_t* voice;
    bool stopped;
    bool audioUp;
    bool holds;
  } const cases[] = {
      {L"voice01.xwma", false, true, true},
      {L"voice01.xwma", true, true, false},
      // Without an engine the stop query answers false: no voice plays.
      {L"voice01.xwma", false, false, false},
      {L"", false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.stopped << c.audioUp);
    // The voice holds auto mode only when one is named, the engine runs and the stop query answers
    // false; each case after the first breaks one of these.
    EXPECT_EQ(VoiceStillPlays(
                  c.voice, [&c](const std::wstring&) { return c.stopped; }, [&c] { return c.audioUp; }),
              c.holds);
  }
}

TEST_F(FrameTest, RunningOutOfMemoryWhileStartingTheExitAnimationLeavesWithoutIt) {
  // A bad_alloc thrown by the step is caught and logged, and the step reports false; otherwise the
  // step's own result passes through.
  EXPECT_FALSE(RunExitAnimationStep([]() -> bool { throw std::bad_alloc(); }));
  EXPECT_NE(Log().find("bad_alloc"), std::string::npos);
  EXPECT_TRUE(RunExitAnimationStep([] { return true; }));
  EXPECT_FALSE(RunExitAnimationStep([] { return false; }));
}

// ---- The hidden-window view --------------------------------------------------

const char* const kZoomScene[] = {"img 0 0 bg01.png", "img 20 420 window.png", "img 100 50 chara01.png", "msg Hello"};

TEST_F(FrameTest, ZoomStepsByAQuarterBetweenOneAndEight) {
  ASSERT_TRUE(Start(Block(Header("-2", 0, "start"), {kZoomScene[0], kZoomScene[1], kZoomScene[2], kZoomScene[3]})));
  // The cursor at (400, 300) is the zoom's fixed point.
  MoveCursor(400, 300);
  Tap(VK_SPACE);
  ASSERT_TRUE(title->messageWindow.windowHidden);
  MouseWheelDelta = 120;
  Step();
  EXPECT_FLOAT_EQ(title->messageWindow.zoom, 1.25f);
  EXPECT_EQ(MouseWheelDelta, 0);

  // Up held: a quarter every 100 ms, nothing in between, never past 8.
  Down(VK_UP);
  Wait(100);
  Frame();
  // The first 100 ms of holding adds a quarter, 1.25 to 1.5, and 50 ms more adds nothing.
  EXPECT_FLOAT_EQ(title->messageWindow.zoom, 1.5f);
  Wait(50);
  Frame();
  EXPECT_FLOAT_EQ(title->messageWindow.zoom, 1.5f);
  // Forty more repeats would reach 11.5, but the zoom stops at 8.
  for (int i = 0; i < 40; ++i) {
    Wait(100);
    Frame();
  }
  Up(VK_UP);
  EXPECT_EQ(title->messageWindow.zoom, 8.0f);
  // Only the pictures below the message window are magnified, about the cursor.
  EXPECT_EQ(QuadAt(0).matrix[0], 8.0f);
  // With the fixed point at the cursor, the shift is 400 - 400 * 8 = -2800 in x and 300 - 300 * 8
  // = -2100 in y.
  EXPECT_EQ(QuadAt(0).matrix[12], 400.0f - 400.0f * 8.0f);
  EXPECT_EQ(QuadAt(0).matrix[13], 300.0f - 300.0f * 8.0f);
  // Quads 1 and 2, the window image and the character, keep scale 1.
  EXPECT_EQ(QuadAt(1).matrix[0], 1.0f);
  EXPECT_EQ(QuadAt(2).matrix[0], 1.0f);

  MouseWheelDelta = -120;
  Step();
  // One notch down takes a quarter off, 8 to 7.75; holding Down then runs to the floor of 1.
  EXPECT_FLOAT_EQ(title->messageWindow.zoom, 7.75f);
  Down(VK_DOWN);
  for (int i = 0; i < 40; ++i) {
    Wait(100);
    Frame();
  }
  Up(VK_DOWN);
  EXPECT_EQ(title->messageWindow.zoom, 1.0f);

  title->messageWindow.zoom = 3.0f;
  Step();
  // Showing the window again sets the zoom back to 1 and the background's matrix back to no scale
  // and no shift.
  Tap(VK_RBUTTON);
  EXPECT_FALSE(title->messageWindow.windowHidden);
  EXPECT_EQ(title->messageWindow.zoom, 1.0f);
  EXPECT_EQ(QuadAt(0).matrix[0], 1.0f);
  EXPECT_EQ(QuadAt(0).matrix[12], 0.0f);
}

TEST_F(FrameTest, NothingAdvancesWhileTheWindowIsHidden) {
  ASSERT_TRUE(Start(Block(Header("-1", 0, "start"), {"msg Hello"}) + PlainBlocks(1, 2)));
  // The text is complete, so each of these inputs would otherwise advance.
  CompleteText();
  Tap(VK_SPACE);
  ASSERT_TRUE(title->messageWindow.windowHidden);
  Tap(VK_LBUTTON);
  Tap(VK_CONTROL);
  Tap(VK_NEXT);
  EXPECT_EQ(title->currentBlock, 0);
}

// ---- Moving the message window -----------------------------------------------

TEST_F(FrameTest, ArrowKeysMoveTheWindow16PixelsPerRepeatAndNeverPastTheEdges) {
  // The 760 x 160 window at (20, 420) can move 20 to either side, 420 up and 20 down.
  ASSERT_TRUE(Start(Block(Header("-2", 0, "start"), {"img 0 0 bg01.png", "img 20 420 window.png", "msg Hello"})));
  // The cases run in order and share the offset, so each starts where the last ended: Up reaches
  // -420; Down then gives -404 and -388 and stops at 20; Right from x 0 gives 16 and stops at 20;
  // Left from 20 gives 4 and -12 and stops at -20.
  struct Case {
    int vk;
    float x, y;  // the offset after one repeat, after two, and at the edge
    float x2, y2;
    float xEnd, yEnd;
  } const cases[] = {
      {VK_UP, 0, -16, 0, -32, 0, -420},
      {VK_DOWN, 0, -404, 0, -388, 0, 20},
      {VK_RIGHT, 16, 20, 20, 20, 20, 20},
      {VK_LEFT, 4, 20, -12, 20, -20, 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.vk);
    Down(c.vk);
    // The first move comes with the frame 100 ms after the key went down.
    Wait(100);
    Frame();
    EXPECT_EQ(title->messageWindow.windowOffset.x, c.x);
    EXPECT_EQ(title->messageWindow.windowOffset.y, c.y);
    Wait(99);
    Frame();
    EXPECT_EQ(title->messageWindow.windowOffset.x, c.x) << "less than 100 ms after the last repeat";
    Wait(1);
    Frame();
    EXPECT_EQ(title->messageWindow.windowOffset.x, c.x2);
    EXPECT_EQ(title->messageWindow.windowOffset.y, c.y2);
    for (int i = 0; i < 40; ++i) {
      Wait(100);
      Frame();
    }
    Up(c.vk);
    EXPECT_EQ(title->messageWindow.windowOffset.x, c.xEnd);
    EXPECT_EQ(title->messageWindow.windowOffset.y, c.yEnd);
    // The live offset used by the drag is kept equal to the committed one.
    EXPECT_EQ(title->messageWindow.windowOffsetLive.x, c.xEnd);
    EXPECT_EQ(title->messageWindow.windowOffsetLive.y, c.yEnd);
    // One frame with the key up comes before the next case's key goes down.
    Step();
  }
  // The layout follows the offset.
  float corners[8];
  QuadAt(1).GetScreenCorners(corners);
  // The window's corner at (20, 420) plus the final offset (-20, 20) gives (0, 440).
  EXPECT_EQ(corners[0], 0.0f);
  EXPECT_EQ(corners[1], 440.0f);
}

TEST_F(FrameTest, MiddleDragMovesTheWindowByTheCursorAndCommitsOnTheSecondClick) {
  ASSERT_TRUE(Start(Block(Header("-2", 0, "start"), {"img 0 0 bg01.png", "img 20 420 window.png", "msg Hello"})));
  MoveCursor(400, 500);
  Step();
  // With the cursor over the window, the middle-button guard is stamped with the current time.
  EXPECT_EQ(title->optionsPanel.middleButtonGuard, Now()) << "over the window";
  Tap(VK_MBUTTON);
  ASSERT_TRUE(title->messageWindow.messageWindowDrag);
  // The drag anchor is the cursor's place at the middle click.
  EXPECT_EQ(title->messageWindow.dragAnchor.x, 400.0f);
  EXPECT_EQ(title->messageWindow.dragAnchor.y, 500.0f);

  MoveCursor(410, 450);
  Step();
  EXPECT_EQ(plat::CurrentCursorId(), 32646);  // IDC_SIZEALL
  // Moving the cursor by (10, -50) moves only the live offset; the committed one waits for the
  // second click.
  EXPECT_EQ(title->messageWindow.windowOffsetLive.x, 10.0f);
  EXPECT_EQ(title->messageWindow.windowOffsetLive.y, -50.0f);
  EXPECT_EQ(title->messageWindow.windowOffset.x, 0.0f);
  EXPECT_EQ(title->messageWindow.windowOffset.y, 0.0f);

  // Past the edges the window stops at them.
  MoveCursor(790, 10);
  Step();
  // The cursor's move of (390, -490) is cut to the limits, 20 to the right and 420 up.
  EXPECT_EQ(title->messageWindow.windowOffsetLive.x, 20.0f);
  EXPECT_EQ(title->messageWindow.windowOffsetLive.y, -420.0f);

  // Nothing advances meanwhile; the second middle click commits.
  Tap(VK_LBUTTON);
  MouseWheelDelta = -120;
  Step();
  EXPECT_EQ(MouseWheelDelta, 0);
  Tap(VK_MBUTTON);
  EXPECT_FALSE(title->messageWindow.messageWindowDrag);
  EXPECT_EQ(plat::CurrentCursorId(), 32512);  // IDC_ARROW
  // The second middle click copies the live offset into the committed one.
  EXPECT_EQ(title->messageWindow.windowOffset.x, 20.0f);
  EXPECT_EQ(title->messageWindow.windowOffset.y, -420.0f);

  MoveCursor(5, 5);
  Step();
  EXPECT_EQ(title->optionsPanel.middleButtonGuard, 0u) << "off the window";
}

TEST_F(FrameTest, ABlockWithTextButNoWindowImageHasNothingToMove) {
  ASSERT_TRUE(Start(Block(Header("-2", 0, "start"), {"img 0 0 bg01.png", "msg Hello"})));
  // Both offsets start at (5, 6), so any move would show.
  title->messageWindow.windowOffset = FloatPoint{5, 6};
  title->messageWindow.windowOffsetLive = FloatPoint{5, 6};
  Down(VK_UP);
  Step();
  Up(VK_UP);
  Step();
  EXPECT_EQ(title->messageWindow.windowOffset.y, 6.0f);
  MoveCursor(400, 500);
  // Without a window image, a middle click where the window usually sits starts no drag.
  Tap(VK_MBUTTON);
  EXPECT_FALSE(title->messageWindow.messageWindowDrag);
  // A drag that outlived its window image moves nothing.
  title->messageWindow.messageWindowDrag = true;
  title->messageWindow.dragAnchor = FloatPoint{0, 0};
  Step();
  EXPECT_EQ(title->messageWindow.windowOffsetLive.x, 5.0f);
  EXPECT_EQ(title->messageWindow.windowOffsetLive.y, 6.0f);
}

// ---- Texture rebuild -----------------------------------------------------------

TEST_F(FrameTest, AltBackspaceLoadsTheBlocksTexturesAgain) {
  ASSERT_TRUE(Start(Block(Header("-2", 0, "start"), {"img 0 0 bg01.png", "msg Aoi「Hi」"})));
  CGame& game = GetGame();
  // bg01.png and the text texture keyed by the speaker Aoi are dropped from the device and from
  // the text texture map.
  game.device.UnloadTexture(L"bg01.png");
  game.device.UnloadTexture(L"Aoi");
  game.textTextures.erase(L"Aoi");
  ASSERT_EQ(Texture(L"bg01.png"), nullptr);
  Down(VK_BACK);
  // VK_MENU is Alt; after one frame with both keys down, the request flag is clear and the
  // textures are back.
  Down(VK_MENU);
  Step();
  Up(VK_BACK);
  Up(VK_MENU);
  EXPECT_FALSE(TextureRebuildRequest);
  EXPECT_NE(Texture(L"bg01.png"), nullptr);
  // Both the speaker and 「 have text textures again.
  EXPECT_EQ(game.textTextures.count(L"Aoi"), 1u) << "the speaker before 「";
  EXPECT_EQ(game.textTextures.count(L"「"), 1u);
  // The cursor is the arrow after the rebuild.
  EXPECT_EQ(plat::CurrentCursorId(), 32512);
}

TEST_F(FrameTest, EscTogglesTheQuitConfirmationOncePerPress) {
  ASSERT_TRUE(Start(Block(Header("-2", 0, "start"))));
  Down(VK_ESCAPE);
  // Two frames with Escape held and one after the release still toggle only once.
  Step();
  Step();
  Up(VK_ESCAPE);
  Step();
  EXPECT_TRUE(QuitConfirmShown);
  Tap(VK_ESCAPE);
  EXPECT_FALSE(QuitConfirmShown);
}

}  // namespace
