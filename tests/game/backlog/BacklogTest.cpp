// Appending blocks to the backlog: pages, lines, icons, the separator,
// scrolling to the end, the layout of the viewed page, and the reset.
#include "BacklogFixture.h"

namespace {

using backlogtest::BacklogFixture;
using backlogtest::Block;
using backlogtest::Story;

// Each case below starts from BacklogFixture's StartPassed, which builds a story from the script
// and advances past the given number of blocks, logging each one into the backlog.
class Backlog : public BacklogFixture {};

// Each case gives a page capacity, how many blocks are passed, and how many blocks each page
// should end up holding. For example, capacity 3 with 7 blocks fills two pages of 3 and opens a
// third page for the last block.
TEST_F(Backlog, PagesFollowTheCapacity) {
  struct Case {
    int pageBlocks;
    int passed;
    std::vector<std::size_t> blocksPerPage;
  };
  const Case cases[] = {
      {3, 4, {3, 1}},
      {3, 6, {3, 3}},
      {3, 7, {3, 3, 1}},
      {0, 3, {0, 1, 1, 1}},  // page 0 stays empty
      {100, 7, {7}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("capacity " + std::to_string(c.pageBlocks) + ", " + std::to_string(c.passed) + " blocks");
    ASSERT_TRUE(StartPassed(Story(c.passed), c.passed, c.pageBlocks));
    std::vector<std::size_t> blocks;
    // A page's jump-icon count stands in for its block count, because one jump icon is added per
    // logged block.
    for (const BacklogPage& p : title->backlog.pages) blocks.push_back(p.jumpIconBlock.size());
    EXPECT_EQ(blocks, c.blocksPerPage);
    // Adding a block moves both the newest page and the viewed page to the last page.
    const auto newest = static_cast<std::int32_t>(c.blocksPerPage.size()) - 1;
    EXPECT_EQ(title->backlog.newestPage, newest);
    EXPECT_EQ(title->backlog.view.viewedBacklogPage, newest);
    // Paging does not affect the logged-block list, which holds one entry per passed block.
    EXPECT_EQ(title->loggedBlocks.size(), static_cast<std::size_t>(c.passed));
  }
}

TEST_F(Backlog, LinesIconsAndTheSeparator) {
  // Block 0 has three lines and two voices, block 1 has sounds but no voice, and block 2 is where
  // the story stands, so it is not logged.
  const std::string script = Block(0, {"one", "two", "three"}, "\tsnd voice01.xwma 0 2\n\tsnd voice02.xwma 0 2\n") +
                             Block(1, {"music only"}, "\tsnd bgm01.xwma 1 0\n\tsnd se01.xwma 0 1\n") +
                             Block(2, {"end"});
  ASSERT_TRUE(StartPassed(script, 2));
  const BacklogPage& p = Viewed();
  const std::string sep = plat::WideToUtf8(kBacklogSeparatorKey);
  // Each message line's texture is named after its text plus "Backlog", and every logged block
  // ends with a separator line, so the page has 3 + 1 + 1 + 1 = 6 lines.
  EXPECT_EQ(LineKeys(p), (std::vector<std::string>{"oneBacklog", "twoBacklog", "threeBacklog", sep,
                                                     "music onlyBacklog", sep}));
  // One jump icon per block, on its last line; one voice icon, for the
  // first voice only.
  EXPECT_EQ(p.jumpIconBlock, (std::vector<std::int32_t>{0, 1}));
  // Block 0's last line has index 2; block 1's only line has index 4, after the separator at index
  // 3.
  EXPECT_EQ(p.jumpIconLine, (std::vector<std::int32_t>{2, 4}));
  EXPECT_EQ(p.voiceIconBlock, (std::vector<std::int32_t>{0}));
  EXPECT_EQ(p.voiceIconLine, (std::vector<std::int32_t>{2}));
  EXPECT_EQ(p.voiceName, (std::vector<std::wstring>{L"voice01.xwma"}));
  EXPECT_EQ(p.linesByBlock.count(0), 3u);
  EXPECT_EQ(p.linesByBlock.count(1), 1u);
  // Equal keys keep their insertion order.
  auto range = p.linesByBlock.equal_range(0);
  // A multimap's equal_range returns equal keys in insertion order, so block 0's entries follow
  // its line order.
  EXPECT_EQ(range.first->second, p.lines[0]);
  EXPECT_EQ(std::next(range.first)->second, p.lines[1]);
  // The separator is dim and shows the configured dashes (2 x 24).
  ASSERT_TRUE(p.lines[3]->quad);
  EXPECT_EQ(p.lines[3]->quad->diffuse[0], 0x64000000u);
  EXPECT_NE(Texture(kBacklogSeparatorKey), nullptr);
  // 2 x 24 = 48 dashes.
  EXPECT_EQ(title->backlogSeparator, std::wstring(48, L'-'));
  EXPECT_EQ(p.jumpIcons[0]->corners[3][0], 16.0f);
  EXPECT_EQ(p.jumpIcons[0]->textureName, L"Default\\b1.dds");
  EXPECT_EQ(p.voiceIcons[0]->textureName, L"Default\\v1.dds");
}

TEST_F(Backlog, ABlockLoggedAgainIsRenderedAgainButListedOnce) {
  ASSERT_TRUE(StartPassed(Story(3), 2));
  const std::size_t lines = Viewed().lines.size();
  // Logging block 0 again adds its line and a separator (+2), but logged blocks stays {0, 1}.
  title->AddToBacklog(0);
  EXPECT_EQ(Viewed().lines.size(), lines + 2);
  EXPECT_EQ(title->loggedBlocks, (std::vector<std::int32_t>{0, 1}));
  // A block without message lines changes nothing.
  ASSERT_TRUE(StartPassed("{-1 1 0 -1 -1 b0 0\n\timg 0 0 bg01.png\n}\n" + Block(1, {"x"}), 0));
  // The second StartPassed restarts with a fresh story, in which block 0 has only an image.
  title->AddToBacklog(0);
  EXPECT_TRUE(Viewed().lines.empty());
  EXPECT_TRUE(title->loggedBlocks.empty());
}

TEST_F(Backlog, AddingScrollsTheNewestPageToItsEndAndLaysItOut) {
  // Blocks 0 to 14 give 15 lines plus 15 separators, 30 in all. With 21 lines per screen, the page
  // scrolls to 30 - 21 = 9.
  ASSERT_TRUE(StartPassed(Story(15), 15));  // 30 lines, 21 fit
  BacklogPage& p = Viewed();
  ASSERT_EQ(p.lines.size(), 30u);
  EXPECT_EQ(p.scroll, 9);
  auto at = [](const CQuad& q) { return std::pair{q.position[0], q.position[1]}; };
  EXPECT_EQ(at(*p.lines[9]->quad), (std::pair{40.0f, 0.0f}));  // TextOffsetX
  EXPECT_EQ(at(*p.lines[12]->quad), (std::pair{40.0f, 84.0f}));
  EXPECT_EQ(at(*p.lines[29]->quad), (std::pair{40.0f, 560.0f}));
  // Block 6's icon sits on line 12.
  ASSERT_EQ(p.jumpIconLine[6], 12);
  // Block i's line is 2i, so block 6's icon is on row 3; its y of 100 is 84 + 16.
  EXPECT_EQ(at(*p.jumpIcons[6]), (std::pair{764.0f, 100.0f}));
  // The thumb: the page's end, pinned to the bottom of the track.
  EXPECT_NEAR(title->backlog.view.backlogThumb.corners[0][1], 187.43f, 0.01f);
  EXPECT_EQ(title->backlog.view.backlogThumb.corners[3][1], 584.0f);
  EXPECT_EQ(title->backlog.view.backlogThumb.corners[0][0], 784.0f);
  // The page buttons: the newest page of one.
  EXPECT_EQ(title->backlog.view.newerPageButton.diffuse[0], 0x32FFFFFFu);
  EXPECT_EQ(title->backlog.view.olderPageButton.diffuse[0], 0x32FFFFFFu);
}

TEST_F(Backlog, AVoicedBlockGetsItsIconBesideTheJumpIcon) {
  std::string script = Story(10);
  script += Block(11, {"a", "b", "c"}, "\tsnd voice01.xwma 0 2\n") + Block(12, {"end"});
  // Blocks 0 to 10 give 22 lines, and block 11 adds 3 lines and a separator, 26 in all; the scroll
  // is 26 - 21 = 5.
  ASSERT_TRUE(StartPassed(script, 12));
  BacklogPage& p = Viewed();
  ASSERT_EQ(p.lines.size(), 26u);
  EXPECT_EQ(p.scroll, 5);
  // The voice icon goes on block 11's last line, 22 + 2 = 24, which is row 19 at scroll 5.
  ASSERT_EQ(p.voiceIconLine, (std::vector<std::int32_t>{24}));
  EXPECT_EQ(p.voiceIcons[0]->position[0], 746.0f);
  EXPECT_EQ(p.voiceIcons[0]->position[1], 19.0f * 28.0f + 16.0f);
  EXPECT_EQ(p.jumpIcons.back()->position[0], 764.0f);
}

TEST_F(Backlog, ResetEvictsLineTexturesOnceAndKeepsTheSeparator) {
  // Block 0's two identical lines share one texture, and block 1's text is itself a row of dashes.
  ASSERT_TRUE(StartPassed(Block(0, {"same", "same"}) + Block(1, {"----"}) + Block(2, {"x"}), 2));
  CGame& game = GetGame();
  ASSERT_NE(Texture(L"sameBacklog"), nullptr);
  ASSERT_NE(Texture(L"----Backlog"), nullptr);
  // A line of four dashes has a texture of its own, not the separator's.
  ASSERT_EQ(Viewed().lines[1]->quad->textureName, L"sameBacklog");
  EXPECT_EQ(Viewed().lines[2]->quad->textureName, kBacklogSeparatorKey);
  EXPECT_EQ(Viewed().lines[3]->quad->textureName, L"----Backlog");
  // The reset evicts the line textures from the game's text textures but leaves the separator's
  // texture.
  title->ResetBacklog();
  EXPECT_EQ(Texture(L"sameBacklog"), nullptr);
  EXPECT_FALSE(game.textTextures.count(L"sameBacklog"));
  EXPECT_EQ(Texture(L"----Backlog"), nullptr);
  EXPECT_NE(Texture(kBacklogSeparatorKey), nullptr) << "the separator outlives a reset";
  EXPECT_TRUE(game.textTextures.count(kBacklogSeparatorKey));
  ASSERT_EQ(title->backlog.pages.size(), 1u);
  EXPECT_TRUE(title->backlog.pages[0].lines.empty());
  EXPECT_EQ(title->backlog.newestPage, 0);
  EXPECT_EQ(title->backlog.view.viewedBacklogPage, 0);
  EXPECT_EQ(title->loggedBlocks.size(), 2u) << "the reset leaves the logged blocks alone";
  // Logged again, the lines are rendered again.
  title->AddToBacklog(0);
  EXPECT_NE(Texture(L"sameBacklog"), nullptr);
}

TEST_F(Backlog, DrawsAtMostOneScreenOfLinesAndTheThumbOnlyWhenThePageScrolls) {
  struct Case {
    int blocks;
    int linesDrawn;
    bool thumb;
    int jumpIcons;
  };
  for (const Case& c : {Case{15, 21, true, 10}, Case{11, 21, true, 10}, Case{10, 20, false, 10}, Case{2, 4, false, 2}}) {
    SCOPED_TRACE(std::to_string(c.blocks) + " blocks");
    ASSERT_TRUE(StartPassed(Story(c.blocks), c.blocks));
    // The view is opened directly instead of by the wheel, so the layout and the viewed page are
    // refreshed by hand before drawing.
    title->backlog.view.backlogOpen = true;
    title->RefreshLayout();
    title->backlog.UpdateViewedPage();
    const std::vector<std::string> names = DrawnNames();
    int lines = 0;
    // The 2-block case expects 4, so the two separators are counted along with the two message
    // lines.
    for (const std::string& n : names) lines += n.size() >= 7 && n.compare(n.size() - 7, 7, "Backlog") == 0;
    EXPECT_EQ(lines, c.linesDrawn);
    EXPECT_EQ(drawtest::Count(names, "Default\\s1.dds"), c.thumb ? 1 : 0);
    // Default\s0.dds is drawn once in every case, while Default\s1.dds is drawn only where the
    // lines outrun one screen.
    EXPECT_EQ(drawtest::Count(names, "Default\\s0.dds"), 1);
    EXPECT_EQ(drawtest::Count(names, "Default\\b1.dds"), c.jumpIcons);
    // The dark background first, then the page buttons, then the lines.
    ASSERT_GE(names.size(), 3u);
    EXPECT_EQ(names[0], "Default\\color.dds");
    EXPECT_EQ(names[1], "Default\\r1.dds");
    EXPECT_EQ(names[2], "Default\\l1.dds");
  }
}

}  // namespace
