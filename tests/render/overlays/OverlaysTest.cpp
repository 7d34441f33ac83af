// Overlays: the iris's texture inset over its range, border addressing seen
// in the drawn pixels and undone after the draw, the cut-in's slide and the
// colour fade's start.
#include <gtest/gtest.h>

#include <vector>

#include "Overlays.h"
#include "TextTestSupport.h"
#include "Timer.h"

namespace {

using texttest::DeviceFixture;

class OverlayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(f.created);
    plat::SetTestTime(5000);
  }
  void TearDown() override { plat::UseRealTime(); }

  // A size x size texture of one colour.
  void SolidTexture(const std::wstring& name, UINT size, D3DCOLOR c) {
    ASSERT_TRUE(f.device->CreateTexture(name, size, size, D3DUSAGE_DYNAMIC));
    IDirect3DTexture9* t = f.device->GetTexture(name);
    D3DLOCKED_RECT lr{};
    ASSERT_EQ(t->LockRect(0, &lr, nullptr, D3DLOCK_DISCARD), S_OK);
    for (UINT y = 0; y < size; ++y) {
      auto* row = reinterpret_cast<D3DCOLOR*>(static_cast<BYTE*>(lr.pBits) + y * lr.Pitch);
      for (UINT x = 0; x < size; ++x) row[x] = c;
    }
    ASSERT_EQ(t->UnlockRect(0), S_OK);
  }
  std::vector<D3DCOLOR> BackBuffer(UINT& w, UINT& h) {
    IDirect3DSurface9* bb = nullptr;
    EXPECT_EQ(f.device->device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &bb), S_OK);
    std::vector<D3DCOLOR> px;
    EXPECT_EQ(plat::d3d9::ReadSurface(bb, px, w, h), S_OK);
    bb->Release();
    return px;
  }
  static std::vector<float> Uvs(const CQuad& q) {
    std::vector<float> out;
    for (const auto& uv : q.uvs) out.insert(out.end(), {uv[0], uv[1]});
    return out;
  }
  static std::vector<float> Inset(float a) { return {a, a, 1 - a, a, a, 1 - a, 1 - a, 1 - a}; }

  DeviceFixture f;
};

TEST_F(OverlayTest, IrisInsetsTheTextureOverItsRange) {
  struct Sample {
    DWORD at;            // ms after the first step
    bool hasInset;       // false: the quad keeps the previous state
    float inset;
    bool done;
  };
  struct Case {
    const char* name;
    float a, b;
    std::vector<Sample> samples;
  };
  const Case cases[] = {
      // Closing: the texture shrinks toward the centre; at the very end v is
      // 0.5 and the last state stays.
      {"Close", 0.5f, 1.0f, {{0, true, 0.0f, false}, {500, true, -0.5f, false}, {750, true, -1.5f, false},
                             {1000, false, -1.5f, true}}},
      // Opening from magnified to exactly filling the quad.
      {"Open", 0.0f, 0.5f, {{0, true, 0.25f, false}, {500, true, 1.0f / 6.0f, false}, {1000, true, 0.0f, true}}},
  };
  SolidTexture(L"pic", 16, 0xFFFF0000);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CPeephole p;
    EXPECT_TRUE(p.done);
    p.textureKey = L"pic";
    ASSERT_TRUE(AttachOverlay(p, f.device.get()));
    p.Start(1000, c.a, c.b);
    EXPECT_FALSE(p.done);
    plat::SetTestTime(5000);
    for (const Sample& s : c.samples) {
      SCOPED_TRACE(s.at);
      plat::SetTestTime(5000 + s.at);
      p.Step();
      EXPECT_EQ(p.done, s.done);
      const std::vector<float> got = Uvs(p.quad), want = Inset(s.inset);
      for (int i = 0; i < 8; ++i) EXPECT_NEAR(got[i], want[i], 1e-5f) << i;
      EXPECT_EQ(p.quad.corners[3][0], 16.0f);
      EXPECT_EQ(p.quad.diffuse[2], p.colour);
    }
  }
}

// The part of the quad outside the texture's uv range shows the border
// colour; without border addressing it shows the texture wrapped. Either
// way sampler 0 is back to wrap and a zero border after the draw.
TEST_F(OverlayTest, BorderAddressingWhileDrawingOnly) {
  SolidTexture(L"pic", 16, 0xFFFF0000);
  IDirect3DDevice9* d = f.device->device;
  for (bool border : {true, false}) {
    SCOPED_TRACE(border ? "border" : "wrap");
    d->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
    d->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_MIRROR);
    d->SetSamplerState(0, D3DSAMP_BORDERCOLOR, 0x12345678);
    d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    d->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
    d->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
    CPeephole p;
    p.textureKey = L"pic";
    p.colour = 0xFFFFFFFF;  // white border; the vertex colour keeps the texture red
    ASSERT_TRUE(AttachOverlay(p, f.device.get()));
    p.quad.shadersUsable = false;
    p.Start(1000, 0.75f, 0.75f);  // v 0.25: uvs -0.5 .. 1.5
    p.Step();
    p.border = border;
    ASSERT_EQ(d->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0), S_OK);
    ASSERT_EQ(d->BeginScene(), S_OK);
    p.Draw();
    ASSERT_EQ(d->EndScene(), S_OK);
    UINT w = 0, h = 0;
    std::vector<D3DCOLOR> px = BackBuffer(w, h);
    ASSERT_GE(w, 16u);
    EXPECT_EQ(px[8 * w + 8] & 0xFFFFFF, 0xFF0000u);                          // the middle: texture
    EXPECT_EQ(px[1 * w + 1] & 0xFFFFFF, border ? 0xFFFFFFu : 0xFF0000u);  // outside uv 0..1
    EXPECT_EQ(px[8 * w + 20] & 0xFFFFFF, 0u);                               // beside the quad

    DWORD v = 0;
    if (border) {
      d->GetSamplerState(0, D3DSAMP_ADDRESSU, &v);
      EXPECT_EQ(v, DWORD(D3DTADDRESS_WRAP));
      d->GetSamplerState(0, D3DSAMP_ADDRESSV, &v);
      EXPECT_EQ(v, DWORD(D3DTADDRESS_WRAP));
      d->GetSamplerState(0, D3DSAMP_BORDERCOLOR, &v);
      EXPECT_EQ(v, 0u);
    } else {
      d->GetSamplerState(0, D3DSAMP_ADDRESSU, &v);
      EXPECT_EQ(v, DWORD(D3DTADDRESS_CLAMP));  // untouched
    }
  }
}

TEST_F(OverlayTest, CutInSlidesLinearly) {
  SolidTexture(L"shot", 16, 0xFF00FF00);
  CCutIn c;
  c.textureKey = L"shot";
  ASSERT_TRUE(AttachOverlay(c, f.device.get()));
  c.Start(POINT{-800, 0}, POINT{0, 0}, 500);
  EXPECT_FALSE(c.done);
  const struct {
    DWORD at;
    float x;
    bool done;
  } samples[] = {{0, -800, false}, {125, -600, false}, {250, -400, false}, {499, -1.6f, false}, {500, 0, true},
                 {900, 0, true}};
  for (const auto& s : samples) {
    plat::SetTestTime(5000 + s.at);
    c.Step();
    EXPECT_NEAR(c.quad.position[0], s.x, 1e-3f) << s.at;
    EXPECT_EQ(c.quad.position[1], 0.0f);
    EXPECT_EQ(c.done, s.done) << s.at;
    EXPECT_EQ(c.quad.diffuse[0], 0x00FFFFFFu);
    EXPECT_EQ(c.quad.corners[3][0], 16.0f);
  }
}

TEST_F(OverlayTest, ColourFadeStartsFromItsChannels) {
  SolidTexture(L"f", 16, 0xFFFFFFFF);
  auto fade = MakeFade();
  EXPECT_TRUE(fade->done);
  ASSERT_TRUE(fade->Init(f.device.get(), L"f"));
  EXPECT_EQ(fade->quad.device, f.device.get());
  EXPECT_EQ(fade->quad.corners[3][1], 16.0f);
  fade->StartColourFade(0x00000000, 0xFF336699, 200);
  EXPECT_FALSE(fade->done);
  float v[4];
  EXPECT_FALSE(fade->fade.Evaluate(v));
  EXPECT_EQ(ColorArgb(v[0], v[1], v[2], v[3]), 0u);
  plat::SetTestTime(5200);
  EXPECT_TRUE(fade->fade.Evaluate(v));
  EXPECT_EQ(ColorArgb(v[0], v[1], v[2], v[3]), 0xFF336699u);
  // A fade without a texture leaves the quad's corners alone.
  CFade bare;
  ASSERT_TRUE(bare.Init(f.device.get(), L""));
  EXPECT_EQ(bare.quad.corners[3][0], 0.0f);
}

}  // namespace
