// The play list in the running scene: adding blocks under their labels,
// the enabling of its buttons, scrolling, and play-list mode cycling
// through the entries.
#include "PanelFixture.h"

namespace {

using paneltest::kScript;
using paneltest::PanelFixture;

class PlayListLive : public PanelFixture {
 protected:
  void Advance() {
    // A first click completes the text, the second leaves the block.
    MoveCursor(100, 100);
    for (int i = 0; i < 2; ++i) {
      Tap(VK_LBUTTON);
      Wait(100);
      Step();
    }
  }
};

TEST_F(PlayListLive, AddTakesTheBlocksFirstNineUnitsOnce) {
  ASSERT_TRUE(Start(kScript));
  Open();
  ClickButton(kButtonAdd);
  ASSERT_EQ(Panel().playList.size(), 1u);
  const PlayListEntry& e = *Panel().playList[0];
  EXPECT_EQ(e.block, 0);
  ASSERT_NE(e.label.quad, nullptr);
  EXPECT_EQ(e.label.quad->textureName, L"Hello the" L"edit");
  EXPECT_EQ(e.label.quad->diffuse[0], 0xAA000000u);
  EXPECT_EQ(e.background.textureName, L"Default\\color.dds");
  EXPECT_EQ(e.background.diffuse[0], 0xAAFFFFFFu);
  EXPECT_EQ(Panel().lastAddedBlock, 0);
  // The row is centred at the top of the list.
  Step();
  EXPECT_EQ(e.background.position[0], 672.0f);
  EXPECT_EQ(e.background.position[1], 378.0f);
  EXPECT_FLOAT_EQ(e.label.quad->position[0], 672.0f + (128.0f - e.label.GetWidth()) * 0.5f);
  // The same block cannot be added twice in a row.
  EXPECT_EQ(Panel().buttons[kButtonAdd]->state, 3);
  ClickButton(kButtonAdd);
  EXPECT_EQ(Panel().playList.size(), 1u);
  // The story did not move under the panel's clicks.
  EXPECT_EQ(title->currentBlock, 0);
}

TEST_F(PlayListLive, LabelsJoinLinesAndBlocksWithoutTextCannotBeAdded) {
  ASSERT_TRUE(Start(kScript));
  Tap(VK_TAB);
  title->pendingJump = 1;
  title->AdvanceToNextBlock(FloatPoint{});
  Open();
  ClickButton(kButtonAdd);
  ASSERT_EQ(Panel().playList.size(), 1u);
  EXPECT_EQ(Panel().playList[0]->label.quad->textureName, L"TwoLinesedit");
  title->pendingJump = 3;
  title->AdvanceToNextBlock(FloatPoint{});
  Step();
  EXPECT_EQ(Panel().buttons[kButtonAdd]->state, 3);
}

TEST_F(PlayListLive, PlayModeJumpsToTheFirstEntryAndCycles) {
  ASSERT_TRUE(Start(kScript));
  Open();
  // Entries 2, 0, 1.
  for (int block : {2, 0, 1}) {
    title->pendingJump = block;
    title->AdvanceToNextBlock(FloatPoint{});
    Step();
    ClickButton(kButtonAdd);
  }
  ASSERT_EQ(Panel().playList.size(), 3u);
  title->pendingJump = 3;
  title->AdvanceToNextBlock(FloatPoint{});
  ClickButton(kButtonPlay);
  EXPECT_TRUE(Panel().listPlay);
  EXPECT_EQ(title->currentBlock, 2);
  // Shown as pressed while the mode runs (hovering shows the hover state).
  MoveCursor(100, 100);
  Step();
  EXPECT_EQ(Panel().buttons[kButtonPlay]->state, 2);
  Tap(VK_TAB);
  std::vector<int> visited;
  for (int i = 0; i < 4; ++i) {
    Advance();
    visited.push_back(title->currentBlock);
  }
  EXPECT_EQ(visited, (std::vector<int>{0, 1, 2, 0}));
  // Clearing ends the mode and the filter.
  Open();
  Panel().postEffect = 2;
  ClickButton(kButtonClear);
  EXPECT_TRUE(Panel().playList.empty());
  EXPECT_FALSE(Panel().listPlay);
  EXPECT_EQ(Panel().postEffect, 0);
  EXPECT_EQ(Panel().lastAddedBlock, -1);
}

TEST_F(PlayListLive, EntryNamingNoBlockIsPassedOver) {
  ASSERT_TRUE(Start(kScript));
  AddEntries(1);
  Panel().playList[0]->block = 99;
  Panel().listPlay = true;
  title->AdvanceToNextBlock(FloatPoint{});
  EXPECT_EQ(title->currentBlock, 1);
  EXPECT_EQ(Panel().listCursor, 0);
}

TEST_F(PlayListLive, TwelveEntriesScrollTwoRows) {
  ASSERT_TRUE(Start(kScript));
  AddEntries(12);
  Open();
  EXPECT_EQ(Panel().buttons[kButtonScrollForward]->state, 0);
  EXPECT_EQ(Panel().buttons[kButtonScrollBack]->state, 3);
  ClickButton(kButtonScrollForward);
  ClickButton(kButtonScrollForward);
  Step();
  EXPECT_EQ(Panel().listScroll, 2);
  EXPECT_EQ(Panel().buttons[kButtonScrollForward]->state, 3);
  EXPECT_EQ(Panel().buttons[kButtonScrollBack]->state, 0);
  EXPECT_EQ(Panel().playList[11]->background.position[1], 540.0f);
}

}  // namespace
