// Per-frame cost of the quads (Update and Draw of 40 quads with the state
// cache warm) and the effect set's compile time at device creation.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "EffectsFixture.h"
#include "Quad.h"

namespace {

constexpr int kQuads = 40;

struct Scene {
  Scene() : fx(fxtest::DemoMembers(), {}, 640, 480) {
    CDevice& d = *fx.device;
    d.CreateTexture(L"pic", 64, 64, 0);
    quads.resize(kQuads);
    for (int i = 0; i < kQuads; ++i) {
      quads[i].Init(L"pic", &d);
      quads[i].position[0] = float(i * 8);
      quads[i].angle[2] = 0.1f;
      quads[i].Update();
    }
  }
  fxtest::EffectDevice fx;
  std::vector<CQuad> quads;
};

void BM_Update40(benchmark::State& state) {
  Scene s;
  for (auto _ : state) {
    for (CQuad& q : s.quads) q.Update();
    benchmark::DoNotOptimize(s.quads.back().drawState.corners[3][0]);
  }
  state.SetItemsProcessed(state.iterations() * kQuads);
}
BENCHMARK(BM_Update40);

// Update and Draw of every quad per iteration, in one scene with the state
// cache warmed by a first draw; `lost` loses the device after that draw.
void UpdateDraw40(benchmark::State& state, bool lost) {
  Scene s;
  CDevice& d = *s.fx.device;
  d.BeginFrame();
  for (CQuad& q : s.quads) q.Draw();
  if (lost) plat::d3d9::LoseDevice(d.device, D3DERR_DEVICELOST);
  for (auto _ : state) {
    for (CQuad& q : s.quads) {
      q.Update();
      q.Draw();
    }
  }
  d.device->EndScene();
  state.SetItemsProcessed(state.iterations() * kQuads);
}

// Draw goes into the GL driver (one vertex upload and one draw per quad);
// the difference to Update40 is that share.
void BM_UpdateDraw40(benchmark::State& state) { UpdateDraw40(state, false); }
BENCHMARK(BM_UpdateDraw40);

// The same with the device lost, so that the layer returns before any GL
// call: the CPU cost outside the driver (goal: under 0.1 ms).
void BM_UpdateDraw40OutsideDriver(benchmark::State& state) { UpdateDraw40(state, true); }
BENCHMARK(BM_UpdateDraw40OutsideDriver);

void BM_CreateDeviceWithEffects(benchmark::State& state) {
  const std::vector<PacSourceMember> members =
      state.range(0) ? fxtest::DemoMembers() : std::vector<PacSourceMember>{{"Res\\id.txt", {'x'}}};
  for (auto _ : state) {
    fxtest::EffectDevice fx(members);
    if (!fx.created) state.SkipWithError("device creation failed");
  }
}
// 0: no effect sources (device creation alone), 1: the demo effect set.
BENCHMARK(BM_CreateDeviceWithEffects)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
