// A draw the frame record has no room for is carried out at once, in its
// place among the draws recorded around it.
#include <gtest/gtest.h>

#include <vector>

#include "FailingNew.h"
#include "GfxTestSupport.h"
#include "D3DX9.h"

namespace {

using namespace gfxtest;
namespace d3d = plat::d3d9;

struct Vertex {
  float x, y, z, rhw;
  D3DCOLOR diffuse;
  float u, v;
};
constexpr DWORD kFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

IDirect3DTexture9* Solid(IDirect3DDevice9* d, D3DCOLOR colour) {
  IDirect3DTexture9* t = nullptr;
  EXPECT_EQ(D3DXCreateTexture(d, 8, 8, 1, D3DUSAGE_DYNAMIC, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &t), S_OK);
  if (!t) return nullptr;
  D3DLOCKED_RECT lr{};
  EXPECT_EQ(t->LockRect(0, &lr, nullptr, 0), S_OK);
  for (int y = 0; y < 8; ++y) {
    auto* row = reinterpret_cast<D3DCOLOR*>(static_cast<BYTE*>(lr.pBits) + y * lr.Pitch);
    for (int x = 0; x < 8; ++x) row[x] = colour;
  }
  EXPECT_EQ(t->UnlockRect(0), S_OK);
  return t;
}

// Columns x0 to x1 of a 16 x 8 target as a triangle list, followed by
// `padding` empty triangles that only make the draw large.
std::vector<Vertex> Columns(float x0, float x1, UINT padding) {
  const Vertex a{x0 - 0.5f, -0.5f, 0, 1, 0xFFFFFFFF, 0, 0}, b{x1 - 0.5f, -0.5f, 0, 1, 0xFFFFFFFF, 1, 0},
      c{x0 - 0.5f, 7.5f, 0, 1, 0xFFFFFFFF, 0, 1}, e{x1 - 0.5f, 7.5f, 0, 1, 0xFFFFFFFF, 1, 1};
  std::vector<Vertex> v = {a, c, b, b, c, e};
  v.resize(v.size() + 3 * std::size_t(padding), a);
  return v;
}

// Eight columns sharing all but their vertices, except a late one of another
// texture; the record fails to grow for that one. It is drawn with its own
// texture, the columns after it with theirs, the frame after it is drawn
// whatever it holds, and the repeat of that one is not.
TEST(FrameRecordMemory, ADrawTheRecordCannotTakeIsDrawnInItsPlace) {
  for (bool ex : {false, true}) {
    SCOPED_TRACE(ex ? "9Ex" : "plain");
    TestDevice t(ex, 16, 8);
    IDirect3DDevice9* d = t.device;
    IDirect3DTexture9* red = Solid(d, 0xFFFF0000);
    IDirect3DTexture9* green = Solid(d, 0xFF00FF00);
    ASSERT_TRUE(red && green);
    d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    constexpr int kColumns = 8, kLate = 5;
    // Far more than every frame before it recorded, so the record must grow.
    constexpr UINT kPadding = 2000;
    auto frame = [&](bool failing) {
      d->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
      d->BeginScene();
      for (int i = 0; i < kColumns; ++i) {
        d->SetTexture(0, i == kLate ? green : red);
        d->SetFVF(kFvf);
        const std::vector<Vertex> v = Columns(float(2 * i), float(2 * i + 2), i == kLate ? kPadding : 0);
        const bool fail = failing && i == kLate;
        if (fail) failingnew::allocationsBeforeFailure = 0;
        const HRESULT hr = d->DrawPrimitiveUP(D3DPT_TRIANGLELIST, UINT(v.size() / 3), v.data(), sizeof(Vertex));
        const long left = failingnew::allocationsBeforeFailure;
        failingnew::allocationsBeforeFailure = -1;
        EXPECT_EQ(hr, S_OK);
        if (fail) {
          EXPECT_EQ(left, -1) << "the record did not need to grow";
        }
      }
      d->EndScene();
      EXPECT_EQ(d->Present(nullptr, nullptr, nullptr, nullptr), S_OK);
      const auto px = t.BackBuffer();
      std::vector<D3DCOLOR> row;
      for (int i = 0; i < kColumns; ++i) row.push_back(px[4 * 16 + 2 * i]);
      return row;
    };
    std::vector<D3DCOLOR> expected(kColumns, 0xFFFF0000u);
    expected[kLate] = 0xFF00FF00u;
    const int drawn = d3d::DrawnFrames(), skipped = d3d::SkippedFrames();
    EXPECT_EQ(frame(true), expected);
    EXPECT_EQ(frame(false), expected);
    EXPECT_EQ(d3d::DrawnFrames() - drawn, 2);
    EXPECT_EQ(frame(false), expected);
    EXPECT_EQ(d3d::SkippedFrames() - skipped, 1);
    green->Release();
    red->Release();
  }
}

}  // namespace
