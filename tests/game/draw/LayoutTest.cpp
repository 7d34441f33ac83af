// Where the layout refresh puts the scene's objects and what it hands them:
// the message window's offset, the mode indicator, the group moves, the
// panel's display settings, the backlog's fixed quads and the panel thumbs.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <iterator>

#include "DrawFixture.h"

namespace {

using drawtest::DrawFixture;
using titletest::DemoConfig;

class LayoutTest : public DrawFixture {
 protected:
  static void ExpectAt(const CQuad& q, float x, float y, const char* what) {
    EXPECT_FLOAT_EQ(q.position[0], x) << what;
    EXPECT_FLOAT_EQ(q.position[1], y) << what;
    // Updated, so the draw shows it there (the back buffer is the virtual
    // screen's size).
    float c[8];
    q.GetScreenCorners(c);
    EXPECT_FLOAT_EQ(c[0], x + q.corners[0][0]) << what;
    EXPECT_FLOAT_EQ(c[1], y + q.corners[0][1]) << what;
  }
  CFont& Glyph(std::size_t i) { return *title->Current().flowFonts.at(0)->glyphs().at(i); }
};

// Demo configuration: FontHeight 28, CharsPerLine 24, TextOffset (40, 48),
// NameOffset (24, 12).
TEST_F(LayoutTest, ObjectsOfTheMessageWindowFollowItsOffset) {
  ASSERT_TRUE(StartBuilt(
      "{-2 1 0 -1 -1 start 0\n"
      "\timg 0 0 bg01.png\n"
      "\timg 100 50 chara01.png\n"
      "\timg 20 420 window.png\n"
      "\timg 30 430 chara02.png -1 -1 -1 -1 -1 -1 2\n"
      "\tmsg 【Aoi】Hello\n"
      "}\n"));
  ASSERT_TRUE(title->nameBox.quad);
  ASSERT_FALSE(title->nameBox.quad->textureName.empty());
  struct Case {
    float dx, dy;
  };
  for (const Case c : {Case{0, 0}, Case{15, -40}, Case{-20.5f, -300}}) {
    SCOPED_TRACE(testing::Message() << "offset " << c.dx << "," << c.dy);
    title->messageWindow.windowOffsetLive = FloatPoint{c.dx, c.dy};
    title->RefreshLayout();
    title->RefreshLayout();  // the indicator's new place is drawn from the next refresh
    ExpectAt(Image(0), 0, 0, "background");
    ExpectAt(Image(1), 100, 50, "figure");
    ExpectAt(Image(2), 20 + c.dx, 420 + c.dy, "window");
    ExpectAt(Image(3), 30 + c.dx, 430 + c.dy, "kind 2 image");
    ExpectAt(*title->nameBox.quad, 24 + c.dx, 12 + c.dy, "name box");
    ExpectAt(title->modeIndicator, 28 * 24 + 40 + c.dx, 28 + 48 + c.dy, "indicator");
    ExpectAt(*Glyph(0).quad, 40 + c.dx, 48 + c.dy, "first glyph");
    EXPECT_FLOAT_EQ(Glyph(1).quad->position[0], 40 + c.dx + Glyph(0).GetWidth());
    EXPECT_FLOAT_EQ(Glyph(1).quad->position[1], 48 + c.dy);
  }
}

TEST_F(LayoutTest, ModeIndicatorStandsRightOfAFullLineBelowTheLastLine) {
  std::vector<std::string> config = DemoConfig();
  config[titletest::kFontHeight] = "24";
  config[titletest::kCharsPerLine] = "20";
  config[titletest::kTextOffsetX] = "40";
  config[titletest::kTextOffsetY] = "30";
  // 45 characters: three message lines of 20, 20 and 5.
  ASSERT_TRUE(StartBuilt(
      "{-2 1 0 -1 -1 start 0\n\timg 20 420 window.png\n"
      "\tmsg abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrs\n}\n",
      config));
  ASSERT_EQ(title->Current().messages.size(), 3u);
  title->RefreshLayout();
  EXPECT_FLOAT_EQ(title->modeIndicator.position[0], 520.0f);
  EXPECT_FLOAT_EQ(title->modeIndicator.position[1], 102.0f);
}

// gid image at (100, 200); the test clock drives the moves.
class GroupMoveTest : public LayoutTest {
 protected:
  bool StartWith(const std::string& gtrLines) {
    if (!StartBuilt("{-2 1 0 -1 -1 start 0\n\tgid 100 200 chara01.png grp\n\timg 0 0 bg01.png\n" + gtrLines + "}\n"))
      return false;
    title->RefreshLayout();  // the first move's clock starts here
    return true;
  }
  void At(DWORD ms, float x, float y) {
    SetTime(start_ + ms);
    title->RefreshLayout();
    SCOPED_TRACE(testing::Message() << "at " << ms << " ms");
    ExpectAt(Image(0), x, y, "gid image");
  }
  DWORD start_ = 1000000;
};

TEST_F(GroupMoveTest, MoveWithoutRepeatPlaysOnceAndStaysAtItsTarget) {
  ASSERT_TRUE(StartWith("\tgtr grp 300 400 1000 0\n"));
  At(0, 100, 200);
  At(500, 200, 300);
  At(1000, 300, 400);
  At(1500, 300, 400);
  At(5000, 300, 400);
  ExpectAt(Image(1), 0, 0, "other image");
  // Shown again later (the build puts it back at its script place): it
  // stands at the target at once.
  Image(0).position[0] = 100;
  Image(0).position[1] = 200;
  At(6000, 300, 400);
}

TEST_F(GroupMoveTest, RepeatingMoveStartsAgainFromTheScriptPlace) {
  for (const char* line : {"\tgtr grp 300 400 1000\n", "\tgtr grp 300 400 1000 7\n"}) {
    SCOPED_TRACE(line);
    SetTime(start_);
    ASSERT_TRUE(StartWith(line));
    At(0, 100, 200);
    At(500, 200, 300);
    At(1000, 300, 400);  // finished: shown at the target, started again
    At(1000, 100, 200);  // its clock begins at this evaluation
    At(1500, 200, 300);
    At(2000, 300, 400);
  }
}

TEST_F(GroupMoveTest, TwoMovesPlayOneAfterTheOther) {
  ASSERT_TRUE(StartWith("\tgtr grp 300 400 1000 0\n\tgtr grp 500 100 1000 0\n\tgtr other 9 9 10 0\n"));
  At(0, 100, 200);
  At(500, 200, 300);
  At(1000, 300, 400);  // the second begins where the first ended
  At(1500, 400, 250);
  At(2000, 500, 100);
  At(3000, 500, 100);
  const std::vector<GlobalMoveCmd>& moves = GetGlobalMoveCmds();
  ASSERT_EQ(moves.size(), 3u);
  EXPECT_EQ(moves[0].started, 1);
  EXPECT_EQ(moves[1].started, 1);
  EXPECT_EQ(moves[2].started, 0);  // no image of its group
}

TEST_F(LayoutTest, PanelDisplaySettingsReachTheSceneQuadsOnly) {
  ASSERT_TRUE(StartBuilt(
      "{-2 1 0 -1 -1 start 0\n"
      "\timg 0 0 bg01.png\n"
      "\timg 20 420 window.png\n"
      "\t[d] 100 50 chara01.png\n"
      "\teff FF000000\n"
      "\tefp FF000000 0.5 1.0\n"
      "\tefc FF000000 0 0 10 10\n"
      "\tmsg 【Aoi】Hello\n"
      "}\n"));
  auto caption = MakeFont();
  caption->Create(L"", &GetGame().device);
  title->saveCaptions = {caption};
  OptionsPanel& panel = title->optionsPanel;
  panel.sliderParts.clear();
  panel.sliderParts.push_back(std::make_unique<PanelControl>());
  panel.sliderParts.push_back(std::make_unique<PanelControl>());
  panel.background.Init(L"Default\\color.dds", &GetGame().device);

  panel.postEffect = 2;
  panel.contrast = 1.25f;
  panel.saturation = 0.75f;
  panel.addColour = 0x00102030u;
  panel.display.c28[0] = 0.95f;
  panel.display.c28[2] = 1.05f;
  title->RefreshLayout();

  auto expectPanel = [&panel](const CQuad& q, const std::string& what) {
    SCOPED_TRACE(what);
    EXPECT_EQ(q.postEffect, 2);
    EXPECT_EQ(q.contrast, 1.25f);
    EXPECT_EQ(q.saturation, 0.75f);
    for (D3DCOLOR s : q.specular) EXPECT_EQ(s, 0x00102030u);
    EXPECT_TRUE(q.display == panel.display);
    // ... and updated, so it is drawn that way.
    EXPECT_EQ(q.drawState.pixelShaderName, L"QUAD_MONO");
    EXPECT_EQ(q.drawState.contrast, 1.25f);
    EXPECT_EQ(q.drawState.specular[3], 0x00102030u);
    EXPECT_TRUE(q.drawState.display == panel.display);
  };
  auto expectOwn = [](const CQuad& q, const std::string& what) {
    SCOPED_TRACE(what);
    EXPECT_EQ(q.postEffect, 0);
    EXPECT_EQ(q.contrast, 1.0f);
    EXPECT_EQ(q.saturation, 1.0f);
    EXPECT_EQ(q.specular[0], 0u);
    EXPECT_TRUE(q.display == DisplayParams());
  };

  ScriptBlock& b = title->Current();
  for (std::size_t i = 0; i < b.imageQuads.size(); ++i) expectPanel(*b.imageQuads[i], "image " + std::to_string(i));
  ASSERT_EQ(b.posImageQuads.size(), 1u);
  expectPanel(*b.posImageQuads[0], "position image");
  expectPanel(b.fades.at(0)->quad, "fade");
  expectPanel(b.peepholes.at(0)->quad, "iris");
  expectPanel(b.cutIns.at(0)->quad, "cut-in");
  expectPanel(title->quit.quitDialog, "quit dialog");
  expectPanel(title->quit.yesButton, "yes");
  expectPanel(title->quit.noButton, "no");
  expectPanel(title->modeIndicator, "mode indicator");
  expectPanel(*title->nameBox.quad, "name box");
  expectPanel(*caption->quad, "save caption");
  EXPECT_EQ(caption->quad->diffuse[0], TextColor);
  const CFlowFont& font = *b.flowFonts.at(0);
  for (std::size_t i = 0; i < font.glyphs().size(); ++i) {
    const CQuad& q = *font.glyphs()[i]->quad;
    SCOPED_TRACE("glyph " + std::to_string(i));
    EXPECT_EQ(q.postEffect, 2);
    EXPECT_EQ(q.contrast, 1.25f);
    EXPECT_EQ(q.saturation, 0.75f);
    EXPECT_EQ(q.specular[1], 0x00102030u);
    EXPECT_TRUE(q.display == panel.display);
    if (font.shown()[i]) {
      EXPECT_EQ(q.drawState.pixelShaderName, L"QUAD_MONO");
    }
  }
  ASSERT_TRUE(font.shown()[0]);

  const BacklogView& view = title->backlog.view;
  for (const CQuad* q : {&view.backlogTrack, &view.backlogUp, &view.backlogDown, &view.backlogThumb,
                         &view.olderPageButton, &view.newerPageButton, &view.backlogBackground})
    expectOwn(*q, "backlog quad");
  expectOwn(title->exitAnim.transitionFade.quad, "transition fade");
  expectOwn(panel.background, "panel background");
  expectOwn(panel.sliderParts[0]->quad, "panel thumb");
}

// A text that has finished appearing stands still, and the frames leave
// its glyphs alone; each change of what they show must still reach every
// glyph on the next frame: the panel's settings, the window's offset and
// size, the pulse colour, a texture rebuild.
TEST_F(LayoutTest, EveryChangeReachesEveryGlyphOfAStillText) {
  std::vector<std::string> config = DemoConfig();
  config[titletest::kTextColor] = "FF204060";
  config[titletest::kTextDelayMax] = "0";  // the whole text at once
  ASSERT_TRUE(StartBuilt(
      "{-2 1 0 -1 -1 start 0\n"
      "\timg 0 0 bg01.png\n"
      "\timg 20 420 window.png\n"
      "\tmsg 【Aoi】A still text that runs on over more than one row of\n"
      "\tmsg the message window, and a second line.\n"
      "}\n",
      config));
  CDevice& device = GetGame().device;
  struct RestoreSize {
    CDevice& d;
    UINT w = d.presentParams.BackBufferWidth, h = d.presentParams.BackBufferHeight;
    ~RestoreSize() {
      d.presentParams.BackBufferWidth = w;
      d.presentParams.BackBufferHeight = h;
    }
  } restore{device};
  auto frame = [this] {
    title->UpdateTweens();
    title->RefreshLayout();
  };
  const CFlowFont& font = *title->Current().flowFonts.at(0);
  for (int k = 0; k < 10 && !CTitle::TextFinished(font); ++k) {
    Wait(100);
    frame();
  }
  ASSERT_TRUE(CTitle::TextFinished(font));
  ASSERT_TRUE(font.AllShown());
  ASSERT_GT(font.glyphs().size(), 60u);
  // Where each glyph stands from the first one, whatever the offset.
  std::vector<std::pair<float, float>> from;
  for (const CFont* g : font.glyphs()) from.emplace_back(g->quad->position[0] - 40.0f, g->quad->position[1] - 48.0f);

  OptionsPanel& panel = title->optionsPanel;
  // The text colour until the pulse runs, then the pulse's, which the name
  // box shows as it is; a glyph shows it through its colour tween.
  // (The frame that ends the fade-in shows its value at t = 1, which may
  // miss the text colour in the last bit; every later frame shows the end
  // colour itself.)
  bool pulse = false;
  auto expectEveryGlyph = [&](const std::string& what) {
    SCOPED_TRACE(what);
    float channels[4];
    ColorChannels(pulse ? title->nameBox.quad->diffuse[0] : TextColor, channels);
    const D3DCOLOR colour = ColorArgb(channels[0], channels[1], channels[2], channels[3]);
    const FloatPoint off = title->messageWindow.windowOffsetLive;
    int wrong = 0;
    for (std::size_t i = 0; i < font.glyphs().size() && wrong < 3; ++i) {
      const CQuad& q = *font.glyphs()[i]->quad;
      // What the quad's update makes of its fields now.
      CQuad fresh = q;
      fresh.Update();
      const QuadDrawState& s = q.drawState;
      const bool ok = q.display == panel.display && q.specular[2] == panel.addColour &&
                      q.contrast == panel.contrast && q.saturation == panel.saturation &&
                      q.postEffect == panel.postEffect && q.diffuse[1] == colour &&
                      q.position[0] == from[i].first + 40.0f + off.x &&
                      q.position[1] == from[i].second + 48.0f + off.y &&
                      std::memcmp(s.corners, fresh.drawState.corners, sizeof(s.corners)) == 0 &&
                      std::memcmp(s.diffuse, fresh.drawState.diffuse, sizeof(s.diffuse)) == 0 &&
                      std::memcmp(s.specular, fresh.drawState.specular, sizeof(s.specular)) == 0 &&
                      s.display == fresh.drawState.display && s.contrast == fresh.drawState.contrast &&
                      s.saturation == fresh.drawState.saturation &&
                      s.pixelShaderName == fresh.drawState.pixelShaderName;
      if (!ok) {
        ++wrong;
        ADD_FAILURE() << "glyph " << i << " placed at (" << q.position[0] << ", " << q.position[1] << ") for ("
                      << from[i].first + 40.0f + off.x << ", " << from[i].second + 48.0f + off.y << "), drawn at ("
                      << s.corners[0][0] << ", " << s.corners[0][1] << ") colour "
                      << std::hex << s.diffuse[0] << " instead of (" << std::dec << fresh.drawState.corners[0][0]
                      << ", " << fresh.drawState.corners[0][1] << ") colour " << std::hex << colour;
      }
    }
  };
  frame();
  expectEveryGlyph("still");

  struct Step {
    const char* name;
    std::function<void()> change;
  };
  const Step steps[] = {
      {"Mod R slider", [&] { panel.display.c28[0] = 0.95f; }},
      {"Mod B slider", [&] { panel.display.c28[2] = 1.1f; }},
      {"added colour", [&] { panel.addColour = 0x00102030u; }},
      {"contrast and saturation",
       [&] {
         panel.contrast = 1.25f;
         panel.saturation = 0.5f;
       }},
      {"screen filter", [&] { panel.postEffect = 2; }},
      {"panel reset", [&] {
         panel.display = DisplayParams();
         panel.addColour = 0;
         panel.contrast = panel.saturation = 1.0f;
         panel.postEffect = 0;
       }},
      {"window dragged", [&] { title->messageWindow.windowOffsetLive = FloatPoint{15.0f, -40.0f}; }},
      {"window dragged back", [&] { title->messageWindow.windowOffsetLive = FloatPoint{0.0f, 0.0f}; }},
      {"window resized",
       [&] {
         device.presentParams.BackBufferWidth = 1000;
         device.presentParams.BackBufferHeight = 750;
       }},
      {"window at its size again",
       [&] {
         device.presentParams.BackBufferWidth = restore.w;
         device.presentParams.BackBufferHeight = restore.h;
       }},
      // 4 s after the text was complete the pulse starts at black and
      // ramps towards the complement of the text colour.
      {"pulse starts",
       [&] {
         Wait(4000);
         pulse = true;
       }},
      {"pulse half-way", [&] { Wait(500); }},
      {"pulse at its end", [&] { Wait(600); }},
  };
  for (const Step& s : steps) {
    s.change();
    frame();
    expectEveryGlyph(s.name);
    if (std::string(s.name) == "pulse half-way") {
      EXPECT_EQ(title->nameBox.quad->diffuse[0], 0xFF6F5F4Fu);
    }
    if (std::string(s.name) == "pulse at its end") {
      EXPECT_EQ(title->nameBox.quad->diffuse[0], 0xFFDFBF9Fu);
    }
    Wait(10);
    frame();
    expectEveryGlyph(std::string(s.name) + ", a frame later");
  }

  // Alt+Backspace makes the glyph textures again: every glyph draws with
  // the new ones, in glyph order.
  // The new textures may be a pixel wider or narrower than the first ones,
  // so the text is laid out anew: a frame that walks every glyph must place
  // them where this one did.
  TextureRebuildRequest = true;
  title->Update();
  frame();
  std::vector<std::pair<float, float>> placed;
  for (const CFont* g : font.glyphs())
    placed.emplace_back(g->quad->drawState.corners[0][0], g->quad->drawState.corners[0][1]);
  title->Current().flowFonts.at(0)->Invalidate();
  frame();
  for (std::size_t i = 0; i < font.glyphs().size(); ++i) {
    const CQuad& q = *font.glyphs()[i]->quad;
    EXPECT_EQ(placed[i], std::make_pair(q.drawState.corners[0][0], q.drawState.corners[0][1])) << "glyph " << i;
    from[i] = {q.position[0] - 40.0f, q.position[1] - 48.0f};
  }
  expectEveryGlyph("textures rebuilt");
  std::vector<std::string> glyphNames, drawn;
  for (const CFont* g : font.glyphs()) glyphNames.push_back(plat::WideToUtf8(g->quad->textureName));
  for (const std::string& n : Names(DrawTraced())) {
    if (std::find(glyphNames.begin(), glyphNames.end(), n) != glyphNames.end()) drawn.push_back(n);
  }
  EXPECT_EQ(drawn, glyphNames);
}

TEST_F(LayoutTest, BacklogQuadsKeepTheirFixedSizes) {
  for (const auto& [w, h] : {std::pair{"800", "600"}, std::pair{"1024", "768"}}) {
    SCOPED_TRACE(w);
    std::vector<std::string> config = DemoConfig();
    config[titletest::kScreenWidth] = w;
    config[titletest::kScreenHeight] = h;
    ASSERT_TRUE(StartBuilt("{-2 1 0 -1 -1 start 0\n\timg 0 0 bg01.png\n}\n", config));
    auto expectCorners = [](const CQuad& q, float x1, float y1, const char* what) {
      const float want[4][2] = {{0, 0}, {x1, 0}, {0, y1}, {x1, y1}};
      for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(q.corners[i][0], want[i][0]) << what << " corner " << i;
        EXPECT_EQ(q.corners[i][1], want[i][1]) << what << " corner " << i;
      }
    };
    expectCorners(title->backlog.view.backlogTrack, 16, 568, "track");
    expectCorners(title->backlog.view.backlogUp, 16, 16, "up");
    expectCorners(title->backlog.view.backlogDown, 16, 16, "down");
    expectCorners(title->backlog.view.olderPageButton, 16, 16, "older");
    expectCorners(title->backlog.view.newerPageButton, 16, 16, "newer");
    expectCorners(title->backlog.view.backlogBackground, std::stof(w), std::stof(h), "background");
    // Updated: the track is drawn 16 x 568 virtual pixels (scaled to the
    // back buffer).
    float c[8];
    title->backlog.view.backlogTrack.GetScreenCorners(c);
    const float sx = static_cast<float>(titletest::kWidth) / static_cast<float>(GetGame().device.baseWidth);
    EXPECT_FLOAT_EQ(c[6] - c[0], 16.0f * sx);
  }
  ScreenWidth = titletest::kWidth;
  ScreenHeight = titletest::kHeight;
}

TEST_F(LayoutTest, TransitionFadeAndOverlaysStepWithEveryRefresh) {
  // The iris line comes before the fade line.
  ASSERT_TRUE(StartBuilt("{-2 1 0 -1 -1 start 0\n\timg 0 0 bg01.png\n\tefp FF000000 0.5 1.0\n\teff FF000000\n}\n"));
  ScriptBlock& b = title->Current();
  ASSERT_EQ(b.peepholes.size(), 1u);
  ASSERT_EQ(b.fades.size(), 1u);
  // Idle overlays hold their end state and report done.
  EXPECT_TRUE(b.fades[0]->done);
  EXPECT_TRUE(b.peepholes[0]->done);
  EXPECT_TRUE(title->exitAnim.transitionFade.done);

  const DWORD t0 = Now();
  title->exitAnim.transitionFade.StartColourFade(0x00FFFFFFu, 0xFFFFFFFFu, 1000);
  b.fades[0]->StartColourFade(0x00000000u, 0xFF000000u, 1000);
  b.peepholes[0]->Start(1000, 0.5f, 1.0f);
  title->RefreshLayout();
  EXPECT_FALSE(title->exitAnim.transitionFade.done);
  EXPECT_FALSE(b.fades[0]->done);
  EXPECT_FALSE(b.peepholes[0]->done);
  EXPECT_EQ(title->exitAnim.transitionFade.quad.diffuse[0], 0x00FFFFFFu);
  EXPECT_EQ(b.fades[0]->quad.drawState.diffuse[0], 0x00000000u);

  SetTime(t0 + 500);
  title->RefreshLayout();
  EXPECT_EQ(title->exitAnim.transitionFade.quad.drawState.diffuse[2] >> 24, 127u);
  EXPECT_EQ(b.fades[0]->quad.drawState.diffuse[1] >> 24, 127u);
  // Iris value 0.25: the texture inset by (1 - 0.5 / 0.25) * 0.5 = -0.5.
  EXPECT_FLOAT_EQ(b.peepholes[0]->quad.uvs[0][0], -0.5f);

  SetTime(t0 + 1000);
  title->RefreshLayout();
  EXPECT_TRUE(title->exitAnim.transitionFade.done);
  EXPECT_TRUE(b.fades[0]->done);
  EXPECT_TRUE(b.peepholes[0]->done);
  EXPECT_EQ(title->exitAnim.transitionFade.quad.drawState.diffuse[0], 0xFFFFFFFFu);
  EXPECT_EQ(b.fades[0]->quad.drawState.diffuse[0], 0xFF000000u);
}

// The panel's slider thumbs, placed from the values they show.
class ThumbTest : public LayoutTest {
 protected:
  void SetUp() override {
    LayoutTest::SetUp();
    ASSERT_TRUE(StartBuilt("{-2 1 0 -1 -1 start 0\n}\n"));
    OptionsPanel& panel = title->optionsPanel;
    panel.sliderParts.clear();
    for (int i = 0; i < 70; ++i) {
      panel.sliderParts.push_back(std::make_unique<PanelControl>());
      panel.sliderParts.back()->quad.position[0] = -1000.0f;  // untouched unless a thumb
    }
  }
  float ThumbX(std::size_t i) { return title->optionsPanel.sliderParts[i]->quad.position[0]; }
};

TEST_F(ThumbTest, ThumbsStandWhereTheirValuesPutThem) {
  OptionsPanel& p = title->optionsPanel;
  AudioEffectParams& fx = p.effects;
  p.contrast = 1.0f;
  p.saturation = 1.5f;
  p.addColour = 0x001F1000u;  // red 31, green 16, blue 0
  p.display.c28[0] = 0.9f;
  p.display.c28[1] = 1.0f;
  p.display.c28[2] = 1.1f;
  fx.fxReverb.Diffusion = 0.25f;
  fx.fxReverb.RoomSize = 1.0f;
  fx.listenerPosition = {-5.0f, 0.0f, 5.0f};
  fx.emitterPosition = {2.5f, 0.0f, 0.0f};
  fx.echo.WetDryMix = 0.5f;
  fx.echo.Feedback = 1.0f;
  fx.echo.Delay = 1000.0f;
  fx.eq.FrequencyCenter0 = 20.0f;
  fx.eq.FrequencyCenter3 = 20000.0f;
  fx.eq.Gain1 = 0.126f + 7.814f * 0.5f;
  fx.eq.Bandwidth2 = 2.0f;
  fx.limiter.Release = 20;
  fx.limiter.Loudness = 1000;
  title->RefreshLayout();

  struct Case {
    std::size_t index;
    double x;
  };
  const double a = 800 - 256, b = 800 - 384, c = 800 - 512;
  const Case cases[] = {
      {0, 592.0},  // contrast 1.0 with ScreenWidth 800
      {1, a + 96},
      {4, a + 96 * (31.0 / 255 * 8)},  // the added colour's slider spans an eighth of the byte range
      {5, a + 96 * (16.0 / 255 * 8)},
      {6, a},
      {42, a},
      {43, a + 96 * 0.5},
      {44, a + 96},
      {10, b + 112 * 0.25},
      {11, b + 112},
      {12, b},
      {13, b + 112 * 0.5},
      {14, b + 112},
      {20, b + 112 * 0.75},
      {23, c + 112 * 0.5},
      {24, c + 112},
      {25, c + 112 * (999.0 / 1999)},
      {26, c},
      {35, c + 112},
      {30, c + 112 * 0.5},
      {34, c + 112},
      {38, c + 112},
      {39, 288 + 112 * 999.0 / 1799},  // about 350.2
  };
  for (const Case& k : cases) EXPECT_NEAR(ThumbX(k.index), k.x, 0.01) << "thumb " << k.index;
  // Tracks are not moved.
  for (std::size_t track : {2u, 3u, 7u, 9u, 15u, 19u, 45u, 66u, 69u}) EXPECT_EQ(ThumbX(track), -1000.0f) << track;
}

// Every thumb reads its own value: each value is set to a different place on
// its slider, so a thumb wired to a neighbour's value stands elsewhere.
TEST_F(ThumbTest, EveryThumbReadsItsOwnValue) {
  OptionsPanel& p = title->optionsPanel;
  AudioEffectParams& fx = p.effects;
  struct Case {
    std::size_t index;
    int column;  // 0: W - 256, 1: W - 384, 2: W - 512
    std::function<void(float)> set;  // the value at place t
  };
  auto addByte = [&p](int shift) {
    // The added colour is a byte: t is set through the byte it truncates to.
    return [&p, shift](float t) {
      const auto byte = static_cast<std::uint32_t>(t * 0.125f * 255.0f);
      p.addColour = (p.addColour & ~(0xFFu << shift)) | (byte << shift);
    };
  };
  const Case cases[] = {
      {0, 0, [&](float t) { p.contrast = 0.5f + t; }},
      {1, 0, [&](float t) { p.saturation = 0.5f + t; }},
      {4, 0, addByte(16)},
      {5, 0, addByte(8)},
      {6, 0, addByte(0)},
      {42, 0, [&](float t) { p.display.c28[0] = 0.9f + 0.2f * t; }},
      {43, 0, [&](float t) { p.display.c28[1] = 0.9f + 0.2f * t; }},
      {44, 0, [&](float t) { p.display.c28[2] = 0.9f + 0.2f * t; }},
      {10, 1, [&](float t) { fx.fxReverb.Diffusion = t; }},
      {11, 1, [&](float t) { fx.fxReverb.RoomSize = 0.0001f + 0.9999f * t; }},
      {12, 1, [&](float t) { fx.listenerPosition.x = 10 * t - 5; }},
      {13, 1, [&](float t) { fx.listenerPosition.y = 10 * t - 5; }},
      {14, 1, [&](float t) { fx.listenerPosition.z = 10 * t - 5; }},
      {20, 1, [&](float t) { fx.emitterPosition.x = 10 * t - 5; }},
      {21, 1, [&](float t) { fx.emitterPosition.y = 10 * t - 5; }},
      {22, 1, [&](float t) { fx.emitterPosition.z = 10 * t - 5; }},
      {23, 2, [&](float t) { fx.echo.WetDryMix = t; }},
      {24, 2, [&](float t) { fx.echo.Feedback = t; }},
      {25, 2, [&](float t) { fx.echo.Delay = 1 + 1999 * t; }},
      {26, 2, [&](float t) { fx.eq.FrequencyCenter0 = 20 + 19980 * t; }},
      {27, 2, [&](float t) { fx.eq.Gain0 = 0.126f + 7.814f * t; }},
      {28, 2, [&](float t) { fx.eq.Bandwidth0 = 0.1f + 1.9f * t; }},
      {29, 2, [&](float t) { fx.eq.FrequencyCenter1 = 20 + 19980 * t; }},
      {30, 2, [&](float t) { fx.eq.Gain1 = 0.126f + 7.814f * t; }},
      {31, 2, [&](float t) { fx.eq.Bandwidth1 = 0.1f + 1.9f * t; }},
      {32, 2, [&](float t) { fx.eq.FrequencyCenter2 = 20 + 19980 * t; }},
      {33, 2, [&](float t) { fx.eq.Gain2 = 0.126f + 7.814f * t; }},
      {34, 2, [&](float t) { fx.eq.Bandwidth2 = 0.1f + 1.9f * t; }},
      {35, 2, [&](float t) { fx.eq.FrequencyCenter3 = 20 + 19980 * t; }},
      {36, 2, [&](float t) { fx.eq.Gain3 = 0.126f + 7.814f * t; }},
      {37, 2, [&](float t) { fx.eq.Bandwidth3 = 0.1f + 1.9f * t; }},
      {38, 2, [&](float t) { fx.limiter.Release = static_cast<UINT32>(1 + 19 * t); }},
      {39, 2, [&](float t) { fx.limiter.Loudness = static_cast<UINT32>(1 + 1799 * t); }},
  };
  // Places that the integer values (added colour, Release, Loudness) hit
  // exactly: t = k / 19 for Release, k / 1799 for Loudness, k * 8 / 255 for
  // a colour byte.
  auto placeOf = [](std::size_t n, std::size_t index) -> double {
    if (index == 4 || index == 5 || index == 6) return (3.0 + 4.0 * static_cast<double>(index)) * 8.0 / 255.0;
    if (index == 38) return 7.0 / 19.0;
    if (index == 39) return 900.0 / 1799.0;
    return 0.02 * static_cast<double>(n + 1);
  };
  for (std::size_t n = 0; n < std::size(cases); ++n) {
    // Set a little above the place, so that truncation lands on it.
    cases[n].set(static_cast<float>(placeOf(n, cases[n].index) + 1e-6));
  }
  title->RefreshLayout();
  const double x0[3] = {800 - 256, 800 - 384, 800 - 512};
  const double travel[3] = {96, 112, 112};
  for (std::size_t n = 0; n < std::size(cases); ++n) {
    const Case& k = cases[n];
    EXPECT_NEAR(ThumbX(k.index), x0[k.column] + travel[k.column] * placeOf(n, k.index), 0.01) << "thumb " << k.index;
  }
}

// The window size comes from the settings file and may hold anything; its
// difference to the smallest window wraps in 32 bits.
TEST_F(ThumbTest, WindowSizeThumbsTakeAnyStoredSize) {
  OptionsPanel& p = title->optionsPanel;
  p.windowWidth = INT32_MIN;
  p.windowHeight = INT32_MAX;
  title->RefreshLayout();
  const double b = 800 - 384;
  const int rangeW = GetSystemMetrics(SM_CXFULLSCREEN) - 640;
  const int rangeH = GetSystemMetrics(SM_CYFULLSCREEN) - 480;
  // INT32_MIN - 640 wraps to 2^31 - 640; INT32_MAX - 480 does not wrap.
  const double wantW = rangeW == 0 ? b : b + 112.0 * (2147483648.0 - 640.0) / rangeW;
  const double wantH = rangeH == 0 ? b : b + 112.0 * (2147483647.0 - 480.0) / rangeH;
  EXPECT_NEAR(ThumbX(40), wantW, std::abs(wantW) * 1e-5);
  EXPECT_NEAR(ThumbX(41), wantH, std::abs(wantH) * 1e-5);
}

TEST_F(ThumbTest, WindowSizeThumbsFollowTheDesktop) {
  OptionsPanel& p = title->optionsPanel;
  const int fullW = GetSystemMetrics(SM_CXFULLSCREEN);
  p.windowWidth = fullW;
  p.windowHeight = 480;
  title->RefreshLayout();
  const double b = 800 - 384;
  // With a desktop no larger than the smallest window the thumb keeps to
  // the slider's start.
  EXPECT_NEAR(ThumbX(40), fullW == 640 ? b : b + 112, 0.01);
  EXPECT_NEAR(ThumbX(41), b, 0.01);
  if (fullW != 640) {
    p.windowWidth = 640 + (fullW - 640) / 2;
    title->RefreshLayout();
    EXPECT_NEAR(ThumbX(40), b + 112.0 * ((fullW - 640) / 2) / (fullW - 640), 0.01);
  }
  EXPECT_TRUE(std::isfinite(ThumbX(40)));
  EXPECT_TRUE(std::isfinite(ThumbX(41)));
}

TEST_F(ThumbTest, ThumbsFollowTheScreenWidth) {
  std::vector<std::string> config = DemoConfig();
  config[titletest::kScreenWidth] = "1024";
  ASSERT_TRUE(StartBuilt("{-2 1 0 -1 -1 start 0\n}\n", config));
  OptionsPanel& panel = title->optionsPanel;
  panel.sliderParts.clear();
  for (int i = 0; i < 70; ++i) panel.sliderParts.push_back(std::make_unique<PanelControl>());
  title->RefreshLayout();
  EXPECT_NEAR(ThumbX(0), 1024 - 256 + 48, 0.01);
  ScreenWidth = titletest::kWidth;
}

}  // namespace
