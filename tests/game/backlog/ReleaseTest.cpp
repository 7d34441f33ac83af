// The block texture release and the rebuild after it: what the blocks name
// goes from both caches, what the interface loaded at start-up stays.
#include "BacklogFixture.h"

namespace {

using backlogtest::BacklogFixture;

class TextureRelease : public BacklogFixture {};

// A glyph whose key is also an image name: the image record evicts the
// glyph's texture first, and its text-texture entry must go with it, or
// the glyph could never be made again.
TEST_F(TextureRelease, AGlyphNamedLikeAnImageIsMadeAgainAfterTheRebuild) {
  ASSERT_TRUE(StartBuilt("{-1 1 0 -1 -1 b0 0\n\timg 0 0 あ\n\tmsg あい\n}\n{-1 1 0 -1 -1 b1 0\n\tmsg x\n}\n",
                         Config(100)));
  CGame& game = GetGame();
  ASSERT_NE(Texture(L"あ"), nullptr);
  ASSERT_TRUE(game.textTextures.count(L"あ"));
  title->ReleaseBlockTextures();
  EXPECT_EQ(Texture(L"あ"), nullptr);
  EXPECT_FALSE(game.textTextures.count(L"あ"));
  EXPECT_FALSE(game.textTextures.count(L"い"));
  // Alt+Backspace: released, then the current block's text is made again.
  Down(VK_MENU);
  Down(VK_BACK);
  Wait(16);
  Frame();
  Up(VK_BACK);
  Up(VK_MENU);
  EXPECT_NE(Texture(L"あ"), nullptr);
  EXPECT_NE(Texture(L"い"), nullptr);
}

TEST_F(TextureRelease, InterfaceTexturesAndSaveCaptionsStay) {
  ASSERT_TRUE(StartBuilt("{-1 1 0 -1 -1 b0 0\n\timg 0 0 Default\\color.dds Default\\b1.dds "
                         "DefaultRenderTargetTex -1 0 DefaultGUI\n\timg 0 0 bg01.png\n\tmsg hi\n}\n"
                         "{-1 1 0 -1 -1 b1 0\n\tmsg x\n}\n",
                         Config(100)));
  CGame& game = GetGame();
  game.CreateTextTexture(L"12:00 2020/01/01 caption", L"12:00 2020/01/01 caption", -28, 0xFFFFFFFFu, 0xFFFFFFFFu, 0);
  title->AdvanceToNextBlock(FloatPoint{});
  ASSERT_NE(Texture(L"hiBacklog"), nullptr);
  title->ReleaseBlockTextures();
  for (const wchar_t* name : {L"Default\\color.dds", L"Default\\b1.dds", L"DefaultRenderTargetTex",
                              L"DefaultGUI", L"12:00 2020/01/01 caption"})
    EXPECT_NE(Texture(name), nullptr) << plat::WideToUtf8(name);
  EXPECT_EQ(Texture(L"bg01.png"), nullptr);
  EXPECT_EQ(Texture(L"hiBacklog"), nullptr);
  EXPECT_FALSE(game.textTextures.count(L"hiBacklog"));
  EXPECT_TRUE(title->loggedBlocks.empty());
  ASSERT_EQ(title->backlog.pages.size(), 1u);
  EXPECT_TRUE(title->backlog.pages[0].lines.empty());
  // The scene still draws the view's skins after the release.
  title->backlog.view.backlogOpen = true;
  title->RefreshLayout();
  const auto names = DrawnNames();
  EXPECT_EQ(drawtest::Count(names, "Default\\color.dds"), 1);
}

}  // namespace
