// Evicting the blocks' textures: what the records name and what their texts
// rendered goes; the interface skins stay.
#include <set>

#include "InterfaceTextures.h"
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

// Start-up loads the skins in this order, and every one of them, with the
// control atlas and the render target, outlives the release even when a
// block names it too.
TEST_F(Release, TheInterfaceTexturesAreLoadedInOrderAndKept) {
  const char* const kLoadOrder[] = {
      "Default\\color.dds", "Default\\s0.dds",   "Default\\s1.dds",   "Default\\s2.dds",   "Default\\s3.dds",
      "Default\\v1.dds",    "Default\\v2.dds",   "Default\\v3.dds",   "Default\\b1.dds",   "Default\\b2.dds",
      "Default\\b3.dds",    "Default\\top1.dds", "Default\\top2.dds", "Default\\top3.dds", "Default\\btm1.dds",
      "Default\\btm2.dds",  "Default\\btm3.dds", "Default\\auto.dds", "Default\\r1.dds",   "Default\\r2.dds",
      "Default\\r3.dds",    "Default\\l1.dds",   "Default\\l2.dds",   "Default\\l3.dds",   "Default\\yes1.dds",
      "Default\\no1.dds",   "Default\\yes2.dds", "Default\\no2.dds",  "Default\\yes3.dds", "Default\\no3.dds",
      "Default\\close.dds"};
  ASSERT_EQ(std::size(kInterfaceSkins), std::size(kLoadOrder));
  for (std::size_t i = 0; i < std::size(kLoadOrder); ++i)
    EXPECT_EQ(plat::WideToUtf8(kInterfaceSkins[i]), kLoadOrder[i]) << i;

  ASSERT_TRUE(Start("{-1 1 0 -1 -1 start 0\n\timg 0 0 Default\\v1.dds Default\\yes2.dds\n\tmsg hi\n}\n"
                    "{-1 1 0 -1 -1 -1 0\n\tmsg next\n}\n"));
  title->AdvanceToNextBlock(FloatPoint{});
  title->ReleaseBlockTextures();
  std::vector<std::wstring> kept(std::begin(kInterfaceSkins), std::end(kInterfaceSkins));
  kept.insert(kept.end(), {L"DefaultGUI", L"DefaultRenderTargetTex"});
  for (const std::wstring& name : kept) {
    EXPECT_TRUE(IsInterfaceTexture(name)) << plat::WideToUtf8(name);
    EXPECT_NE(Texture(name), nullptr) << plat::WideToUtf8(name);
  }
}

// Every skin the interface's own tables name is one start-up loads: a row
// added to a table without a place in the load list would draw nothing.
TEST_F(Release, EverySkinOfTheInterfaceTablesIsAnInterfaceTexture) {
  std::set<std::wstring> named = {kQuitDialogSkin, kModeIndicatorSkin, kPlainColourSkin};
  for (const BacklogSkins& row : kBacklogSkins) {
    for (const wchar_t* skin : {row.normal, row.hover, row.pressed})
      if (skin) named.insert(skin);
  }
  for (const QuitDialogSkins& row : kQuitButtonSkins) {
    for (const wchar_t* skin : {row.yes, row.no})
      if (skin) named.insert(skin);
  }
  named.insert(std::begin(kQuitYesSkins), std::end(kQuitYesSkins));
  named.insert(std::begin(kQuitNoSkins), std::end(kQuitNoSkins));
  const std::set<std::wstring> loaded(std::begin(kInterfaceSkins), std::end(kInterfaceSkins));
  EXPECT_EQ(loaded.size(), std::size(kInterfaceSkins)) << "a skin loaded twice";
  EXPECT_EQ(named, loaded);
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
