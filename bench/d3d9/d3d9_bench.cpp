// What a frame of quads costs on the software rasteriser, and what loading
// a picture costs. Run with SDL_VIDEODRIVER=offscreen.
#include <benchmark/benchmark.h>

#include "GfxTestSupport.h"
#include "d3dx9.h"
#include "image.h"

namespace {

struct RhwVertex {
  float x, y, z, rhw;
  D3DCOLOR diffuse, specular;
  float u, v;
};

// A frame of the player's shape: clear, N textured 64 x 64 quads with
// blending, present.
void BM_FrameOfQuads(benchmark::State& state) {
  gfxtest::TestDevice t(true, 800, 600);
  IDirect3DDevice9* d = t.device;
  auto png = gfxtest::EncodePng(64, 64, gfxtest::Pattern(64, 64, true));
  IDirect3DTexture9* tex = nullptr;
  // With width and height 0, the texture takes the picture's own 64 x 64 size; there is one mip
  // level and no filtering.
  D3DXCreateTextureFromFileInMemoryEx(d, png.data(), UINT(png.size()), 0, 0, 1, 0, D3DFMT_UNKNOWN, D3DPOOL_DEFAULT,
                                      D3DX_FILTER_NONE, D3DX_DEFAULT, 0, nullptr, nullptr, &tex);
  // Blends as source * alpha + destination * (1 - alpha).
  d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  d->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
  d->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX1);
  d->SetTexture(0, tex);
  // Corners are top-left, top-right, bottom-left, bottom-right; both triangles wind
  // counter-clockwise on screen, so clockwise culling keeps them.
  const WORD idx[6] = {0, 2, 1, 1, 2, 3};
  const int quads = int(state.range(0));
  for (auto _ : state) {
    d->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    d->BeginScene();
    for (int q = 0; q < quads; ++q) {
      // Because 736 + 64 = 800 and 536 + 64 = 600, every quad lies inside the target; for example,
      // q = 20 lands at (4, 524).
      float x = float((q * 37) % 736), y = float((q * 53) % 536);
      // The half-pixel shift lines Direct3D 9's texel centres up with pixel centres.
      RhwVertex v[4] = {{x - 0.5f, y - 0.5f, 0, 1, 0xFFFFFFFF, 0, 0, 0},
                        {x + 63.5f, y - 0.5f, 0, 1, 0xFFFFFFFF, 0, 1, 0},
                        {x - 0.5f, y + 63.5f, 0, 1, 0xFFFFFFFF, 0, 0, 1},
                        {x + 63.5f, y + 63.5f, 0, 1, 0xFFFFFFFF, 0, 1, 1}};
      d->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 4, 2, idx, D3DFMT_INDEX16, v, sizeof(RhwVertex));
    }
    d->EndScene();
    t.ex()->PresentEx(nullptr, nullptr, nullptr, nullptr, 0);
  }
  // Wait for the rasteriser so the time is the drawing's.
  t.BackBuffer();
  tex->Release();
}
BENCHMARK(BM_FrameOfQuads)->Arg(1)->Arg(50)->Arg(200)->Unit(benchmark::kMillisecond);

void BM_LoadPicture(benchmark::State& state) {
  // The device is small because only loading is timed.
  gfxtest::TestDevice t(true, 64, 64);
  auto png = gfxtest::EncodePng(800, 600, gfxtest::Pattern(800, 600, true));
  for (auto _ : state) {
    IDirect3DTexture9* tex = nullptr;
    // Asks for 1024 x 1024 from an 800 x 600 picture, so the load also fits the image to the
    // larger size.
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
  // DoNotOptimize keeps the resized image, so the call is not dropped.
  for (auto _ : state) benchmark::DoNotOptimize(plat::image::Resize(src, 2048, 1024, plat::image::Filter::Smooth));
}
BENCHMARK(BM_ShrinkPicture)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
