// Frames the Direct3D layer leaves undone: a frame that repeats the last
// one presented is not rasterised, and the pictures stay exactly what it
// would have drawn; anything that changes a frame's pixels draws it.
#include <gtest/gtest.h>

#include <GL/glcorearb.h>
#include <SDL.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "GfxTestSupport.h"
#include "TestProgram.h"
#include "D3D9Ext.h"
#include "D3DX9.h"
#include "FrameRecord.h"

namespace {

using namespace gfxtest;
namespace d3d = plat::d3d9;

struct RhwVertex {
  float x, y, z, rhw;
  D3DCOLOR diffuse, specular;
  float u, v;
};
constexpr DWORD kRhwFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX1;

HRESULT DrawQuad(IDirect3DDevice9* d, float x0, float y0, float x1, float y1, D3DCOLOR diffuse = 0xFFFFFFFF,
                 float u1 = 1.0f) {
  RhwVertex v[4] = {{x0 - 0.5f, y0 - 0.5f, 0, 1, diffuse, 0, 0, 0},
                    {x1 - 0.5f, y0 - 0.5f, 0, 1, diffuse, 0, u1, 0},
                    {x0 - 0.5f, y1 - 0.5f, 0, 1, diffuse, 0, 0, 1},
                    {x1 - 0.5f, y1 - 0.5f, 0, 1, diffuse, 0, u1, 1}};
  const WORD idx[6] = {0, 2, 1, 1, 2, 3};
  d->SetFVF(kRhwFvf);
  return d->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 4, 2, idx, D3DFMT_INDEX16, v, sizeof(RhwVertex));
}

// Every texel of a dynamic texture set to one colour.
void Fill(IDirect3DTexture9* t, D3DCOLOR colour) {
  D3DSURFACE_DESC desc{};
  t->GetLevelDesc(0, &desc);
  D3DLOCKED_RECT lr{};
  ASSERT_EQ(t->LockRect(0, &lr, nullptr, 0), S_OK);
  for (UINT y = 0; y < desc.Height; ++y) {
    auto* row = reinterpret_cast<D3DCOLOR*>(static_cast<BYTE*>(lr.pBits) + y * lr.Pitch);
    for (UINT x = 0; x < desc.Width; ++x) row[x] = colour;
  }
  ASSERT_EQ(t->UnlockRect(0), S_OK);
}

IDirect3DTexture9* Dynamic(IDirect3DDevice9* d, D3DCOLOR colour) {
  IDirect3DTexture9* t = nullptr;
  EXPECT_EQ(D3DXCreateTexture(d, 8, 8, 1, D3DUSAGE_DYNAMIC, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &t), S_OK);
  if (t) Fill(t, colour);
  return t;
}

std::vector<D3DCOLOR> Pixels(IDirect3DTexture9* t) {
  std::vector<D3DCOLOR> px;
  UINT w = 0, h = 0;
  EXPECT_EQ(d3d::ReadTexture(t, px, w, h), S_OK);
  return px;
}

// What a frame of the test scene is made of; each case of the table below
// changes one of these.
struct FrameSpec {
  D3DCOLOR backColour = 0xFF000000;
  D3DCOLOR diffuse = 0xFFFFFFFF;
  D3DCOLOR imageColour = 0xFF2040C0;
  bool otherImage = false;  // a second texture of the same colour
  DWORD colourWrite = 0xF;
  DWORD colourOp = D3DTOP_MODULATE;
  DWORD magFilter = D3DTEXF_POINT;
  UINT viewportWidth = 32;
  D3DCOLOR targetColour = 0xFF00A000;  // the render-target pass's clear
  float right = 10;                    // the first quad's right edge
};

// A device with the scene's textures and a render target, presenting
// frames the way the player's frame function does: clear, scene, present.
class Scene {
 public:
  explicit Scene(bool ex) : t(ex, 32, 16) {
    d = t.device;
    image = Dynamic(d, FrameSpec{}.imageColour);
    other = Dynamic(d, FrameSpec{}.imageColour);
    EXPECT_EQ(D3DXCreateTexture(d, 32, 16, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &target),
              S_OK);
    target->GetSurfaceLevel(0, &targetLevel);
    d->GetRenderTarget(0, &backBuffer);
  }
  ~Scene() {
    targetLevel->Release();
    backBuffer->Release();
    target->Release();
    other->Release();
    image->Release();
  }

  HRESULT Frame(const FrameSpec& s) {
    if (s.imageColour != imageColour_) {
      Fill(image, s.imageColour);
      imageColour_ = s.imageColour;
    }
    d->Clear(0, nullptr, D3DCLEAR_TARGET, s.backColour, 1.0f, 0);
    d->BeginScene();
    d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    d->SetSamplerState(0, D3DSAMP_MAGFILTER, s.magFilter);
    // The render-target pass, as the exit animation's snapshot.
    d->SetRenderTarget(0, targetLevel);
    d->Clear(0, nullptr, D3DCLEAR_TARGET, s.targetColour, 1.0f, 0);
    d->SetTexture(0, image);
    d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    DrawQuad(d, 4, 4, 8, 8);
    d->SetRenderTarget(0, backBuffer);
    // The scene.
    D3DVIEWPORT9 vp{0, 0, s.viewportWidth, 16, 0.0f, 1.0f};
    d->SetViewport(&vp);
    d->SetRenderState(D3DRS_COLORWRITEENABLE, s.colourWrite);
    d->SetTextureStageState(0, D3DTSS_COLOROP, s.colourOp);
    d->SetTexture(0, s.otherImage ? other : image);
    DrawQuad(d, 2, 2, s.right, 10, s.diffuse);
    d->SetRenderState(D3DRS_COLORWRITEENABLE, 0xF);
    d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    d->SetTexture(0, target);
    DrawQuad(d, 16, 0, 32, 16);
    d->EndScene();
    D3DVIEWPORT9 whole{0, 0, 32, 16, 0.0f, 1.0f};
    d->SetViewport(&whole);
    return d->Present(nullptr, nullptr, nullptr, nullptr);
  }

  TestDevice t;
  IDirect3DDevice9* d = nullptr;
  IDirect3DTexture9* image = nullptr;
  IDirect3DTexture9* other = nullptr;
  IDirect3DTexture9* target = nullptr;
  IDirect3DSurface9* targetLevel = nullptr;
  IDirect3DSurface9* backBuffer = nullptr;

 private:
  D3DCOLOR imageColour_ = FrameSpec{}.imageColour;
};

// Counts of drawn and skipped frames since it was made.
struct FrameCounts {
  int drawn0 = d3d::DrawnFrames(), skipped0 = d3d::SkippedFrames();
  int drawn() const { return d3d::DrawnFrames() - drawn0; }
  int skipped() const { return d3d::SkippedFrames() - skipped0; }
};

class FrameRecord : public ::testing::TestWithParam<bool> {};

// A repeated frame is left undone and the pictures it would have drawn are
// there: the back buffer, the render target and what the window shows.
TEST_P(FrameRecord, RepeatedFrameIsNotRasterised) {
  Scene s(GetParam());
  FrameCounts counts;
  ASSERT_EQ(s.Frame({}), S_OK);
  EXPECT_EQ(counts.drawn(), 1);
  const auto back = s.t.BackBuffer();
  const auto target = Pixels(s.target);
  EXPECT_EQ(back[6 * 32 + 6], 0xFF2040C0u);
  EXPECT_EQ(back[0], 0xFF000000u);
  EXPECT_EQ(back[1 * 32 + 17], 0xFF00A000u);  // the render target's clear, drawn
  EXPECT_EQ(back[6 * 32 + 19], 0xFF2040C0u);  // the quad drawn into it
  EXPECT_EQ(target[6 * 32 + 6], 0xFF2040C0u);

  for (int i = 0; i < 4; ++i) ASSERT_EQ(s.Frame({}), S_OK);
  EXPECT_EQ(counts.drawn(), 1);
  EXPECT_EQ(counts.skipped(), 4);
  EXPECT_EQ(s.t.BackBuffer(), back);
  EXPECT_EQ(Pixels(s.target), target);
  // The window still gets the picture when asked for it.
  d3d::CapturePresents(true);
  ASSERT_EQ(s.Frame({}), S_OK);
  std::vector<D3DCOLOR> shown;
  UINT w = 0, h = 0;
  ASSERT_TRUE(d3d::TakePresentCapture(shown, w, h));
  EXPECT_EQ(shown, back);
  EXPECT_EQ(counts.skipped(), 5);
}

// Any one change draws the frame, with the pixels of the change; the next
// repeat is left undone again, and going back draws the first picture.
TEST_P(FrameRecord, AnySingleChangeDrawsTheFrame) {
  struct Case {
    const char* name;
    std::function<void(FrameSpec&)> change;
    int x, y;  // a pixel that changes, or -1 when the pixels stay
  };
  const Case cases[] = {
      {"vertex colour", [](FrameSpec& f) { f.diffuse = 0xFF808080; }, 6, 6},
      {"vertex position", [](FrameSpec& f) { f.right = 12; }, 11, 6},
      {"render state", [](FrameSpec& f) { f.colourWrite = D3DCOLORWRITEENABLE_RED; }, 6, 6},
      {"stage state", [](FrameSpec& f) { f.colourOp = D3DTOP_SELECTARG2; }, 6, 6},
      {"sampler state", [](FrameSpec& f) { f.magFilter = D3DTEXF_LINEAR; }, -1, -1},
      {"texture content", [](FrameSpec& f) { f.imageColour = 0xFF10E010; }, 6, 6},
      {"texture identity", [](FrameSpec& f) { f.otherImage = true; }, -1, -1},
      {"viewport", [](FrameSpec& f) { f.viewportWidth = 8; }, 9, 6},
      {"render-target pass", [](FrameSpec& f) { f.targetColour = 0xFFA00000; }, 17, 1},
      {"clear", [](FrameSpec& f) { f.backColour = 0xFF000040; }, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scene s(GetParam());
    ASSERT_EQ(s.Frame({}), S_OK);
    ASSERT_EQ(s.Frame({}), S_OK);
    const auto base = s.t.BackBuffer();
    FrameSpec changed;
    c.change(changed);
    FrameCounts counts;
    ASSERT_EQ(s.Frame(changed), S_OK);
    EXPECT_EQ(counts.drawn(), 1);
    const auto after = s.t.BackBuffer();
    if (c.x >= 0) {
      EXPECT_NE(after[c.y * 32 + c.x], base[c.y * 32 + c.x]);
    }
    ASSERT_EQ(s.Frame(changed), S_OK);
    EXPECT_EQ(counts.skipped(), 1);
    EXPECT_EQ(s.t.BackBuffer(), after);
    ASSERT_EQ(s.Frame({}), S_OK);
    EXPECT_EQ(counts.drawn(), 2);
    EXPECT_EQ(s.t.BackBuffer(), base);
  }
}

// A frame that draws over what the last one left (no clear, blending) is
// never a repeat, however equal its work.
TEST_P(FrameRecord, FramesBuildingOnTheLastAreAlwaysDrawn) {
  TestDevice t(GetParam(), 16, 8);
  IDirect3DDevice9* d = t.device;
  d->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
  d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
  d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
  FrameCounts counts;
  for (int i = 1; i <= 4; ++i) {
    d->BeginScene();
    DrawQuad(d, 0, 0, 16, 8, 0xFF101010);
    d->EndScene();
    ASSERT_EQ(t.device->Present(nullptr, nullptr, nullptr, nullptr), S_OK);
    EXPECT_EQ(t.BackBuffer()[0], D3DCOLOR(0xFF000000 | 0x101010 * i)) << i;
  }
  EXPECT_EQ(counts.drawn(), 4);
  EXPECT_EQ(counts.skipped(), 0);
}

// Texels replaced between two draws of one frame reach only the second, and
// a texture released before the present is drawn from as it was.
TEST_P(FrameRecord, WorkKeepsItsOrderAroundUploadsAndReleases) {
  TestDevice t(GetParam(), 16, 8);
  IDirect3DDevice9* d = t.device;
  IDirect3DTexture9* tex = Dynamic(d, 0xFFFF0000);
  IDirect3DTexture9* gone = Dynamic(d, 0xFF0000FF);
  d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  d->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
  d->BeginScene();
  d->SetTexture(0, tex);
  DrawQuad(d, 0, 0, 4, 8);
  Fill(tex, 0xFF00FF00);
  DrawQuad(d, 4, 0, 8, 8);
  d->SetTexture(0, gone);
  DrawQuad(d, 8, 0, 12, 8);
  d->SetTexture(0, nullptr);
  EXPECT_EQ(gone->Release(), 0u);
  d->EndScene();
  ASSERT_EQ(d->Present(nullptr, nullptr, nullptr, nullptr), S_OK);
  auto px = t.BackBuffer();
  EXPECT_EQ(px[2], 0xFFFF0000u);
  EXPECT_EQ(px[6], 0xFF00FF00u);
  EXPECT_EQ(px[10], 0xFF0000FFu);
  EXPECT_EQ(px[14], 0xFF000000u);
  tex->Release();
}

// Reading pixels in the middle of a frame sees the work recorded so far,
// and a frame read that way is carried out whole at its present.
TEST_P(FrameRecord, ReadsSeeTheWorkSoFar) {
  Scene s(GetParam());
  ASSERT_EQ(s.Frame({}), S_OK);
  ASSERT_EQ(s.Frame({}), S_OK);
  FrameCounts counts;
  s.d->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF404040, 1.0f, 0);
  EXPECT_EQ(s.t.BackBuffer()[0], 0xFF404040u);
  ASSERT_EQ(s.Frame({}), S_OK);
  EXPECT_EQ(counts.drawn(), 1);
  EXPECT_EQ(s.t.BackBuffer()[0], 0xFF000000u);
  EXPECT_EQ(s.t.BackBuffer()[6 * 32 + 6], 0xFF2040C0u);
}

// After a reset, or a loss and a reset, the next frame is drawn even when
// it repeats the one before, and the repeat after it is left undone again.
TEST_P(FrameRecord, ResetAndLossDrawAgain) {
  const bool ex = GetParam();
  Scene s(ex);
  ASSERT_EQ(s.Frame({}), S_OK);
  ASSERT_EQ(s.Frame({}), S_OK);
  const auto base = s.t.BackBuffer();
  auto reset = [&] {
    s.backBuffer->Release();
    D3DPRESENT_PARAMETERS pp = WindowedParams(s.t.window.hwnd, 32, 16);
    HRESULT hr = ex ? s.t.ex()->ResetEx(&pp, nullptr) : s.d->Reset(&pp);
    s.d->GetRenderTarget(0, &s.backBuffer);
    return hr;
  };
  for (bool lose : {false, true}) {
    SCOPED_TRACE(lose ? "loss" : "reset");
    FrameCounts counts;
    if (lose) {
      d3d::LoseDevice(s.d, D3DERR_DEVICELOST);
      EXPECT_EQ(s.Frame({}), D3DERR_DEVICELOST);
      EXPECT_EQ(s.Frame({}), D3DERR_DEVICELOST);
    }
    ASSERT_EQ(reset(), S_OK);
    ASSERT_EQ(s.Frame({}), S_OK);
    EXPECT_EQ(counts.drawn(), 1);
    EXPECT_EQ(s.t.BackBuffer(), base);
    ASSERT_EQ(s.Frame({}), S_OK);
    EXPECT_EQ(counts.skipped(), 1);
    EXPECT_EQ(s.t.BackBuffer(), base);
  }
}

// The draw-call trace reports what was asked for, drawn or not.
TEST_P(FrameRecord, TraceReportsFramesLeftUndone) {
  Scene s(GetParam());
  ASSERT_EQ(s.Frame({}), S_OK);
  d3d::TraceDraws(true);
  FrameCounts counts;
  ASSERT_EQ(s.Frame({}), S_OK);
  EXPECT_EQ(counts.skipped(), 1);
  auto trace = d3d::TakeDrawTrace();
  ASSERT_EQ(trace.size(), 3u);
  EXPECT_EQ(trace[0].targetTexture, s.target);
  EXPECT_TRUE(trace[1].toBackBuffer);
  EXPECT_EQ(trace[1].textures[0], s.image);
  EXPECT_EQ(trace[2].textures[0], s.target);
}

// A row of quads that share all but their vertices, as a text's glyphs do,
// where one late quad differs in one part: the frame is drawn, only that
// quad changes, and the quads after it keep their own parts.
TEST_P(FrameRecord, OneLateDrawDifferingInOnePartDrawsTheFrame) {
  struct Quad {
    bool otherImage = false;
    DWORD colourOp = D3DTOP_MODULATE;
    bool diffuse = true;  // in the vertices, or none (white)
  };
  struct Case {
    const char* name;
    std::function<void(Quad&)> change;
    bool readBefore;  // pixels read before the changed quad, mid-frame
  };
  const Case cases[] = {
      {"texture", [](Quad& q) { q.otherImage = true; }, false},
      {"stage state", [](Quad& q) { q.colourOp = D3DTOP_SELECTARG2; }, false},
      {"vertex format", [](Quad& q) { q.diffuse = false; }, false},
      {"texture, after a read", [](Quad& q) { q.otherImage = true; }, true},
  };
  constexpr int kQuads = 8, kChanged = 6;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestDevice t(GetParam(), 16, 8);
    IDirect3DDevice9* d = t.device;
    IDirect3DTexture9* image = Dynamic(d, 0xFFFF0000);
    IDirect3DTexture9* other = Dynamic(d, 0xFF00FF00);
    d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    auto frame = [&](bool changed) {
      d->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
      d->BeginScene();
      for (int i = 0; i < kQuads; ++i) {
        Quad q;
        if (changed && i == kChanged) c.change(q);
        if (c.readBefore && i == kChanged) t.BackBuffer();
        d->SetTexture(0, q.otherImage ? other : image);
        d->SetTextureStageState(0, D3DTSS_COLOROP, q.colourOp);
        const float x0 = float(2 * i), x1 = x0 + 2;
        if (q.diffuse) {
          EXPECT_EQ(DrawQuad(d, x0, 0, x1, 8, 0xFF808080), S_OK);
        } else {
          struct V {
            float x, y, z, rhw, u, v;
          } v[4] = {{x0 - 0.5f, -0.5f, 0, 1, 0, 0},
                    {x1 - 0.5f, -0.5f, 0, 1, 1, 0},
                    {x0 - 0.5f, 7.5f, 0, 1, 0, 1},
                    {x1 - 0.5f, 7.5f, 0, 1, 1, 1}};
          const WORD idx[6] = {0, 2, 1, 1, 2, 3};
          d->SetFVF(D3DFVF_XYZRHW | D3DFVF_TEX1);
          EXPECT_EQ(d->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 4, 2, idx, D3DFMT_INDEX16, v, sizeof(V)), S_OK);
        }
      }
      d->EndScene();
      EXPECT_EQ(d->Present(nullptr, nullptr, nullptr, nullptr), S_OK);
      return t.BackBuffer();
    };
    const auto base = frame(false);
    EXPECT_EQ(base[4 * 16 + 2 * kChanged], 0xFF800000u);
    EXPECT_EQ(frame(false), base);
    FrameCounts counts;
    const auto after = frame(true);
    EXPECT_EQ(counts.drawn(), 1);
    for (int x = 0; x < 16; ++x) {
      const bool changed = x / 2 == kChanged;
      EXPECT_EQ(after[4 * 16 + x] != base[4 * 16 + x], changed) << x;
    }
    EXPECT_EQ(frame(true), after);
    EXPECT_EQ(counts.skipped(), c.readBefore ? 0 : 1);
    EXPECT_EQ(frame(false), base);
    other->Release();
    image->Release();
  }
}

// A caller's program: a pixel shader constant that changes draws the frame,
// one set again to the same value does not.
TEST(FrameRecordProgram, ShaderConstantsAreCompared) {
  TestDevice t(true, 16, 8);
  IDirect3DDevice9* d = t.device;
  GLint constants = -1, clip = -1;
  const GLuint program = d3dtest::LinkProgram(
      d,
      "in vec3 in_pos;\n"
      "void main() { gl_Position = orvo_FixClip(vec4(in_pos, 1.0)); }\n",
      "#version 330 core\nuniform vec4 ps_c[32]; out vec4 o;\nvoid main() { o = ps_c[28]; }\n", {{0, "in_pos"}},
      clip, constants);
  ASSERT_NE(program, 0u);
  ASSERT_GE(constants, 0);
  d3d::ProgramBinding binding;
  binding.program = program;
  binding.inputs = {{D3DDECLUSAGE_POSITION, 0, 0}};
  binding.pixelConstants = constants;
  binding.pixelConstantCount = 32;
  binding.clipFix = clip;
  ASSERT_EQ(d3d::SetShaderProgram(d, &binding), S_OK);
  const D3DVERTEXELEMENT9 elements[] = {{0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
                                        D3DDECL_END()};
  IDirect3DVertexDeclaration9* decl = nullptr;
  ASSERT_EQ(d->CreateVertexDeclaration(elements, &decl), S_OK);
  d->SetVertexDeclaration(decl);
  d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  auto frame = [&](float red) {
    const float colour[4] = {red, 0.0f, 1.0f, 1.0f};
    d->SetPixelShaderConstantF(28, colour, 1);
    d->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    d->BeginScene();
    const float quad[4][3] = {{-1, 1, 0}, {1, 1, 0}, {-1, -1, 0}, {1, -1, 0}};
    EXPECT_EQ(d->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof quad[0]), S_OK);
    d->EndScene();
    EXPECT_EQ(t.ex()->PresentEx(nullptr, nullptr, nullptr, nullptr, 0), S_OK);
    return t.BackBuffer()[3 * 16 + 8];
  };
  FrameCounts counts;
  EXPECT_EQ(frame(0.0f), 0xFF0000FFu);
  EXPECT_EQ(frame(0.0f), 0xFF0000FFu);
  EXPECT_EQ(counts.skipped(), 1);
  EXPECT_EQ(frame(1.0f), 0xFFFF00FFu);
  EXPECT_EQ(counts.drawn(), 2);
  EXPECT_EQ(frame(1.0f), 0xFFFF00FFu);
  EXPECT_EQ(counts.skipped(), 2);
  d3d::SetShaderProgram(d, nullptr);
  decl->Release();
  d3d::WithContext(d, [&] {
    reinterpret_cast<PFNGLDELETEPROGRAMPROC>(SDL_GL_GetProcAddress("glDeleteProgram"))(program);
  });
}

// The vertex format decides which vertex sizes a fixed-function draw takes,
// whatever the draw before it took.
TEST_P(FrameRecord, VertexTooSmallForTheFormatIsRefused) {
  TestDevice t(GetParam(), 16, 8);
  IDirect3DDevice9* d = t.device;
  const float vertices[4][8] = {};
  d->SetFVF(kRhwFvf);
  d->BeginScene();
  EXPECT_EQ(d->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, vertices, sizeof(RhwVertex)), S_OK);
  EXPECT_EQ(d->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, vertices, sizeof(RhwVertex) - 4), D3DERR_INVALIDCALL);
  d->SetFVF(D3DFVF_XYZRHW | D3DFVF_TEX1);
  EXPECT_EQ(d->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, vertices, 24), S_OK);
  d->SetFVF(kRhwFvf);
  EXPECT_EQ(d->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, vertices, 24), D3DERR_INVALIDCALL);
  d->EndScene();
}

// A GL program of the device's context drawing its colour input times
// pixel constant 28: in_pos and in_col at the given attribute locations.
GLuint ColourProgram(IDirect3DDevice9* d, GLuint posLocation, GLuint colLocation, GLint& clip, GLint& constants) {
  const GLuint program = d3dtest::LinkProgram(
      d,
      "in vec3 in_pos; in vec4 in_col; out vec4 v_col;\n"
      "void main() { v_col = in_col; gl_Position = orvo_FixClip(vec4(in_pos, 1.0)); }\n",
      "#version 330 core\nuniform vec4 ps_c[32]; in vec4 v_col; out vec4 o;\n"
      "void main() { o = v_col * ps_c[28]; }\n",
      {{posLocation, "in_pos"}, {colLocation, "in_col"}}, clip, constants);
  EXPECT_NE(program, 0u);
  return program;
}

// A program's binding of in_pos and in_col (swapped: at 1 and 0).
d3d::ProgramBinding ColourBinding(GLuint program, bool swapped, GLint clip, GLint constants) {
  d3d::ProgramBinding b;
  b.program = program;
  b.inputs = {{D3DDECLUSAGE_POSITION, 0, swapped ? 1 : 0}, {D3DDECLUSAGE_COLOR, 0, swapped ? 0 : 1}};
  b.clipFix = clip;
  b.pixelConstants = constants;
  b.pixelConstantCount = 32;
  return b;
}

// A quad of in_pos (clip space) and in_col covering pixel columns x0 to x1
// of a 16 x 8 target, `stride` bytes a vertex (no colour below 16).
void DrawColumns(IDirect3DDevice9* d, int x0, int x1, D3DCOLOR colour, UINT stride = 16) {
  auto cx = [](float x) { return (x - 0.5f) / 8.0f - 1.0f; };
  const float l = cx(float(x0)), r = cx(float(x1));
  const float corners[4][2] = {{l, 1.0625f}, {r, 1.0625f}, {l, -0.9375f}, {r, -0.9375f}};
  std::vector<std::uint8_t> vertices(4 * stride, 0);
  for (int v = 0; v < 4; ++v) {
    const float pos[3] = {corners[v][0], corners[v][1], 0};
    std::memcpy(&vertices[v * stride], pos, sizeof pos);
    if (stride >= 16) std::memcpy(&vertices[v * stride + 12], &colour, 4);
  }
  EXPECT_EQ(d->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, vertices.data(), stride), S_OK);
}

const D3DVERTEXELEMENT9 kWithColour[] = {{0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
                                         {0, 12, D3DDECLTYPE_D3DCOLOR, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_COLOR, 0},
                                         D3DDECL_END()};

// Quads sharing a program's constants, where one late quad sets another
// value and the next sets it back: only that quad's pixels change, the
// frame is drawn, and its repeat is not. The program reads both kinds of
// constants, so each kind is recorded beside the other.
TEST(FrameRecordProgram, ConstantOfOneLateDrawDrawsTheFrame) {
  struct Case {
    const char* name;
    bool vertex;  // the late quad changes vertex constant 4, else pixel constant 28
  };
  for (const Case& c : {Case{"pixel constant", false}, Case{"vertex constant", true}}) {
    SCOPED_TRACE(c.name);
    TestDevice t(true, 16, 8);
    IDirect3DDevice9* d = t.device;
    GLint clip = -1, constants = -1, vertexConstants = -1;
    const GLuint program = d3dtest::LinkProgram(
        d,
        "uniform vec4 vs_c[8]; in vec3 in_pos; in vec4 in_col; out vec4 v_col;\n"
        "void main() { v_col = in_col * vs_c[4]; gl_Position = orvo_FixClip(vec4(in_pos, 1.0)); }\n",
        "#version 330 core\nuniform vec4 ps_c[32]; in vec4 v_col; out vec4 o;\n"
        "void main() { o = v_col * ps_c[28]; }\n",
        {{0, "in_pos"}, {1, "in_col"}}, clip, constants);
    ASSERT_NE(program, 0u);
    ASSERT_GE(constants, 0);
    d3d::WithContext(d, [&] {
      vertexConstants = reinterpret_cast<PFNGLGETUNIFORMLOCATIONPROC>(SDL_GL_GetProcAddress("glGetUniformLocation"))(
          program, "vs_c");
    });
    ASSERT_GE(vertexConstants, 0);
    d3d::ProgramBinding binding = ColourBinding(program, false, clip, constants);
    binding.vertexConstants = vertexConstants;
    binding.vertexConstantCount = 8;
    ASSERT_EQ(d3d::SetShaderProgram(d, &binding), S_OK);
    IDirect3DVertexDeclaration9* decl = nullptr;
    ASSERT_EQ(d->CreateVertexDeclaration(kWithColour, &decl), S_OK);
    d->SetVertexDeclaration(decl);
    d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    const float white[4] = {1, 1, 1, 1}, green[4] = {0, 1, 0, 1};
    auto frame = [&](bool changed) {
      d->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
      d->BeginScene();
      for (int i = 0; i < 4; ++i) {
        const float* late = changed && i == 2 ? green : white;
        d->SetPixelShaderConstantF(28, c.vertex ? white : late, 1);
        d->SetVertexShaderConstantF(4, c.vertex ? late : white, 1);
        DrawColumns(d, 4 * i, 4 * i + 4, 0xFFFFFFFF);
      }
      d->EndScene();
      EXPECT_EQ(t.ex()->PresentEx(nullptr, nullptr, nullptr, nullptr, 0), S_OK);
      const auto px = t.BackBuffer();
      return std::vector<D3DCOLOR>{px[4 * 16 + 1], px[4 * 16 + 5], px[4 * 16 + 9], px[4 * 16 + 13]};
    };
    const std::vector<D3DCOLOR> base(4, 0xFFFFFFFFu);
    EXPECT_EQ(frame(false), base);
    EXPECT_EQ(frame(false), base);
    FrameCounts counts;
    EXPECT_EQ(frame(true), (std::vector<D3DCOLOR>{0xFFFFFFFF, 0xFFFFFFFF, 0xFF00FF00, 0xFFFFFFFF}));
    EXPECT_EQ(counts.drawn(), 1);
    EXPECT_EQ(frame(true)[2], 0xFF00FF00u);
    EXPECT_EQ(counts.skipped(), 1);
    EXPECT_EQ(frame(false), base);
    EXPECT_EQ(counts.drawn(), 2);
    d3d::SetShaderProgram(d, nullptr);
    decl->Release();
    d3d::WithContext(d, [&] {
      reinterpret_cast<PFNGLDELETEPROGRAMPROC>(SDL_GL_GetProcAddress("glDeleteProgram"))(program);
    });
  }
}

// The attributes of a draw follow its program, declaration and stride
// when only one of them changes from the draw before, within a frame and
// from frame to frame.
TEST(FrameRecordProgram, AttributesFollowProgramDeclarationAndStride) {
  TestDevice t(true, 16, 8);
  IDirect3DDevice9* d = t.device;
  GLint clip[2] = {-1, -1}, constants[2] = {-1, -1};
  const GLuint programs[2] = {ColourProgram(d, 0, 1, clip[0], constants[0]),
                              ColourProgram(d, 1, 0, clip[1], constants[1])};
  const d3d::ProgramBinding bindings[2] = {ColourBinding(programs[0], false, clip[0], constants[0]),
                                           ColourBinding(programs[1], true, clip[1], constants[1])};
  const float white[4] = {1, 1, 1, 1};
  d->SetPixelShaderConstantF(28, white, 1);
  const D3DVERTEXELEMENT9 positionOnly[] = {
      {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0}, D3DDECL_END()};
  IDirect3DVertexDeclaration9* decls[2] = {};
  ASSERT_EQ(d->CreateVertexDeclaration(kWithColour, &decls[0]), S_OK);
  ASSERT_EQ(d->CreateVertexDeclaration(positionOnly, &decls[1]), S_OK);
  d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  // Columns of 4 pixels, each drawn with a program, a declaration and a
  // vertex size (the colour right after the position, then padding).
  struct Column {
    int program, decl;
    UINT stride;
    D3DCOLOR colour, expected;
  };
  int bound = -1;
  auto frame = [&](const std::vector<Column>& columns) {
    d->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FF, 1.0f, 0);
    d->BeginScene();
    for (std::size_t i = 0; i < columns.size(); ++i) {
      const Column& c = columns[i];
      if (c.program != bound) {
        EXPECT_EQ(d3d::SetShaderProgram(d, &bindings[c.program]), S_OK);
      }
      bound = c.program;
      d->SetVertexDeclaration(decls[c.decl]);
      DrawColumns(d, int(4 * i), int(4 * i + 4), c.colour, c.stride);
    }
    d->EndScene();
    EXPECT_EQ(t.ex()->PresentEx(nullptr, nullptr, nullptr, nullptr, 0), S_OK);
    const auto px = t.BackBuffer();
    for (std::size_t i = 0; i < columns.size(); ++i) EXPECT_EQ(px[4 * 16 + 4 * i + 1], columns[i].expected) << i;
  };
  // Without a colour in the vertices the input reads (0, 0, 0, 1).
  const std::vector<Column> first = {{0, 0, 16, 0xFFFF0000, 0xFFFF0000},
                                     {0, 1, 12, 0xFF00FF00, 0xFF000000},
                                     {0, 0, 20, 0xFF00FF00, 0xFF00FF00},
                                     {1, 0, 20, 0xFFFFFF00, 0xFFFFFF00}};
  frame(first);
  frame({{1, 0, 20, 0xFFFF0000, 0xFFFF0000},
         {1, 1, 12, 0xFF00FF00, 0xFF000000},
         {0, 1, 16, 0xFF00FF00, 0xFF000000},
         {0, 0, 16, 0xFFFFFF00, 0xFFFFFF00}});
  frame(first);
  // A vertex too small for the declaration is refused after one that fits.
  d->SetVertexDeclaration(decls[0]);
  d->BeginScene();
  const float fits[4][5] = {};
  EXPECT_EQ(d->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, fits, 16), S_OK);
  EXPECT_EQ(d->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, fits, 12), D3DERR_INVALIDCALL);
  d->EndScene();
  d3d::SetShaderProgram(d, nullptr);
  for (auto* decl : decls) decl->Release();
  d3d::WithContext(d, [&] {
    auto del = reinterpret_cast<PFNGLDELETEPROGRAMPROC>(SDL_GL_GetProcAddress("glDeleteProgram"));
    for (GLuint p : programs) del(p);
  });
}

INSTANTIATE_TEST_SUITE_P(Kinds, FrameRecord, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Ex" : "Plain"; });

// A record keeps the bytes its storage held at the last clear only while
// nothing since has dropped, moved or overwritten them.
TEST(RecordBuffer, KeepsOnlyBytesTheStorageStillHolds) {
  struct Case {
    const char* name;
    std::function<void(d3d::RecordBuffer&)> between;  // after the clear
    std::size_t keep;
    bool kept;
  };
  const std::uint8_t other[8] = {9, 9, 9, 9, 9, 9, 9, 9};
  const auto write8 = [&](d3d::RecordBuffer& b) {
    b.Reserve(8);
    b.Write(other, 8);
  };
  const Case cases[] = {
      {"nothing", [](d3d::RecordBuffer&) {}, 64, true},
      {"all of it", [](d3d::RecordBuffer&) {}, 100, true},
      {"past what it held", [](d3d::RecordBuffer&) {}, 101, false},
      {"a write before", write8, 92, true},
      {"a write, then past what it held", write8, 93, false},
      {"a truncated write",
       [&](d3d::RecordBuffer& b) {
         write8(b);
         write8(b);
         b.Truncate(8);
       },
       8, false},
      {"storage grown", [](d3d::RecordBuffer& b) { b.Reserve(1 << 16); }, 8, false},
      {"a second clear",
       [&](d3d::RecordBuffer& b) {
         write8(b);
         b.clear();
       },
       9, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    d3d::RecordBuffer b;
    std::uint8_t bytes[100];
    for (std::size_t i = 0; i < sizeof bytes; ++i) bytes[i] = std::uint8_t(i + 1);
    b.Reserve(sizeof bytes);
    b.Write(bytes, sizeof bytes);
    b.clear();
    c.between(b);
    const std::size_t at = b.size();
    ASSERT_EQ(b.Keep(c.keep), c.kept);
    if (!c.kept) {
      EXPECT_EQ(b.size(), at);
      continue;
    }
    ASSERT_EQ(b.size(), at + c.keep);
    EXPECT_EQ(std::memcmp(b.data() + at, bytes + at, c.keep), 0);
  }
}

// A record swapped for another keeps its own storage's bytes.
TEST(RecordBuffer, SwapCarriesWhatEachStorageHeld) {
  d3d::RecordBuffer a, b;
  const std::uint8_t one[4] = {1, 2, 3, 4}, two[2] = {5, 6};
  a.Reserve(4);
  a.Write(one, 4);
  b.Reserve(2);
  b.Write(two, 2);
  a.clear();
  a.swap(b);  // a: two, written; b: one, cleared
  EXPECT_FALSE(a.Keep(1));
  ASSERT_TRUE(b.Keep(4));
  EXPECT_EQ(std::memcmp(b.data(), one, 4), 0);
}

}  // namespace
