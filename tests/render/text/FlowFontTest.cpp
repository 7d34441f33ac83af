// Glyph sprites and the message text: layout in rows, reveal timing on the
// test clock, colour fades from each glyph's own reveal, and glyphs whose
// texture is missing.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "FlowFont.h"
#include "Font.h"
#include "TextTestSupport.h"
#include "Timer.h"

namespace {

using texttest::DeviceFixture;

class FlowFontTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(f.created);
    plat::SetTestTime(1000);
  }
  void TearDown() override { plat::UseRealTime(); }

  // n glyphs named g0, g1, ... of 20 x 30 texels, except those in `missing`.
  void Make(std::size_t n, const std::vector<std::size_t>& missing = {}) {
    std::vector<std::wstring> names;
    for (std::size_t i = 0; i < n; ++i) {
      names.push_back(L"g" + std::to_wstring(i));
      f.device->UnloadTexture(names.back());
      if (std::find(missing.begin(), missing.end(), i) == missing.end()) {
        ASSERT_TRUE(f.device->CreateTexture(names.back(), 20, 30, D3DUSAGE_DYNAMIC));
      }
    }
    flow.device = f.device.get();
    ASSERT_TRUE(flow.Create(names.data(), n));
  }
  std::pair<float, float> At(std::size_t j) const {
    return {flow.glyphs[j]->quad->position[0], flow.glyphs[j]->quad->position[1]};
  }

  DeviceFixture f;
  CFlowFont flow;
};

TEST_F(FlowFontTest, FontSizeComesFromTheTextureInformation) {
  Make(2, {1});
  EXPECT_EQ(flow.glyphs[0]->GetWidth(), 20.0f);
  EXPECT_EQ(flow.glyphs[0]->GetHeight(), 30.0f);
  EXPECT_EQ(flow.glyphs[0]->quad->corners[3][0], 20.0f);  // fitted to the image
  EXPECT_EQ(flow.glyphs[1]->GetWidth(), 0.0f);
  EXPECT_EQ(flow.glyphs[1]->GetHeight(), 0.0f);
  EXPECT_EQ(flow.glyphs[1]->quad->corners[3][0], 0.0f);  // nothing visible
  CFont empty;
  EXPECT_EQ(empty.GetWidth(), 0.0f);
}

TEST_F(FlowFontTest, LayoutPlacesRowsByIndex) {
  struct Case {
    const char* name;
    unsigned perRow;
    std::vector<std::size_t> missing;
    std::vector<std::pair<std::size_t, std::pair<float, float>>> expect;
  };
  const Case cases[] = {
      {"FourPerRow", 4, {}, {{0, {100, 400}}, {3, {160, 400}}, {4, {100, 430}}, {5, {120, 430}}, {9, {120, 460}}}},
      {"OneRow", 0, {}, {{0, {100, 400}}, {1, {120, 400}}, {9, {280, 400}}}},
      {"OnePerRow", 1, {}, {{0, {100, 400}}, {1, {100, 430}}, {9, {100, 670}}}},
      // A missing glyph takes no room in its row and does not pull the rest
      // of its column up a line.
      {"MissingGlyph", 4, {5}, {{4, {100, 430}}, {6, {120, 430}}, {7, {140, 430}}, {9, {120, 460}}}},
      {"MissingFirst", 4, {0}, {{1, {100, 400}}, {4, {100, 430}}, {8, {100, 460}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Make(10, c.missing);
    flow.Layout(100, 400, c.perRow);
    for (const auto& [j, pos] : c.expect) {
      EXPECT_EQ(At(j), pos) << "glyph " << j;
    }
  }
}

TEST_F(FlowFontTest, NoGlyphsIsHarmless) {
  Make(0);
  flow.StartFade(0xFFFFFFFF, 0xFFFFFFFF, 0);
  flow.StartReveal(50);
  ASSERT_EQ(flow.shown, std::vector<std::int32_t>{1});
  flow.Layout(0, 0, 4);
  plat::AdvanceTestTime(500);
  flow.Update();
  flow.Draw();
  EXPECT_EQ(flow.shown, std::vector<std::int32_t>{1});
  EXPECT_TRUE(flow.AllShown());
}

// A Create cut short by running out of memory leaves null glyphs behind; the
// text is still laid out, revealed and drawn around them.
TEST_F(FlowFontTest, GlyphsACutShortCreateDidNotMakeAreSkipped) {
  Make(4);
  for (std::size_t j : {1, 3}) {
    delete flow.glyphs[j];
    flow.glyphs[j] = nullptr;
  }
  flow.StartReveal(0);
  flow.StartFade(0xFF000000, 0xFFFFFFFF, 0);
  flow.Layout(100, 400, 0);
  EXPECT_EQ(At(0), (std::pair<float, float>(100, 400)));
  EXPECT_EQ(At(2), (std::pair<float, float>(120, 400)));
  flow.Update();
  f.device->device->BeginScene();
  flow.Draw();
  f.device->device->EndScene();
  EXPECT_TRUE(flow.AllShown());
  EXPECT_EQ(flow.glyphs[2]->quad->diffuse[0], 0xFFFFFFFFu);
}

// Glyph k appears at the first frame at least one delay after the frame
// that showed glyph k - 1; the end mark one more delay after the last.
TEST_F(FlowFontTest, RevealFollowsTheDelayAtFrameBoundaries) {
  struct Case {
    DWORD delay, frame, step;  // step: time between two reveals
  };
  const Case cases[] = {{50, 25, 50}, {50, 20, 60}, {50, 50, 50}, {30, 40, 40}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.delay << " ms every " << c.frame << " ms");
    Make(5);
    flow.StartFade(0xFFFFFFFF, 0xFFFFFFFF, 0);
    flow.StartReveal(c.delay);
    plat::SetTestTime(1000);
    std::vector<DWORD> firstSeen(6, 0);
    for (DWORD t = 1000; t <= 1000 + 7 * c.step; t += c.frame) {
      plat::SetTestTime(t);
      flow.Update();
      for (std::size_t i = 0; i < 6; ++i) {
        if (flow.shown[i] && !firstSeen[i]) firstSeen[i] = t;
      }
    }
    for (std::size_t k = 1; k < 6; ++k) EXPECT_EQ(firstSeen[k], 1000 + k * c.step) << "entry " << k;
    EXPECT_TRUE(flow.AllShown());
  }
}

TEST_F(FlowFontTest, DelayZeroShowsEverythingInOneUpdate) {
  Make(4);
  flow.StartFade(0xFF00FF00, 0xFF00FF00, 0);
  flow.StartReveal(0);
  flow.Update();
  EXPECT_EQ(flow.shown, (std::vector<std::int32_t>{1, 1, 1, 1, 1}));
  for (CFont* g : flow.glyphs) EXPECT_EQ(g->quad->diffuse[0], 0xFF00FF00u);
}

// Each glyph fades in over the whole duration from its own reveal; glyphs
// not shown yet are left alone.
TEST_F(FlowFontTest, FadeStartsWhenEachGlyphAppears) {
  Make(2);
  flow.StartFade(0x00FFFFFF, 0xFFFFFFFF, 100);
  flow.StartReveal(50);
  for (CFont* g : flow.glyphs) g->quad->diffuse[0] = 0x12345678;
  flow.Update();  // t 1000: glyph 0 at its from colour
  EXPECT_EQ(flow.glyphs[0]->quad->diffuse[0] >> 24, 0u);
  EXPECT_EQ(flow.glyphs[1]->quad->diffuse[0], 0x12345678u);
  plat::SetTestTime(1050);
  flow.Update();  // glyph 0 half-way, glyph 1 just shown
  EXPECT_EQ(flow.glyphs[0]->quad->diffuse[0] >> 24, 127u);
  EXPECT_EQ(flow.glyphs[1]->quad->diffuse[0] >> 24, 0u);
  EXPECT_EQ(flow.fadeDone, (std::vector<std::int32_t>{0, 0}));
  plat::SetTestTime(1150);
  flow.Update();
  EXPECT_EQ(flow.glyphs[0]->quad->diffuse[0], 0xFFFFFFFFu);
  EXPECT_EQ(flow.glyphs[1]->quad->diffuse[0], 0xFFFFFFFFu);
  EXPECT_EQ(flow.fadeDone, (std::vector<std::int32_t>{1, 1}));

  // Completing the text: everything at the final colour at once.
  flow.StartFade(0x00FFFFFF, 0xFFFFFFFF, 100);
  flow.StartReveal(0);
  flow.SetColour(0xFF102030);
  flow.Update();
  for (CFont* g : flow.glyphs) EXPECT_EQ(g->quad->diffuse[3], 0xFF102030u);
}

TEST_F(FlowFontTest, EffectParamsReachEveryGlyph) {
  Make(3, {1});
  DisplayParams p;
  p.c28[0] = 0.25f;
  p.texture1 = L"mask";
  flow.SetEffectParams(p, flow.glyphs);
  for (CFont* g : flow.glyphs) EXPECT_TRUE(g->quad->display == p);
}

}  // namespace
