// What a still screen costs the game thread per frame: the player's frame
// function (clear, scene, present) drawing the same ~100 textured quads
// through the quad effects every frame, as a message page with its glyphs
// does. Every frame repeats the last, so the Direct3D layer records and
// compares it and leaves it undone; the time is the CPU work around that.
// Run with SDL_VIDEODRIVER=offscreen.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "EffectsFixture.h"
#include "Quad.h"

namespace {

constexpr int kTextures = 8;

struct Page {
  explicit Page(int count) : fx(fxtest::DemoMembers(), {}, 800, 600) {
    CDevice& d = *fx.device;
    for (int t = 0; t < kTextures; ++t) d.CreateTexture(L"glyph" + std::to_wstring(t), 32, 32, 0);
    quads.resize(count);
    for (int i = 0; i < count; ++i) {
      // Neighbours use different textures, so every quad binds its own.
      quads[i].Init(L"glyph" + std::to_wstring(i % kTextures), &d);
      quads[i].position[0] = float((i % 25) * 30);
      quads[i].position[1] = float(400 + (i / 25) * 36);
      quads[i].Update();
    }
  }
  void Frame() {
    CDevice& d = *fx.device;
    d.BeginFrame();
    for (CQuad& q : quads) q.Draw();
    d.EndFrame();
  }
  fxtest::EffectDevice fx;
  std::vector<CQuad> quads;
};

// range(0): quads per frame; range(1): 1 paces presents to the display's
// refresh as the player does (the time is then the CPU time of a frame).
void BM_StillFrame(benchmark::State& state) {
  Page page(int(state.range(0)));
  if (!page.fx.created) {
    state.SkipWithError("device creation failed");
    return;
  }
  page.Frame();
  page.Frame();
  plat::d3d9::SetPresentPacing(state.range(1) != 0);
  const int drawn = plat::d3d9::DrawnFrames(), skipped = plat::d3d9::SkippedFrames();
  for (auto _ : state) page.Frame();
  plat::d3d9::SetPresentPacing(false);
  state.counters["drawn"] = benchmark::Counter(plat::d3d9::DrawnFrames() - drawn, benchmark::Counter::kAvgIterations);
  state.counters["skipped"] =
      benchmark::Counter(plat::d3d9::SkippedFrames() - skipped, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_StillFrame)
    ->Args({100, 0})
    ->Args({300, 0})
    ->Args({100, 1})
    ->Unit(benchmark::kMicrosecond)
    ->MeasureProcessCPUTime();

}  // namespace

BENCHMARK_MAIN();
