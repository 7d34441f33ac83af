// Block references and the rules that pick the next block.
#include "TitleFixture.h"

namespace {

using titletest::TitleFixture;

// Start block 0; each block's header says where it leads.
const char* const kScript =
    "{-1 1 0 -1 -1 start 0\n\tmsg zero\n}\n"      // 0: the following block
    "{-2 1 0 -1 -1 12 0\n\tmsg stay\n}\n"         // 1: stays; labelled 12
    "{-3 1 0 -1 -1 x 0\n\tmsg restart\n}\n"       // 2: to the start
    "{-4 1 0 -1 6 x 0\n}\n"                        // 3: leaves by itself to 6
    "{-4 1 0 -1 start -1 0\n}\n"                   // 4: leaves by itself to the start
    "{-4 1 0 -1 -1 -1 0\n}\n"                      // 5: leaves by itself to the next block
    "{lab 1 0 -1 -1 -1 0\n\tmsg to the label\n}\n" // 6: to block 8 by label
    "{99 1 0 -1 -1 -1 0\n\tmsg nowhere\n}\n"      // 7: names no block
    "{-1 1 0 -1 -1 lab 1\n\tmsg stop skip\n}\n"   // 8: ends the modes on arrival
    "{-1 1 0 -1 -1 -1 0\n\tmsg last\n}\n";        // 9: the end of the script

class Navigation : public TitleFixture {
 protected:
  void SetUp() override {
    TitleFixture::SetUp();
    ASSERT_TRUE(Start(kScript));
  }
  // Shows block `from` (as if the story had arrived there) and leaves it.
  void LeaveFrom(int from) {
    title->ClearBlock(title->currentBlock);
    title->currentBlock = from;
    title->BuildBlock();
    title->AdvanceToNextBlock(FloatPoint{});
  }
};

TEST_F(Navigation, BlockReferences) {
  struct Case {
    const wchar_t* ref;
    int block;
  };
  const Case cases[] = {
      {L"4", 4},   {L"12", 1},           {L"x", 2},   {L"  3abc", 3}, {L"abc", -1},
      {L"", -1},   {L"99999999999", -1}, {L"-3", -3}, {L"start", 0},  {L"+5", 5},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(title->ResolveBlockRef(c.ref), c.block) << plat::WideToUtf8(c.ref);
  }
  std::int32_t index = 7;
  title->FindBlockByLabel(index, L"");
  EXPECT_EQ(index, 7);
  title->FindBlockByLabel(index, L"nothing");
  EXPECT_EQ(index, 7);
  title->FindBlockByLabel(index, L"x");
  EXPECT_EQ(index, 2);
}

// Where each header leads, and whether skip and auto mode survive it.
TEST_F(Navigation, NextBlockTable) {
  struct Case {
    const char* name;
    int from;
    int to;
    bool modesOn;
  };
  const Case cases[] = {
      {"Following", 0, 1, true},       {"Stay", 1, 1, true},          {"Restart", 2, 0, false},
      {"AltNext", 3, 6, true},         {"AltNextToStart", 4, 0, false}, {"LeaveToFollowing", 5, 6, true},
      {"Label", 6, 8, false},          {"NamesNoBlock", 7, 0, false}, {"EndOfScript", 9, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    title->modes.skipMode = true;
    title->modes.autoMode = true;
    LeaveFrom(c.from);
    EXPECT_EQ(title->currentBlock, c.to);
    EXPECT_EQ(title->modes.skipMode, c.modesOn);
    EXPECT_EQ(title->modes.autoMode, c.modesOn);
    if (c.from != c.to) {
      EXPECT_EQ(title->previousBlock, c.from);
    }
  }
}

TEST_F(Navigation, StayBlockKeepsEverything) {
  title->blockText = L"before";
  LeaveFrom(1);
  EXPECT_EQ(title->currentBlock, 1);
  EXPECT_EQ(title->blockText, L"before");
  EXPECT_TRUE(title->unlockedBlocks.empty());
  // A pending jump leaves it.
  title->pendingJump = 6;
  title->AdvanceToNextBlock(FloatPoint{});
  EXPECT_EQ(title->currentBlock, 6);
  EXPECT_EQ(title->blockText, L"stay");
  EXPECT_EQ(title->pendingJump, -1);
}

TEST_F(Navigation, ReadBlocksAreLoggedOnce) {
  LeaveFrom(0);
  LeaveFrom(0);
  LeaveFrom(3);  // no message lines: logged without a backlog entry
  EXPECT_EQ(title->loggedBlocks, (std::vector<std::int32_t>{0, 3}));
  EXPECT_EQ(title->unlockedBlocks, (UnlockedBlocks{0, 3}));
}

TEST_F(Navigation, ReplayRange) {
  // Blocks 6..8 replayed from block 2: nothing is marked read, and leaving
  // the range's last block returns to where the replay began.
  title->replayReturnBlock = 2;
  title->replayEndBlock = 8;
  title->modes.skipMode = true;
  LeaveFrom(6);
  EXPECT_EQ(title->currentBlock, 8);
  title->AdvanceToNextBlock(FloatPoint{});
  EXPECT_EQ(title->currentBlock, 2);
  EXPECT_EQ(title->replayEndBlock, -1);
  EXPECT_FALSE(title->modes.skipMode);
  EXPECT_TRUE(title->unlockedBlocks.empty());
  EXPECT_TRUE(title->loggedBlocks.empty());
  // A replay that reaches the start block ends there.
  title->replayEndBlock = 9;
  LeaveFrom(2);
  EXPECT_EQ(title->currentBlock, 0);
  EXPECT_EQ(title->replayEndBlock, -1);
}

TEST_F(Navigation, PlayListCyclesThroughItsEntries) {
  for (int block : {6, 2, 9}) {
    auto entry = std::make_unique<PlayListEntry>();
    entry->block = block;
    title->optionsPanel.playList.push_back(std::move(entry));
  }
  title->optionsPanel.listPlay = true;
  std::vector<int> visited;
  for (int i = 0; i < 4; ++i) {
    title->AdvanceToNextBlock(FloatPoint{});
    visited.push_back(title->currentBlock);
  }
  EXPECT_EQ(visited, (std::vector<int>{6, 2, 9, 6}));
  EXPECT_EQ(title->optionsPanel.listCursor, 1);
  // Even a block that stays is left.
  LeaveFrom(1);
  EXPECT_EQ(title->currentBlock, 2);
}

TEST_F(Navigation, SkipStepNeedsReadBlocksUnlessSkippingUnread) {
  title->modes.skipMode = true;
  EXPECT_FALSE(title->SkipStep(FloatPoint{}));
  EXPECT_EQ(title->currentBlock, 0);
  title->modes.skipUnread = true;
  EXPECT_TRUE(title->SkipStep(FloatPoint{}));
  EXPECT_EQ(title->currentBlock, 1);
  title->modes.skipUnread = false;
  title->unlockedBlocks.insert(1);
  title->pendingJump = 0;
  EXPECT_TRUE(title->SkipStep(FloatPoint{}));
  EXPECT_EQ(title->currentBlock, 0);
  title->modes.skipMode = false;
  EXPECT_FALSE(title->SkipStep(FloatPoint{}));
  // Not while another window is active.
  title->modes.skipMode = true;
  title->modes.skipUnread = true;
  Focus(false);
  EXPECT_FALSE(title->SkipStep(FloatPoint{}));
  Focus(true);
}

TEST_F(Navigation, LastBlockWithNextFollowsIt) {
  ASSERT_TRUE(Start("{-1 1 0 -1 -1 start 0\n\tmsg a\n}\n{-1 1 0 -1 -1 -1 0\n\tmsg b\n}\n{1 1 0 -1 -1 -1 0\n\tmsg c\n}\n"));
  title->modes.skipMode = true;
  LeaveFrom(2);
  EXPECT_EQ(title->currentBlock, 1);
  EXPECT_TRUE(title->modes.skipMode);
}

TEST_F(Navigation, LeavingResetsThePerBlockState) {
  title->buttons.buttonHovered = true;
  title->buttons.clickPending = true;
  title->exitAnim.exitAnimation = true;
  title->pulse.textComplete = true;
  title->exitAnim.layerPoints.push_back(FloatPoint{1, 2});
  MouseWheelDelta = -120;
  LeaveFrom(0);
  EXPECT_FALSE(title->buttons.buttonHovered);
  EXPECT_FALSE(title->buttons.clickPending);
  EXPECT_FALSE(title->exitAnim.exitAnimation);
  EXPECT_TRUE(title->exitAnim.layerPoints.empty());
  EXPECT_EQ(MouseWheelDelta, 0);
}

}  // namespace
