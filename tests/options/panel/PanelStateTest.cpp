/*
 * Tests the panel's state functions without a device: button and slider enabling from a
 * PanelContext, the Reset test of settings, colours and places, the play-list label and clearing,
 * and the shader gate. Panel builds an OptionsPanel holding every button, slider part and label
 * from the table counts, and Defaults gives the context each test starts from. Enabling runs
 * ApplyPanelEnabling before ResetSliderStates, and the appearance tests read the quads that
 * ApplyPanelAppearance writes.
 */
#include "PanelState.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "PanelTables.h"

namespace {

// A panel with every control, no device (the quads are never drawn).
struct Panel {
  OptionsPanel p;
  Panel() {
    // The fixed indices below (slider parts 40, 41, 67, labels 0 to 4) assume these full lists, in
    // table order.
    for (std::size_t i = 0; i < kPanelButtonCount; ++i) p.buttons.push_back(std::make_unique<PanelButton>());
    for (std::size_t i = 0; i < kPanelSliderPartCount; ++i) p.sliderParts.push_back(std::make_unique<PanelControl>());
    for (std::size_t i = 0; i < kPanelLabelCount; ++i) p.labels.push_back(std::make_unique<PanelLabel>());
  }
  // Entry i gets block i, so an entry's block matches its place in the list.
  void AddEntries(int n) {
    for (int i = 0; i < n; ++i) {
      auto e = std::make_unique<PlayListEntry>();
      e->block = i;
      p.playList.push_back(std::move(e));
    }
  }
  // One character per button, in order, '0' plus its state, so one string compares a whole row of
  // buttons.
  std::string ButtonStates() const {
    std::string s;
    for (const auto& b : p.buttons) s += static_cast<char>('0' + b->state);
    return s;
  }
};

// Client and screen are both 800 x 600 in a window, so the window size counts as default. Block 2
// has text, so ＋ (button 0) is enabled in the fresh case.
PanelContext Defaults() {
  PanelContext c;
  c.shadersUsable = true;
  c.windowed = true;
  c.clientWidth = c.screenWidth = 800;
  c.clientHeight = c.screenHeight = 600;
  c.currentBlock = 2;
  c.currentBlockHasText = true;
  return c;
}

struct EnablingCase {
  const char* name;
  std::function<void(Panel&, PanelContext&)> setUp;
  // States of buttons 0..12: ＋ × → ▲ ▼ Reset Nega Mono Sepia HBlur VBlur Bright Tone.
  const char* states;
};

// Each row starts from a fresh Panel and Defaults. With an empty list, × and → show 3. With 11
// entries at scroll 0, ▲ shows 3 and ▼ is enabled; with 12 at scroll 2, the last ten fill the rows
// and ▼ shows 3. Every changed setting turns Reset (button 5) to 0. A lastAddedBlock equal to the
// current block 2 turns ＋ to 3.
const EnablingCase kEnabling[] = {
    {"fresh panel", [](Panel&, PanelContext&) {}, "0333330000000"},
    {"block without text", [](Panel&, PanelContext& c) { c.currentBlockHasText = false; }, "3333330000000"},
    {"block just added",
     [](Panel& p, PanelContext&) {
       p.AddEntries(1);
       p.p.lastAddedBlock = 2;
     },
     "3003330000000"},
    {"play-list mode shows pressed", [](Panel& p, PanelContext&) {
       p.AddEntries(3);
       p.p.listPlay = true;
     },
     "0023330000000"},
    {"eleven entries scroll forward", [](Panel& p, PanelContext&) { p.AddEntries(11); }, "0003030000000"},
    {"scrolled to the end", [](Panel& p, PanelContext&) {
       p.AddEntries(12);
       p.p.listScroll = 2;
     },
     "0000330000000"},
    {"active filter", [](Panel& p, PanelContext&) { p.p.postEffect = 7; }, "0333300000030"},
    {"contrast moved", [](Panel& p, PanelContext&) { p.p.contrast = 1.25f; }, "0333300000000"},
    {"added colour", [](Panel& p, PanelContext&) { p.p.addColour = 1; }, "0333300000000"},
    {"echo moved", [](Panel& p, PanelContext&) { p.p.effects.echo.WetDryMix = 0.5f; }, "0333300000000"},
    {"mod moved", [](Panel& p, PanelContext&) { p.p.display.c28[2] = 0.95f; }, "0333300000000"},
    {"smaller window", [](Panel&, PanelContext& c) { c.clientWidth = 640; }, "0333300000000"},
    // Full screen at another size is no setting to reset.
    {"full screen", [](Panel&, PanelContext& c) {
       c.windowed = false;
       c.clientWidth = 1920;
       c.clientHeight = 1080;
     },
     "0333330000000"},
    {"no shaders", [](Panel&, PanelContext& c) { c.shadersUsable = false; }, "0333333333333"},
};

TEST(PanelEnabling, ButtonsByTheTable) {
  for (const EnablingCase& e : kEnabling) {
    Panel p;
    PanelContext c = Defaults();
    e.setUp(p, c);
    ApplyPanelEnabling(p.p, c);
    EXPECT_EQ(p.ButtonStates(), e.states) << e.name;
  }
}

// Without shaders, slider parts 0 to 3 and 42 to 44 and labels 0 to 4 become disabled. Every other
// part and label keeps kControlNormal.
TEST(PanelEnabling, WithoutShadersTheShaderControlsAreDisabled) {
  Panel p;
  PanelContext c = Defaults();
  c.shadersUsable = false;
  ApplyPanelEnabling(p.p, c);
  ResetSliderStates(p.p, c);
  for (std::size_t i = 0; i < kPanelSliderPartCount; ++i) {
    const bool off = i <= 3 || (i >= 42 && i <= 44);
    EXPECT_EQ(p.p.sliderParts[i]->state, off ? kControlDisabled : kControlNormal) << i;
  }
  // The Mod tracks and the Add sliders stay.
  EXPECT_EQ(p.p.sliderParts[67]->state, kControlNormal);
  EXPECT_EQ(p.p.sliderParts[4]->state, kControlNormal);
  for (std::size_t i = 0; i < kPanelLabelCount; ++i)
    EXPECT_EQ(p.p.labels[i]->state, i <= 4 ? kControlDisabled : kControlNormal) << i;
}

// In full screen, parts 40 and 41 are disabled, the pressed part 12 returns to normal, and the
// window size becomes 800 x 600, the size Defaults gives both client and screen.
TEST(PanelEnabling, FullScreenHoldsTheWindowSizeSliders) {
  Panel p;
  PanelContext c = Defaults();
  c.windowed = false;
  p.p.windowWidth = 1000;
  p.p.windowHeight = 700;
  p.p.sliderParts[12]->state = kControlPressed;
  ResetSliderStates(p.p, c);
  EXPECT_EQ(p.p.sliderParts[40]->state, kControlDisabled);
  EXPECT_EQ(p.p.sliderParts[41]->state, kControlDisabled);
  EXPECT_EQ(p.p.sliderParts[12]->state, kControlNormal);
  EXPECT_EQ(p.p.windowWidth, 800);
  EXPECT_EQ(p.p.windowHeight, 600);
  // Back in a window they are enabled again.
  c.windowed = true;
  ResetSliderStates(p.p, c);
  EXPECT_EQ(p.p.sliderParts[40]->state, kControlNormal);
}

// A default-constructed OptionsPanel already counts as defaults. Changing any one of loudness,
// Mod, filter or saturation makes the check false.
TEST(PanelEnabling, ResetIsOffOnlyWhenEverythingIsDefault) {
  OptionsPanel p;
  PanelContext c = Defaults();
  EXPECT_TRUE(PanelSettingsAtDefaults(p, c));
  ResetPanelLook(p);
  EXPECT_TRUE(PanelSettingsAtDefaults(p, c));
  p.effects.limiter.Loudness = 999;
  p.display.c28[0] = 1.05f;
  p.postEffect = 3;
  p.saturation = 0.5f;
  EXPECT_FALSE(PanelSettingsAtDefaults(p, c));
  // Reset's part of the panel leaves the play list alone.
  p.listPlay = true;
  p.lastAddedBlock = 4;
  ResetPanelLook(p);
  EXPECT_TRUE(PanelSettingsAtDefaults(p, c));
  EXPECT_TRUE(p.listPlay);
  EXPECT_EQ(p.lastAddedBlock, 4);
}

TEST(PanelAppearance, ColoursByState) {
  Panel p;
  // The captions and label texts get quads here because the Panel helper makes none and the
  // appearance writes their colours.
  for (auto& b : p.p.buttons) b->caption.quad = new CQuad;
  p.p.buttons[0]->state = kControlHovered;
  p.p.buttons[1]->state = kControlPressed;
  p.p.buttons[2]->state = kControlDisabled;
  p.p.sliderParts[5]->state = kControlDisabled;
  for (auto& l : p.p.labels) l->text.quad = new CQuad;
  p.p.labels[0]->state = kControlDisabled;
  ApplyPanelAppearance(p.p, 800, 600);
  // Hovered shows C3 grey and pressed 7F grey. Disabled uses alpha 0x40, white on the background
  // and black on the caption. Normal is opaque white behind a black caption.
  EXPECT_EQ(p.p.buttons[0]->background.drawState.diffuse[3], 0xFFC3C3C3u);
  EXPECT_EQ(p.p.buttons[1]->background.drawState.diffuse[0], 0xFF7F7F7Fu);
  EXPECT_EQ(p.p.buttons[2]->background.drawState.diffuse[0], 0x40FFFFFFu);
  EXPECT_EQ(p.p.buttons[2]->caption.quad->drawState.diffuse[0], 0x40000000u);
  EXPECT_EQ(p.p.buttons[3]->background.drawState.diffuse[0], 0xFFFFFFFFu);
  EXPECT_EQ(p.p.buttons[3]->caption.quad->drawState.diffuse[0], 0xFF000000u);
  EXPECT_EQ(p.p.sliderParts[5]->quad.drawState.diffuse[0], 0x40FFFFFFu);
  EXPECT_EQ(p.p.labels[0]->text.quad->drawState.diffuse[0], 0x40FFFFFFu);
  EXPECT_EQ(p.p.labels[1]->text.quad->drawState.diffuse[0], 0xFFFFFFFFu);
  // The background covers the panel's 512 pixels down the whole screen.
  EXPECT_EQ(p.p.background.corners[3][0], 512.0f);
  EXPECT_EQ(p.p.background.corners[3][1], 600.0f);
}

// Pieces are joined before counting, and an empty piece adds nothing. "abcd" + "" + "efghijkl"
// gives abcdefghi.
TEST(PlayList, LabelIsTheFirstNineUnitsOfTheJoinedTexts) {
  EXPECT_EQ(PlayListLabel({}), L"");
  EXPECT_EQ(PlayListLabel({L"Hi"}), L"Hi");
  EXPECT_EQ(PlayListLabel({L"abcd", L"", L"efghijkl"}), L"abcdefghi");
  EXPECT_EQ(PlayListLabel({L"【Aoi】ようこそ！Welcome"}), L"【Aoi】ようこそ");
  // A character beyond the basic plane is two units and is never halved.
  EXPECT_EQ(PlayListLabel({L"1234567\U0001F600x"}), L"1234567\U0001F600");
  // Eight units plus a two-unit pair would make ten, so the pair is dropped whole and the label is
  // shorter than nine.
  EXPECT_EQ(PlayListLabel({L"12345678\U0001F600"}), L"12345678");
  EXPECT_EQ(PlayListLabel({L"123456789", L"more"}), L"123456789");
}

TEST(PlayList, LabelTakesNineUtf16Units) {
  EXPECT_EQ(PlayListLabel({L"Hello, world"}), L"Hello, wo");
  EXPECT_EQ(PlayListLabel({L"short"}), L"short");
  EXPECT_EQ(PlayListLabel({L""}), L"");
  EXPECT_EQ(PlayListLabel({L"あいうえおかきくけこ"}), L"あいうえおかきくけ");
  // Characters beyond the basic plane count twice and are never cut.
  EXPECT_EQ(PlayListLabel({L"abcdefg\U0001F600z"}), L"abcdefg\U0001F600");
  EXPECT_EQ(PlayListLabel({L"abcdefgh\U0001F600"}), L"abcdefgh");
}

// Entries before the scroll keep the -1 sentinel, so the appearance moves only the ten shown
// entries.
TEST(PlayList, RowsShowTenEntriesFromTheScroll) {
  Panel p;
  p.AddEntries(12);
  p.p.listScroll = 2;
  for (auto& e : p.p.playList) e->background.position[1] = -1.0f;
  ApplyPanelAppearance(p.p, 800, 600);
  // Entries 2..11 in rows 0..9 at y 378..540; 0 and 1 keep their places.
  EXPECT_EQ(p.p.playList[0]->background.position[1], -1.0f);
  EXPECT_EQ(p.p.playList[1]->background.position[1], -1.0f);
  for (std::size_t k = 0; k < 10; ++k) {
    const PlayListEntry& e = *p.p.playList[2 + k];
    EXPECT_EQ(e.background.position[0], 672.0f);
    EXPECT_EQ(e.background.position[1], 378.0f + 18.0f * static_cast<float>(k));
    EXPECT_EQ(e.background.corners[3][0], 128.0f);
    EXPECT_EQ(e.background.corners[3][1], 16.0f);
  }
  // Row 9 is at 378 + 18 × 9 = 540, the last of ten rows 18 pixels apart.
  EXPECT_EQ(PlayListRowY(9), 540.0f);
}

// Clearing also resets lastAddedBlock to -1, which lets ＋ be enabled again for any block.
TEST(PlayList, ClearEndsTheModeAndTheFilter) {
  Panel p;
  p.AddEntries(3);
  p.p.listPlay = true;
  p.p.listCursor = 2;
  p.p.listScroll = 1;
  p.p.lastAddedBlock = 2;
  p.p.postEffect = 4;
  ClearPlayList(p.p);
  EXPECT_TRUE(p.p.playList.empty());
  EXPECT_FALSE(p.p.listPlay);
  EXPECT_EQ(p.p.listCursor, 0);
  EXPECT_EQ(p.p.listScroll, 0);
  EXPECT_EQ(p.p.lastAddedBlock, -1);
  EXPECT_EQ(p.p.postEffect, 0);
}

// Versions use the Direct3D encoding: 0xFFFE for vertex and 0xFFFF for pixel, then the major and
// minor bytes. Vertex 1.1 with pixel 2.0 passes, and pixel 1.4 fails. Vertex 1.0 fails even with
// pixel 3.0.
TEST(PanelCaps, ShaderVersionsGate) {
  D3DCAPS9 caps{};
  caps.VertexShaderVersion = 0xFFFE0101u;
  caps.PixelShaderVersion = 0xFFFF0200u;
  EXPECT_TRUE(ShadersUsable(caps));
  caps.PixelShaderVersion = 0xFFFF0104u;
  EXPECT_FALSE(ShadersUsable(caps));
  caps.PixelShaderVersion = 0xFFFF0300u;
  caps.VertexShaderVersion = 0xFFFE0100u;
  EXPECT_FALSE(ShadersUsable(caps));
}

}  // namespace
