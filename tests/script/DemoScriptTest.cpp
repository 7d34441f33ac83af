/*
 * Loads the shipped demo's Txt.pac, reads its config.txt into the startup configuration and loads
 * every scene block, then checks that one of the blocks carries the configured start label.
 */
#include <gtest/gtest.h>

#include "Config.h"
#include "Pac.h"
#include "SceneLoader.h"
#include "TextLines.h"
#include "Text.h"

namespace {

// The demo game's own script must load whole, with the configuration it ships.
TEST(DemoScript, LoadsEveryBlock) {
  // The code page is set first because scene bytes are widened in it while loading.
  plat::SetCodePage(plat::CodePage::Utf8);
  CPac txt;
  ASSERT_TRUE(txt.Load(plat::Utf8ToWide(ORVO_DEMO_TXT_PAC)));
  const BYTE* data = nullptr;
  UINT32 size = 0;
  ASSERT_TRUE(txt.Get(L"Txt\\config.txt", &data, &size));
  std::vector<std::string> lines;
  SplitLines(data, size, lines);
  ASSERT_TRUE(ReadStartupConfig(lines));

  std::vector<ScriptBlock> blocks;
  std::vector<ImageSet> imageSets;
  ASSERT_TRUE(LoadScenes(blocks, imageSets, txt, nullptr));
  ASSERT_FALSE(blocks.empty());
  bool startFound = false;
  for (const ScriptBlock& b : blocks) startFound = startFound || b.label == GetStartLabel();
  EXPECT_TRUE(startFound);
}

}  // namespace
