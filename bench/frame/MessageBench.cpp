// What a still message page costs per frame, as the game scene runs it: the
// panel's display settings handed to every glyph, the layout, the pulse's
// colour (unchanged), the glyph update and, with draw set, the draw of
// every glyph inside the player's frame (clear, scene, present). Without
// the draw a still frame should cost about the same with 5,000 glyphs shown
// as with 50; while the pulse ramps every glyph changes colour every frame,
// and the cost may grow with them. Run with SDL_VIDEODRIVER=offscreen.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "EffectsFixture.h"
#include "FlowFont.h"
#include "Quad.h"
#include "Timer.h"

namespace {

constexpr int kTextures = 64;

struct MessagePage {
  explicit MessagePage(int count) : fx(fxtest::DemoMembers(), {}, 800, 600) {
    CDevice& d = *fx.device;
    for (int t = 0; t < kTextures; ++t) d.CreateTexture(L"glyph" + std::to_wstring(t), 16, 16, 0);
    std::vector<std::wstring> names;
    for (int i = 0; i < count; ++i) names.push_back(L"glyph" + std::to_wstring(i % kTextures));
    flow.device = &d;
    flow.Create(names.data(), names.size());
    flow.StartFade(0xFFFFFFFF, 0xFFFFFFFF, 0);
    flow.StartReveal(0);
    display.c28[0] = 1.05f;
    d.CreateTexture(L"window", 64, 64, 0);
    window.Init(L"window", &d);
    window.SetCorners(0, 400, 800, 600);
    window.postEffect = 3;
    window.Update();
  }
  void Frame(D3DCOLOR colour, bool draw, bool withWindow) {
    CDevice& d = *fx.device;
    flow.ApplyDisplaySettings(display, 0x00101010u, 1.0f, 1.0f, 0);
    flow.Layout(8, 8, 100);
    flow.SetColour(colour);
    flow.Update();
    if (!draw) return;
    d.BeginFrame();
    if (withWindow) window.Draw();
    flow.Draw();
    d.EndFrame();
  }
  fxtest::EffectDevice fx;
  CFlowFont flow;
  CQuad window;
  DisplayParams display;
};

// range(0): glyphs shown; range(1): 1 ramps the pulse colour every frame;
// range(2): 1 draws the glyphs inside the player's frame, 0 runs only the
// steps that bring them up to date (what a still frame should not pay per
// glyph for; a still text has the device repeat last frame's run of glyph
// draws, while the pulse ramps every glyph is drawn); range(3): 1 draws a
// window quad under another screen filter before the text, as the scene
// draws the message window, so that the glyphs' first draw sets other
// shaders than the frame had.
void BM_MessageFrame(benchmark::State& state) {
  MessagePage page(int(state.range(0)));
  if (!page.fx.created) {
    state.SkipWithError("device creation failed");
    return;
  }
  const bool ramp = state.range(1) != 0;
  const bool draw = state.range(2) != 0;
  const bool window = state.range(3) != 0;
  page.Frame(0xFF000000u, true, window);
  page.Frame(0xFF000000u, true, window);
  unsigned step = 0;
  for (auto _ : state) page.Frame(ramp ? 0xFF000000u | (++step & 0xFFu) * 0x010101u : 0xFF000000u, draw, window);
}
BENCHMARK(BM_MessageFrame)
    ->ArgNames({"glyphs", "ramp", "draw", "window"})
    ->Args({50, 0, 0, 0})
    ->Args({5000, 0, 0, 0})
    ->Args({50, 1, 0, 0})
    ->Args({5000, 1, 0, 0})
    ->Args({50, 0, 1, 0})
    ->Args({5000, 0, 1, 0})
    ->Args({50, 1, 1, 0})
    ->Args({5000, 1, 1, 0})
    ->Args({50, 0, 1, 1})
    ->Args({5000, 0, 1, 1})
    ->Unit(benchmark::kMicrosecond)
    ->MeasureProcessCPUTime();

}  // namespace

BENCHMARK_MAIN();
