// What a frame of quads costs on the software rasteriser, and what loading
// a picture costs. Run with SDL_VIDEODRIVER=offscreen.
#include <benchmark/benchmark.h>

#include "GfxTestSupport.h"
#include "D3DX9.h"
#include "Image.h"

namespace {

struct RhwVertex {
  float x, y, z, rhw;
  D3DCOLOR diffuse, specular;
  float u, v;
};

// A frame of the player's shape: clear, N textured 64 x 64 quads with
// blending, present. `change`: the first quad's colour differs from the
// last frame's, so the frame is rasterised; otherwise every frame repeats
// the last one and is only recorded and compared.
void FrameOfQuads(benchmark::State& state, bool change) {
  gfxtest::TestDevice t(true, 800, 600);
  IDirect3DDevice9* d = t.device;
  auto png = gfxtest::EncodePng(64, 64, gfxtest::Pattern(64, 64, true));
  IDirect3DTexture9* tex = nullptr;
  D3DXCreateTextureFromFileInMemoryEx(d, png.data(), UINT(png.size()), 0, 0, 1, 0, D3DFMT_UNKNOWN, D3DPOOL_DEFAULT,
                                      D3DX_FILTER_NONE, D3DX_DEFAULT, 0, nullptr, nullptr, &tex);
  d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  d->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
  d->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX1);
  d->SetTexture(0, tex);
  const WORD idx[6] = {0, 2, 1, 1, 2, 3};
  const int quads = int(state.range(0));
  const int drawn = plat::d3d9::DrawnFrames(), skipped = plat::d3d9::SkippedFrames();
  D3DCOLOR first = 0xFFFFFFFF;
  for (auto _ : state) {
    if (change) first ^= 0x00010101;
    d->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    d->BeginScene();
    for (int q = 0; q < quads; ++q) {
      float x = float((q * 37) % 736), y = float((q * 53) % 536);
      D3DCOLOR c = q == 0 ? first : 0xFFFFFFFF;
      RhwVertex v[4] = {{x - 0.5f, y - 0.5f, 0, 1, c, 0, 0, 0},
                        {x + 63.5f, y - 0.5f, 0, 1, c, 0, 1, 0},
                        {x - 0.5f, y + 63.5f, 0, 1, c, 0, 0, 1},
                        {x + 63.5f, y + 63.5f, 0, 1, c, 0, 1, 1}};
      d->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 4, 2, idx, D3DFMT_INDEX16, v, sizeof(RhwVertex));
    }
    d->EndScene();
    t.ex()->PresentEx(nullptr, nullptr, nullptr, nullptr, 0);
  }
  // Wait for the rasteriser so the time is the drawing's.
  t.BackBuffer();
  state.counters["drawn"] = benchmark::Counter(plat::d3d9::DrawnFrames() - drawn, benchmark::Counter::kAvgIterations);
  state.counters["skipped"] =
      benchmark::Counter(plat::d3d9::SkippedFrames() - skipped, benchmark::Counter::kAvgIterations);
  tex->Release();
}

// Every frame differs from the last: what drawing a frame costs.
void BM_FrameOfQuads(benchmark::State& state) { FrameOfQuads(state, true); }
BENCHMARK(BM_FrameOfQuads)->Arg(1)->Arg(50)->Arg(200)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// The same frame repeated: what a still screen costs per frame.
void BM_RepeatedFrameOfQuads(benchmark::State& state) { FrameOfQuads(state, false); }
BENCHMARK(BM_RepeatedFrameOfQuads)->Arg(1)->Arg(50)->Arg(200)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

void BM_LoadPicture(benchmark::State& state) {
  gfxtest::TestDevice t(true, 64, 64);
  auto png = gfxtest::EncodePng(800, 600, gfxtest::Pattern(800, 600, true));
  for (auto _ : state) {
    IDirect3DTexture9* tex = nullptr;
    D3DXCreateTextureFromFileInMemoryEx(t.device, png.data(), UINT(png.size()), 1024, 1024, 1, 0, D3DFMT_UNKNOWN,
                                        D3DPOOL_DEFAULT, D3DX_FILTER_NONE, D3DX_DEFAULT, 0, nullptr, nullptr, &tex);
    tex->Release();
  }
}
BENCHMARK(BM_LoadPicture)->Unit(benchmark::kMillisecond);

void BM_ShrinkPicture(benchmark::State& state) {
  plat::image::Image src;
  src.width = 3000;
  src.height = 2000;
  src.rgba = gfxtest::Pattern(3000, 2000, true);
  for (auto _ : state) benchmark::DoNotOptimize(plat::image::Resize(src, 2048, 1024, plat::image::Filter::Smooth));
}
BENCHMARK(BM_ShrinkPicture)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
