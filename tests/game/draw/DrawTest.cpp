// What the scene draws, in which order, in each of its modes: read from the
// device's draw trace by texture.
#include <algorithm>

#include "DrawFixture.h"

namespace {

using drawtest::Count;
using drawtest::DrawFixture;
using drawtest::IndexOf;
using NameList = std::vector<std::string>;

// A background, a figure, the message window, a figure drawn above the
// window, and a line with a speaker.
const char* const kLayered =
    "{-2 1 0 -1 -1 start 0\n"
    "\timg 0 0 bg01.png\n"
    "\timg 100 50 chara01.png\n"
    "\timg 20 420 window.png\n"
    "\timg 400 50 chara02.png\n"
    "\tmsg 【Aoi】Hi\n"
    "}\n";

class DrawTest : public DrawFixture {
 protected:
  // Completes the text the way a click does, so every glyph is shown.
  void RevealAll() {
    for (auto& font : title->Current().flowFonts) {
      font->StartReveal(0);
      font->SetColour(TextColor);
    }
    title->RefreshLayout();
  }
};

TEST_F(DrawTest, NormalPlayPutsTextIndicatorAndNameRightAboveTheWindow) {
  ASSERT_TRUE(StartBuilt(kLayered));
  RevealAll();
  EXPECT_EQ(DrawnNames(), (NameList{"bg01.png", "chara01.png", "window.png", "H", "i", "Aoi", "chara02.png"}));

  title->modes.autoMode = true;
  EXPECT_EQ(DrawnNames(),
            (NameList{"bg01.png", "chara01.png", "window.png", "H", "i", "Default\\auto.dds", "Aoi", "chara02.png"}));
}

TEST_F(DrawTest, GlyphsNotYetShownAreNotDrawn) {
  ASSERT_TRUE(StartBuilt(kLayered));
  for (auto& font : title->Current().flowFonts) font->StartReveal(60000);
  title->RefreshLayout();
  const NameList names = DrawnNames();
  EXPECT_EQ(Count(names, "H"), 1);
  EXPECT_EQ(Count(names, "i"), 0);
}

TEST_F(DrawTest, HiddenWindowAndBacklogCutTheImagesAtTheWindowImage) {
  ASSERT_TRUE(StartBuilt(kLayered));
  RevealAll();
  struct Case {
    bool hidden;
    bool backlog;
  };
  for (const Case c : {Case{true, false}, Case{false, true}, Case{true, true}}) {
    SCOPED_TRACE(testing::Message() << "hidden " << c.hidden << " backlog " << c.backlog);
    title->messageWindow.windowHidden = c.hidden;
    title->backlog.view.backlogOpen = c.backlog;
    title->modes.skipMode = true;
    const NameList names = DrawnNames();
    ASSERT_GE(names.size(), 2u);
    EXPECT_EQ(names[0], "bg01.png");
    EXPECT_EQ(names[1], "chara01.png");
    for (const char* gone : {"window.png", "chara02.png", "H", "i", "Aoi", "Default\\auto.dds"})
      EXPECT_EQ(Count(names, gone), 0) << gone;
  }
}

TEST_F(DrawTest, OnlyTheFirstWindowImageCutsTheHiddenView) {
  ASSERT_TRUE(StartBuilt(
      "{-2 1 0 -1 -1 start 0\n\timg 0 0 bg01.png\n\timg 20 420 window.png\n\timg 20 20 window.png\n"
      "\tmsg Hi\n}\n"));
  RevealAll();
  // Text sits over the first window image only.
  EXPECT_EQ(DrawnNames(), (NameList{"bg01.png", "window.png", "H", "i", "window.png"}));
  title->messageWindow.windowHidden = true;
  EXPECT_EQ(DrawnNames(), (NameList{"bg01.png"}));
}

TEST_F(DrawTest, BlockWithoutWindowImageDrawsItsImagesButNoText) {
  ASSERT_TRUE(StartBuilt("{-2 1 0 -1 -1 start 0\n\timg 0 0 bg01.png\n\timg 100 50 chara01.png\n\tmsg Hi\n}\n"));
  RevealAll();
  title->modes.autoMode = true;
  EXPECT_EQ(DrawnNames(), (NameList{"bg01.png", "chara01.png"}));
  title->messageWindow.windowHidden = true;
  EXPECT_EQ(DrawnNames(), (NameList{"bg01.png", "chara01.png"}));
}

TEST_F(DrawTest, ConditionKindZeroNeedsTheReferencedBlockRead) {
  ASSERT_TRUE(StartBuilt(
      "{-2 1 0 -1 -1 start 0\n"
      "\timg 0 0 bg01.png\n"
      "\timg 100 50 chara01.png -1 -1 -1 -1 -1 -1 0 later\n"
      "\timg 400 50 chara02.png -1 -1 -1 -1 -1 -1 0 1\n"
      "}\n"
      "{-1 1 0 -1 -1 later 0\n\tmsg x\n}\n"));
  EXPECT_EQ(DrawnNames(), (NameList{"bg01.png"}));
  title->unlockedBlocks.insert(1);  // "later" by label, "1" by number
  EXPECT_EQ(DrawnNames(), (NameList{"bg01.png", "chara01.png", "chara02.png"}));
}

TEST_F(DrawTest, ConditionKindZeroWindowImageStillCutsTheHiddenView) {
  ASSERT_TRUE(StartBuilt(
      "{-2 1 0 -1 -1 start 0\n"
      "\timg 0 0 bg01.png\n"
      "\timg 20 420 window.png -1 -1 -1 -1 -1 -1 0 start\n"
      "\timg 400 50 chara02.png\n"
      "}\n"));
  title->messageWindow.windowHidden = true;
  // Unread: the window image is merely not drawn, the walk goes on.
  EXPECT_EQ(DrawnNames(), (NameList{"bg01.png", "chara02.png"}));
  title->unlockedBlocks.insert(0);
  EXPECT_EQ(DrawnNames(), (NameList{"bg01.png"}));
}

// chara02 shows only while the cursor is over chara01 (100, 50)-(420, 530).
const char* const kHover =
    "{-2 1 0 -1 -1 start 0\n"
    "\timg 0 0 bg01.png\n"
    "\timg 100 50 chara01.png\n"
    "\timg 450 50 chara02.png -1 -1 -1 -1 -1 -1 1 chara01.png\n"
    "}\n";

TEST_F(DrawTest, ConditionKindOneFollowsTheCursorOverTheAnchor) {
  ASSERT_TRUE(StartBuilt(kHover));
  struct Case {
    int x, y;
    bool drawn;
  };
  for (const Case c : {Case{200, 200, true}, Case{100, 50, true}, Case{419, 529, true}, Case{420, 200, false},
                       Case{99, 200, false}, Case{600, 20, false}}) {
    SCOPED_TRACE(testing::Message() << "cursor " << c.x << "," << c.y);
    MoveCursor(c.x, c.y);
    POINT p{};
    GetCursorPos(&p);
    ScreenToClient(GetGame().hwnd, &p);
    if (p.x != c.x || p.y != c.y) GTEST_SKIP() << "the display does not let the cursor move";
    EXPECT_EQ(Count(DrawnNames(), "chara02.png"), c.drawn ? 1 : 0);
  }
}

TEST_F(DrawTest, ConditionKindOneIsOffWhileHiddenDraggingOrInactive) {
  ASSERT_TRUE(StartBuilt(kHover));
  MoveCursor(200, 200);
  ASSERT_EQ(Count(DrawnNames(), "chara02.png"), 1);

  title->messageWindow.messageWindowDrag = true;
  EXPECT_EQ(Count(DrawnNames(), "chara02.png"), 0);
  title->messageWindow.messageWindowDrag = false;

  // No window image in this block, so nothing else is cut.
  title->messageWindow.windowHidden = true;
  EXPECT_EQ(DrawnNames(), (NameList{"bg01.png", "chara01.png"}));
  title->messageWindow.windowHidden = false;
  title->backlog.view.backlogOpen = true;
  EXPECT_EQ(Count(DrawnNames(), "chara02.png"), 0);
  title->backlog.view.backlogOpen = false;

  Focus(false);
  EXPECT_EQ(Count(DrawnNames(), "chara02.png"), 0);
  Focus(true);
  EXPECT_EQ(Count(DrawnNames(), "chara02.png"), 1);
}

TEST_F(DrawTest, ConditionKindOneNeedsAShownAnchor) {
  ASSERT_TRUE(StartBuilt(
      "{-2 1 0 -1 -1 start 0\n"
      "\timg 100 50 chara01.png -1 -1 -1 -1 -1 -1 0 later\n"
      "\timg 450 50 chara02.png -1 -1 -1 -1 -1 -1 1 chara01.png\n"
      "\timg 0 0 bg02.png -1 -1 -1 -1 -1 -1 1 nosuch.png\n"
      "}\n"
      "{-1 1 0 -1 -1 later 0\n}\n"));
  MoveCursor(200, 200);
  // The anchor's own condition holds it back, and an anchor that is not in
  // the block shows nothing.
  EXPECT_EQ(DrawnNames(), NameList{});
  title->unlockedBlocks.insert(1);
  EXPECT_EQ(DrawnNames(), (NameList{"chara01.png", "chara02.png"}));
}

TEST_F(DrawTest, ModeIndicatorShowsInEachModeOnlyWithMessageText) {
  const char* const withText = "{-2 1 0 -1 -1 start 0\n\timg 20 420 window.png\n\tmsg Hi\n}\n";
  const char* const withoutText = "{-2 1 0 -1 -1 start 0\n\timg 20 420 window.png\n}\n";
  struct Case {
    const char* script;
    int mode;  // 0 none, 1 auto, 2 skip, 3 play list
    int drawn;
  };
  const Case cases[] = {{withText, 0, 0},    {withText, 1, 1},    {withText, 2, 1},    {withText, 3, 1},
                        {withoutText, 1, 0}, {withoutText, 2, 0}, {withoutText, 3, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << (c.script == withText ? " with" : " without") << " text");
    ASSERT_TRUE(StartBuilt(c.script));
    RevealAll();
    title->modes.autoMode = c.mode == 1;
    title->modes.skipMode = c.mode == 2;
    title->optionsPanel.listPlay = c.mode == 3;
    const NameList names = DrawnNames();
    EXPECT_EQ(Count(names, "Default\\auto.dds"), c.drawn);
    if (c.drawn) {
      EXPECT_EQ(IndexOf(names, "Default\\auto.dds"), IndexOf(names, "window.png") + 3);  // after "H", "i"
    }
    // No speaker on the line: the name box has nothing to draw.
    if (c.script == withText && c.mode == 0) {
      EXPECT_EQ(names, (NameList{"window.png", "H", "i"}));
    }
  }
}

TEST_F(DrawTest, TransitionSnapshotLiesAboveTheImageAtTheLastLayerPoint) {
  ASSERT_TRUE(StartBuilt(kLayered));
  RevealAll();
  const std::string snap = "DefaultRenderTargetTex";
  auto cornerOf = [this](std::size_t i) {
    float c[8];
    Image(i).GetScreenCorners(c);
    return FloatPoint{c[0], c[1]};
  };
  // Not during an exit animation.
  title->exitAnim.layerPoints = {cornerOf(1)};
  EXPECT_EQ(Count(DrawnNames(), snap), 0);

  title->exitAnim.exitAnimation = true;
  NameList names = DrawnNames();
  ASSERT_EQ(Count(names, snap), 1);
  EXPECT_EQ(IndexOf(names, snap), IndexOf(names, "chara01.png") + 1);

  // Only the last point counts.
  title->exitAnim.layerPoints = {cornerOf(1), cornerOf(3)};
  names = DrawnNames();
  ASSERT_EQ(Count(names, snap), 1);
  EXPECT_EQ(IndexOf(names, snap), IndexOf(names, "chara02.png") + 1);

  // Exactly equal in both coordinates, or not at all.
  FloatPoint off = cornerOf(1);
  off.x += 0.5f;
  title->exitAnim.layerPoints = {off};
  EXPECT_EQ(Count(DrawnNames(), snap), 0);
  title->exitAnim.layerPoints.clear();
  EXPECT_EQ(Count(DrawnNames(), snap), 0);
}

TEST_F(DrawTest, EffectOverlaysDrawFromTheirOwnListsDuringTheExitAnimation) {
  // The iris comes first in the script, the fade second: each is the first
  // of its own kind's list.
  ASSERT_TRUE(StartBuilt("{-2 1 0 -1 -1 start 0\n\timg 0 0 bg01.png\n\tefp FF445566 0.5 1.0\n\teff FF000000\n}\n"));
  ScriptBlock& b = title->Current();
  ASSERT_EQ(b.fades.size(), 1u);
  ASSERT_EQ(b.peepholes.size(), 1u);
  // Told apart by where they stand (the layout does not move them).
  b.peepholes[0]->quad.position[0] = 30;
  b.peepholes[0]->quad.position[1] = 40;
  b.fades[0]->quad.position[0] = 10;
  b.fades[0]->quad.position[1] = 20;
  title->RefreshLayout();
  using Place = std::pair<int, int>;

  EXPECT_EQ(Places(DrawTraced()), (std::vector<Place>{{0, 0}}));  // the background only

  title->exitAnim.exitAnimation = true;
  EXPECT_EQ(Places(DrawTraced()), (std::vector<Place>{{0, 0}, {30, 40}, {10, 20}}));

  // An overlay list shorter than its lines draws what it has.
  b.fades.clear();
  EXPECT_EQ(Places(DrawTraced()), (std::vector<Place>{{0, 0}, {30, 40}}));
}

TEST_F(DrawTest, QuitDialogAndSaveCaptionsDraw) {
  ASSERT_TRUE(StartBuilt(kLayered));
  RevealAll();
  auto caption = MakeFont();
  GetGame().CreateTextTexture(L"slot caption", L"slot caption", -20, 0xFFFFFFFF, 0xFFFFFFFF, 0);
  caption->Create(L"slot caption", &GetGame().device);
  title->saveCaptions = {nullptr, caption};
  title->RefreshLayout();
  QuitConfirmShown = true;
  const NameList names = DrawnNames();
  ASSERT_GE(names.size(), 4u);
  EXPECT_EQ(IndexOf(names, "slot caption"), IndexOf(names, "chara02.png") + 1);
  EXPECT_EQ(NameList(names.end() - 3, names.end()), (NameList{"Default\\close.dds", "Default\\yes1.dds", "Default\\no1.dds"}));
  QuitConfirmShown = false;
}

// The panel's audio sliders reach every sound within a frame, whether or not
// the panel is shown.
TEST_F(DrawTest, EveryDrawHandsTheEffectParametersToTheSounds) {
  ASSERT_TRUE(StartBuilt(kLayered));
  RecordSounds();
  title->optionsPanel.shown = false;
  DrawTraced();
  DrawTraced();
  EXPECT_EQ(std::count(soundLog.begin(), soundLog.end(), "SetAllSoundParams "), 2) << soundLog.size();
}

TEST_F(DrawTest, PlayListShowsAtMostTenRowsFromTheScroll) {
  ASSERT_TRUE(StartBuilt("{-2 1 0 -1 -1 start 0\n}\n"));
  CDevice* device = &GetGame().device;
  OptionsPanel& panel = title->optionsPanel;
  panel.playList.clear();
  // Only the rows after the panel's background: its controls are drawn
  // before the rows and have a test of their own.
  panel.buttons.clear();
  panel.labels.clear();
  panel.sliderParts.clear();
  // Entry i: its background at (100, 20 i), its label at (200, 20 i).
  for (int i = 0; i < 25; ++i) {
    auto entry = std::make_unique<PlayListEntry>();
    entry->block = 0;
    entry->background.Init(L"Default\\color.dds", device);
    entry->background.position[1] = static_cast<float>(20 * i);
    entry->background.position[0] = 100;
    entry->background.Update();
    entry->label.Create(L"Default\\s0.dds", device);
    entry->label.quad->position[0] = 200;
    entry->label.quad->position[1] = static_cast<float>(20 * i);
    entry->label.quad->Update();
    panel.playList.push_back(std::move(entry));
  }
  title->optionsPanel.shown = true;
  struct Case {
    int scroll;
    int first;
    int rows;
  };
  for (const Case c : {Case{20, 20, 5}, Case{3, 3, 10}, Case{0, 0, 10}, Case{15, 15, 10}, Case{24, 24, 1},
                       Case{25, 0, 0}, Case{40, 0, 0}}) {
    SCOPED_TRACE(testing::Message() << "scroll " << c.scroll);
    panel.listScroll = c.scroll;
    std::vector<std::pair<int, int>> expected{{288, 0}};
    for (int i = c.first; i < c.first + c.rows; ++i) {
      expected.push_back({100, 20 * i});
      expected.push_back({200, 20 * i});
    }
    EXPECT_EQ(Places(DrawTraced()), expected);
  }
}

TEST_F(DrawTest, OptionsPanelDrawsAboveEverythingInItsOrder) {
  ASSERT_TRUE(StartBuilt(kLayered));
  RevealAll();
  CDevice* device = &GetGame().device;
  OptionsPanel& panel = title->optionsPanel;
  auto put = [](CQuad& q, int x) {
    q.position[0] = static_cast<float>(x);
    q.Update();
  };
  // Whatever the panel holds of its controls is drawn: background, each
  // button's background and caption, the labels, the slider parts last to
  // first.
  panel.background.Init(L"Default\\color.dds", device);
  put(panel.background, 1);
  panel.buttons.clear();
  panel.buttons.push_back(std::make_unique<PanelButton>());
  panel.buttons.push_back(nullptr);
  panel.buttons[0]->background.Init(L"DefaultGUI", device);
  put(panel.buttons[0]->background, 2);
  panel.buttons[0]->caption.Create(L"DefaultGUI", device);
  put(*panel.buttons[0]->caption.quad, 3);
  panel.labels.clear();
  panel.labels.push_back(std::make_unique<PanelLabel>());
  panel.labels[0]->text.Create(L"DefaultGUI", device);
  put(*panel.labels[0]->text.quad, 4);
  panel.sliderParts.clear();
  for (int x : {7, 6, 5}) {
    panel.sliderParts.push_back(std::make_unique<PanelControl>());
    panel.sliderParts.back()->quad.Init(L"DefaultGUI", device);
    put(panel.sliderParts.back()->quad, x);
  }
  title->optionsPanel.shown = true;
  QuitConfirmShown = true;
  const std::vector<drawtest::DrawRecord> trace = DrawTraced();
  QuitConfirmShown = false;
  ASSERT_GE(trace.size(), 8u);
  std::vector<int> tail;
  for (auto it = trace.end() - 7; it != trace.end(); ++it) tail.push_back(DrawnAt(*it).first);
  EXPECT_EQ(tail, (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
  EXPECT_EQ(DrawFixture::NameOf((trace.end() - 8)->textures[0]), "Default\\no1.dds");
}

// The whole picture of a start block: the background's sky at the top, the
// message text in the demo's mid grey on the pale message window.
TEST_F(DrawTest, StartBlockPicture) {
  std::vector<std::string> config = titletest::DemoConfig();
  config[titletest::kTextColor] = "FF8C7E70";
  ASSERT_TRUE(StartBuilt("{-2 1 0 -1 -1 start 0\n\timg 0 0 bg01.png\n\timg 20 20 window.png\n\tmsg Hello\n}\n", config));
  // Frames as the game runs them, until the text has appeared and faded in.
  Frames(30, 50);
  std::vector<D3DCOLOR> screen;
  Frame(&screen);
  ASSERT_EQ(screen.size(), static_cast<std::size_t>(titletest::kWidth * titletest::kHeight));

  auto near = [](D3DCOLOR c, D3DCOLOR want, int tolerance) {
    for (int shift : {16, 8, 0}) {
      const int a = static_cast<int>((c >> shift) & 0xFF), b = static_cast<int>((want >> shift) & 0xFF);
      if (std::abs(a - b) > tolerance) return false;
    }
    return true;
  };
  // The sky's top colour, left of the window.
  EXPECT_TRUE(near(Pixel(screen, 5, 5), 0x3E7FD0u, 8)) << std::hex << Pixel(screen, 5, 5);

  // Text starts at (TextOffsetX, TextOffsetY) = (40, 48), five glyphs of a
  // 28-pixel font; the middles of its strokes show the text colour itself.
  int ink = 0;
  for (int y = 48; y < 48 + 28; ++y)
    for (int x = 40; x < 40 + 5 * 20; ++x) ink += near(Pixel(screen, x, y), 0x8C7E70u, 6) ? 1 : 0;
  EXPECT_GT(ink, 40);
  // Elsewhere inside its border the window is plain paper, lighter than the
  // sky it covers.
  int inkElsewhere = 0;
  for (int y = 100; y < 160; ++y)
    for (int x = 300; x < 500; ++x) inkElsewhere += near(Pixel(screen, x, y), 0x8C7E70u, 40) ? 1 : 0;
  EXPECT_EQ(inkElsewhere, 0);
  auto sum = [](D3DCOLOR c) { return ((c >> 16) & 0xFF) + ((c >> 8) & 0xFF) + (c & 0xFF); };
  const D3DCOLOR sky = Pixel(screen, 5, 130), window = Pixel(screen, 400, 130);
  EXPECT_GT(sum(window) * 2, sum(sky) * 3) << std::hex << window << " over " << sky;
}

}  // namespace
