// The options panel in the demo game: Tab and the middle button open and
// close it over the story, a filter button and the Add R slider change the
// picture, Reset brings it back, and none of the clicks moves the story.
#include <gtest/gtest.h>

#include "DemoPlayer.h"

namespace e2e {
namespace {

// Over the sky, left of the panel and right of it (where the panel's
// translucent background lies).
constexpr int kSkyX = 100, kSkyY = 100;
constexpr int kUnderPanelX = 450, kUnderPanelY = 380;
// Button centres at 800 pixels: Reset, Nega; the Add R thumb at 0.
constexpr int kButtonX = 736, kResetY = 16, kNegaY = 48;
constexpr int kAddRedX = 560, kAddRedY = 176;

class DemoPanel : public ::testing::Test {
 protected:
  void SetUp() override {
    player = DemoPlayer::Get();
    ASSERT_NE(player, nullptr);
    start = player->Block();
  }
  void TearDown() override {
    if (player) {
      EXPECT_EQ(player->ErrorLog(), "");
    }
  }
  Screen Settled() {
    player->Run(200);
    return player->Capture();
  }
  void Tab() { player->Key(SDL_SCANCODE_TAB, SDLK_TAB); }

  DemoPlayer* player = nullptr;
  int start = -1;
};

TEST_F(DemoPanel, OpensFiltersSlidesResetsAndCloses) {
  CTitle& t = player->Title();
  const Screen before = Settled();
  ASSERT_FALSE(before.empty());

  Tab();
  ASSERT_TRUE(t.optionsPanel.shown);
  const Screen open = Settled();
  EXPECT_LT(Luma(open.At(kUnderPanelX, kUnderPanelY)), 0.6f * Luma(before.At(kUnderPanelX, kUnderPanelY)));
  EXPECT_LE(ColourDistance(open.At(kSkyX, kSkyY), before.At(kSkyX, kSkyY)), 8);
  EXPECT_GT(DifferingPixels(before, open, 672, 0, 800, 256), 5000) << "the button column shows";

  player->Click(kButtonX, kNegaY);
  const Screen negative = Settled();
  EXPECT_EQ(t.optionsPanel.postEffect, 1);
  EXPECT_GT(ColourDistance(negative.At(kSkyX, kSkyY), before.At(kSkyX, kSkyY)), 100);

  player->Click(kButtonX, kResetY);
  const Screen reset = Settled();
  EXPECT_EQ(t.optionsPanel.postEffect, 0);
  EXPECT_LE(ColourDistance(reset.At(kSkyX, kSkyY), before.At(kSkyX, kSkyY)), 8);

  // Add R dragged to its right end adds 31 to every red channel.
  player->MoveMouse(kAddRedX, kAddRedY);
  player->Step();
  player->Button(SDL_BUTTON_LEFT, true);
  player->Run(50);
  player->MoveMouse(kAddRedX + 200, kAddRedY + 40);
  player->Run(150);
  player->Button(SDL_BUTTON_LEFT, false);
  const Screen red = Settled();
  EXPECT_EQ((t.optionsPanel.addColour >> 16) & 0xFFu, 31u);
  const std::uint32_t was = before.At(kSkyX, kSkyY), now = red.At(kSkyX, kSkyY);
  EXPECT_GE(static_cast<int>((now >> 16) & 0xFF) - static_cast<int>((was >> 16) & 0xFF), 20);
  player->Click(kButtonX, kResetY);
  player->Run(100);
  EXPECT_EQ(t.optionsPanel.addColour, 0u);

  EXPECT_EQ(player->Block(), start) << "clicks on the panel do not advance the story";
  Tab();
  EXPECT_FALSE(t.optionsPanel.shown);
  const Screen closed = Settled();
  EXPECT_LE(ColourDistance(closed.At(kUnderPanelX, kUnderPanelY), before.At(kUnderPanelX, kUnderPanelY)), 8);
}

TEST_F(DemoPanel, MiddleButtonAwayFromTheWindowToggles) {
  CTitle& t = player->Title();
  player->MoveMouse(kSkyX, kSkyY);
  player->Run(200);
  player->Button(SDL_BUTTON_MIDDLE, true);
  player->Step();
  player->Button(SDL_BUTTON_MIDDLE, false);
  player->Step();
  EXPECT_TRUE(t.optionsPanel.shown);
  player->Button(SDL_BUTTON_MIDDLE, true);
  player->Step();
  player->Button(SDL_BUTTON_MIDDLE, false);
  player->Step();
  EXPECT_FALSE(t.optionsPanel.shown);
  EXPECT_FALSE(t.messageWindow.messageWindowDrag);
  EXPECT_EQ(player->Block(), start);
}

}  // namespace
}  // namespace e2e
