// The textured quad: its transforms, hit test and colour packing, the state
// cache seen through the device's call counts, and pixels drawn through the
// demo game's compiled effects.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "EffectsFixture.h"
#include "Quad.h"
#include "D3D9Test.h"

namespace {

using fxtest::EffectDevice;
using plat::d3d9::Call;

// Pi to float precision: quarter turns land within the 1e-4 tolerance, not exactly on the expected
// value.
constexpr float kPi = 3.14159265358979f;

// A device wrapper that only carries sizes: enough for Update.
struct Sizes {
  // Sets only the virtual size and the back-buffer size. No Direct3D device is made, so quads
  // using it can Update but not Draw.
  Sizes(UINT baseW, UINT baseH, UINT bbW, UINT bbH) {
    d.baseWidth = baseW;
    d.baseHeight = baseH;
    d.presentParams.BackBufferWidth = bbW;
    d.presentParams.BackBufferHeight = bbH;
  }
  CDevice d;
};

// The rows fix the transform order: scale about its pivot, rotation about its pivot, position, the
// matrix, then the back-buffer scale. E.g. "matrix after position" moves (1,1) by the position to
// (2,1); the matrix doubles that to (4,2) and adds 10 in x, giving (14,2). "Uneven back buffer"
// scales x by 150/100 and y by 100/50, turning (10,10) into (15,20).
TEST(QuadTransform, CornersFollowScaleRotationPositionMatrixAndBackBuffer) {
  struct Case {
    const char* name;
    void (*setup)(CQuad&);
    UINT bbW, bbH;   // back buffer for a 100 x 50 virtual screen
    float in[2];     // corner 0 before
    float out[2];    // corner 0 after
  };
  const Case cases[] = {
      {"identity", [](CQuad&) {}, 100, 50, {7, 9}, {7, 9}},
      {"doubled back buffer", [](CQuad&) {}, 200, 100, {100, 50}, {200, 100}},
      {"uneven back buffer", [](CQuad&) {}, 150, 100, {10, 10}, {15, 20}},
      {"scale about pivot",
       [](CQuad& q) { q.scale[0] = q.scale[1] = 2, q.scalePivot[0] = q.scalePivot[1] = 10; }, 100, 50, {20, 10},
       {30, 10}},
      {"quarter turn about the origin", [](CQuad& q) { q.angle[2] = kPi / 2; }, 100, 50, {1, 0}, {0, 1}},
      {"quarter turn about a pivot",
       [](CQuad& q) { q.angle[2] = kPi / 2, q.rotationPivot[0] = q.rotationPivot[1] = 10; }, 100, 50, {20, 10},
       {10, 20}},
      {"half turn about y mirrors x", [](CQuad& q) { q.angle[1] = kPi; }, 100, 50, {3, 4}, {-3, 4}},
      {"half turn about x mirrors y", [](CQuad& q) { q.angle[0] = kPi; }, 100, 50, {3, 4}, {3, -4}},
      {"scale before rotation",
       [](CQuad& q) { q.scale[0] = 3, q.angle[2] = kPi / 2; }, 100, 50, {1, 0}, {0, 3}},
      {"position after rotation",
       [](CQuad& q) { q.angle[2] = kPi / 2, q.position[0] = 5, q.position[1] = 7; }, 100, 50, {1, 0}, {5, 8}},
      {"matrix after position",
       [](CQuad& q) {
         // Row-vector layout: scale 2 on the diagonal and the x translation of 10 in the fourth
         // row.
         const float m[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1, 0, 10, 0, 0, 1};
         q.SetMatrix(m);
         q.position[0] = 1;
       },
       100, 50, {1, 1}, {14, 2}},
      {"matrix then back buffer",
       [](CQuad& q) {
         const float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 10, 5, 0, 1};
         q.SetMatrix(m);
       },
       200, 100, {0, 0}, {20, 10}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Sizes s(100, 50, c.bbW, c.bbH);
    CQuad q;
    q.device = &s.d;
    // Only corner 0 is checked; the other corners sit one unit away.
    q.SetCorners(c.in[0], c.in[1], c.in[0] + 1, c.in[1] + 1);
    c.setup(q);
    q.Update();
    float got[8];
    q.GetScreenCorners(got);
    EXPECT_NEAR(got[0], c.out[0], 1e-4);
    EXPECT_NEAR(got[1], c.out[1], 1e-4);
  }
}

// UVs go through scale, rotation and then offset, and the 200 x 100 back buffer for a 100 x 50
// screen leaves them unscaled. E.g. scale 2 about u pivot 0.5 moves u 1 to (1 - 0.5) * 2 + 0.5 =
// 1.5. The last row doubles v 0.5 to 1 before adding the 0.25 offset, giving 1.25.
TEST(QuadTransform, UvsFollowScaleRotationAndOffsetWithoutBackBufferScaling) {
  struct Case {
    const char* name;
    void (*setup)(CQuad&);
    float in[2], out[2];
  };
  const Case cases[] = {
      {"identity", [](CQuad&) {}, {0.25f, 0.5f}, {0.25f, 0.5f}},
      {"scale about pivot", [](CQuad& q) { q.uvScale[0] = 2, q.uvScalePivot[0] = 0.5f; }, {1, 0}, {1.5f, 0}},
      {"quarter turn", [](CQuad& q) { q.uvAngle = kPi / 2; }, {1, 0}, {0, 1}},
      {"quarter turn about a pivot",
       [](CQuad& q) { q.uvAngle = kPi / 2, q.uvRotationPivot[0] = q.uvRotationPivot[1] = 0.5f; }, {1, 0.5f},
       {0.5f, 1}},
      {"offset last", [](CQuad& q) { q.uvScale[1] = 2, q.uvOffset[1] = 0.25f; }, {0, 0.5f}, {0, 1.25f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Sizes s(100, 50, 200, 100);
    CQuad q;
    q.device = &s.d;
    q.uvs[0][0] = c.in[0];
    q.uvs[0][1] = c.in[1];
    c.setup(q);
    q.Update();
    EXPECT_NEAR(q.drawState.uvs[0][0], c.out[0], 1e-5);
    EXPECT_NEAR(q.drawState.uvs[0][1], c.out[1], 1e-5);
  }
}

// Post effect numbers name a pixel shader. The 13 and -1 rows show that values outside the table
// fall back to QUAD_DEFAULT, and the vertex shader stays QUAD_DEFAULT throughout. The second half
// shows drawState is a snapshot: fields changed after Update do not reach it until the next
// Update.
TEST(QuadUpdate, PostEffectNamesThePixelShaderAndDrawUsesTheLastUpdate) {
  const std::pair<int, const wchar_t*> cases[] = {
      {0, L"QUAD_DEFAULT"}, {1, L"QUAD_NEGA"},     {2, L"QUAD_MONO"},    {7, L"QUAD_BRIGHT"},
      {8, L"QUAD_TONEMAP"}, {12, L"QUAD_COMBINED"}, {13, L"QUAD_DEFAULT"}, {-1, L"QUAD_DEFAULT"},
  };
  for (const auto& [effect, name] : cases) {
    CQuad q;
    q.postEffect = effect;
    q.Update();
    EXPECT_EQ(q.drawState.pixelShaderName, name) << effect;
    EXPECT_EQ(q.drawState.vertexShaderName, L"QUAD_DEFAULT");
  }
  CQuad q;
  q.contrast = 2;
  q.display.c28[0] = 0.5f;
  q.diffuse[3] = 0x80FF0000u;
  q.Update();
  q.contrast = 3;
  q.display.c28[0] = 0.25f;
  EXPECT_EQ(q.drawState.contrast, 2);
  EXPECT_EQ(q.drawState.display.c28[0], 0.5f);
  EXPECT_EQ(q.drawState.diffuse[3], 0x80FF0000u);
}

// The corners 10.9..30.5 by 20.9..40.5 truncate to the rectangle 10..30 by 20..40, left and top
// inclusive, right and bottom exclusive. So (10,20) is in, while (30,25), (15,40), a NaN x and a
// huge x are out.
TEST(QuadHitTest, TruncatedRectangleWithLeftTopInsideRightBottomOutside) {
  const float corners[8] = {10.9f, 20.9f, 30.5f, 20.9f, 10.9f, 40.5f, 30.5f, 40.5f};
  struct Case {
    float x, y;
    bool in;
  };
  const Case cases[] = {
      {10, 20, true},   {29.9f, 39.9f, true}, {30, 25, false}, {9.99f, 25, false}, {15, 40, false},
      {15, 39.99f, true}, {-0.5f, 25, false}, {std::numeric_limits<float>::quiet_NaN(), 25, false},
      {1e30f, 25, false},
  };
  for (const Case& c : cases) EXPECT_EQ(HitTestQuad(corners, c.x, c.y), c.in) << c.x << "," << c.y;
  // Rotation plays no part: only corners 0 and 3 count.
  const float skewed[8] = {0, 0, 1000, -1000, -1000, 1000, 10, 10};
  // Corner 0 at (0,0) and corner 3 at (10,10) form the box; corners 1 and 2, far away, do not
  // widen it.
  EXPECT_TRUE(HitTestQuad(skewed, 5, 5));
  EXPECT_FALSE(HitTestQuad(skewed, 50, 5));
  // Out-of-range corners saturate instead of wrapping.
  const float huge[8] = {-1e30f, -1e30f, 0, 0, 0, 0, 1e30f, 1e30f};
  // With the corners saturated the box spans the whole range, so a point far from the origin still
  // lies inside.
  EXPECT_TRUE(HitTestQuad(huge, 123456, -654321));
}

// Each channel is scaled by 255, truncated, and only its low 8 bits are kept. So 0.5 gives 127
// (0x7F), 0.999 gives 254 (0xFE), 0.004 gives 1, 0.25 gives 63 (0x3F), and 1.5 gives 382, whose
// low byte is 0x7E. NaN channels come out as 0.
TEST(QuadColour, ColorArgbTruncatesEachChannel) {
  struct Case {
    float a, r, g, b;
    D3DCOLOR want;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const Case cases[] = {
      {1, 0.5f, 0, 1, 0xFF7F00FFu},
      {0, 0, 0, 0, 0},
      {1, 1, 1, 1, 0xFFFFFFFFu},
      {0.999f, 0.004f, 0.5f, 0.25f, 0xFE017F3Fu},
      {-0.001f, 0, 0, 0, 0},        // -0.255 truncates to 0
      {1.5f, 0, 0, 0, 0x7E000000u},  // 382: its low 8 bits
      {nan, nan, 1, 0, 0x0000FF00u},
      {1e30f, 0, 0, 0, 0xFF000000u},  // saturates to INT32_MAX, low bits 0xFF
  };
  for (const Case& c : cases) EXPECT_EQ(ColorArgb(c.a, c.r, c.g, c.b), c.want) << c.a << " " << c.r;
}

TEST(QuadConstants, Float4EqualComparesEveryComponent) {
  const float a[4] = {1, 2, 3, 4}, b[4] = {1, 2, 3, 5};
  EXPECT_TRUE(Float4Equal(a, a));
  EXPECT_FALSE(Float4Equal(a, b));
}

// ---- With a device -------------------------------------------------------

// A lockable texture of `w` x `h` filled by `texel(x, y)` (ARGB).
template <class F>
void MakeTexture(CDevice& d, const std::wstring& name, UINT w, UINT h, F texel) {
  // Dynamic usage makes the texture lockable; a lock with no rect covers the whole top level.
  ASSERT_TRUE(d.CreateTexture(name, w, h, D3DUSAGE_DYNAMIC));
  IDirect3DTexture9* t = d.GetTexture(name);
  D3DLOCKED_RECT lr{};
  ASSERT_EQ(t->LockRect(0, &lr, nullptr, 0), D3D_OK);
  // Rows are addressed by Pitch, which may be wider than w * 4 bytes.
  for (UINT y = 0; y < h; ++y) {
    auto* row = reinterpret_cast<D3DCOLOR*>(static_cast<BYTE*>(lr.pBits) + y * lr.Pitch);
    for (UINT x = 0; x < w; ++x) row[x] = texel(x, y);
  }
  ASSERT_EQ(t->UnlockRect(0), D3D_OK);
}

// Reads the back buffer as ARGB words, row by row, returning its width and height through w and h.
std::vector<D3DCOLOR> BackBuffer(CDevice& d, UINT& w, UINT& h) {
  std::vector<D3DCOLOR> px;
  IDirect3DSurface9* bb = nullptr;
  EXPECT_EQ(d.device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &bb), D3D_OK);
  EXPECT_EQ(plat::d3d9::ReadSurface(bb, px, w, h), D3D_OK);
  bb->Release();
  return px;
}

// Two opaque colours alternate on every texel, so any shift, stretch or filtering by one texel
// shows up as a wrong pixel.
D3DCOLOR Checker(UINT x, UINT y) { return ((x + y) & 1) ? 0xFF20C040u : 0xFFE08010u; }

// Compares all four bytes, alpha included, each within the tolerance.
bool Near(D3DCOLOR a, D3DCOLOR b, int tolerance) {
  for (int s = 0; s < 32; s += 8) {
    if (std::abs(int((a >> s) & 0xFF) - int((b >> s) & 0xFF)) > tolerance) return false;
  }
  return true;
}

TEST(QuadDevice, FitToTextureAndSourceRectUseTheUsedArea) {
  EffectDevice fx(fxtest::DemoMembers());
  ASSERT_TRUE(fx.created) << fx.Log();
  CDevice& d = *fx.device;
  ASSERT_TRUE(d.CreateTexture(L"pic", 640, 480, 0));  // stored as 1024 x 512
  CQuad q;
  ASSERT_TRUE(q.Init(L"pic", &d));
  EXPECT_TRUE(q.shadersUsable);
  const float wantCorners[4][2] = {{0, 0}, {640, 0}, {0, 480}, {640, 480}};
  const float wantUvs[4][2] = {{0, 0}, {0.625f, 0}, {0, 0.9375f}, {0.625f, 0.9375f}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_FLOAT_EQ(q.corners[i][0], wantCorners[i][0]) << i;
    EXPECT_FLOAT_EQ(q.corners[i][1], wantCorners[i][1]) << i;
    EXPECT_FLOAT_EQ(q.uvs[i][0], wantUvs[i][0]) << i;
    EXPECT_FLOAT_EQ(q.uvs[i][1], wantUvs[i][1]) << i;
  }
  q.SetSourceRect(RECT{256, 128, 512, 256});
  EXPECT_FLOAT_EQ(q.uvs[0][0], 0.25f);
  EXPECT_FLOAT_EQ(q.uvs[0][1], 0.25f);
  EXPECT_FLOAT_EQ(q.uvs[3][0], 0.5f);
  EXPECT_FLOAT_EQ(q.uvs[3][1], 0.5f);
  EXPECT_FLOAT_EQ(q.corners[3][0], 640);  // corners untouched
  // A name that is not loaded changes nothing.
  q.SetTexture(L"absent");
  EXPECT_EQ(q.textureName, L"absent");
  EXPECT_FLOAT_EQ(q.uvs[3][0], 0.5f);
  // After an unknown name the source rect is ignored as well; the uvs keep the values from the
  // last loaded texture.
  q.SetSourceRect(RECT{0, 0, 1, 1});
  EXPECT_FLOAT_EQ(q.uvs[3][0], 0.5f);
}

// A second quad with identical settings must issue no state calls after the first has drawn. Each
// single change must cost exactly one call of its own kind.
TEST(QuadDevice, StateCacheSkipsUnchangedStateAndNoticesReloads) {
  EffectDevice fx(fxtest::DemoMembers());
  ASSERT_TRUE(fx.created) << fx.Log();
  CDevice& d = *fx.device;
  MakeTexture(d, L"a", 8, 8, Checker);
  CQuad first, second;
  first.Init(L"a", &d);
  second.Init(L"a", &d);
  // Both quads are updated before drawing, because Draw uses the state from the last Update.
  first.Update();
  second.Update();
  const Call stateCalls[] = {Call::SetTexture, Call::SetVertexShader, Call::SetPixelShader,
                             Call::SetVertexDeclaration, Call::SetPixelShaderConstantF, Call::SetFVF};
  auto stateCount = [&] {
    int n = 0;
    for (Call c : stateCalls) n += plat::d3d9::CallCount(c);
    return n;
  };
  d.BeginFrame();
  // Counts are reset after BeginFrame, so only the draw's own calls are counted.
  plat::d3d9::ResetCallCounts();
  first.Draw();
  // texture, shaders, declaration, c27-c31
  EXPECT_EQ(plat::d3d9::CallCount(Call::SetTexture), 1);
  EXPECT_EQ(plat::d3d9::CallCount(Call::SetVertexShader), 1);
  EXPECT_EQ(plat::d3d9::CallCount(Call::SetPixelShader), 1);
  EXPECT_EQ(plat::d3d9::CallCount(Call::SetVertexDeclaration), 1);
  // One constant call per register, c27 through c31.
  EXPECT_EQ(plat::d3d9::CallCount(Call::SetPixelShaderConstantF), 5);
  plat::d3d9::ResetCallCounts();
  second.Draw();
  EXPECT_EQ(stateCount(), 0);
  EXPECT_EQ(plat::d3d9::CallCount(Call::DrawIndexedPrimitiveUP), 1);

  struct Change {
    const char* name;
    void (*apply)(CQuad&);
    Call call;
  };
  const Change changes[] = {
      {"contrast", [](CQuad& q) { q.contrast = 1.5f; }, Call::SetPixelShaderConstantF},
      {"saturation", [](CQuad& q) { q.saturation = 0.5f; }, Call::SetPixelShaderConstantF},
      {"one c28 float", [](CQuad& q) { q.display.c28[2] = 0.5f; }, Call::SetPixelShaderConstantF},
      {"one c27 float", [](CQuad& q) { q.display.c27[3] = 0.5f; }, Call::SetPixelShaderConstantF},
      {"filter", [](CQuad& q) { q.postEffect = 1; }, Call::SetPixelShader},
      {"stage-1 texture", [](CQuad& q) { q.display.texture1 = L"a"; }, Call::SetTexture},
  };
  for (const Change& c : changes) {
    SCOPED_TRACE(c.name);
    CQuad q;
    q.Init(L"a", &d);
    // Drawing `second` puts the device back in the default state, so the one counted call comes
    // only from q's change.
    second.Draw();  // back to the defaults
    c.apply(q);
    q.Update();
    plat::d3d9::ResetCallCounts();
    q.Draw();
    // Exactly one state call in all, and of the expected kind. E.g. changing one c28 float resends
    // only constants, never the shaders or the texture.
    EXPECT_EQ(stateCount(), 1);
    EXPECT_EQ(plat::d3d9::CallCount(c.call), 1);
  }
  second.Draw();

  // The same name now standing for another texture is bound again.
  ASSERT_TRUE(d.UnloadTexture(L"a"));
  MakeTexture(d, L"a", 8, 8, Checker);
  plat::d3d9::ResetCallCounts();
  second.Draw();
  // The name is unchanged but the texture object behind it is new, and the cache binds it again.
  EXPECT_EQ(plat::d3d9::CallCount(Call::SetTexture), 1);
  EXPECT_EQ(stateCount(), 1);
  d.device->EndScene();
}

// Draws one 16 x 16 quad of `texture` at (x, y) and reads the back buffer.
struct Frame {
  std::vector<D3DCOLOR> px;
  UINT w = 0, h = 0;
  D3DCOLOR At(UINT x, UINT y) const { return px[y * w + x]; }
};

// The position goes through Update before drawing, because Draw uses the last updated state.
Frame DrawOne(CDevice& d, CQuad& q, float x = 0, float y = 0) {
  q.position[0] = x;
  q.position[1] = y;
  q.Update();
  d.BeginFrame();
  q.Draw();
  d.device->EndScene();
  Frame f;
  f.px = BackBuffer(d, f.w, f.h);
  return f;
}

// Without the quad effect sources the quad falls back (shadersUsable false) and must still draw
// the same pixels. The whole 64 x 32 back buffer is compared.
TEST(QuadPixels, CheckerboardReproducesItsTexelsOnBothPaths) {
  struct Case {
    const char* name;
    bool withQuadEffects;
  };
  const Case cases[] = {{"compiled effects", true}, {"without quad effects", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The id.txt member keeps the archive non-empty when no HLSL sources are added.
    std::vector<PacSourceMember> members = {{"Res\\id.txt", {'x'}}};
    if (c.withQuadEffects) members = fxtest::DemoMembers();
    EffectDevice fx(members);
    ASSERT_TRUE(fx.created) << fx.Log();
    CDevice& d = *fx.device;
    MakeTexture(d, L"checker", 16, 16, Checker);
    CQuad q;
    q.Init(L"checker", &d);
    EXPECT_EQ(q.shadersUsable, c.withQuadEffects);
    // Falling back is said once per device, not once per quad.
    CQuad another;
    another.Init(L"checker", &d);
    EXPECT_EQ(fx.LogLines(), c.withQuadEffects ? 0 : 1) << fx.Log();
    Frame f = DrawOne(d, q, 5, 3);
    ASSERT_EQ(f.w, 64u);
    int wrong = 0;
    for (UINT y = 0; y < 32; ++y) {
      for (UINT x = 0; x < 64; ++x) {
        // The 16 x 16 quad at (5,3) covers x 5..20 and y 3..18, one pixel per texel.
        bool inside = x >= 5 && x < 21 && y >= 3 && y < 19;
        // Pixels outside the quad expect the clear colour; only RGB is compared, so its alpha does
        // not matter.
        D3DCOLOR want = inside ? Checker(x - 5, y - 3) : (d.clearColor | 0xFF000000u);
        if ((f.At(x, y) & 0xFFFFFF) != (want & 0xFFFFFF)) {
          // Only the first four mismatches are reported, while `wrong` still counts them all.
          if (++wrong < 5) ADD_FAILURE() << x << "," << y << " " << std::hex << f.At(x, y) << " want " << want;
        }
      }
    }
    EXPECT_EQ(wrong, 0);
  }
}

// The same checker is drawn into a 64 x 32 render-target texture instead of the back buffer. The
// saved render target, depth stencil and viewport are put back before EndScene, then the texture
// is read back and compared.
TEST(QuadPixels, CheckerboardReproducesItsTexelsInTheScreenRenderTarget) {
  EffectDevice fx(fxtest::DemoMembers());
  ASSERT_TRUE(fx.created) << fx.Log();
  CDevice& d = *fx.device;
  MakeTexture(d, L"checker", 16, 16, Checker);
  ASSERT_TRUE(d.CreateTexture(L"DefaultRenderTargetTex", 64, 32, D3DUSAGE_RENDERTARGET));
  CQuad q;
  q.Init(L"checker", &d);
  q.position[0] = 9;
  q.position[1] = 2;
  q.Update();
  d.device->BeginScene();
  d.clearColor = 0xFF000000u;
  d.BeginRenderTarget(d.GetTexture(L"DefaultRenderTargetTex"), nullptr, nullptr);
  q.Draw();
  d.device->SetRenderTarget(0, d.savedRenderTarget);
  d.device->SetDepthStencilSurface(d.savedDepthStencil);
  d.device->SetViewport(&d.savedViewport);
  d.device->EndScene();
  std::vector<D3DCOLOR> px;
  UINT w = 0, h = 0;
  ASSERT_EQ(plat::d3d9::ReadTexture(d.GetTexture(L"DefaultRenderTargetTex"), px, w, h), D3D_OK);
  ASSERT_EQ(w, 64u);
  int wrong = 0;
  for (UINT y = 0; y < 32; ++y) {
    for (UINT x = 0; x < 64; ++x) {
      bool inside = x >= 9 && x < 25 && y >= 2 && y < 18;
      D3DCOLOR want = inside ? Checker(x - 9, y - 2) : 0;
      if ((px[y * w + x] & 0xFFFFFF) != (want & 0xFFFFFF) && ++wrong < 5) {
        ADD_FAILURE() << x << "," << y << " " << std::hex << px[y * w + x] << " want " << want;
      }
    }
  }
  EXPECT_EQ(wrong, 0);
}

// One flat 200, 100, 50 texture is drawn at (8,8) with one setting changed per row, and the pixel
// at (15,15), inside the quad, is checked. E.g. negative gives 255 - 200 = 55 (0x37), 155 and 205.
// Saturation 0 gives 0.299*200 + 0.587*100 + 0.114*50 = 124 (0x7C). Half alpha over black gives
// about 100, 50 and 25 (0x64, 0x32, 0x19).
TEST(QuadPixels, FiltersAndMultipliersChangeAKnownPixel) {
  EffectDevice fx(fxtest::DemoMembers());
  ASSERT_TRUE(fx.created) << fx.Log();
  CDevice& d = *fx.device;
  const D3DCOLOR base = 0xFFC86432u;  // 200, 100, 50
  MakeTexture(d, L"flat", 16, 16, [&](UINT, UINT) { return base; });
  MakeTexture(d, L"blue", 16, 16, [](UINT, UINT) { return 0xFF0000FFu; });
  MakeTexture(d, L"mask", 16, 16, [](UINT, UINT) { return 0xFFFF0000u; });
  struct Case {
    const char* name;
    void (*setup)(CQuad&);
    bool (*check)(D3DCOLOR);
  };
  const Case cases[] = {
      {"plain", [](CQuad&) {}, [](D3DCOLOR c) { return Near(c, 0xFFC86432u, 2); }},
      {"negative inverts", [](CQuad& q) { q.postEffect = 1; }, [](D3DCOLOR c) { return Near(c, 0xFF379BCDu, 2); }},
      {"mono equalises", [](CQuad& q) { q.postEffect = 2; },
       [](D3DCOLOR c) {
         // Allows one step between channels and expects a grey near the base colour's luminance of
         // about 124.
         int R = (c >> 16) & 0xFF, G = (c >> 8) & 0xFF, B = c & 0xFF;
         return std::abs(R - G) <= 1 && std::abs(G - B) <= 1 && R > 100 && R < 140;
       }},
      {"sepia warms a grey", [](CQuad& q) { q.postEffect = 3; },
       [](D3DCOLOR c) { return ((c >> 16) & 0xFF) > ((c >> 8) & 0xFF) && ((c >> 8) & 0xFF) > (c & 0xFF); }},
      {"blur keeps a flat picture", [](CQuad& q) { q.postEffect = 6; },
       [](D3DCOLOR c) { return Near(c, 0xFFC86432u, 3); }},
      {"c28 tints red", [](CQuad& q) { q.display.c28[0] = 0.5f; },
       [](D3DCOLOR c) { return Near(c, 0xFF646432u, 2); }},
      {"diffuse tints", [](CQuad& q) { q.diffuse[0] = q.diffuse[1] = q.diffuse[2] = q.diffuse[3] = 0xFF00FF00u; },
       [](D3DCOLOR c) { return Near(c, 0xFF006400u, 2); }},
      {"specular adds", [](CQuad& q) { q.specular[0] = q.specular[1] = q.specular[2] = q.specular[3] = 0x00000020u; },
       [](D3DCOLOR c) { return Near(c, 0xFFC86452u, 2); }},
      {"contrast 0 is mid grey", [](CQuad& q) { q.contrast = 0; }, [](D3DCOLOR c) { return Near(c, 0xFF808080u, 2); }},
      {"saturation 0 is the luminance", [](CQuad& q) { q.saturation = 0; },
       [](D3DCOLOR c) { return Near(c, 0xFF7C7C7Cu, 2); /* 0.299 R + 0.587 G + 0.114 B */ }},
      {"c27 multiplies green", [](CQuad& q) { q.display.c27[1] = 0.5f; },
       [](D3DCOLOR c) { return Near(c, 0xFFC83232u, 2); }},
      {"stage 1 lays its texture over", [](CQuad& q) { q.postEffect = 11, q.display.texture1 = L"blue"; },
       [](D3DCOLOR c) { return Near(c, 0xFF0000FFu, 2); }},
      {"stage 2 masks stage 1 in", [](CQuad& q) {
         q.postEffect = 12, q.display.texture1 = L"blue", q.display.texture2 = L"mask";
       },
       [](D3DCOLOR c) { return Near(c, 0xFF0000FFu, 2); }},
      {"no stage-2 texture reads black: no mask", [](CQuad& q) { q.postEffect = 12, q.display.texture1 = L"blue"; },
       [](D3DCOLOR c) { return Near(c, 0xFFC86432u, 2); }},
      {"half alpha blends over the clear colour",
       [](CQuad& q) { q.diffuse[0] = q.diffuse[1] = q.diffuse[2] = q.diffuse[3] = 0x80FFFFFFu; },
       [](D3DCOLOR c) { return Near(c, 0xFF643219u, 3); }},
  };
  // A black clear colour, so the half-alpha row and the outside pixel are measured against zero.
  d.clearColor = 0xFF000000u;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CQuad q;
    q.Init(L"flat", &d);
    c.setup(q);
    Frame f = DrawOne(d, q, 8, 8);
    D3DCOLOR got = f.At(15, 15);
    EXPECT_TRUE(c.check(got)) << std::hex << got;
    EXPECT_EQ(f.At(40, 20) & 0xFFFFFF, 0u);  // outside the quad
  }
}

}  // namespace
