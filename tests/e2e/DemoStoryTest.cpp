// The demo game played end to end in this process: the player's start-up in
// the built demo folder, then the story clicked, keyed and wheeled through
// with events pushed into the window layer, checked on the presented
// picture and on the scene's own state. The tests share one running game
// and run in this order; each one that plays the story ends at the start
// block again.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "Config.h"
#include "DemoPlayer.h"
#include "FrameInput.h"
#include "Pac.h"
#include "SoundCommands.h"
#include "Text.h"
#include "TextureEviction.h"

namespace e2e {
namespace {

// Where the story puts things (demo/Txt/main.txt, config.txt).
struct Rect {
  int x0, y0, x1, y1;
  bool Contains(int x, int y) const { return x >= x0 && x < x1 && y >= y0 && y < y1; }
};
constexpr Rect kWindow{20, 424, 780, 584};
constexpr Rect kMenuRow{500, 394, 780, 418};
constexpr Rect kChoiceA{60, 170, 540, 226};
constexpr Rect kChoiceB{60, 250, 540, 306};
// Centres of the menu buttons and of the quit dialog's buttons.
constexpr int kMenuY = 406;
constexpr int kAutoX = 532, kSkipX = 604, kBackX = 676, kQuitX = 748;
constexpr int kYesX = 280, kNoX = 480, kDialogButtonY = 360;
// A point over no button in any block.
constexpr int kNowhereX = 700, kNowhereY = 60;

const std::filesystem::path kArt = std::filesystem::path(ORVO_DEMO_DIR) / "gen" / "Res";

const Picture& Art(const std::string& name) {
  static std::map<std::string, Picture> cache;
  auto it = cache.find(name);
  if (it == cache.end()) {
    Picture p;
    EXPECT_TRUE(ReadPng(kArt / name, p)) << name;
    it = cache.emplace(name, std::move(p)).first;
  }
  return it->second;
}

// Share of the sampled pixels outside `covered` that show `background` as
// painted.
float BackgroundShare(const Screen& s, const std::string& background, const std::vector<Rect>& covered) {
  const Picture& bg = Art(background);
  if (bg.width != kWidth || bg.height != kHeight) return 0.0f;
  int sampled = 0, same = 0;
  for (int y = 3; y < kHeight; y += 7) {
    for (int x = 3; x < kWidth; x += 7) {
      if (std::any_of(covered.begin(), covered.end(), [&](const Rect& r) { return r.Contains(x, y); })) continue;
      ++sampled;
      same += ColourDistance(s.At(x, y), bg.At(x, y)) <= 8;
    }
  }
  return sampled ? static_cast<float>(same) / static_cast<float>(sampled) : 0.0f;
}

// Pixels of ink on the message window's pale panel.
int DarkPixels(const Screen& s, const Rect& r) {
  int n = 0;
  for (int y = r.y0; y < r.y1; ++y) {
    for (int x = r.x0; x < r.x1; ++x) n += Luma(s.At(x, y)) < 170.0f;
  }
  return n;
}

float MeanLuma(const Screen& s, const Rect& r) {
  double sum = 0;
  for (int y = r.y0; y < r.y1; y += 2) {
    for (int x = r.x0; x < r.x1; x += 2) sum += Luma(s.At(x, y));
  }
  return static_cast<float>(sum / (((r.x1 - r.x0 + 1) / 2) * ((r.y1 - r.y0 + 1) / 2)));
}

class DemoStory : public ::testing::Test {
 protected:
  void SetUp() override {
    player = DemoPlayer::Get();
    ASSERT_NE(player, nullptr);
    ASSERT_FALSE(player->Quit()) << "the game has already been quit";
    start = player->BlockLabelled(L"start");
    ASSERT_GE(start, 0);
    for (const wchar_t* label : {L"arrival", L"dusk", L"choice", L"routeA", L"wipe", L"routeB", L"ending"}) {
      labels[label] = player->BlockLabelled(label);
      ASSERT_GE(labels[label], 0) << "no block labelled " << plat::WideToUtf8(label);
    }
  }
  void TearDown() override {
    if (player) {
      EXPECT_EQ(player->ErrorLog(), "");
    }
  }

  int At(const wchar_t* label) { return labels[label]; }

  bool HasText() { return !player->Title().Current().messages.empty(); }
  // Completes a text still appearing with one click (or key), as a player
  // would before reading on.
  void Complete(bool byKey = false) {
    if (!HasText() || player->Title().pulse.textComplete) return;
    if (byKey) {
      player->Key(SDL_SCANCODE_PAGEDOWN, SDLK_PAGEDOWN);
    } else {
      player->Click(kNowhereX, kNowhereY);
    }
    EXPECT_TRUE(player->RunUntil([&] { return player->Title().pulse.textComplete; }, kCompletedWithinMs))
        << "the text of block " << player->Block() << " is not complete";
  }
  // Completes the text, then leaves the block (after its exit animation);
  // true when `next` was reached.
  testing::AssertionResult ClickOn(int next, DWORD clockMs = 5000) {
    Complete();
    player->Click(kNowhereX, kNowhereY);
    return player->RunUntilBlock(next, clockMs);
  }
  testing::AssertionResult KeyOn(int next, DWORD clockMs = 5000) {
    Complete(true);
    player->Key(SDL_SCANCODE_PAGEDOWN, SDLK_PAGEDOWN);
    return player->RunUntilBlock(next, clockMs);
  }
  // The picture with the block's text complete (the text keeps its colour
  // for four seconds after that).
  Screen Settled() {
    Complete();
    player->Run(30);
    return player->Capture();
  }

  DemoPlayer* player = nullptr;
  int start = -1;
  std::map<std::wstring, int> labels;
};

// The first block as the player opens on it: the day background wherever
// nothing lies over it, the message window, and the message text and the
// speaker's name inside the window.
TEST_F(DemoStory, FirstBlockShowsTheDayTheWindowAndTheText) {
  ASSERT_EQ(player->Block(), start);
  const Screen early = player->Capture();
  const Screen s = Settled();
  ASSERT_FALSE(s.empty());

  EXPECT_GT(BackgroundShare(s, "bg01.png", {kWindow, kMenuRow}), 0.995f);
  for (auto [x, y] : {std::pair{40, 40}, {300, 300}, {780, 20}, {100, 380}}) {
    EXPECT_LE(ColourDistance(s.At(x, y), Art("bg01.png").At(x, y)), 8) << x << "," << y;
  }
  // The window's pale, opaque panel covers the sky.
  EXPECT_GT(Luma(s.At(760, 440)), 235.0f);
  EXPECT_GT(ColourDistance(s.At(760, 440), Art("bg01.png").At(760, 440)), 30);

  // Dark text in the window, the speaker's name on the first line, and
  // nothing dark on the panel outside the text's rows (inside its border).
  const Rect name{44, 432, 200, 466};
  const Rect text{60, 466, 740, 576};
  EXPECT_GT(DarkPixels(s, name), 60);
  EXPECT_GT(DarkPixels(s, text), 1500);
  EXPECT_EQ(DarkPixels(s, Rect{200, 432, 760, 462}), 0);
  EXPECT_GT(DarkPixels(s, text), DarkPixels(early, text)) << "the whole text shows once it is complete";
  EXPECT_EQ(player->Title().messageText.find(L"Aoi"), std::wstring::npos) << "the speaker is split off the text";
}

// Alt+Backspace loads the block's pictures and renders its glyphs again.
// The same picture before and after would show nothing had the keys done
// nothing, so the day background and the glyph "W" are poisoned first:
// the night picture and an "M" under their names. Only the reload, which
// evicts them and makes them again from the archive and the font, brings
// the first picture back.
TEST_F(DemoStory, AltBackspaceMakesTheBlocksTexturesAgain) {
  ASSERT_EQ(player->Block(), start);
  const Screen settled = Settled();
  CGame& game = GetGame();
  const BYTE* night = nullptr;
  UINT32 size = 0;
  ASSERT_TRUE(ResPac.Get(ResourceRoot + L"\\bg03.png", &night, &size));
  ASSERT_TRUE(EvictTexture(game, L"bg01.png"));
  ASSERT_TRUE(game.device.LoadTextureFromMemory(L"bg01.png", night, size, 0));
  ASSERT_TRUE(EvictTexture(game, L"W"));
  ASSERT_TRUE(game.CreateTextTexture(L"W", L"M", -static_cast<LONG>(FontHeight), 0xFFFFFFFFu, 0xFFFFFFFFu, 0));
  player->Run(30);
  const Screen poisoned = player->Capture();
  EXPECT_GT(BackgroundShare(poisoned, "bg03.png", {kWindow, kMenuRow}), 0.99f) << "the poisoned background shows";
  const Rect text{60, 466, 740, 576};
  EXPECT_GT(DifferingPixels(settled, poisoned, text.x0, text.y0, text.x1, text.y1), 20) << "the poisoned W shows";

  player->AltKey(SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE);
  player->Run(30);
  const Screen reloaded = player->Capture();
  EXPECT_EQ(DifferingPixels(settled, reloaded, 0, 0, kWidth, kHeight, 8), 0) << "the reload did not restore the block";
  EXPECT_EQ(player->Block(), start);
}

// The whole story by mouse along route A, and back to the start.
TEST_F(DemoStory, MouseClicksThroughRouteAAndBackToTheStart) {
  ASSERT_EQ(player->Block(), start);
  CTitle& t = player->Title();
  const Screen title = Settled();
  EXPECT_EQ(t.channelSound[0], L"bgm01.xwma");
  EXPECT_EQ(t.channelSound[2], L"voice01.xwma");

  // Ren slides in from off the left edge.
  ASSERT_TRUE(ClickOn(At(L"arrival")));
  ASSERT_EQ(t.Current().imageQuads.size(), 7u);
  const float enteredAt = t.Current().imageQuads[1]->position[0];
  EXPECT_LT(enteredAt, 0.0f);
  player->Run(300);
  EXPECT_GT(t.Current().imageQuads[1]->position[0], enteredAt + 50.0f);
  EXPECT_EQ(t.carriedSound[0], L"bgm01.xwma") << "the music is carried over";
  EXPECT_EQ(t.channelSound[2], L"voice02.xwma");

  // Leaving the dusk block fades the sunset in (the position image's
  // snapshot) before the choice shows it.
  ASSERT_TRUE(ClickOn(At(L"dusk")));
  const Screen dusk = Settled();
  EXPECT_GT(DifferingPixels(title, dusk, 440, 120, 760, 420), 20000) << "Ren stands on the right";
  EXPECT_GT(BackgroundShare(dusk, "bg01.png", {kWindow, kMenuRow, {440, 120, 760, 600}}), 0.99f);
  player->Click(kNowhereX, kNowhereY);
  EXPECT_TRUE(t.exitAnim.exitAnimation);
  player->Run(150);
  const Screen crossfading = player->Capture();
  ASSERT_EQ(player->Block(), At(L"dusk"));
  for (auto [x, y] : {std::pair{40, 40}, {300, 300}}) {
    const std::uint32_t c = crossfading.At(x, y);
    EXPECT_GT(ColourDistance(c, Art("bg01.png").At(x, y)), 8) << x << "," << y;
    EXPECT_GT(ColourDistance(c, Art("bg02.png").At(x, y)), 8) << x << "," << y;
  }
  for (auto [x, y] : {std::pair{600, 238}, {530, 300}}) {
    EXPECT_LE(ColourDistance(crossfading.At(x, y), dusk.At(x, y)), 8) << "the sunset fades in below Ren, " << x;
  }
  ASSERT_TRUE(player->RunUntilBlock(At(L"choice")));
  const Screen choice = player->Capture();
  EXPECT_GT(BackgroundShare(choice, "bg02.png", {kWindow, kMenuRow, kChoiceA, kChoiceB, {440, 120, 760, 600}}),
            0.99f);

  // The choice stays until a choice button is clicked (a click elsewhere
  // does nothing at all there); hovering shows the hover skin.
  player->Click(kNowhereX, kNowhereY);
  player->Click(kNowhereX, kNowhereY);
  player->Run(150);
  EXPECT_EQ(player->Block(), At(L"choice"));
  player->MoveMouse(300, 198);
  EXPECT_TRUE(player->RunUntil([&] { return t.buttons.buttonHovered; }, 1000));
  player->Run(30);
  const Screen hovered = player->Capture();
  EXPECT_GT(DifferingPixels(choice, hovered, kChoiceA.x0, kChoiceA.y0, kChoiceA.x1, kChoiceA.y1, 16), 500);
  EXPECT_LT(DifferingPixels(choice, hovered, kChoiceB.x0, kChoiceB.y0, kChoiceB.x1, kChoiceB.y1, 16), 50);
  // A press shows the pressed skin until its command runs 100 ms later.
  player->Button(SDL_BUTTON_LEFT, true);
  player->Step();
  EXPECT_TRUE(t.buttons.clickPending);
  const Screen pressed = player->Capture();
  EXPECT_EQ(player->Block(), At(L"choice"));
  EXPECT_GT(DifferingPixels(hovered, pressed, kChoiceA.x0, kChoiceA.y0, kChoiceA.x1, kChoiceA.y1, 16), 500);
  player->Step();
  player->Button(SDL_BUTTON_LEFT, false);
  ASSERT_TRUE(player->RunUntilBlock(At(L"routeA")));

  // Route A: Ren fades out while Aoi fades in, then the night slides down
  // over the sunset by itself (the -4 block) and the ending follows.
  Complete();
  const Screen routeA = player->Capture();
  player->Click(kNowhereX, kNowhereY);
  EXPECT_TRUE(t.exitAnim.exitAnimation);
  player->Run(350);
  const Screen leaving = player->Capture();
  ASSERT_EQ(player->Block(), At(L"routeA"));
  // Aoi (left of Ren, where only she stands) is appearing and Ren going.
  EXPECT_GT(ColourDistance(leaving.At(320, 400), routeA.At(320, 400)), 8);
  EXPECT_GT(ColourDistance(leaving.At(600, 238), routeA.At(600, 238)), 8);
  ASSERT_TRUE(player->RunUntilBlock(At(L"wipe"), 3000));
  player->Run(300);
  const Screen wiping = player->Capture();
  ASSERT_EQ(player->Block(), At(L"wipe"));
  {
    // Part way down: the night's lower rows at the top of the screen, the
    // sunset still below its edge.
    int bestRow = -1, bestDistance = 1 << 30;
    for (int row = 0; row < kHeight; ++row) {
      int d = 0;
      for (int x = 5; x < kWidth; x += 10) d += ColourDistance(wiping.At(x, 2), Art("bg03.png").At(x, row));
      if (d < bestDistance) bestDistance = d, bestRow = row;
    }
    EXPECT_GT(bestRow, 30);
    EXPECT_LT(bestRow, 570);
    EXPECT_LT(bestDistance, 80 * 6);
    EXPECT_LE(ColourDistance(wiping.At(700, 596), Art("bg02.png").At(700, 596)), 8);
  }
  // The curtain runs 700 ms (main.txt), 300 of them gone: no input comes,
  // and a second of the player's clock is ample.
  ASSERT_TRUE(player->RunUntilBlock(At(L"ending"), 1000)) << "the wipe block does not leave by itself";
  EXPECT_EQ(t.channelSound[0], L"bgm02.xwma");
  const Screen ending = Settled();
  EXPECT_GT(BackgroundShare(ending, "bg03.png", {kWindow, kMenuRow, {100, 120, 760, 600}}), 0.99f);

  // The ending fades to black, and the story starts again.
  Complete();
  player->Click(kNowhereX, kNowhereY);
  player->Run(600);
  const Screen fading = player->Capture();
  EXPECT_LT(MeanLuma(fading, {0, 0, 800, 420}), MeanLuma(ending, {0, 0, 800, 420}) * 0.8f);
  ASSERT_TRUE(player->RunUntilBlock(start));
  const Screen again = player->Capture();
  EXPECT_GT(BackgroundShare(again, "bg01.png", {kWindow, kMenuRow}), 0.99f);
  EXPECT_EQ(t.channelSound[0], L"bgm01.xwma");
}

// Route B with the keyboard and the wheel (the choice itself takes the
// mouse): Page Down and the wheel advance, Aoi walks off while fading.
TEST_F(DemoStory, KeysAndWheelPlayRouteB) {
  ASSERT_EQ(player->Block(), start);
  CTitle& t = player->Title();

  // Space hides the message window with everything on it and shows it again.
  player->Key(SDL_SCANCODE_SPACE, SDLK_SPACE);
  player->Run(30);
  EXPECT_TRUE(t.messageWindow.windowHidden);
  EXPECT_GT(BackgroundShare(player->Capture(), "bg01.png", {}), 0.995f);
  player->Key(SDL_SCANCODE_SPACE, SDLK_SPACE);
  player->Run(30);
  EXPECT_FALSE(t.messageWindow.windowHidden);
  // The arrow keys move the window, and its text and menu buttons with it.
  Complete(true);
  const Screen placed = player->Capture();
  player->Key(SDL_SCANCODE_DOWN, SDLK_DOWN);
  player->Run(30);
  EXPECT_EQ(t.messageWindow.windowOffset.y, 16.0f);
  const Screen moved = player->Capture();
  for (auto [x, y] : {std::pair{400, 430}, {60, 472}, {532, 398}}) {
    EXPECT_LE(ColourDistance(moved.At(x, y + 16), placed.At(x, y)), 8) << x << "," << y;
  }
  player->Key(SDL_SCANCODE_UP, SDLK_UP);
  player->Run(30);
  EXPECT_EQ(t.messageWindow.windowOffset.y, 0.0f);

  // Then the story, by Page Down and the wheel.
  ASSERT_TRUE(KeyOn(At(L"arrival")));
  ASSERT_FALSE(t.pulse.textComplete);
  player->Wheel(-1);
  EXPECT_TRUE(player->RunUntil([&] { return t.pulse.textComplete; }, kCompletedWithinMs))
      << "the wheel completes the text";
  player->Wheel(-1);
  ASSERT_TRUE(player->RunUntilBlock(At(L"dusk")));
  ASSERT_TRUE(KeyOn(At(L"choice")));
  player->Key(SDL_SCANCODE_PAGEDOWN, SDLK_PAGEDOWN);
  player->Key(SDL_SCANCODE_PAGEDOWN, SDLK_PAGEDOWN);
  player->Run(200);
  EXPECT_EQ(player->Block(), At(L"choice")) << "Page Down does not leave the choice";
  player->Click(300, 278);
  ASSERT_TRUE(player->RunUntilBlock(At(L"routeB")));
  EXPECT_EQ(t.channelSound[0], L"bgm02.xwma") << "route B has music of its own";

  Complete(true);
  const Screen before = player->Capture();
  player->Key(SDL_SCANCODE_PAGEDOWN, SDLK_PAGEDOWN);
  player->Run(700);
  ASSERT_EQ(player->Block(), At(L"routeB"));
  ASSERT_GE(t.Current().imageQuads.size(), 2u);
  const float walked = t.Current().imageQuads[1]->position[0];
  EXPECT_GT(walked, 240.0f);
  EXPECT_LT(walked, 820.0f);
  const Screen walking = player->Capture();
  EXPECT_GT(DifferingPixels(before, walking, 240, 120, 560, 420), 5000);
  ASSERT_TRUE(player->RunUntilBlock(At(L"ending"), 5000));
  ASSERT_TRUE(KeyOn(start, 5000));
}

// The menu buttons over the message window: auto plays on by itself, back
// returns to the block before, skip passes the blocks already read, and
// quit asks first.
TEST_F(DemoStory, MenuButtonsAutoBackSkipAndQuit) {
  ASSERT_EQ(player->Block(), start);
  CTitle& t = player->Title();
  const Screen plain = Settled();
  player->Click(kAutoX, kMenuY);
  player->Run(150);
  EXPECT_TRUE(t.modes.autoMode);
  const Screen indicated = player->Capture();
  EXPECT_GT(DifferingPixels(plain, indicated, 732, 550, 764, 582), 100) << "the mode indicator shows";
  // Auto mode moves on the auto wait (and 100 ms) after the voice has
  // stopped with the text complete. The voice ends in real time; the wait
  // after it runs on the player's clock, and bounds the advance (with a
  // few frames to spare).
  ASSERT_TRUE(player->RunUntilRealTime([&] { return !VoiceStillPlays(t.channelSound[2], IsSoundStopped, IsAudioUp); }))
      << "the title's voice did not end";
  EXPECT_TRUE(player->RunUntilBlock(At(L"arrival"), t.autoWait + 100 + 100)) << "auto mode did not advance";
  player->Click(kNowhereX, kNowhereY);
  player->Run(100);
  EXPECT_FALSE(t.modes.autoMode) << "a click on no button ends auto mode";
  EXPECT_EQ(player->Block(), At(L"arrival")) << "and does nothing else";

  player->Click(kBackX, kMenuY);
  ASSERT_TRUE(player->RunUntilBlock(start, 2000)) << "back returns to the block before";

  player->Click(kSkipX, kMenuY);
  EXPECT_TRUE(player->RunUntil([&] { return player->Block() != start && player->Block() != At(L"arrival"); }, 3000))
      << "skip passes the blocks already read";
  if (t.modes.skipMode) player->Click(kNowhereX, kNowhereY);
  player->Run(100);
  EXPECT_FALSE(t.modes.skipMode);

  player->Click(kQuitX, kMenuY);
  player->Run(400);
  EXPECT_TRUE(QuitConfirmShown);
  const Screen asking = player->Capture();
  player->Click(kNoX, kDialogButtonY);
  player->Run(300);
  EXPECT_FALSE(QuitConfirmShown) << "No closes the quit confirmation";
  EXPECT_FALSE(player->Quit());
  const Screen back = player->Capture();
  EXPECT_GT(DifferingPixels(asking, back, 200, 200, 600, 400), 5000) << "the dialog was shown and is gone";

  // Back to the start for whatever follows.
  t.pendingJump = start;
  t.AdvanceToNextBlock(FloatPoint{0, 0});
  EXPECT_EQ(player->Block(), start);
}

// Esc opens and closes the quit confirmation; its Yes ends the game.
TEST_F(DemoStory, QuitConfirmationYesEndsTheGame) {
  player->Key(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE);
  player->Run(50);
  EXPECT_TRUE(QuitConfirmShown);
  player->Key(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE);
  player->Run(50);
  EXPECT_FALSE(QuitConfirmShown);
  player->Click(kQuitX, kMenuY);
  player->Run(400);
  ASSERT_TRUE(QuitConfirmShown);
  player->Click(kYesX, kDialogButtonY);
  EXPECT_TRUE(player->RunUntil([&] { return player->Quit(); }, 2000)) << "Yes did not end the message loop";
}

}  // namespace
}  // namespace e2e
