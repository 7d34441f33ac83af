// The Direct3D layer itself, drawing for real on an offscreen OpenGL
// context: pixels, targets, states across resets, creation rules.
#include <gtest/gtest.h>

#include "DefaultStateTable.h"
#include "GfxTestSupport.h"
#include "TestProgram.h"
#include "D3D9Ext.h"
#include "D3DX9.h"

#include <GL/glcorearb.h>
#include <SDL.h>

namespace {

using namespace gfxtest;

struct RhwVertex {
  float x, y, z, rhw;
  D3DCOLOR diffuse, specular;
  float u, v;
};
constexpr DWORD kRhwFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX1;
static_assert(sizeof(RhwVertex) == 32 && kRhwFvf == 0x1C4);

// A screen rectangle of texels, drawn the way the quads draw: corners half a
// pixel up and left, corner order top-left, top-right, bottom-left,
// bottom-right, triangles 0-2-1 and 1-2-3.
HRESULT DrawQuad(IDirect3DDevice9* d, float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1,
                 D3DCOLOR diffuse = 0xFFFFFFFF, bool reversed = false) {
  RhwVertex v[4] = {{x0 - 0.5f, y0 - 0.5f, 0, 1, diffuse, 0, u0, v0},
                    {x1 - 0.5f, y0 - 0.5f, 0, 1, diffuse, 0, u1, v0},
                    {x0 - 0.5f, y1 - 0.5f, 0, 1, diffuse, 0, u0, v1},
                    {x1 - 0.5f, y1 - 0.5f, 0, 1, diffuse, 0, u1, v1}};
  const WORD forward[6] = {0, 2, 1, 1, 2, 3}, backward[6] = {0, 1, 2, 1, 3, 2};
  d->SetFVF(kRhwFvf);
  return d->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 4, 2, reversed ? backward : forward, D3DFMT_INDEX16, v,
                                   sizeof(RhwVertex));
}

IDirect3DTexture9* LoadPattern(IDirect3DDevice9* d, std::uint32_t w, std::uint32_t h, DWORD filter,
                               UINT texW = D3DX_DEFAULT, UINT texH = D3DX_DEFAULT) {
  auto png = EncodePng(w, h, Pattern(w, h, false));
  IDirect3DTexture9* t = nullptr;
  EXPECT_EQ(D3DXCreateTextureFromFileInMemoryEx(d, png.data(), UINT(png.size()), texW, texH, 1, 0, D3DFMT_UNKNOWN,
                                                D3DPOOL_DEFAULT, filter, D3DX_DEFAULT, 0, nullptr, nullptr, &t),
            S_OK);
  return t;
}

class Layer : public ::testing::TestWithParam<bool> {
 protected:
  bool ex() const { return GetParam(); }
};

// Clearing touches the viewport only, and a viewport outside the target is
// refused.
TEST_P(Layer, ClearStaysInsideTheViewport) {
  TestDevice t(ex(), 32, 16);
  IDirect3DDevice9* d = t.device;
  ASSERT_EQ(d->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FF, 1.0f, 0), S_OK);
  D3DVIEWPORT9 vp{10, 5, 12, 6, 0.0f, 1.0f};
  ASSERT_EQ(d->SetViewport(&vp), S_OK);
  ASSERT_EQ(d->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFF0000, 1.0f, 0), S_OK);
  D3DRECT partly{0, 0, 12, 7};  // overlaps the viewport's corner only
  ASSERT_EQ(d->Clear(1, &partly, D3DCLEAR_TARGET, 0xFF00FF00, 1.0f, 0), S_OK);
  auto px = t.BackBuffer();
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 32; ++x) {
      bool inVp = x >= 10 && x < 22 && y >= 5 && y < 11;
      bool inRect = inVp && x < 12 && y < 7;
      D3DCOLOR want = inRect ? 0xFF00FF00 : inVp ? 0xFFFF0000 : 0xFF0000FF;
      ASSERT_EQ(px[y * 32 + x], want) << x << "," << y;
    }
  }
  D3DVIEWPORT9 outside{20, 5, 13, 6, 0.0f, 1.0f};
  EXPECT_EQ(d->SetViewport(&outside), D3DERR_INVALIDCALL);
  D3DVIEWPORT9 badDepth{0, 0, 4, 4, 0.0f, 1.5f};
  EXPECT_EQ(d->SetViewport(&badDepth), D3DERR_INVALIDCALL);
  // Clearing depth without a depth buffer is an error, as in Direct3D.
  EXPECT_EQ(d->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0), D3DERR_INVALIDCALL);
}

// An image drawn texel for pixel comes back exactly, with linear filtering
// on: no half-pixel smear, no flip, into the back buffer and into a render
// target texture, and again when the render target is drawn.
TEST_P(Layer, OneToOneImageRoundTrip) {
  TestDevice t(ex(), 64, 48);
  IDirect3DDevice9* d = t.device;
  SetDefaultStateTable(d);
  constexpr std::uint32_t kImgW = 40, kImgH = 20;
  std::vector<std::uint8_t> pattern = Pattern(kImgW, kImgH, false);
  IDirect3DTexture9* image = LoadPattern(d, kImgW, kImgH, D3DX_FILTER_NONE);
  ASSERT_NE(image, nullptr);
  D3DSURFACE_DESC desc{};
  image->GetLevelDesc(0, &desc);
  ASSERT_EQ(desc.Width, 64u);
  ASSERT_EQ(desc.Height, 32u);

  IDirect3DTexture9* rt = nullptr;
  ASSERT_EQ(D3DXCreateTexture(d, 64, 64, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &rt), S_OK);
  IDirect3DSurface9* rtLevel = nullptr;
  rt->GetSurfaceLevel(0, &rtLevel);
  IDirect3DSurface9* backBuffer = nullptr;
  d->GetRenderTarget(0, &backBuffer);

  ASSERT_EQ(d->BeginScene(), S_OK);
  // Into the render target at (3, 2).
  ASSERT_EQ(d->SetRenderTarget(0, rtLevel), S_OK);
  d->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
  d->SetTexture(0, image);
  ASSERT_EQ(DrawQuad(d, 3, 2, 3 + kImgW, 2 + kImgH, 0, 0, kImgW / 64.0f, kImgH / 32.0f), S_OK);
  // The back buffer gets the image at (1, 1), then the render target's
  // picture below it at (0, 24).
  ASSERT_EQ(d->SetRenderTarget(0, backBuffer), S_OK);
  d->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
  ASSERT_EQ(DrawQuad(d, 1, 1, 1 + kImgW, 1 + kImgH, 0, 0, kImgW / 64.0f, kImgH / 32.0f), S_OK);
  d->SetTexture(0, rt);
  ASSERT_EQ(DrawQuad(d, 0, 24, 64, 48, 0, 0, 1.0f, 24 / 64.0f), S_OK);
  ASSERT_EQ(d->EndScene(), S_OK);

  std::vector<D3DCOLOR> target;
  UINT w = 0, h = 0;
  ASSERT_EQ(plat::d3d9::ReadSurface(rtLevel, target, w, h), S_OK);
  auto bb = t.BackBuffer();
  for (std::uint32_t y = 0; y < kImgH; ++y) {
    for (std::uint32_t x = 0; x < kImgW; ++x) {
      D3DCOLOR want = Argb(&pattern[(y * kImgW + x) * 4]);
      ASSERT_EQ(target[(y + 2) * 64 + x + 3], want) << "render target " << x << "," << y;
      ASSERT_EQ(bb[(y + 1) * 64 + x + 1], want) << "back buffer " << x << "," << y;
      ASSERT_EQ(bb[(y + 2 + 24) * 64 + x + 3], want) << "render target drawn " << x << "," << y;
    }
  }
  EXPECT_EQ(target[0], 0u);
  EXPECT_EQ(bb[0], 0xFF000000u);
  rtLevel->Release();
  backBuffer->Release();
  rt->Release();
  image->Release();
}

// The quads' corner order is visible with the player's cull mode and is
// the one culled by the opposite mode.
TEST_P(Layer, CullModesFollowScreenWinding) {
  struct Case {
    DWORD cull;
    bool reversed;
    bool visible;
  };
  const Case cases[] = {{D3DCULL_CW, false, true},  {D3DCULL_CW, true, false}, {D3DCULL_CCW, false, false},
                        {D3DCULL_CCW, true, true}, {D3DCULL_NONE, false, true}, {D3DCULL_NONE, true, true}};
  TestDevice t(ex(), 16, 16);
  IDirect3DDevice9* d = t.device;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "cull " << c.cull << (c.reversed ? " reversed" : ""));
    d->SetRenderState(D3DRS_CULLMODE, c.cull);
    d->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    d->BeginScene();
    d->SetTexture(0, nullptr);
    ASSERT_EQ(DrawQuad(d, 4, 4, 12, 12, 0, 0, 1, 1, 0xFF20C040, c.reversed), S_OK);
    d->EndScene();
    EXPECT_EQ(t.BackBuffer()[8 * 16 + 8], c.visible ? 0xFF20C040u : 0xFF000000u);
  }
}

// Texture stage 0 modulates the texture by the vertex colour, blending is
// source-alpha, and specular adds to the colour when enabled.
TEST_P(Layer, FixedFunctionStagesAndBlending) {
  TestDevice t(ex(), 8, 8);
  IDirect3DDevice9* d = t.device;
  SetDefaultStateTable(d);
  std::vector<std::uint8_t> grey(4 * 4 * 4, 0);
  for (std::size_t i = 0; i < grey.size(); i += 4) grey[i] = grey[i + 1] = grey[i + 2] = 200, grey[i + 3] = 255;
  auto png = EncodePng(4, 4, grey);
  IDirect3DTexture9* tex = nullptr;
  ASSERT_EQ(D3DXCreateTextureFromFileInMemoryEx(d, png.data(), UINT(png.size()), 0, 0, 1, 0, D3DFMT_UNKNOWN,
                                                D3DPOOL_DEFAULT, D3DX_FILTER_NONE, D3DX_DEFAULT, 0, nullptr, nullptr,
                                                &tex),
            S_OK);
  d->SetRenderState(D3DRS_SPECULARENABLE, FALSE);
  d->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FF, 1.0f, 0);
  d->BeginScene();
  d->SetTexture(0, tex);
  // Half-transparent red tint over blue.
  DrawQuad(d, 0, 0, 8, 8, 0, 0, 1, 1, D3DCOLOR_ARGB(128, 255, 0, 0));
  d->EndScene();
  D3DCOLOR p = t.BackBuffer()[4 * 8 + 4];
  EXPECT_NEAR(int((p >> 16) & 0xFF), 200 * 128 / 255, 2);
  EXPECT_NEAR(int(p & 0xFF), 255 - 128, 2);
  EXPECT_EQ((p >> 8) & 0xFF, 0u);

  // Specular adds its colour; alpha stays the texture times diffuse.
  d->SetRenderState(D3DRS_SPECULARENABLE, TRUE);
  d->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
  RhwVertex v[4] = {{-0.5f, -0.5f, 0, 1, 0xFF404040, 0x00102030, 0, 0},
                    {7.5f, -0.5f, 0, 1, 0xFF404040, 0x00102030, 1, 0},
                    {-0.5f, 7.5f, 0, 1, 0xFF404040, 0x00102030, 0, 1},
                    {7.5f, 7.5f, 0, 1, 0xFF404040, 0x00102030, 1, 1}};
  const WORD idx[6] = {0, 2, 1, 1, 2, 3};
  d->BeginScene();
  d->SetFVF(kRhwFvf);
  d->SetTexture(0, nullptr);
  ASSERT_EQ(d->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 4, 2, idx, D3DFMT_INDEX16, v, sizeof(RhwVertex)), S_OK);
  d->EndScene();
  p = t.BackBuffer()[3 * 8 + 3];
  EXPECT_EQ(p, 0xFF506070u);
  tex->Release();
}

// Plain Reset returns every state to Direct3D's defaults; ResetEx keeps
// them. Either way the new back buffer is the target and fills the viewport.
TEST_P(Layer, ResetKindsAndStates) {
  TestDevice t(ex(), 32, 16);
  IDirect3DDevice9* d = t.device;
  SetDefaultStateTable(d);
  IDirect3DTexture9* tex = nullptr;
  ASSERT_EQ(D3DXCreateTexture(d, 4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &tex), S_OK);
  d->SetTexture(0, tex);
  float c[4] = {1, 2, 3, 4};
  d->SetPixelShaderConstantF(30, c, 1);
  D3DVIEWPORT9 vp{2, 2, 4, 4, 0, 1};
  d->SetViewport(&vp);

  D3DPRESENT_PARAMETERS pp = WindowedParams(t.window.hwnd, 48, 24);
  HRESULT hr = ex() ? t.ex()->ResetEx(&pp, nullptr) : d->Reset(&pp);
  ASSERT_EQ(hr, S_OK);
  DWORD cull = 0, blend = 0, minFilter = 0, alphaOp = 0;
  d->GetRenderState(D3DRS_CULLMODE, &cull);
  d->GetRenderState(D3DRS_ALPHABLENDENABLE, &blend);
  d->GetSamplerState(0, D3DSAMP_MINFILTER, &minFilter);
  d->GetTextureStageState(0, D3DTSS_ALPHAOP, &alphaOp);
  IDirect3DBaseTexture9* bound = nullptr;
  d->GetTexture(0, &bound);
  float back[4] = {};
  d->GetPixelShaderConstantF(30, back, 1);
  if (ex()) {
    EXPECT_EQ(cull, DWORD(D3DCULL_CW));
    EXPECT_EQ(blend, DWORD(TRUE));
    EXPECT_EQ(minFilter, DWORD(D3DTEXF_LINEAR));
    EXPECT_EQ(alphaOp, DWORD(D3DTOP_MODULATE));
    EXPECT_EQ(bound, tex);
    EXPECT_EQ(back[2], 3.0f);
  } else {
    EXPECT_EQ(cull, DWORD(D3DCULL_CCW));
    EXPECT_EQ(blend, DWORD(FALSE));
    EXPECT_EQ(minFilter, DWORD(D3DTEXF_POINT));
    EXPECT_EQ(alphaOp, DWORD(D3DTOP_SELECTARG1));
    EXPECT_EQ(bound, nullptr);
    EXPECT_EQ(back[2], 0.0f);
  }
  if (bound) bound->Release();
  D3DVIEWPORT9 now{};
  d->GetViewport(&now);
  EXPECT_EQ(now.Width, 48u);
  EXPECT_EQ(now.Height, 24u);
  UINT w = 0, h = 0;
  t.BackBuffer(&w, &h);
  EXPECT_EQ(w, 48u);
  EXPECT_EQ(h, 24u);
  tex->Release();
}

// A plain reset fails while someone still holds the back buffer, as
// Direct3D's does; the holder lets go and it works.
TEST(LayerPlain, ResetRefusedWhileTheBackBufferIsHeld) {
  TestDevice t(false, 16, 16);
  IDirect3DSurface9* held = nullptr;
  t.device->GetRenderTarget(0, &held);
  D3DPRESENT_PARAMETERS pp = WindowedParams(t.window.hwnd, 16, 16);
  EXPECT_EQ(t.device->Reset(&pp), D3DERR_INVALIDCALL);
  held->Release();
  EXPECT_EQ(t.device->Reset(&pp), S_OK);
}

// Unsupported back-buffer counts are corrected in place and fail, so a
// second attempt with the same parameters succeeds.
TEST(LayerCreation, BackBufferCountIsCorrectedAndFails) {
  struct Case {
    bool ex;
    D3DSWAPEFFECT swap;
    UINT asked;
    HRESULT first;
    UINT corrected;
  };
  const Case cases[] = {{false, D3DSWAPEFFECT_DISCARD, 30, D3DERR_INVALIDCALL, 3},
                        {false, D3DSWAPEFFECT_DISCARD, 3, S_OK, 3},
                        {true, D3DSWAPEFFECT_DISCARD, 30, S_OK, 30},
                        {true, D3DSWAPEFFECT_DISCARD, 31, D3DERR_INVALIDCALL, 30},
                        {true, D3DSWAPEFFECT_COPY, 2, D3DERR_INVALIDCALL, 1},
                        {false, D3DSWAPEFFECT_DISCARD, 0, S_OK, 1}};
  plat::d3d9::SetPresentPacing(false);
  TestWindow window(16, 16);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.ex ? "9Ex " : "plain ") << c.asked);
    IDirect3D9Ex* d3d = nullptr;
    ASSERT_EQ(Direct3DCreate9Ex(D3D_SDK_VERSION, &d3d), S_OK);
    D3DPRESENT_PARAMETERS pp = WindowedParams(window.hwnd, 16, 16);
    pp.SwapEffect = c.swap;
    pp.BackBufferCount = c.asked;
    auto create = [&](IDirect3DDevice9** out) {
      if (c.ex) {
        return d3d->CreateDeviceEx(0, D3DDEVTYPE_HAL, window.hwnd, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp,
                                   nullptr, reinterpret_cast<IDirect3DDevice9Ex**>(out));
      }
      return d3d->CreateDevice(0, D3DDEVTYPE_HAL, window.hwnd, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, out);
    };
    IDirect3DDevice9* dev = nullptr;
    EXPECT_EQ(create(&dev), c.first);
    EXPECT_EQ(pp.BackBufferCount, c.corrected);
    if (!dev) {
      EXPECT_EQ(create(&dev), S_OK);
    }
    if (dev) dev->Release();
    d3d->Release();
  }
}

TEST(LayerCreation, BehaviourFlagsAndWindowAreChecked) {
  TestWindow window(16, 16);
  IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
  ASSERT_NE(d3d, nullptr);
  struct Case {
    DWORD flags;
    HWND hwnd;
    HRESULT want;
  };
  const Case cases[] = {
      {D3DCREATE_PUREDEVICE | D3DCREATE_SOFTWARE_VERTEXPROCESSING, window.hwnd, D3DERR_INVALIDCALL},
      {D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_SOFTWARE_VERTEXPROCESSING, window.hwnd, D3DERR_INVALIDCALL},
      {0, window.hwnd, D3DERR_INVALIDCALL},
      {D3DCREATE_SOFTWARE_VERTEXPROCESSING, reinterpret_cast<HWND>(std::uintptr_t(0x7777)), D3DERR_INVALIDCALL},
      {D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_PUREDEVICE, window.hwnd, S_OK},
  };
  for (const Case& c : cases) {
    D3DPRESENT_PARAMETERS pp = WindowedParams(c.hwnd, 16, 16);
    IDirect3DDevice9* dev = nullptr;
    EXPECT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, c.hwnd, c.flags, &pp, &dev), c.want) << c.flags;
    if (dev) dev->Release();
  }
  // The plain object makes no 9Ex devices.
  IDirect3D9Ex* asEx = static_cast<IDirect3D9Ex*>(d3d);
  D3DPRESENT_PARAMETERS pp = WindowedParams(window.hwnd, 16, 16);
  IDirect3DDevice9Ex* exDev = nullptr;
  EXPECT_EQ(asEx->CreateDeviceEx(0, D3DDEVTYPE_HAL, window.hwnd, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, nullptr,
                                 &exDev),
            D3DERR_INVALIDCALL);
  d3d->Release();
  plat::d3d9::ResetTestState();
}

TEST(LayerCaps, WhatTheAdapterReports) {
  IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
  ASSERT_NE(d3d, nullptr);
  D3DCAPS9 caps{};
  ASSERT_EQ(d3d->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps), S_OK);
  EXPECT_EQ(caps.VertexShaderVersion, 0xFFFE0300u);
  EXPECT_EQ(caps.PixelShaderVersion, 0xFFFF0300u);
  EXPECT_TRUE(caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT);
  EXPECT_TRUE(caps.DevCaps & D3DDEVCAPS_PUREDEVICE);
  EXPECT_TRUE(caps.Caps3 & D3DCAPS3_ALPHA_FULLSCREEN_FLIP_OR_DISCARD);
  EXPECT_TRUE(caps.PresentationIntervals & D3DPRESENT_INTERVAL_IMMEDIATE);
  EXPECT_FALSE(caps.TextureCaps & D3DPTEXTURECAPS_SQUAREONLY);
  EXPECT_GE(caps.MaxTextureWidth, 2048u);
  EXPECT_LE(caps.MaxTextureWidth, 8192u);
  EXPECT_EQ(d3d->GetDeviceCaps(1, D3DDEVTYPE_HAL, &caps), D3DERR_INVALIDCALL);

  struct Format {
    DWORD usage;
    D3DRESOURCETYPE type;
    D3DFORMAT format;
    HRESULT want;
  };
  const Format formats[] = {
      {D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, D3DFMT_D32, S_OK},
      {D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, D3DFMT_D24X8, S_OK},
      {D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, D3DFMT_A8R8G8B8, D3DERR_NOTAVAILABLE},
      {D3DUSAGE_RENDERTARGET, D3DRTYPE_TEXTURE, D3DFMT_A8R8G8B8, S_OK},
      {D3DUSAGE_RENDERTARGET, D3DRTYPE_TEXTURE, D3DFMT_A4R4G4B4, D3DERR_NOTAVAILABLE},
      {D3DUSAGE_DYNAMIC, D3DRTYPE_TEXTURE, D3DFMT_X8R8G8B8, S_OK},
  };
  for (const Format& f : formats) {
    EXPECT_EQ(d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, f.usage, f.type, f.format), f.want)
        << f.format;
  }
  EXPECT_EQ(d3d->CheckDepthStencilMatch(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8, D3DFMT_D24X8), S_OK);
  D3DDISPLAYMODE mode{};
  ASSERT_EQ(d3d->GetAdapterDisplayMode(0, &mode), S_OK);
  EXPECT_GT(mode.Width, 0u);
  EXPECT_EQ(mode.Format, D3DFMT_X8R8G8B8);
  // The 9Ex mode query insists on the record's size being filled in.
  IDirect3D9Ex* ex = nullptr;
  ASSERT_EQ(Direct3DCreate9Ex(D3D_SDK_VERSION, &ex), S_OK);
  D3DDISPLAYMODEEX modeEx{};
  EXPECT_EQ(ex->GetAdapterDisplayModeEx(0, &modeEx, nullptr), D3DERR_INVALIDCALL);
  modeEx.Size = sizeof modeEx;
  D3DDISPLAYROTATION rotation{};
  EXPECT_EQ(ex->GetAdapterDisplayModeEx(0, &modeEx, &rotation), S_OK);
  EXPECT_EQ(modeEx.Width, mode.Width);
  EXPECT_EQ(rotation, D3DDISPLAYROTATION_IDENTITY);
  EXPECT_EQ(Direct3DCreate9(31), nullptr);
  ex->Release();
  d3d->Release();
}

// The file loader leaves what the picture does not cover transparent black
// (or opaque black for a format without alpha), and scales when asked.
TEST(LayerD3dx, PaddingAndScaling) {
  TestDevice t(true, 8, 8);
  IDirect3DDevice9* d = t.device;
  constexpr std::uint32_t kImgW = 5, kImgH = 3;
  std::vector<std::uint8_t> pattern = Pattern(kImgW, kImgH, true);
  for (bool alpha : {true, false}) {
    SCOPED_TRACE(alpha ? "alpha" : "no alpha");
    auto png = EncodePng(kImgW, kImgH, pattern, alpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB);
    IDirect3DTexture9* tex = nullptr;
    ASSERT_EQ(D3DXCreateTextureFromFileInMemoryEx(d, png.data(), UINT(png.size()), 8, 4, 1, 0, D3DFMT_UNKNOWN,
                                                  D3DPOOL_DEFAULT, D3DX_FILTER_NONE, D3DX_DEFAULT, 0, nullptr,
                                                  nullptr, &tex),
              S_OK);
    D3DSURFACE_DESC desc{};
    tex->GetLevelDesc(0, &desc);
    EXPECT_EQ(desc.Format, alpha ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8);
    std::vector<D3DCOLOR> texels;
    UINT w = 0, h = 0;
    ASSERT_EQ(plat::d3d9::ReadTexture(tex, texels, w, h), S_OK);
    ASSERT_EQ(w, 8u);
    ASSERT_EQ(h, 4u);
    for (UINT y = 0; y < h; ++y) {
      for (UINT x = 0; x < w; ++x) {
        D3DCOLOR want = (x < kImgW && y < kImgH) ? Argb(&pattern[(y * kImgW + x) * 4]) : 0;
        if (!alpha) want |= 0xFF000000u;
        ASSERT_EQ(texels[y * w + x], want) << x << "," << y;
      }
    }
    tex->Release();
  }
  // Scaled to fit: a two-colour picture keeps its halves.
  std::vector<std::uint8_t> halves(16 * 16 * 4, 255);
  for (std::uint32_t y = 0; y < 16; ++y) {
    for (std::uint32_t x = 0; x < 16; ++x) {
      std::uint8_t* p = &halves[(y * 16 + x) * 4];
      p[0] = x < 8 ? 255 : 0, p[1] = 0, p[2] = x < 8 ? 0 : 255;
    }
  }
  auto png = EncodePng(16, 16, halves);
  IDirect3DTexture9* tex = nullptr;
  ASSERT_EQ(D3DXCreateTextureFromFileInMemoryEx(d, png.data(), UINT(png.size()), 8, 8, 1, 0, D3DFMT_UNKNOWN,
                                                D3DPOOL_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr, nullptr,
                                                &tex),
            S_OK);
  std::vector<D3DCOLOR> texels;
  UINT w = 0, h = 0;
  plat::d3d9::ReadTexture(tex, texels, w, h);
  EXPECT_EQ(texels[4 * 8 + 0], 0xFFFF0000u);
  EXPECT_EQ(texels[4 * 8 + 7], 0xFF0000FFu);
  tex->Release();
  // Size 0 means 1.
  ASSERT_EQ(D3DXCreateTexture(d, 0, 0, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &tex), S_OK);
  D3DSURFACE_DESC desc{};
  tex->GetLevelDesc(0, &desc);
  EXPECT_EQ(desc.Width, 1u);
  EXPECT_EQ(desc.Height, 1u);
  tex->Release();
}

// The file loader's texels are the samples a PNG stores: no gamma step for
// a gAMA chunk, none for a 16-bit file without one, whose samples keep
// their high byte.
TEST(LayerD3dx, PngTexelsAreTheStoredSamples) {
  TestDevice t(true, 8, 8);
  IDirect3DDevice9* d = t.device;
  constexpr std::uint32_t kSide = 4;
  const std::vector<std::uint8_t> pattern = Pattern(kSide, kSide, true);
  for (bool wide : {false, true}) {
    SCOPED_TRACE(wide ? "16-bit RGB, no gAMA" : "8-bit RGBA, gAMA 1.0");
    PngSpec spec;
    spec.width = spec.height = kSide;
    spec.colourType = wide ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGB_ALPHA;
    spec.bitDepth = wide ? 16 : 8;
    spec.gamma = wide ? 0 : 1.0;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
      if (!wide) {
        spec.samples.push_back(pattern[i]);
      } else if (i % 4 != 3) {
        // A low byte unlike the high one, so rounding to the nearest 8-bit level would differ.
        spec.samples.push_back(std::uint16_t(pattern[i] << 8 | (0xFF - pattern[i])));
      }
    }
    const std::vector<std::uint8_t> png = WritePng(spec);
    IDirect3DTexture9* tex = nullptr;
    ASSERT_EQ(
        D3DXCreateTextureFromFileInMemoryEx(d, png.data(), UINT(png.size()), 0, 0, 1, 0, D3DFMT_UNKNOWN,
                                            D3DPOOL_DEFAULT, D3DX_FILTER_NONE, D3DX_DEFAULT, 0, nullptr, nullptr, &tex),
        S_OK);
    std::vector<D3DCOLOR> texels;
    UINT w = 0, h = 0;
    ASSERT_EQ(plat::d3d9::ReadTexture(tex, texels, w, h), S_OK);
    ASSERT_EQ(w, kSide);
    ASSERT_EQ(h, kSide);
    for (std::uint32_t i = 0; i < kSide * kSide; ++i) {
      const D3DCOLOR want = Argb(&pattern[i * 4]) | (wide ? 0xFF000000u : 0u);
      ASSERT_EQ(texels[i], want) << i % kSide << "," << i / kSide;
    }
    tex->Release();
  }
}

// A dynamic texture's texels live only in the GL texture between locks (a
// game keeps thousands of text textures); a lock that does not discard
// still starts from what the texture holds.
TEST(LayerTextures, DynamicKeepsNoCopyBetweenLocks) {
  TestDevice t(false, 8, 8);
  IDirect3DTexture9* dyn = nullptr;
  ASSERT_EQ(D3DXCreateTexture(t.device, 4, 2, 1, D3DUSAGE_DYNAMIC, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &dyn), S_OK);
  EXPECT_EQ(plat::d3d9::TextureCopyBytes(dyn), 0u);
  D3DLOCKED_RECT lr{};
  ASSERT_EQ(dyn->LockRect(0, &lr, nullptr, D3DLOCK_DISCARD), S_OK);
  static_cast<D3DCOLOR*>(lr.pBits)[1] = 0x80112233;
  ASSERT_EQ(dyn->UnlockRect(0), S_OK);
  EXPECT_EQ(plat::d3d9::TextureCopyBytes(dyn), 0u);

  ASSERT_EQ(dyn->LockRect(0, &lr, nullptr, 0), S_OK);
  auto* texels = static_cast<D3DCOLOR*>(lr.pBits);
  EXPECT_EQ(texels[1], 0x80112233u);
  EXPECT_EQ(texels[0], 0u);
  texels[4 + 2] = 0xFF445566;
  ASSERT_EQ(dyn->UnlockRect(0), S_OK);
  EXPECT_EQ(plat::d3d9::TextureCopyBytes(dyn), 0u);
  std::vector<D3DCOLOR> read;
  UINT w = 0, h = 0;
  ASSERT_EQ(plat::d3d9::ReadTexture(dyn, read, w, h), S_OK);
  EXPECT_EQ(read[1], 0x80112233u);
  EXPECT_EQ(read[4 + 2], 0xFF445566u);

  // Outside video memory the copy is the texture's content and stays.
  IDirect3DTexture9* managed = nullptr;
  ASSERT_EQ(D3DXCreateTexture(t.device, 4, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &managed), S_OK);
  EXPECT_EQ(plat::d3d9::TextureCopyBytes(managed), 4u * 2u * 4u);
  managed->Release();
  dyn->Release();
}

// Dynamic textures are written through LockRect; other video-memory
// textures cannot be locked.
TEST(LayerTextures, DynamicLockWritesTexels) {
  TestDevice t(false, 8, 8);
  IDirect3DTexture9* dyn = nullptr;
  ASSERT_EQ(D3DXCreateTexture(t.device, 4, 2, 1, D3DUSAGE_DYNAMIC, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &dyn), S_OK);
  D3DLOCKED_RECT lr{};
  ASSERT_EQ(dyn->LockRect(0, &lr, nullptr, D3DLOCK_DISCARD), S_OK);
  EXPECT_EQ(lr.Pitch, 16);
  EXPECT_EQ(dyn->LockRect(0, &lr, nullptr, D3DLOCK_DISCARD), D3DERR_INVALIDCALL);  // already locked
  auto* row1 = reinterpret_cast<D3DCOLOR*>(static_cast<BYTE*>(lr.pBits) + lr.Pitch);
  row1[3] = 0x80112233;
  ASSERT_EQ(dyn->UnlockRect(0), S_OK);
  std::vector<D3DCOLOR> texels;
  UINT w = 0, h = 0;
  plat::d3d9::ReadTexture(dyn, texels, w, h);
  EXPECT_EQ(texels[1 * 4 + 3], 0x80112233u);
  EXPECT_EQ(texels[0], 0u);

  IDirect3DTexture9* fixed = nullptr;
  ASSERT_EQ(D3DXCreateTexture(t.device, 4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &fixed), S_OK);
  EXPECT_EQ(fixed->LockRect(0, &lr, nullptr, 0), D3DERR_INVALIDCALL);
  // A format the device cannot hold is replaced by one it can.
  IDirect3DTexture9* sub = nullptr;
  ASSERT_EQ(D3DXCreateTexture(t.device, 4, 4, 1, D3DUSAGE_DYNAMIC, D3DFMT_R5G6B5, D3DPOOL_DEFAULT, &sub), S_OK);
  D3DSURFACE_DESC desc{};
  sub->GetLevelDesc(0, &desc);
  EXPECT_EQ(desc.Format, D3DFMT_X8R8G8B8);
  sub->Release();
  // The device itself takes only the formats it holds.
  EXPECT_EQ(t.device->CreateTexture(4, 4, 1, 0, D3DFMT_R5G6B5, D3DPOOL_DEFAULT, &sub, nullptr), D3DERR_INVALIDCALL);
  EXPECT_EQ(sub, nullptr);
  fixed->Release();
  dyn->Release();
}

// Presenting stretches the back buffer over the client area with the top
// row at the top.
TEST(LayerPresent, StretchesWithTheTopRowFirst) {
  TestDevice t(true, 16, 8);
  IDirect3DDevice9* d = t.device;
  // The window is twice the back buffer's size.
  SetWindowPos(t.window.hwnd, nullptr, 0, 0, 32, 16, SWP_NOMOVE | SWP_NOZORDER);
  d->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FF, 1.0f, 0);
  D3DRECT topLeft{0, 0, 8, 4};
  d->Clear(1, &topLeft, D3DCLEAR_TARGET, 0xFFFF0000, 1.0f, 0);
  plat::d3d9::CapturePresents(true);
  ASSERT_EQ(t.ex()->PresentEx(nullptr, nullptr, nullptr, nullptr, 0), S_OK);
  std::vector<D3DCOLOR> shown;
  UINT w = 0, h = 0;
  ASSERT_TRUE(plat::d3d9::TakePresentCapture(shown, w, h));
  ASSERT_EQ(w, 32u);
  ASSERT_EQ(h, 16u);
  EXPECT_EQ(shown[2 * 32 + 2], 0xFFFF0000u);
  EXPECT_EQ(shown[12 * 32 + 2], 0xFF0000FFu);
  EXPECT_EQ(shown[2 * 32 + 28], 0xFF0000FFu);
  // A hidden window is occluded: nothing is shown and 9Ex says so.
  ShowWindow(t.window.hwnd, SW_HIDE);
  EXPECT_EQ(t.ex()->PresentEx(nullptr, nullptr, nullptr, nullptr, 0), S_PRESENT_OCCLUDED);
  EXPECT_EQ(t.ex()->CheckDeviceState(t.window.hwnd), S_PRESENT_OCCLUDED);
  EXPECT_FALSE(plat::d3d9::TakePresentCapture(shown, w, h));
}

// A frame that is the picture already on screen is not copied there again,
// until the window has to be shown again or the picture changes.
TEST(LayerPresent, UnchangedPicturesAreNotShownAgain) {
  TestDevice t(true, 16, 8);
  IDirect3DDevice9Ex* d = t.ex();
  auto frame = [&](D3DCOLOR colour, bool draw) {
    d->Clear(0, nullptr, D3DCLEAR_TARGET, colour, 1.0f, 0);
    d->BeginScene();
    if (draw) DrawQuad(d, 2, 2, 6, 6, 0, 0, 1, 1);
    d->EndScene();
    EXPECT_EQ(d->PresentEx(nullptr, nullptr, nullptr, nullptr, 0), S_OK);
    return plat::d3d9::ShownFrames();
  };
  int n = frame(0xFF000000, false);
  EXPECT_EQ(frame(0xFF000000, false), n);
  EXPECT_EQ(frame(0xFF000001, false), n + 1);
  EXPECT_EQ(frame(0xFF000001, true), n + 2);
  EXPECT_EQ(frame(0xFF000001, true), n + 3);  // drawing may change anything
  EXPECT_EQ(frame(0xFF000001, false), n + 4);
  EXPECT_EQ(frame(0xFF000001, false), n + 4);
  // Uncovered: shown again.
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.windowID = SDL_GetWindowID(plat::AcquireSdlWindow(t.window.hwnd).get());
  e.window.event = SDL_WINDOWEVENT_EXPOSED;
  SDL_PushEvent(&e);
  MSG m;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
  }
  EXPECT_EQ(frame(0xFF000001, false), n + 5);
  // A partial clear changes the picture too, and a reset makes a new one.
  D3DRECT corner{0, 0, 2, 2};
  d->Clear(1, &corner, D3DCLEAR_TARGET, 0xFFFFFFFF, 1.0f, 0);
  d->PresentEx(nullptr, nullptr, nullptr, nullptr, 0);
  EXPECT_EQ(plat::d3d9::ShownFrames(), n + 6);
  D3DPRESENT_PARAMETERS pp = WindowedParams(t.window.hwnd, 16, 8);
  ASSERT_EQ(d->ResetEx(&pp, nullptr), S_OK);
  d->PresentEx(nullptr, nullptr, nullptr, nullptr, 0);
  EXPECT_EQ(plat::d3d9::ShownFrames(), n + 7);
}

// Forced results: a loss from presenting sticks until a reset succeeds, and
// each kind reports it its own way.
TEST_P(Layer, InjectedLossLastsUntilReset) {
  TestDevice t(ex(), 8, 8);
  IDirect3DDevice9* d = t.device;
  using plat::d3d9::Call;
  plat::d3d9::InjectResult(ex() ? Call::PresentEx : Call::Present, D3DERR_DEVICELOST);
  HRESULT hr = ex() ? t.ex()->PresentEx(nullptr, nullptr, nullptr, nullptr, 0) : d->Present(nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(hr, D3DERR_DEVICELOST);
  if (ex()) {
    EXPECT_EQ(t.ex()->CheckDeviceState(t.window.hwnd), D3DERR_DEVICELOST);
  } else {
    EXPECT_EQ(d->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    EXPECT_EQ(d->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
  }
  D3DPRESENT_PARAMETERS pp = WindowedParams(t.window.hwnd, 8, 8);
  plat::d3d9::InjectResult(ex() ? Call::ResetEx : Call::Reset, D3DERR_DEVICELOST);
  EXPECT_EQ(ex() ? t.ex()->ResetEx(&pp, nullptr) : d->Reset(&pp), D3DERR_DEVICELOST);
  EXPECT_EQ(ex() ? t.ex()->ResetEx(&pp, nullptr) : d->Reset(&pp), S_OK);
  EXPECT_EQ(d->TestCooperativeLevel(), S_OK);
  if (ex()) {
    EXPECT_EQ(t.ex()->CheckDeviceState(t.window.hwnd), S_OK);
    // A success code is returned after the work was done.
    plat::d3d9::InjectResult(Call::PresentEx, S_PRESENT_MODE_CHANGED);
    EXPECT_EQ(t.ex()->PresentEx(nullptr, nullptr, nullptr, nullptr, 0), S_PRESENT_MODE_CHANGED);
    EXPECT_EQ(t.ex()->PresentEx(nullptr, nullptr, nullptr, nullptr, 0), S_OK);
  } else {
    // The plain kind has no 9Ex entry points.
    EXPECT_EQ(t.ex()->CheckDeviceState(t.window.hwnd), D3DERR_INVALIDCALL);
  }
}

// Objects released after their device are harmless.
TEST(LayerLifetime, ObjectsOutliveTheirDevice) {
  plat::d3d9::SetPresentPacing(false);
  TestWindow window(16, 16);
  IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
  D3DPRESENT_PARAMETERS pp = WindowedParams(window.hwnd, 16, 16, true);
  IDirect3DDevice9* dev = nullptr;
  ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, window.hwnd, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &dev), S_OK);
  IDirect3DTexture9* tex = nullptr;
  D3DXCreateTexture(dev, 16, 16, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &tex);
  IDirect3DSurface9* level = nullptr;
  tex->GetSurfaceLevel(0, &level);
  IDirect3DSurface9* depth = nullptr;
  dev->GetDepthStencilSurface(&depth);
  ASSERT_NE(depth, nullptr);
  // The window goes first, then the device; the objects last.
  DestroyWindow(window.hwnd);
  dev->Release();
  d3d->Release();
  IDirect3DDevice9* owner = reinterpret_cast<IDirect3DDevice9*>(1);
  EXPECT_EQ(tex->GetDevice(&owner), D3DERR_INVALIDCALL);
  level->Release();
  depth->Release();
  EXPECT_EQ(tex->Release(), 0u);
}

// The programmable path: a caller's GL program with a vertex declaration,
// constant registers and the clip-space fix covers exactly the pixels the
// Direct3D rasteriser would.
TEST(LayerProgram, DeclarationConstantsAndClipFix) {
  TestDevice t(true, 16, 8);
  IDirect3DDevice9* d = t.device;
  GLint constants = -1, clip = -1;
  const GLuint program = d3dtest::LinkProgram(
      d,
      "in vec3 in_pos; in vec4 in_col; out vec4 v_col;\n"
      "void main() { v_col = in_col; gl_Position = orvo_FixClip(vec4(in_pos, 1.0)); }\n",
      "#version 330 core\nuniform vec4 ps_c[32]; in vec4 v_col; out vec4 o;\n"
      "void main() { o = v_col * ps_c[28]; }\n",
      {{0, "in_pos"}, {1, "in_col"}}, clip, constants);
  ASSERT_NE(program, 0u);
  ASSERT_GE(constants, 0);
  ASSERT_GE(clip, 0);
  plat::d3d9::ProgramBinding binding;
  binding.program = program;
  binding.inputs = {{D3DDECLUSAGE_POSITION, 0, 0}, {D3DDECLUSAGE_COLOR, 0, 1}};
  binding.pixelConstants = constants;
  binding.pixelConstantCount = 32;
  binding.clipFix = clip;
  ASSERT_EQ(plat::d3d9::SetShaderProgram(d, &binding), S_OK);

  const D3DVERTEXELEMENT9 elements[] = {{0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
                                        {0, 12, D3DDECLTYPE_D3DCOLOR, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_COLOR, 0},
                                        D3DDECL_END()};
  IDirect3DVertexDeclaration9* decl = nullptr;
  ASSERT_EQ(d->CreateVertexDeclaration(elements, &decl), S_OK);
  d->SetVertexDeclaration(decl);
  const float half[4] = {1.0f, 0.5f, 1.0f, 1.0f};
  d->SetPixelShaderConstantF(28, half, 1);

  // Pixels (4, 2) to (12, 6) in clip space, as the quads compute it.
  struct V {
    float x, y, z;
    D3DCOLOR c;
  };
  auto cx = [](float x) { return (x - 0.5f) / 8.0f - 1.0f; };
  auto cy = [](float y) { return 1.0f - (y - 0.5f) / 4.0f; };
  V quad[4] = {{cx(4), cy(2), 0, 0xFFFFFFFF}, {cx(12), cy(2), 0, 0xFFFFFFFF},
               {cx(4), cy(6), 0, 0xFFFFFFFF}, {cx(12), cy(6), 0, 0xFFFFFFFF}};
  const WORD idx[6] = {0, 2, 1, 1, 2, 3};
  d->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
  d->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
  d->BeginScene();
  ASSERT_EQ(d->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 4, 2, idx, D3DFMT_INDEX16, quad, sizeof(V)), S_OK);
  d->EndScene();
  auto px = t.BackBuffer();
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 16; ++x) {
      bool inside = x >= 4 && x < 12 && y >= 2 && y < 6;
      D3DCOLOR p = px[y * 16 + x];
      if (inside) {
        EXPECT_EQ(p & 0xFF00FF, 0xFF00FFu) << x << "," << y;
        EXPECT_NEAR(int((p >> 8) & 0xFF), 128, 1) << x << "," << y;
      } else {
        EXPECT_EQ(p, 0xFF000000u) << x << "," << y;
      }
    }
  }
  plat::d3d9::SetShaderProgram(d, nullptr);
  decl->Release();
  plat::d3d9::WithContext(d, [&] {
    reinterpret_cast<PFNGLDELETEPROGRAMPROC>(SDL_GL_GetProcAddress("glDeleteProgram"))(program);
  });
}

INSTANTIATE_TEST_SUITE_P(Kinds, Layer, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Ex" : "Plain"; });

}  // namespace
