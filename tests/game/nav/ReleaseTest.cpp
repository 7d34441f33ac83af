// Evicting the blocks' textures: what the records name and what their texts
// rendered goes; the interface skins stay.
#include "TitleFixture.h"

namespace {

using titletest::TitleFixture;

class Release : public TitleFixture {};

TEST_F(Release, EvictsBlockTexturesAndStartsTheLogAgain) {
  auto config = titletest::DemoConfig();
  config[titletest::kSpeakerPattern] = "(.*)(「.*)";
  ASSERT_TRUE(Start("{-1 1 0 -1 -1 start 0\n\timg 0 0 bg01.png\n\tmsg 葵「やあ（笑）\n}\n"
                    "{-1 1 0 -1 -1 -1 0\n\timg 0 0 bg01.png\n\tmsg 次\n}\n",
                    config));
  CGame& game = GetGame();
  ASSERT_NE(Texture(L"bg01.png"), nullptr);
  ASSERT_TRUE(game.textTextures.count(L"葵"));
  ASSERT_TRUE(game.textTextures.count(L"や"));
  title->AdvanceToNextBlock(FloatPoint{});
  ASSERT_EQ(title->loggedBlocks.size(), 1u);
  title->ReleaseBlockTextures();
  EXPECT_EQ(Texture(L"bg01.png"), nullptr);
  for (const wchar_t* key : {L"葵", L"「", L"や", L"（", L"笑", L"次"}) {
    EXPECT_EQ(Texture(key), nullptr) << plat::WideToUtf8(key);
    EXPECT_FALSE(game.textTextures.count(key)) << plat::WideToUtf8(key);
  }
  EXPECT_NE(Texture(L"Default\\close.dds"), nullptr);
  EXPECT_NE(Texture(L"DefaultRenderTargetTex"), nullptr);
  EXPECT_TRUE(title->loggedBlocks.empty());
  EXPECT_EQ(title->backlog.pages.size(), 1u);
  // Leaving the block again logs it again.
  title->BuildBlock();
  title->AdvanceToNextBlock(FloatPoint{});
  EXPECT_EQ(title->loggedBlocks.size(), 1u);
}

// The configured pattern split off a name the built-in ones do not find:
// that name's texture stays, and the line's characters go as glyphs.
TEST_F(Release, NamesOnlyTheBuiltInPatternsFindAreEvicted) {
  ASSERT_TRUE(Start("{-1 1 0 -1 -1 start 0\n\tmsg 【葵子】やあ\n}\n"));  // the demo's 【name】 pattern
  CGame& game = GetGame();
  ASSERT_TRUE(game.textTextures.count(L"葵子"));
  title->ReleaseBlockTextures();
  EXPECT_NE(Texture(L"葵子"), nullptr);
  EXPECT_TRUE(game.textTextures.count(L"葵子"));
  for (const wchar_t* key : {L"や", L"あ"}) {
    EXPECT_EQ(Texture(key), nullptr) << plat::WideToUtf8(key);
    EXPECT_FALSE(game.textTextures.count(key)) << plat::WideToUtf8(key);
  }
}

}  // namespace
