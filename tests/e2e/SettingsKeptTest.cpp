// A setting changed in one run is there in the next. The first run plays to
// the demo's settings block, drags the text-speed slider to its fast end
// and quits with Yes; the second run starts on the per-user files the first
// one left and finds the setting, the knob and the blocks already read.
// It also opens the options panel and drags its Add R slider to the right
// end, which the next run finds kept as well.
// The two runs are two processes, in this order (ctest fixtures).
#include <gtest/gtest.h>

#include <filesystem>

#include "DemoPlayer.h"

namespace e2e {
namespace {

const std::filesystem::path kKept = ORVO_E2E_SETTINGS_DIR;

// The settings block's text-delay knob (demo/Txt/settings.txt): script x
// 388, 24 x 24, on a 240-pixel track from 280; its fast end is x 496.
constexpr int kKnobCentreX = 400, kKnobCentreY = 222;
constexpr float kFastEnd = 496.0f;
constexpr int kSetX = 736, kSetY = 564;
constexpr int kYesX = 280, kDialogButtonY = 360;
constexpr int kNowhereX = 700, kNowhereY = 60;
// The panel's Add R thumb at 800 pixels, at its left end.
constexpr int kAddRedX = 560, kAddRedY = 176;

int BlockOf(DemoPlayer& p, const wchar_t* label) {
  const int block = p.BlockLabelled(label);
  EXPECT_GE(block, 0) << "no block labelled " << label;
  return block;
}

// Clicks through the story from the start to the choice: a first click
// completes a text still appearing, the next leaves the block.
bool ClickToTheChoice(DemoPlayer& p) {
  CTitle& t = p.Title();
  for (const wchar_t* next : {L"arrival", L"dusk", L"choice"}) {
    if (!t.Current().messages.empty() && !t.pulse.textComplete) {
      p.Click(kNowhereX, kNowhereY);
      p.RunUntil([&] { return t.pulse.textComplete; }, 5000);
    }
    p.Click(kNowhereX, kNowhereY);
    if (!p.RunUntilBlock(BlockOf(p, next), 20000)) return false;
  }
  return true;
}

TEST(SettingsSaved, ASliderDraggedAndYesKeepTheSetting) {
  std::filesystem::remove_all(kKept);
  DemoPlayer* player = DemoPlayer::Get();
  ASSERT_NE(player, nullptr);
  CTitle& t = player->Title();
  ASSERT_TRUE(ClickToTheChoice(*player));
  player->Click(kSetX, kSetY);
  ASSERT_TRUE(player->RunUntilBlock(BlockOf(*player, L"settings"), 10000));
  const std::uint32_t before = t.textDelay;
  ASSERT_GT(before, 0u);

  // Press the knob, hold it past the button's 100 ms, drag it right.
  player->MoveMouse(kKnobCentreX, kKnobCentreY);
  player->Run(50);
  player->Button(SDL_BUTTON_LEFT, true);
  player->Run(150);
  ASSERT_TRUE(t.blockSliders.sliderGrabbed);
  for (int x = 450; x <= 790; x += 60) {
    player->MoveMouse(x, kKnobCentreY + 3);
    player->Run(32);
  }
  player->Button(SDL_BUTTON_LEFT, false);
  player->Run(50);
  EXPECT_FALSE(t.blockSliders.sliderGrabbed);
  EXPECT_EQ(t.textDelay, 0u);
  EXPECT_EQ(t.blockSliders.textDelayKnobX, kFastEnd);

  // The panel: Add R dragged to its right end, then the panel closed.
  player->Key(SDL_SCANCODE_TAB, SDLK_TAB);
  ASSERT_TRUE(t.optionsPanel.shown);
  player->Run(200);
  player->MoveMouse(kAddRedX, kAddRedY);
  player->Step();
  player->Button(SDL_BUTTON_LEFT, true);
  player->Run(50);
  player->MoveMouse(kAddRedX + 200, kAddRedY + 40);
  player->Run(150);
  player->Button(SDL_BUTTON_LEFT, false);
  player->Run(200);
  EXPECT_EQ((t.optionsPanel.addColour >> 16) & 0xFFu, 31u);
  player->Key(SDL_SCANCODE_TAB, SDLK_TAB);
  player->Run(100);
  ASSERT_FALSE(t.optionsPanel.shown);

  player->Key(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE);
  player->Run(400);
  ASSERT_TRUE(QuitConfirmShown);
  player->Click(kYesX, kDialogButtonY);
  ASSERT_TRUE(player->RunUntil([&] { return player->Quit(); }, 10000));
  EXPECT_EQ(player->ErrorLog(), "");

  std::filesystem::create_directories(kKept);
  for (const char* name : {"OrvoDemoConfig.dat", "OrvoDemoUnlocked.dat"}) {
    const auto file = player->DataHome() / "OrvoEngine" / name;
    ASSERT_TRUE(std::filesystem::exists(file)) << name;
    std::filesystem::copy_file(file, kKept / name, std::filesystem::copy_options::overwrite_existing);
  }
}

TEST(SettingsRestored, TheNextStartFindsTheSettingKept) {
  ASSERT_TRUE(std::filesystem::exists(kKept / "OrvoDemoConfig.dat")) << "the first run kept nothing";
  DemoPlayer::SeedUserFiles(kKept);
  DemoPlayer* player = DemoPlayer::Get();
  ASSERT_NE(player, nullptr);
  CTitle& t = player->Title();
  EXPECT_EQ(t.textDelay, 0u);
  EXPECT_EQ(t.blockSliders.textDelayKnobX, kFastEnd);
  EXPECT_EQ((t.optionsPanel.addColour >> 16) & 0xFFu, 31u) << "the panel's setting was not kept";
  for (const wchar_t* label : {L"start", L"arrival", L"dusk", L"choice"}) {
    EXPECT_EQ(t.unlockedBlocks.count(BlockOf(*player, label)), 1u) << "not read: " << label;
  }
  // With no delay the text stands complete from the first frames on.
  player->Run(600);
  EXPECT_TRUE(CTitle::TextFinished(t.Current()));
  // The knob stands where it was left.
  ASSERT_TRUE(ClickToTheChoice(*player));
  player->Click(kSetX, kSetY);
  ASSERT_TRUE(player->RunUntilBlock(BlockOf(*player, L"settings"), 10000));
  ASSERT_GE(t.Current().imageQuads.size(), 5u);
  EXPECT_EQ(t.Current().imageQuads[4]->position[0], kFastEnd);
  EXPECT_EQ(t.Current().imageQuads[2]->position[0], 388.0f) << "the untouched volume knob moved";
  EXPECT_EQ(player->ErrorLog(), "");
}

}  // namespace
}  // namespace e2e
