// Glyph sprites and the message text: layout in rows, reveal timing on the
// test clock, colour fades from each glyph's own reveal, and glyphs whose
// texture is missing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "FlowFont.h"
#include "FlowFontTestAccess.h"
#include "Font.h"
#include "TextTestSupport.h"
#include "Timer.h"

namespace {

using texttest::DeviceFixture;

// Outside the font (and its test access) the glyph state reads but does not
// write: not as a member (under its own name or the one it is stored
// under), not through what an accessor hands out, not entry by entry. Each
// detector looks for any of those writes. The stored names are reached
// through a pointer to member: GCC names the accessor of a private field
// it is asked about, even where the question is only whether it could be.
// clang-format off
template <class F>
concept WritesGlyphs = requires(F& f) { f.glyphs = {}; } ||
                       requires(F& f) { f.*(&F::glyphs_) = {}; } ||
                       requires(F& f) { f.glyphs() = {}; } ||
                       requires(F& f) { f.glyphs()[0] = nullptr; };
template <class F>
concept WritesRevealStart = requires(F& f) { f.revealStart = {}; } ||
                            requires(F& f) { f.*(&F::revealStart_) = {}; } ||
                            requires(F& f) { f.revealStart() = {}; } ||
                            requires(F& f) { f.revealStart()[0] = 0u; };
template <class F>
concept WritesShown = requires(F& f) { f.shown = {}; } ||
                      requires(F& f) { f.*(&F::shown_) = {}; } ||
                      requires(F& f) { f.shown() = {}; } ||
                      requires(F& f) { f.shown()[0] = 0; };
template <class F>
concept WritesColour = requires(F& f) { f.colour = {}; } ||
                       requires(F& f) { f.*(&F::colour_) = {}; } ||
                       requires(F& f) { f.colour() = {}; } ||
                       requires(F& f) { f.colour()[0] = Tween{}; } ||
                       requires(F& f) { f.colour()[0].to[0] = 0.0f; };
template <class F>
concept WritesFadeDone = requires(F& f) { f.fadeDone = {}; } ||
                         requires(F& f) { f.*(&F::fadeDone_) = {}; } ||
                         requires(F& f) { f.fadeDone() = {}; } ||
                         requires(F& f) { f.fadeDone()[0] = 0; };
template <class F>
concept WritesRevealDelay = requires(F& f) { f.revealDelay = 0u; } ||
                            requires(F& f) { f.*(&F::revealDelay_) = 0u; } ||
                            requires(F& f) { f.revealDelay() = 0u; };
// clang-format on

static_assert(!WritesGlyphs<CFlowFont> && !WritesRevealStart<CFlowFont> && !WritesShown<CFlowFont> &&
              !WritesColour<CFlowFont> && !WritesFadeDone<CFlowFont> && !WritesRevealDelay<CFlowFont>);
// The detectors do see the writes they look for: public members under
// either name, and accessors that hand out what they read.
struct PublicState {
  std::vector<CFont*> glyphs;
  std::vector<std::uint32_t> revealStart;
  std::vector<std::int32_t> shown;
  std::vector<Tween> colour;
  std::vector<std::int32_t> fadeDone;
  std::uint32_t revealDelay = 0;
};
static_assert(WritesGlyphs<PublicState> && WritesRevealStart<PublicState> && WritesShown<PublicState> &&
              WritesColour<PublicState> && WritesFadeDone<PublicState> && WritesRevealDelay<PublicState>);
struct PublicStoredState {
  std::vector<CFont*> glyphs_;
  std::vector<std::uint32_t> revealStart_;
  std::vector<std::int32_t> shown_;
  std::vector<Tween> colour_;
  std::vector<std::int32_t> fadeDone_;
  std::uint32_t revealDelay_ = 0;
};
static_assert(WritesGlyphs<PublicStoredState> && WritesRevealStart<PublicStoredState> &&
              WritesShown<PublicStoredState> && WritesColour<PublicStoredState> && WritesFadeDone<PublicStoredState> &&
              WritesRevealDelay<PublicStoredState>);
struct WritableAccessors {
  PublicState s;
  std::vector<CFont*>& glyphs() { return s.glyphs; }
  std::vector<std::uint32_t>& revealStart() { return s.revealStart; }
  std::vector<std::int32_t>& shown() { return s.shown; }
  std::vector<Tween>& colour() { return s.colour; }
  std::vector<std::int32_t>& fadeDone() { return s.fadeDone; }
  std::uint32_t& revealDelay() { return s.revealDelay; }
};
static_assert(WritesGlyphs<WritableAccessors> && WritesRevealStart<WritableAccessors> &&
              WritesShown<WritableAccessors> && WritesColour<WritableAccessors> && WritesFadeDone<WritableAccessors> &&
              WritesRevealDelay<WritableAccessors>);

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
    return {flow.glyphs()[j]->quad->position[0], flow.glyphs()[j]->quad->position[1]};
  }

  DeviceFixture f;
  CFlowFont flow;
};

TEST_F(FlowFontTest, FontSizeComesFromTheTextureInformation) {
  Make(2, {1});
  EXPECT_EQ(flow.glyphs()[0]->GetWidth(), 20.0f);
  EXPECT_EQ(flow.glyphs()[0]->GetHeight(), 30.0f);
  EXPECT_EQ(flow.glyphs()[0]->quad->corners[3][0], 20.0f);  // fitted to the image
  EXPECT_EQ(flow.glyphs()[1]->GetWidth(), 0.0f);
  EXPECT_EQ(flow.glyphs()[1]->GetHeight(), 0.0f);
  EXPECT_EQ(flow.glyphs()[1]->quad->corners[3][0], 0.0f);  // nothing visible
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
  ASSERT_EQ(flow.shown(), std::vector<std::int32_t>{1});
  flow.Layout(0, 0, 4);
  plat::AdvanceTestTime(500);
  flow.Update();
  flow.Draw();
  EXPECT_EQ(flow.shown(), std::vector<std::int32_t>{1});
  EXPECT_TRUE(flow.AllShown());
}

// A Create cut short by running out of memory leaves null glyphs behind; the
// text is still laid out, revealed and drawn around them.
TEST_F(FlowFontTest, GlyphsACutShortCreateDidNotMakeAreSkipped) {
  Make(4);
  CFlowFontTestAccess::EditState(flow, [](auto& s) {
    for (std::size_t j : {1, 3}) {
      delete s.glyphs[j];
      s.glyphs[j] = nullptr;
    }
  });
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
  EXPECT_EQ(flow.glyphs()[2]->quad->diffuse[0], 0xFFFFFFFFu);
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
        if (flow.shown()[i] && !firstSeen[i]) firstSeen[i] = t;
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
  EXPECT_EQ(flow.shown(), (std::vector<std::int32_t>{1, 1, 1, 1, 1}));
  for (CFont* g : flow.glyphs()) EXPECT_EQ(g->quad->diffuse[0], 0xFF00FF00u);
}

// Each glyph fades in over the whole duration from its own reveal; glyphs
// not shown yet are left alone.
TEST_F(FlowFontTest, FadeStartsWhenEachGlyphAppears) {
  Make(2);
  flow.StartFade(0x00FFFFFF, 0xFFFFFFFF, 100);
  flow.StartReveal(50);
  for (CFont* g : flow.glyphs()) g->quad->diffuse[0] = 0x12345678;
  flow.Update();  // t 1000: glyph 0 at its from colour
  EXPECT_EQ(flow.glyphs()[0]->quad->diffuse[0] >> 24, 0u);
  EXPECT_EQ(flow.glyphs()[1]->quad->diffuse[0], 0x12345678u);
  plat::SetTestTime(1050);
  flow.Update();  // glyph 0 half-way, glyph 1 just shown
  EXPECT_EQ(flow.glyphs()[0]->quad->diffuse[0] >> 24, 127u);
  EXPECT_EQ(flow.glyphs()[1]->quad->diffuse[0] >> 24, 0u);
  EXPECT_EQ(flow.fadeDone(), (std::vector<std::int32_t>{0, 0}));
  plat::SetTestTime(1150);
  flow.Update();
  EXPECT_EQ(flow.glyphs()[0]->quad->diffuse[0], 0xFFFFFFFFu);
  EXPECT_EQ(flow.glyphs()[1]->quad->diffuse[0], 0xFFFFFFFFu);
  EXPECT_EQ(flow.fadeDone(), (std::vector<std::int32_t>{1, 1}));

  // Completing the text: everything at the final colour at once.
  flow.StartFade(0x00FFFFFF, 0xFFFFFFFF, 100);
  flow.StartReveal(0);
  flow.SetColour(0xFF102030);
  flow.Update();
  for (CFont* g : flow.glyphs()) EXPECT_EQ(g->quad->diffuse[3], 0xFF102030u);
}

TEST_F(FlowFontTest, EffectParamsReachEveryGlyph) {
  Make(3, {1});
  DisplayParams p;
  p.c28[0] = 0.25f;
  p.texture1 = L"mask";
  flow.SetEffectParams(p, flow.glyphs());
  for (CFont* g : flow.glyphs()) EXPECT_TRUE(g->quad->display == p);
}

// A text that skips the glyphs a frame would not change must end every
// frame exactly as one that walks every glyph (the forgetful twin below,
// which is what every frame used to do). Each step changes one input of the
// frame, then runs the frame and two still ones on both and compares every
// glyph: a change the skipping text misses shows up as a difference.
class FlowFontSkipTest : public FlowFontTest {
 protected:
  struct Inputs {
    DisplayParams display;
    D3DCOLOR addColour = 0;
    float contrast = 1.0f;
    float saturation = 1.0f;
    std::int32_t postEffect = 0;
    float x = 40, y = 400;
    unsigned perRow = 8;
    bool pulse = false;  // SetColour every frame, as the finished text's pulse does
    D3DCOLOR colour = 0xFF000000u;
  };

  // Both texts over glyphs g0 .. g(n-1) of 20 x 30 texels.
  void MakeBoth(std::size_t n) {
    Make(n);
    std::vector<std::wstring> names;
    for (std::size_t i = 0; i < n; ++i) names.push_back(L"g" + std::to_wstring(i));
    walking.device = f.device.get();
    ASSERT_TRUE(walking.Create(names.data(), n));
  }
  void Both(const std::function<void(CFlowFont&)>& change) {
    change(flow);
    change(walking);
  }
  void Frame(CFlowFont& t) {
    t.ApplyDisplaySettings(in.display, in.addColour, in.contrast, in.saturation, in.postEffect);
    t.Layout(in.x, in.y, in.perRow);
    if (in.pulse) t.SetColour(in.colour);
    t.Update();
  }
  // The frame, then two still ones 10 ms apart.
  void Frames(const std::string& step) {
    SCOPED_TRACE(step);
    for (int k = 0; k < 3; ++k) {
      walking.Invalidate();
      Frame(walking);
      Frame(flow);
      ExpectSame(k == 0 ? "changed frame" : "still frame");
      plat::AdvanceTestTime(10);
    }
  }

  static bool SameDisplay(const DisplayParams& a, const DisplayParams& b) {
    return std::memcmp(a.c28, b.c28, sizeof(a.c28)) == 0 && std::memcmp(a.c27, b.c27, sizeof(a.c27)) == 0 &&
           a.texture1 == b.texture1 && a.texture2 == b.texture2;
  }
  void ExpectSame(const char* frame) {
    SCOPED_TRACE(frame);
    ASSERT_EQ(flow.glyphs().size(), walking.glyphs().size());
    EXPECT_EQ(flow.shown(), walking.shown());
    EXPECT_EQ(flow.revealStart(), walking.revealStart());
    EXPECT_EQ(flow.fadeDone(), walking.fadeDone());
    int differing = 0;
    for (std::size_t i = 0; i < flow.glyphs().size() && differing < 3; ++i) {
      const CQuad& a = *flow.glyphs()[i]->quad;
      const CQuad& b = *walking.glyphs()[i]->quad;
      const Tween& ta = flow.colour()[i];
      const Tween& tb = walking.colour()[i];
      // `running` of a 0 ms tween tells nothing: it answers its end either way.
      const bool same =
          std::memcmp(a.position, b.position, sizeof(a.position)) == 0 &&
          std::memcmp(a.diffuse, b.diffuse, sizeof(a.diffuse)) == 0 &&
          std::memcmp(a.specular, b.specular, sizeof(a.specular)) == 0 && SameDisplay(a.display, b.display) &&
          std::memcmp(&a.contrast, &b.contrast, sizeof(float)) == 0 &&
          std::memcmp(&a.saturation, &b.saturation, sizeof(float)) == 0 && a.postEffect == b.postEffect &&
          std::memcmp(a.drawState.corners, b.drawState.corners, sizeof(a.drawState.corners)) == 0 &&
          std::memcmp(a.drawState.uvs, b.drawState.uvs, sizeof(a.drawState.uvs)) == 0 &&
          std::memcmp(a.drawState.diffuse, b.drawState.diffuse, sizeof(a.drawState.diffuse)) == 0 &&
          std::memcmp(a.drawState.specular, b.drawState.specular, sizeof(a.drawState.specular)) == 0 &&
          a.drawState.textureName == b.drawState.textureName &&
          a.drawState.vertexShaderName == b.drawState.vertexShaderName &&
          a.drawState.pixelShaderName == b.drawState.pixelShaderName &&
          std::memcmp(&a.drawState.contrast, &b.drawState.contrast, sizeof(float)) == 0 &&
          std::memcmp(&a.drawState.saturation, &b.drawState.saturation, sizeof(float)) == 0 &&
          SameDisplay(a.drawState.display, b.drawState.display) && ta.duration == tb.duration &&
          ta.start == tb.start && std::memcmp(ta.from, tb.from, sizeof(ta.from)) == 0 &&
          std::memcmp(ta.to, tb.to, sizeof(ta.to)) == 0 && (ta.duration == 0 || ta.running == tb.running);
      if (!same) {
        ++differing;
        ADD_FAILURE() << "glyph " << i << " differs: drawn at (" << a.drawState.corners[0][0] << ", "
                      << a.drawState.corners[0][1] << ") colour " << std::hex << a.drawState.diffuse[0]
                      << " instead of (" << std::dec << b.drawState.corners[0][0] << ", " << b.drawState.corners[0][1]
                      << ") colour " << std::hex << b.drawState.diffuse[0];
      }
    }
  }

  CFlowFont walking;
  Inputs in;
};

TEST_F(FlowFontSkipTest, EveryChangedInputReachesEveryGlyphOnTheNextFrame) {
  MakeBoth(20);
  CDevice& d = *f.device;
  const UINT width = d.presentParams.BackBufferWidth, height = d.presentParams.BackBufferHeight;
  // Colours whose channels a fade's arithmetic does not land on exactly at
  // its end: the value at t = 1 differs from the end colour in the last bit.
  Both([](CFlowFont& t) {
    t.StartFade(0x00DFBF9Fu, 0xFF204060u, 100);
    t.StartReveal(30);
  });
  // Glyphs appearing one after another, each fading in from its reveal.
  for (int k = 0; k < 30 && !flow.AllShown(); ++k) Frames("revealing, frame " + std::to_string(k));
  ASSERT_TRUE(flow.AllShown());
  plat::AdvanceTestTime(1000);
  Frames("all faded in");

  struct Step {
    const char* name;
    std::function<void()> change;
  };
  const Step steps[] = {
      {"Mod slider", [&] { in.display.c28[0] = 0.95f; }},
      {"Mod slider again", [&] { in.display.c28[2] = 1.05f; }},
      {"second texture", [&] { in.display.texture1 = L"mask"; }},
      {"texture name back", [&] { in.display.texture1.clear(); }},
      {"c27", [&] { in.display.c27[3] = 0.5f; }},
      {"added colour", [&] { in.addColour = 0x00203040u; }},
      {"contrast", [&] { in.contrast = 1.25f; }},
      {"contrast 0", [&] { in.contrast = 0.0f; }},
      {"contrast -0, equal but not the same bits", [&] { in.contrast = -0.0f; }},
      {"saturation", [&] { in.saturation = 0.5f; }},
      {"screen filter", [&] { in.postEffect = 3; }},
      {"window moved right", [&] { in.x += 15; }},
      {"window moved up", [&] { in.y -= 120.5f; }},
      {"glyphs per row", [&] { in.perRow = 5; }},
      {"one row", [&] { in.perRow = 0; }},
      {"window resized",
       [&] {
         d.presentParams.BackBufferWidth = width * 2;
         d.presentParams.BackBufferHeight = height + 100;
       }},
      {"window back to its size",
       [&] {
         d.presentParams.BackBufferWidth = width;
         d.presentParams.BackBufferHeight = height;
       }},
      {"virtual size", [&] { d.baseWidth += 200; }},
      {"pulse starts",
       [&] {
         in.pulse = true;
         in.colour = 0xFF000000u;
       }},
      {"pulse ramps", [&] { in.colour = 0xFF7F7F7Fu; }},
      {"pulse ramps on", [&] { in.colour = 0xFF808080u; }},
      {"pulse only alpha", [&] { in.colour = 0x7F808080u; }},
      {"pulse stops", [&] { in.pulse = false; }},
      {"glyph texture rebuilt wider (a device reset)",
       [&] {
         d.UnloadTexture(L"g3");
         ASSERT_TRUE(d.CreateTexture(L"g3", 40, 30, D3DUSAGE_DYNAMIC));
       }},
      {"glyph texture lost", [&] { d.UnloadTexture(L"g4"); }},
      {"glyph texture back",
       [&] { ASSERT_TRUE(d.CreateTexture(L"g4", 20, 30, D3DUSAGE_DYNAMIC)); }},
      {"text completed at once",
       [&] {
         Both([](CFlowFont& t) {
           t.StartReveal(0);
           t.SetColour(0xFF102030u);
         });
       }},
      {"fade again, revealed anew",
       [&] {
         Both([](CFlowFont& t) {
           t.StartFade(0xFFDFBF9Fu, 0xFF204060u, 40);
           t.StartReveal(10);
         });
       }},
      {"pulse colour while glyphs appear",
       [&] {
         in.pulse = true;
         in.colour = 0xFF112233u;
       }},
      {"same pulse colour after a fade",
       [&] { Both([](CFlowFont& t) { t.StartFade(0xFF000000u, 0xFFFFFFFFu, 0); }); }},
      {"display given to the glyphs directly",
       [&] {
         DisplayParams other;
         other.c28[1] = 0.9f;
         Both([&other](CFlowFont& t) { t.SetEffectParams(other, t.glyphs()); });
       }},
  };
  for (const Step& s : steps) {
    s.change();
    Frames(s.name);
  }

  // A new block: new glyphs, the same inputs as the last frame of the old.
  MakeBoth(7);
  Both([](CFlowFont& t) {
    t.StartFade(0xFFFFFFFFu, 0xFFFFFFFFu, 0);
    t.StartReveal(0);
  });
  Frames("new block");
  d.presentParams.BackBufferWidth = width;
  d.presentParams.BackBufferHeight = height;
}

// A write through the test access reaches the next frame as it does on the
// twin that walks every glyph, also when the edit throws after its write.
TEST_F(FlowFontSkipTest, AWriteThroughTheTestAccessReachesTheNextFrame) {
  using State = CFlowFontTestAccess::State;
  struct Edit {
    const char* name;
    std::function<void(State&)> write;
    bool throws;
  };
  const Edit edits[] = {
      {"a shown glyph hidden again", [](State& s) { s.shown[5] = 0; }, false},
      {"the end mark taken off", [](State& s) { s.shown.back() = 0; }, false},
      {"glyphs from 10 on hidden again behind a long delay",
       [](State& s) {
         s.revealDelay = 100000;
         for (std::size_t i = 10; i < s.shown.size(); ++i) {
           s.shown[i] = 0;
           s.revealStart[i] = 0;
         }
       },
       false},
      {"the long delay gone", [](State& s) { s.revealDelay = 0; }, false},
      {"a glyph's tween to another colour",
       [](State& s) {
         const float from[4] = {1.0f, 0.1f, 0.2f, 0.3f}, to[4] = {1.0f, 0.4f, 0.5f, 0.6f};
         s.colour[3].Start(0, from, to);
       },
       false},
      {"the last fade marked unfinished", [](State& s) { s.fadeDone.back() = 0; }, false},
      {"two glyphs swapped", [](State& s) { std::swap(s.glyphs[2], s.glyphs[9]); }, false},
      {"a glyph hidden by an edit that then throws",
       [](State& s) {
         s.shown[12] = 0;
         throw std::runtime_error("edit");
       },
       true},
  };
  MakeBoth(20);
  Both([](CFlowFont& t) {
    t.StartFade(0xFF204060u, 0xFF204060u, 0);
    t.StartReveal(0);
  });
  Frames("all shown");
  for (const Edit& e : edits) {
    Both([&e](CFlowFont& t) {
      if (e.throws) {
        EXPECT_THROW(CFlowFontTestAccess::EditState(t, e.write), std::runtime_error) << e.name;
      } else {
        CFlowFontTestAccess::EditState(t, e.write);
      }
    });
    Frames(e.name);
  }
}

}  // namespace
