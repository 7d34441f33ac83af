// Block buttons: which one is hovered, which skin each shows, and what each
// command does once the click is 100 ms old.
#include <algorithm>
#include <functional>

#include "BlockBuildTest.h"
#include "InputFixture.h"

namespace {

using inputtest::Block;
using inputtest::Header;
using inputtest::InputFixture;
using inputtest::PlainBlocks;

// Scales a 0..255 byte to the 0..1 opacity range, about 1/255, so 128 gives about 0.502. The
// expectations build the same float product, so they can be compared exactly.
constexpr float kByteToUnit = 0.003921569f;

// Block 0 (the start) leads to 1, 1 to 3: the menu, whose one button at
// (100, 100), 480 x 56, carries the command under test. Blocks 4 .. 14 are
// plain and labelled b4 .. b14.
std::string MenuScript(const std::string& command, const std::string& arg1 = "-1", const std::string& arg2 = "-1",
                       int transition = 0, const std::string& extraLine = "") {
  // After the position come the three skins, which the tests below see as plain, hovered and
  // pressed or grabbed, then the command, the transition flag and two arguments; -1 leaves an
  // argument unused.
  std::string menu = "img 100 100 choiceA1.png choiceA2.png choiceA3.png " + command + " " +
                     std::to_string(transition) + " " + arg1 + " " + arg2;
  // The text comes first and the button is the block's only image, which is why the skin checks
  // read TextureOf(0).
  std::initializer_list<std::string> lines = {"msg Pick one", menu};
  // A next of -2 keeps the block from being left by advancing, so only the button under test can
  // move the story on.
  std::string block = Header("-2", 0, "menu");
  // The extra line goes right after the header, ahead of the text and the button; the transition
  // tests put an exit-animation line here.
  if (!extraLine.empty()) block += "\t" + extraLine + "\n";
  // Block 2 is skipped by the walk 0 → 1 → 3, so a row that goes back and lands on 1 shows that
  // the block left last is used, not the one numbered before the menu. Jumps to 5, 7 and 10 .. 12
  // land in the plain blocks; 99 and 77 name none.
  return Block(Header("1", 0, "start")) + Block(Header("3", 0, "b1")) + Block(Header("-1", 0, "b2")) +
         Block(block, lines) + PlainBlocks(4, 11);
}

class ButtonTest : public InputFixture {
 protected:
  // Starts the menu script and walks to the menu with Ctrl.
  bool StartAtMenu(const std::string& script) {
    if (!Start(script)) return false;
    // Pressing Ctrl passes block 0 at once; holding it another 100 ms passes block 1, whose next
    // is 3. With less than 100 ms the walk stops at block 1 and the function returns false.
    Down(VK_CONTROL);
    Step();
    Wait(100);
    Step();
    // Ctrl is let go before the row's own input, so no held key acts on the menu.
    Up(VK_CONTROL);
    Step();
    return title->currentBlock == 3;
  }
  // (150, 120) lies inside the button's rectangle, x 100 .. 580 and y 100 .. 156.
  void ClickMenuButton() { ClickButton(150, 120); }

 public:
  // These are public because each row's check receives the fixture by reference and must read the
  // sound and shell logs and pump messages.
  const std::vector<std::string>& Sounds() const { return soundLog; }
  const std::vector<std::string>& Shells() const { return shellLog; }
  void PumpMessages() { Pump(); }
};

// ---- Commands ------------------------------------------------------------------

struct CommandRow {
  const char* name;
  const char* command;
  const char* arg1;
  const char* arg2;
  // Runs after the walk to the menu and before the click, to set up the state the command toggles
  // or reads.
  std::function<void(CTitle&)> before;
  std::function<void(CTitle&, ButtonTest&)> check;
};

// The click changed nothing: the story is still on the menu and no jump is queued.
void Stays(CTitle& t) {
  EXPECT_EQ(t.currentBlock, 3);
  EXPECT_EQ(t.pendingJump, -1);
}

TEST_F(ButtonTest, EachCommandCode) {
  auto none = [](CTitle&) {};
  const CommandRow rows[] = {
      {"jump by number", "5", "-1", "-1", none,
       [](CTitle& t, ButtonTest&) {
         EXPECT_EQ(t.currentBlock, 5);
         // The button leaves block 3, so block 3 is marked read and becomes the previous block.
         EXPECT_EQ(t.unlockedBlocks.count(3), 1u);
         EXPECT_EQ(t.previousBlock, 3);
       }},
      {"jump by label", "b7", "-1", "-1", none, [](CTitle& t, ButtonTest&) { EXPECT_EQ(t.currentBlock, 7); }},
      {"number past the last block", "99", "-1", "-1", none, [](CTitle& t, ButtonTest&) { Stays(t); }},
      {"code below -23", "-24", "-1", "-1", none, [](CTitle& t, ButtonTest&) { Stays(t); }},
      {"no command", "-1", "-1", "-1", none, [](CTitle& t, ButtonTest&) { Stays(t); }},
      {"-20", "-20", "-1", "-1", none, [](CTitle& t, ButtonTest&) { Stays(t); }},
      {"-2 auto", "-2", "-1", "-1", none, [](CTitle& t, ButtonTest&) { EXPECT_TRUE(t.modes.autoMode); }},
      {"-2 auto off", "-2", "-1", "-1", [](CTitle& t) { t.modes.autoMode = true; },
       [](CTitle& t, ButtonTest&) { EXPECT_FALSE(t.modes.autoMode); }},
      {"-3 skip", "-3", "-1", "-1", none, [](CTitle& t, ButtonTest&) { EXPECT_TRUE(t.modes.skipMode); }},
      {"-4 back", "-4", "-1", "-1", none, [](CTitle& t, ButtonTest&) { EXPECT_EQ(t.currentBlock, 1); }},
      {"-5 while windowed", "-5", "-1", "-1", none,
       [](CTitle& t, ButtonTest&) {
         // Both the title's flag and the device's present parameters are checked, so a flag that
         // changes without the device following fails the row.
         EXPECT_TRUE(t.windowed);
         EXPECT_TRUE(GetGame().device.presentParams.Windowed);
       }},
      {"-7 quit confirmation", "-7", "-1", "-1", none,
       [](CTitle&, ButtonTest& f) {
         // The confirmation is expected only after the message queue has run, so messages are
         // pumped before the check.
         f.PumpMessages();
         EXPECT_TRUE(QuitConfirmShown);
       }},
      {"-8 backlog", "-8", "-1", "-1", [](CTitle& t) { t.modes.skipMode = true; },
       [](CTitle& t, ButtonTest&) {
         // skipMode was set by the row's before hook; opening the backlog ends it.
         EXPECT_TRUE(t.backlog.view.backlogOpen);
         EXPECT_FALSE(t.modes.skipMode);
       }},
      {"-9 volume slider", "-9", "track.png", "1", none,
       [](CTitle& t, ButtonTest&) {
         EXPECT_TRUE(t.blockSliders.sliderGrabbed);
         EXPECT_EQ(t.blockSliders.sliderKind, kSliderVolume);
         EXPECT_EQ(t.blockSliders.volumeSliderChannel, 1);
         EXPECT_EQ(t.blockSliders.grabbedSlider, 0);
         // The first argument becomes the track texture and the button serves as the knob: its
         // width 480 is the knob width, and the grab offset 50 is the click's x 150 less the
         // button's left edge 100.
         EXPECT_EQ(plat::WideToUtf8(t.blockSliders.sliderTrackTexture), "track.png");
         EXPECT_EQ(t.blockSliders.sliderTrackCentre, 100.0f);
         EXPECT_EQ(t.blockSliders.sliderGrabOffset, 50.0f);
         EXPECT_EQ(t.blockSliders.sliderKnobWidth, 480.0f);
       }},
      {"-9 without a channel keeps the last one", "-9", "track.png", "-1",
       [](CTitle& t) { t.blockSliders.volumeSliderChannel = 2; },
       [](CTitle& t, ButtonTest&) {
         EXPECT_TRUE(t.blockSliders.sliderGrabbed);
         // A channel argument of -1 leaves the channel set in the before hook, 2, in place.
         EXPECT_EQ(t.blockSliders.volumeSliderChannel, 2);
       }},
      {"-9 on a channel beyond the three", "-9", "track.png", "3", none,
       [](CTitle& t, ButtonTest&) {
         EXPECT_TRUE(t.blockSliders.sliderGrabbed);
         EXPECT_EQ(t.blockSliders.sliderKind, kSliderVolume);
         // Channel 3 is stored as given, and the grab still succeeds.
         EXPECT_EQ(t.blockSliders.volumeSliderChannel, 3);
         EXPECT_EQ(t.blockSliders.grabbedSlider, 0);
       }},
      {"-10 text delay slider", "-10", "track.png", "-1", none,
       [](CTitle& t, ButtonTest&) {
         EXPECT_TRUE(t.blockSliders.sliderGrabbed);
         EXPECT_EQ(t.blockSliders.sliderKind, kSliderTextDelay);
       }},
      {"-11 auto wait slider", "-11", "track.png", "-1", none,
       [](CTitle& t, ButtonTest&) {
         EXPECT_TRUE(t.blockSliders.sliderGrabbed);
         EXPECT_EQ(t.blockSliders.sliderKind, kSliderAutoWait);
       }},
      {"-12", "-12", "-1", "-1", none, [](CTitle& t, ButtonTest&) { EXPECT_TRUE(t.modes.skipUnread); }},
      {"-13", "-13", "-1", "-1", [](CTitle& t) { t.modes.skipUnread = true; },
       [](CTitle& t, ButtonTest&) { EXPECT_FALSE(t.modes.skipUnread); }},
      {"-15 of a slot that does not load", "-15", "1", "-1", none, [](CTitle& t, ButtonTest&) { Stays(t); }},
      {"-16 to the start", "-16", "-1", "-1",
       [](CTitle& t) {
         t.modes.skipMode = true;
         t.modes.autoMode = true;
       },
       [](CTitle& t, ButtonTest&) {
         EXPECT_EQ(t.currentBlock, 0);
         EXPECT_FALSE(t.modes.skipMode);
         EXPECT_FALSE(t.modes.autoMode);
       }},
      {"-18 music", "-18", "se01.xwma", "-1", none,
       [](CTitle& t, ButtonTest& f) {
         // The command plays looping music on channel 0. Only log entries that name se01 are
         // compared, so other sound calls made during the click do not matter; the expected order
         // is unload, looped load, start.
         EXPECT_EQ(plat::WideToUtf8(t.channelSound[0]), "se01.xwma");
         std::vector<std::string> se;
         for (const std::string& s : f.Sounds())
           if (s.find("se01") != std::string::npos) se.push_back(s);
         EXPECT_EQ(se, (std::vector<std::string>{"UnloadSound se01.xwma", "LoadSoundFile se01.xwma loop",
                                                 "StartSound se01.xwma"}));
       }},
      {"-19 document", "-19", "docs/readme.txt", "-1", none,
       [](CTitle&, ButtonTest& f) { EXPECT_EQ(f.Shells(), (std::vector<std::string>{"docs/readme.txt"})); }},
      {"-21 hide", "-21", "-1", "-1", none, [](CTitle& t, ButtonTest&) { EXPECT_TRUE(t.messageWindow.windowHidden); }},
      {"-22 no fade", "-22", "-1", "-1", none, [](CTitle& t, ButtonTest&) { EXPECT_TRUE(t.modes.noFadeMode); }},
      {"-23 opacity", "-23", "-1", "128", none,
       [](CTitle& t, ButtonTest&) { EXPECT_EQ(t.messageWindow.windowOpacity, 128.0f * kByteToUnit); }},
      {"-23 without a number", "-23", "-1", "-1", [](CTitle& t) { t.messageWindow.windowOpacity = 0.5f; },
       [](CTitle& t, ButtonTest&) { EXPECT_EQ(t.messageWindow.windowOpacity, 0.5f * kByteToUnit); }},
  };
  for (const CommandRow& row : rows) {
    SCOPED_TRACE(row.name);
    // Each row starts the script afresh, so no state from an earlier row reaches it.
    ASSERT_TRUE(StartAtMenu(MenuScript(row.command, row.arg1, row.arg2)));
    row.before(*title);
    // Recording starts after the walk and the before hook, so the logs hold only what the click
    // caused.
    RecordSounds();
    RecordShell();
    ClickMenuButton();
    row.check(*title, *this);
    // The quit flag and the two observers are global, so they are reset before the next row and
    // the next test.
    QuitConfirmShown = false;
    SetSoundCommandObserver(nullptr);
    plat::SetShellExecuteHook(nullptr);
  }
}

TEST_F(ButtonTest, AJumpWithoutTransitionDoesNotWaitForTheText) {
  ASSERT_TRUE(StartAtMenu(MenuScript("5")));
  // The menu text is still appearing when the button is clicked.
  ASSERT_FALSE(CTitle::TextFinished(title->Current()));
  ClickMenuButton();
  EXPECT_EQ(title->currentBlock, 5);
}

TEST_F(ButtonTest, AJumpWithTransitionRunsTheExitAnimationFirst) {
  // Transition 1 together with an exit-animation line after the header makes the jump wait for
  // that animation.
  ASSERT_TRUE(StartAtMenu(MenuScript("5", "-1", "-1", 1, "[o] 0 0 bg01.png 300")));
  ClickMenuButton();
  EXPECT_EQ(title->currentBlock, 3);
  EXPECT_TRUE(title->exitAnim.exitAnimation);
  EXPECT_TRUE(title->buttons.buttonTransition);
  // The limit of 100 steps stops the loop if the animation never ends; the block must change to 5
  // within it.
  for (int i = 0; i < 100 && title->currentBlock == 3; ++i) Step();
  EXPECT_EQ(title->currentBlock, 5);

  ASSERT_TRUE(StartAtMenu(MenuScript("5", "-1", "-1", 1, "[o] 0 0 bg01.png 300")));
  // No-fade mode is set after the walk and before the click, so only the click sees it.
  title->modes.noFadeMode = true;
  ClickMenuButton();
  EXPECT_EQ(title->currentBlock, 5) << "no-fade mode starts no animation";
}

TEST_F(ButtonTest, AReplayRangePlaysItsBlocksAndReturnsWithoutMarkingThemRead) {
  // -17 with arguments 10 and 12 replays blocks 10 through 12 and then returns to the menu; skip
  // mode, set before the click, ends.
  ASSERT_TRUE(StartAtMenu(MenuScript("-17", "10", "12")));
  title->modes.skipMode = true;
  ClickMenuButton();
  EXPECT_EQ(title->currentBlock, 10);
  EXPECT_EQ(title->replayReturnBlock, 3);
  EXPECT_EQ(title->replayEndBlock, 12);
  EXPECT_FALSE(title->modes.skipMode);
  for (int expected : {11, 12, 3}) {
    // (700, 500) is off the button, so each click advances: 10 → 11 → 12 → back to 3.
    ClickAt(700, 500);
    EXPECT_EQ(title->currentBlock, expected);
  }
  EXPECT_EQ(title->replayEndBlock, -1);
  // A replay marks nothing read and logs nothing, so none of 10, 11 or 12 appears in either set.
  for (int b : {10, 11, 12}) EXPECT_EQ(title->unlockedBlocks.count(b), 0u) << b;
  for (int b : {10, 11, 12})
    EXPECT_EQ(std::count(title->loggedBlocks.begin(), title->loggedBlocks.end(), b), 0) << b;
}

TEST_F(ButtonTest, AReplayRangeThatNamesNoBlockIsRefused) {
  // 77 lies past the last block, 14, so the range is refused and neither replay field is set.
  ASSERT_TRUE(StartAtMenu(MenuScript("-17", "10", "77")));
  ClickMenuButton();
  EXPECT_EQ(title->currentBlock, 3);
  EXPECT_EQ(title->replayEndBlock, -1);
  EXPECT_EQ(title->replayReturnBlock, -1);
}

TEST_F(ButtonTest, AnOpacityButtonShowsItsSkinAfterItWasClicked) {
  // The first argument, choiceB1.png, is the skin shown while the window opacity equals the second
  // argument, 255, as a unit value.
  ASSERT_TRUE(StartAtMenu(MenuScript("-23", "choiceB1.png", "255")));
  // At 0.5 the opacity differs from 255 * kByteToUnit, so the plain skin shows before the click.
  title->messageWindow.windowOpacity = 0.5f;
  Step();
  EXPECT_EQ(TextureOf(0), "choiceA1.png");
  ClickMenuButton();
  // The cursor leaves the button before the step, so the hover and pressed skins do not hide the
  // selected one.
  MoveCursor(700, 500);
  Step();
  EXPECT_EQ(TextureOf(0), "choiceB1.png");
}

// ---- Skins -----------------------------------------------------------------------

struct SkinRow {
  const char* name;
  const char* command;
  const char* arg2;
  std::function<void(CTitle&)> state;
  const char* skin;
};

TEST_F(ButtonTest, SelectedSkins) {
  auto none = [](CTitle&) {};
  // Builds a state hook that fakes a grab of the given slider kind and volume channel on button 0,
  // the menu button.
  auto grab = [](std::uint8_t kind, int channel) {
    return [kind, channel](CTitle& t) {
      t.blockSliders.sliderGrabbed = true;
      t.blockSliders.sliderKind = kind;
      t.blockSliders.volumeSliderChannel = channel;
      t.blockSliders.grabbedSlider = 0;
    };
  };
  // B1 is expected when the state matches the command's setting, A1 when it does not, and A3 for a
  // grab of the same slider kind and, for volume, of the channel in the second argument.
  const SkinRow rows[] = {
      {"-5 windowed", "-5", "-1", none, "choiceB1.png"},
      {"-6 windowed", "-6", "-1", none, "choiceA1.png"},
      {"-22 fading", "-22", "-1", none, "choiceB1.png"},
      {"-22 no fade", "-22", "-1", [](CTitle& t) { t.modes.noFadeMode = true; }, "choiceA1.png"},
      {"-12 skip unread", "-12", "-1", [](CTitle& t) { t.modes.skipUnread = true; }, "choiceB1.png"},
      {"-12 skip read only", "-12", "-1", none, "choiceA1.png"},
      {"-13 skip read only", "-13", "-1", none, "choiceB1.png"},
      {"-13 skip unread", "-13", "-1", [](CTitle& t) { t.modes.skipUnread = true; }, "choiceA1.png"},
      {"-23 at 255", "-23", "255", [](CTitle& t) { t.messageWindow.windowOpacity = 255.0f * kByteToUnit; }, "choiceB1.png"},
      {"-23 at 128", "-23", "128", [](CTitle& t) { t.messageWindow.windowOpacity = 128.0f * kByteToUnit; }, "choiceB1.png"},
      {"-23 elsewhere", "-23", "255", [](CTitle& t) { t.messageWindow.windowOpacity = 0.5f; }, "choiceA1.png"},
      {"-9 grabbed", "-9", "1", grab(kSliderVolume, 1), "choiceA3.png"},
      {"-9 other channel grabbed", "-9", "1", grab(kSliderVolume, 0), "choiceA1.png"},
      {"-9 not grabbed", "-9", "1", none, "choiceA1.png"},
      {"-10 grabbed", "-10", "-1", grab(kSliderTextDelay, 0), "choiceA3.png"},
      {"-10 other slider grabbed", "-10", "-1", grab(kSliderVolume, 0), "choiceA1.png"},
      {"-11 grabbed", "-11", "-1", grab(kSliderAutoWait, 0), "choiceA3.png"},
  };
  for (const SkinRow& row : rows) {
    SCOPED_TRACE(row.name);
    // Every row passes choiceB1.png as the first argument, so B1 marks the selected skin.
    ASSERT_TRUE(StartAtMenu(MenuScript(row.command, "choiceB1.png", row.arg2)));
    row.state(*title);
    // A grabbed slider stays grabbed only while the left button is down.
    Down(VK_LBUTTON);
    Step();
    Up(VK_LBUTTON);
    EXPECT_EQ(TextureOf(0), row.skin);
  }
}

// ---- Hover -------------------------------------------------------------------

std::string HoverScript(std::initializer_list<std::string> lines) {
  // Block 0 stays put, so only a button leaves it; blocks 1 .. 8 give the jumps to 5 and 7
  // somewhere to land.
  return Block(Header("-2", 0, "start"), lines) + PlainBlocks(1, 8);
}

TEST_F(ButtonTest, OfTwoOverlappingButtonsTheEarlierWins) {
  // Both buttons cover the same rectangle; the click runs the one listed first, the jump to 5.
  ASSERT_TRUE(Start(HoverScript({"img 100 100 choiceA1.png choiceA2.png choiceA3.png 5 0",
                                 "img 100 100 choiceB1.png choiceB2.png choiceB3.png 7 0"})));
  ClickButton(150, 120);
  EXPECT_EQ(title->currentBlock, 5);
}

TEST_F(ButtonTest, HoverTakesAHoverSkinAnActiveWindowAndTheCursorOverTheButton) {
  // The first button's hover skin is -1; the second sits 200 pixels lower, at y 300 .. 356.
  ASSERT_TRUE(Start(HoverScript({"img 100 100 choiceA1.png -1 choiceA3.png 5 0",
                                 "img 100 300 choiceB1.png choiceB2.png choiceB3.png 7 0"})));
  MoveCursor(150, 120);
  Step();
  EXPECT_FALSE(title->buttons.buttonHovered) << "no hover skin";
  ClickButton(150, 120);
  // A button without a hover skin neither hovers nor reacts to a click, so block 0 remains.
  EXPECT_EQ(title->currentBlock, 0);

  MoveCursor(150, 320);
  Step();
  EXPECT_TRUE(title->buttons.buttonHovered);
  EXPECT_EQ(title->buttons.hoveredButton, 1);
  EXPECT_EQ(TextureOf(1), "choiceB2.png");

  MoveCursor(700, 500);
  Step();
  EXPECT_FALSE(title->buttons.buttonHovered);
  // Leaving the button clears the hover flag but not the index, and the skin returns to plain.
  EXPECT_EQ(title->buttons.hoveredButton, 1) << "the last hovered button is kept";
  EXPECT_EQ(TextureOf(1), "choiceB1.png");

  MoveCursor(150, 320);
  Focus(false);
  Step();
  EXPECT_FALSE(title->buttons.buttonHovered) << "inactive window";
  Focus(true);
}

TEST_F(ButtonTest, AReadConditionButtonReactsOnlyOnceItsBlockWasRead) {
  // The trailing 0 and b2 make the button depend on block 2 being read; clicks on it do nothing
  // until then.
  ASSERT_TRUE(Start(HoverScript({"img 100 100 choiceA1.png choiceA2.png choiceA3.png 5 0 -1 -1 0 b2"})));
  ClickButton(150, 120);
  EXPECT_FALSE(title->buttons.buttonHovered);
  EXPECT_EQ(title->currentBlock, 0);
  // Marking block 2 read is enough, and the next click on the same spot jumps to 5.
  title->unlockedBlocks.insert(2);
  ClickButton(150, 120);
  EXPECT_EQ(title->currentBlock, 5);
}

TEST_F(ButtonTest, AnAnchoredButtonReactsOnlyOverItsAnchorToo) {
  // The anchor covers x 0 .. 320; the button x 100 .. 580.
  struct Case {
    const char* anchor;
    int x;
    std::function<void(CTitle&)> state;
    bool hovered;
  } const cases[] = {
      {"img 0 0 chara01.png", 150, [](CTitle&) {}, true},
      {"img 0 0 chara01.png", 400, [](CTitle&) {}, false},
      {"img 0 0 chara01.png -1 -1 -1 1 -1 -1 0 b2", 150, [](CTitle&) {}, false},
      {"img 0 0 chara01.png -1 -1 -1 1 -1 -1 0 b2", 150, [](CTitle& t) { t.unlockedBlocks.insert(2); }, true},
  };
  // Each case starts afresh; in the third and fourth the anchor image carries its own read
  // condition on b2, which blocks the hover until block 2 is read.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.anchor << " at " << c.x);
    // With the field 1 before it, chara01.png is the button's anchor, so the button hovers only
    // where the cursor is over both the button and that image.
    ASSERT_TRUE(Start(HoverScript({c.anchor, "img 100 100 choiceA1.png choiceA2.png choiceA3.png 5 0 -1 -1 1 chara01.png"})));
    c.state(*title);
    MoveCursor(c.x, 120);
    Step();
    EXPECT_EQ(title->buttons.buttonHovered, c.hovered);
  }

  // A button cannot be its own anchor.
  ASSERT_TRUE(Start(HoverScript({"img 100 100 choiceA1.png choiceA2.png choiceA3.png 5 0 -1 -1 1 choiceA1.png"})));
  // choiceA1.png is the button's own skin; naming it as the anchor leaves the button unhovered
  // even under the cursor.
  MoveCursor(150, 120);
  Step();
  EXPECT_FALSE(title->buttons.buttonHovered);
}

// ---- Blocks ----------------------------------------------------------------------

// Each block's buttons are its own: the images at the same places of the
// next block show the skins and run the commands their own records give,
// also when the block had to be built a second time.
TEST_F(ButtonTest, EachBlockShowsAndRunsItsOwnButtons) {
  // In block 0, button 0 toggles no-fade with B1 as its selected skin and button 1 jumps to b1;
  // block 1 swaps the two commands between the same places.
  const std::string script =
      Block(Header("-2", 0, "start"), {"img 100 100 choiceA1.png choiceA2.png choiceA3.png -22 0 choiceB1.png",
                                       "img 100 300 choiceA1.png choiceA2.png choiceA3.png b1 0 choiceB1.png"}) +
      Block(Header("-2", 0, "b1"), {"img 100 100 choiceA1.png choiceA2.png choiceA3.png b2 0 choiceB1.png",
                                    "img 100 300 choiceA1.png choiceA2.png choiceA3.png -22 0 choiceB1.png"}) +
      PlainBlocks(2, 2);
  // With one injected failure the build of block 1 fails once and is done again, and the buttons
  // must still come from block 1's records.
  for (int failures : {0, 1}) {
    SCOPED_TRACE(failures);
    ASSERT_TRUE(Start(script));
    MoveCursor(700, 500);
    Step();
    EXPECT_EQ(TextureOf(0), "choiceB1.png") << "-22 while fading";
    EXPECT_EQ(TextureOf(1), "choiceA1.png");

    // Failures are injected only for the jump's build and set back to 0 right after it.
    InjectBlockBuildFailures(failures);
    ClickButton(150, 320);
    InjectBlockBuildFailures(0);
    ASSERT_EQ(title->currentBlock, 1);
    MoveCursor(700, 500);
    Step();
    EXPECT_EQ(TextureOf(0), "choiceA1.png");
    EXPECT_EQ(TextureOf(1), "choiceB1.png") << "-22 while fading";

    // Button 0 now jumps to b2; noFadeMode staying false shows that block 0's -22 record did not
    // run.
    ClickButton(150, 120);
    EXPECT_EQ(title->currentBlock, 2);
    EXPECT_FALSE(title->modes.noFadeMode);
  }
}

}  // namespace
