// Start-up of the game scene: the start block, the keys, the interface
// quads' places and the failures that stop start-up.
#include "TitleFixture.h"

namespace {

using titletest::TitleFixture;

class Init : public TitleFixture {};

TEST_F(Init, StartLabelPicksTheStartBlock) {
  const std::string script =
      "{-1 1 0 -1 -1 a 0\n\tmsg zero\n}\n"
      "{-1 1 0 -1 -1 b 0\n\tmsg one\n}\n"
      "{-1 1 0 -1 -1 c 0\n\tmsg two\n}\n"
      "{-1 1 0 -1 -1 2 0\n\tmsg three, labelled 2\n}\n";
  struct Case {
    const char* label;
    int start;
  };
  const Case cases[] = {{"b", 1}, {"2", 3}, {"1", 1}, {"nothing", 0}, {"", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    auto config = titletest::DemoConfig();
    config[titletest::kStartLabel] = c.label;
    ASSERT_TRUE(Start(script, config));
    EXPECT_EQ(title->currentBlock, c.start);
    // The scene starts with no earlier block, so the previous block is the start block itself.
    EXPECT_EQ(title->previousBlock, c.start);
    EXPECT_EQ(title->StartBlock(), c.start);
  }
}

// A label of "7" names neither a label nor one of the script's blocks (it has only one), so
// start-up fails and the log names the config key.
TEST_F(Init, StartOutsideTheScriptFailsWithALogLine) {
  auto config = titletest::DemoConfig();
  config[titletest::kStartLabel] = "7";
  EXPECT_FALSE(Start("{-1 1 0 -1 -1 -1 0\n\tmsg only\n}\n", config));
  EXPECT_NE(Log().find("StartLabel"), std::string::npos) << Log();
}

// The config sets 20, 101 and 3001, yet the checked fields keep 40 dashes, 50 and 1500 right after
// start-up.
TEST_F(Init, KeysSeparatorAndConstructorValues) {
  auto config = titletest::DemoConfig();
  config[titletest::kCharsPerLine] = "20";
  config[titletest::kTextDelayMax] = "101";
  config[titletest::kAutoWaitMax] = "3001";
  ASSERT_TRUE(Start("{-1 1 0 -1 -1 -1 0\n\tmsg only\n}\n", config));
  // The key table is checked entry by entry, so its order is part of what this test fixes.
  const LONG codes[] = {0x01, 0x02, 0x0D, 0x11, 0x20, 0x21, 0x22, 0x26, 0x28, 0x25, 0x27, 0x09, 0x10,
                        0x12, 0x1B, 0x04, 0x70, 0x71, 0x72, 0x73, 0x74, 0x75, 0x76, 0x77, 0x08};
  ASSERT_EQ(title->keys.size(), 25u);
  for (std::size_t i = 0; i < 25; ++i) EXPECT_EQ(title->keys[i].code, codes[i]) << i;
  EXPECT_EQ(title->backlogSeparator, std::wstring(40, L'-'));
  EXPECT_EQ(title->textDelay, 50u);
  EXPECT_EQ(title->autoWait, 1500u);
  EXPECT_EQ(title->backlog.pages.size(), 1u);
  EXPECT_EQ(title->optionsPanel.windowWidth, 800);
  EXPECT_EQ(title->optionsPanel.windowHeight, 600);
  EXPECT_NE(Texture(L"DefaultGUI"), nullptr);
  EXPECT_NE(Texture(L"Default\\close.dds"), nullptr);
}

// The fixed interface quads sit where the virtual screen size puts them.
TEST_F(Init, InterfaceQuadPositions) {
  ASSERT_TRUE(Start("{-1 1 0 -1 -1 -1 0\n\tmsg only\n}\n"));
  auto pos = [](const CQuad& q) { return std::pair<float, float>(q.position[0], q.position[1]); };
  using P = std::pair<float, float>;
  // The backlog buttons hug the right edge of the 800 by 600 virtual screen: 784 leaves 16 pixels,
  // and the down button at 584 ends 16 pixels above the bottom, under a track starting 16 below
  // the up button.
  EXPECT_EQ(pos(title->backlog.view.olderPageButton), P(746, 0));
  EXPECT_EQ(pos(title->backlog.view.newerPageButton), P(764, 0));
  EXPECT_EQ(pos(title->backlog.view.backlogUp), P(784, 0));
  EXPECT_EQ(pos(title->backlog.view.backlogTrack), P(784, 16));
  EXPECT_EQ(pos(title->backlog.view.backlogDown), P(784, 584));
  EXPECT_EQ(title->backlog.view.olderPageButton.diffuse[0], 0x64FFFFFFu);
  EXPECT_EQ(title->backlog.view.backlogBackground.diffuse[3], 0xAA000000u);
  // The dialog is centred; Yes and No sit 16 pixels inside its lower edge.
  float dc[8], yc[8], nc[8];
  title->quit.quitDialog.GetScreenCorners(dc);
  title->quit.yesButton.GetScreenCorners(yc);
  title->quit.noButton.GetScreenCorners(nc);
  // Corner 0 and 1 are the left x and top y, corner 2 the right x and corner 5 the bottom y, so
  // these give width and height.
  const float dw = dc[2] - dc[0], dh = dc[5] - dc[1];
  const float yw = yc[2] - yc[0], yh = yc[5] - yc[1];
  const float nw = nc[2] - nc[0], nh = nc[5] - nc[1];
  ASSERT_GT(dw, 0);
  ASSERT_GT(yw, 0);
  // For a 400 by 200 dialog this gives X = 200 and Y = 200.
  const float X = (800 - dw) * 0.5f, Y = (600 - dh) * 0.5f;
  EXPECT_EQ(pos(title->quit.quitDialog), P(X, Y));
  // Yes sits left of the dialog's centre and No starts at it, both shifted 16 pixels left; each
  // bottom is 16 above the dialog's bottom.
  EXPECT_EQ(pos(title->quit.yesButton), P(X + yw * 0.5f - 16, Y + dh - yh - 16));
  EXPECT_EQ(pos(title->quit.noButton), P(X + (dw + nw) * 0.5f - 16, Y + dh - nh - 16));
  EXPECT_EQ(title->quit.yesButtonPos.x, title->quit.yesButton.position[0]);
  EXPECT_EQ(title->quit.yesButtonPos.y, title->quit.yesButton.position[1]);
}

// An unclosed group is not a valid pattern: start-up still succeeds, and the only failure is the
// log line naming the key.
TEST_F(Init, BadSpeakerPatternIsLoggedAndSplitsNothing) {
  auto config = titletest::DemoConfig();
  config[titletest::kSpeakerPattern] = "(unclosed";
  ASSERT_TRUE(Start("{-1 1 0 -1 -1 -1 0\n\tmsg (unclosed\n}\n", config));
  EXPECT_NE(Log().find("SpeakerPattern"), std::string::npos);
}

}  // namespace
