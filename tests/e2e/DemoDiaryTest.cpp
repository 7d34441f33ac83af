// The demo's diary end to end: save a slot, play on, load it again, and
// read the earlier lines in the backlog, through the window layer as a
// player would.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "DemoPlayer.h"
#include "Text.h"

namespace e2e {
namespace {

// Where the diary puts things (demo/Txt/diary.txt).
constexpr int kDiaryButtonX = 692, kDiaryButtonY = 566;  // on the title's message window
constexpr int kReadX = 604, kBackX = 676, kMenuY = 406;
constexpr int kSlotBarX = 420, kSlot1Y = 112;
constexpr int kLoad1X = 92;
constexpr int kNowhereX = 700, kNowhereY = 60;

int BrightIn(const Screen& s, int x0, int y0, int x1, int y1) {
  int n = 0;
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) n += Luma(s.At(x, y)) > 200.0f;
  }
  return n;
}

class DemoDiary : public ::testing::Test {
 protected:
  void SetUp() override {
    player = DemoPlayer::Get();
    ASSERT_NE(player, nullptr);
    for (const wchar_t* label : {L"start", L"diary", L"letter", L"page7"}) {
      block[label] = player->BlockLabelled(label);
      ASSERT_GE(block[label], 0) << plat::WideToUtf8(label);
    }
  }
  void TearDown() override {
    if (player) {
      EXPECT_EQ(player->ErrorLog(), "");
    }
  }
  // Clicks on nothing until the block is `target`, completing each text
  // first; false when it is not reached in `clicks` clicks.
  bool ClickThroughTo(int target, int clicks) {
    for (int i = 0; i < clicks && player->Block() != target; ++i) {
      player->Click(kNowhereX, kNowhereY);
      player->Run(50);
    }
    return player->Block() == target;
  }
  testing::AssertionResult Press(int x, int y, int target) {
    player->MoveMouse(x, y);
    player->Run(50);
    player->Click(x, y);
    return player->RunUntilBlock(target, 3000);
  }

  DemoPlayer* player = nullptr;
  std::map<std::wstring, int> block;
};

TEST_F(DemoDiary, SaveReadOnLoadAndTheBacklogShowsTheEarlierLines) {
  CTitle& t = player->Title();
  ASSERT_EQ(player->Block(), block[L"start"]);
  ASSERT_TRUE(Press(kDiaryButtonX, kDiaryButtonY, block[L"diary"])) << "the title's SAVE button opens the diary";

  // Read on: the letter and the pages lead back to the diary.
  ASSERT_TRUE(Press(kReadX, kMenuY, block[L"letter"]));
  ASSERT_TRUE(ClickThroughTo(block[L"page7"], 40));
  player->Click(kNowhereX, kNowhereY);
  player->Run(400);
  const Screen page7 = player->Capture();
  ASSERT_TRUE(ClickThroughTo(block[L"diary"], 4));
  EXPECT_GT(t.backlog.newestPage, 0) << "more blocks than one page holds";

  // Save in slot 1: the file appears and its caption shows on the bar.
  const Screen unsaved = player->Capture();
  const std::filesystem::path file = player->DataHome() / "OrvoEngine" / "OrvoDemoSave1.dat";
  EXPECT_FALSE(std::filesystem::exists(file));
  player->MoveMouse(kSlotBarX, kSlot1Y);
  player->Run(50);
  player->Click(kSlotBarX, kSlot1Y);
  ASSERT_TRUE(player->RunUntil([&] { return std::filesystem::exists(file); }, 2000));
  EXPECT_EQ(player->Block(), block[L"diary"]) << "saving does not move the story";
  player->MoveMouse(kNowhereX, kNowhereY);
  player->Run(100);
  const Screen saved = player->Capture();
  ASSERT_GE(t.saveCaptions.size(), 2u);
  ASSERT_TRUE(t.saveCaptions[1] && t.saveCaptions[1]->quad);
  EXPECT_NE(t.saveCaptions[1]->quad->textureName.find(L"【Aoi】And so"), std::wstring::npos);
  EXPECT_GT(DifferingPixels(saved, unsaved, 144, 98, 560, 128), 300) << "the caption is drawn over the slot bar";

  // Away to the title, and back: the caption is read back from the file.
  ASSERT_TRUE(Press(kBackX, kMenuY, block[L"start"]));
  ASSERT_TRUE(Press(kDiaryButtonX, kDiaryButtonY, block[L"diary"]));
  ASSERT_TRUE(t.saveCaptions.size() >= 2 && t.saveCaptions[1]);

  // Load slot 1: the saved block, the diary's last page, is shown again.
  ASSERT_TRUE(Press(kLoad1X, kSlot1Y, block[L"page7"])) << "loading jumps to the saved block";
  player->Click(kNowhereX, kNowhereY);
  player->Run(400);
  const Screen loaded = player->Capture();
  EXPECT_LT(DifferingPixels(page7, loaded, 0, 0, kWidth, kHeight), kWidth * kHeight / 100)
      << "the screen shows the saved block as it was";

  // The wheel opens the backlog on the newest page, with the lines of the
  // blocks passed before.
  player->Wheel(1);
  ASSERT_TRUE(player->RunUntil([&] { return t.backlog.view.backlogOpen; }, 1000));
  player->Run(100);
  const Screen backlog = player->Capture();
  ASSERT_NE(t.backlog.ViewedPage(), nullptr);
  EXPECT_EQ(t.backlog.view.viewedBacklogPage, t.backlog.newestPage);
  auto pageHolds = [&t](const wchar_t* text) {
    const BacklogPage* p = t.backlog.ViewedPage();
    for (const auto& line : p ? p->lines : std::vector<std::shared_ptr<CFont>>{}) {
      if (line && line->quad && line->quad->textureName.find(text) != std::wstring::npos) return true;
    }
    return false;
  };
  // The newest page ends with the saved block; the diary, logged before,
  // is not logged again when the load leaves it.
  EXPECT_TRUE(pageHolds(L"first sta"));
  EXPECT_TRUE(pageHolds(L"And so the day"));
  EXPECT_LT(Luma(backlog.At(400, 300)), Luma(loaded.At(400, 300))) << "the view darkens the block";
  EXPECT_GT(BrightIn(backlog, 40, 0, 700, 120), 300) << "lines of text at the top of the view";
  // Page back: the first blocks' lines, the letter's among them.
  player->Key(SDL_SCANCODE_LEFT, SDLK_LEFT);
  player->Run(50);
  EXPECT_EQ(t.backlog.view.viewedBacklogPage, t.backlog.newestPage - 1);
  EXPECT_TRUE(pageHolds(L"My diary"));
  EXPECT_TRUE(pageHolds(L"Dear Aoi"));
  player->Run(50);
  const Screen older = player->Capture();
  EXPECT_GT(DifferingPixels(backlog, older, 40, 0, 700, 560), 2000) << "another page of lines";

  // Closed with the right button; the story is where it was.
  player->Button(SDL_BUTTON_RIGHT, true);
  player->Step();
  player->Step();
  player->Button(SDL_BUTTON_RIGHT, false);
  player->Run(50);
  EXPECT_FALSE(t.backlog.view.backlogOpen);
  EXPECT_EQ(player->Block(), block[L"page7"]);
}

}  // namespace
}  // namespace e2e
