// A still message text has the device repeat last frame's run of glyph
// draws. Whatever changes between frames must still reach the pixels on
// the next frame: each step below changes one thing, runs three frames and
// compares every one with a frame the text draws glyph by glyph
// (Invalidate before it), on the same device in the same state.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "D3D9Test.h"
#include "DefaultStateTable.h"
#include "EffectsFixture.h"
#include "FlowFont.h"
#include "FlowFontTestAccess.h"
#include "Quad.h"

namespace {

using plat::d3d9::Call;

// Whether quads draw through the shader effects or fixed-function.
class GlyphRunTest : public ::testing::TestWithParam<bool> {
 protected:
  static void LowerCaps(D3DCAPS9& caps) {
    caps.VertexShaderVersion = 0xFFFE0100u;
    caps.PixelShaderVersion = 0xFFFF0100u;
  }
  GlyphRunTest() : fx(fxtest::DemoMembers(), GetParam() ? std::function<void(D3DCAPS9&)>{} : LowerCaps, 64, 48) {}

  void SetUp() override {
    ASSERT_TRUE(fx.created);
    CDevice& d = *fx.device;
    MakeTextures();
    bg.Init(L"bg", &d);
    bg.SetCorners(0, 0, 64, 48);
    bg.Update();
    under.Init(L"bg", &d);
    under.SetCorners(30, 2, 50, 20);
    under.Update();
    over.Init(L"over", &d);
    over.SetCorners(40, 30, 60, 44);
    over.Update();
    std::vector<std::wstring> names;
    for (int i = 0; i < 18; ++i) names.push_back(Glyph(i % 4));
    flow.device = &d;
    ASSERT_TRUE(flow.Create(names.data(), names.size()));
    flow.StartFade(0xFFFFFFFFu, 0xFFFFFFFFu, 0);
    flow.StartReveal(0);
  }

  // Every picture the frames use, as a reset's restore makes them again;
  // the texture targets are the back buffer's size.
  void MakeTextures() {
    CDevice& d = *fx.device;
    for (int t = 0; t < 4; ++t) {
      ASSERT_TRUE(d.CreateTexture(Glyph(t), 8, 8, D3DUSAGE_DYNAMIC));
      Fill(Glyph(t), 0xFF000000u | (0x3Fu << (8 * (t % 3))) | 0x00101010u * unsigned(t));
    }
    ASSERT_TRUE(d.CreateTexture(L"bg", 8, 8, D3DUSAGE_DYNAMIC));
    Fill(L"bg", 0xFF204060u);
    ASSERT_TRUE(d.CreateTexture(L"over", 8, 8, D3DUSAGE_DYNAMIC));
    Fill(L"over", 0x80FF00FFu);
    for (const wchar_t* rt : {L"rtA", L"rtB"}) {
      ASSERT_TRUE(d.CreateTexture(rt, d.presentParams.BackBufferWidth, d.presentParams.BackBufferHeight,
                                  D3DUSAGE_RENDERTARGET));
    }
  }
  // A reset as the game makes one (after a loss, or for new presentation
  // parameters), and what it puts back after it.
  void ResetAndRestore() {
    CDevice& d = *fx.device;
    ASSERT_TRUE(d.Reset());
    ASSERT_EQ(d.state, 0);
    SetDefaultStateTable(d.device);
    MakeTextures();
  }

  static std::wstring Glyph(int t) { return L"g" + std::to_wstring(t); }
  void Fill(const std::wstring& name, D3DCOLOR colour) {
    IDirect3DTexture9* t = fx.device->GetTexture(name);
    ASSERT_NE(t, nullptr);
    D3DLOCKED_RECT r{};
    ASSERT_EQ(t->LockRect(0, &r, nullptr, 0), D3D_OK);
    for (int y = 0; y < 8; ++y) {
      auto* row = reinterpret_cast<D3DCOLOR*>(static_cast<BYTE*>(r.pBits) + y * r.Pitch);
      // A lighter top-left texel, so that texture coordinates show too.
      for (int x = 0; x < 8; ++x) row[x] = x == 0 && y == 0 ? 0xFFFFFFFFu : colour;
    }
    ASSERT_EQ(t->UnlockRect(0), D3D_OK);
  }

  // One frame as the game scene runs it; the pixels it drew into after it
  // (the back buffer's, or the texture target's).
  std::vector<D3DCOLOR> Frame() {
    CDevice& d = *fx.device;
    flow.ApplyDisplaySettings(display, addColour, 1.0f, 1.0f, postEffect);
    flow.Layout(x, 4, 6);
    if (pulse) flow.SetColour(colour);
    flow.Update();
    d.BeginFrame();
    IDirect3DTexture9* into = target ? d.GetTexture(target) : nullptr;
    if (into) {
      IDirect3DSurface9* depth = nullptr;
      if (targetDepth) {
        EXPECT_EQ(d.device->GetDepthStencilSurface(&depth), D3D_OK);
      }
      // The back buffer's viewport, so that the target is all that changed.
      const D3DVIEWPORT9 viewport{0, 0, d.presentParams.BackBufferWidth, d.presentParams.BackBufferHeight, 0.0f, 1.0f};
      d.BeginRenderTarget(into, depth, &viewport);
      if (depth) depth->Release();
    }
    bg.Draw();
    if (drawUnder) under.Draw();
    flow.Draw();
    if (drawOver) over.Draw();
    if (into) {
      d.device->SetRenderTarget(0, d.savedRenderTarget);
      if (d.savedDepthStencil) d.device->SetDepthStencilSurface(d.savedDepthStencil);
      d.device->SetViewport(&d.savedViewport);
    }
    d.EndFrame();
    std::vector<D3DCOLOR> px;
    UINT w = 0, h = 0;
    if (into) {
      EXPECT_EQ(plat::d3d9::ReadTexture(into, px, w, h), S_OK);
      return px;
    }
    IDirect3DSurface9* bb = nullptr;
    EXPECT_EQ(d.device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &bb), D3D_OK);
    if (!bb) return px;
    EXPECT_EQ(plat::d3d9::ReadSurface(bb, px, w, h), S_OK);
    bb->Release();
    return px;
  }

  // The same frame with every draw made: an armed trace always takes the
  // glyph by glyph path.
  std::vector<D3DCOLOR> Reference() {
    plat::d3d9::TraceDraws(true);
    std::vector<D3DCOLOR> px = Frame();
    EXPECT_EQ(plat::d3d9::TakeDrawTrace().size(), Quads() + flow.glyphs().size() - Hidden());
    plat::d3d9::TraceDraws(false);
    return px;
  }
  std::size_t Quads() const { return 1 + (drawOver ? 1 : 0) + (drawUnder ? 1 : 0); }
  std::size_t Hidden() const {
    std::size_t n = 0;
    for (std::size_t i = 0; i < flow.glyphs().size(); ++i) n += flow.shown()[i] ? 0 : 1;
    return n;
  }

  fxtest::EffectDevice fx;
  CQuad bg;
  CQuad over;  // drawn after the text once drawOver is set
  bool drawOver = false;
  CQuad under;  // drawn before the text, in the states bg leaves, once drawUnder is set
  bool drawUnder = false;
  CFlowFont flow;
  DisplayParams display;
  D3DCOLOR addColour = 0;
  std::int32_t postEffect = 0;
  float x = 2;
  bool pulse = false;
  D3DCOLOR colour = 0xFFFFFFFFu;
  const wchar_t* target = nullptr;  // the texture the frames draw into; null: the back buffer
  bool targetDepth = false;         // the texture target has the back buffer's depth buffer
};

TEST_P(GlyphRunTest, EveryChangeReachesThePixelsOnTheNextFrame) {
  CDevice& d = *fx.device;
  IDirect3DDevice9* dev = d.device;
  struct Step {
    const char* name;
    std::function<void()> change;
    bool still;  // the frames after it repeat the run
  };
  const Step steps[] = {
      {"first frames", [] {}, true},
      {"nothing changed", [] {}, true},
      {"a glyph texture's texels", [&] { Fill(Glyph(1), 0xFFE0C000u); }, true},
      {"a glyph texture unloaded and made again",
       [&] {
         ASSERT_TRUE(d.UnloadTexture(Glyph(2)));
         ASSERT_TRUE(d.CreateTexture(Glyph(2), 8, 8, D3DUSAGE_DYNAMIC));
         Fill(Glyph(2), 0xFF00C0E0u);
       },
       true},
      {"the background's texels, drawn before the text", [&] { Fill(L"bg", 0xFF806040u); }, true},
      {"a render state set behind the wrapper's back",
       [&] { dev->SetRenderState(D3DRS_COLORWRITEENABLE, D3DCOLORWRITEENABLE_RED | D3DCOLORWRITEENABLE_ALPHA); },
       true},
      {"the render state back", [&] { dev->SetRenderState(D3DRS_COLORWRITEENABLE, 0xFu); }, true},
      {"the quad before the text under another screen filter",
       [&] {
         bg.postEffect = 3;
         bg.Update();
       },
       true},
      {"the text under a screen filter", [&] { postEffect = 5; }, true},
      {"a texture factor behind the wrapper's back", [&] { dev->SetRenderState(D3DRS_TEXTUREFACTOR, 0x80FF0000u); },
       true},
      {"the reveal started again", [&] { flow.StartReveal(100000); }, true},
      {"the text shown whole again", [&] { flow.StartReveal(0); }, true},
      {"a glyph hidden behind the members' back",
       [&] { CFlowFontTestAccess::EditState(flow, [](auto& s) { s.shown[7] = 0; }); },
       true},
      {"the glyph shown again the same way",
       [&] { CFlowFontTestAccess::EditState(flow, [](auto& s) { s.shown[7] = 1; }); },
       true},
      {"window moved", [&] { x += 3; }, true},
      {"added colour", [&] { addColour = 0x00402000u; }, true},
      {"the Mod slider", [&] { display.c28[0] = 0.8f; }, true},
      {"a quad drawn after the text", [&] { drawOver = true; }, true},
      {"its texels, after the repeated run", [&] { Fill(L"over", 0xFF00FF00u); }, true},
      {"the glyphs' texels with it", [&] { Fill(Glyph(3), 0xFF3050F0u); }, true},
      {"the device lost before a frame, and reset",
       [&] {
         plat::d3d9::LoseDevice(dev, D3DERR_DEVICELOST);
         // Drawn on the lost device: its present finds the loss.
         Frame();
         ASSERT_EQ(d.state, 1);
         ASSERT_EQ(dev->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
         ResetAndRestore();
       },
       true},
      // The texture targets made after it are the back buffer's size.
      {"a back buffer of another size",
       [&] {
         const UINT width = 128, height = 64;
         d.BuildPresentParameters(&width, &height);
         ResetAndRestore();
       },
       true},
      {"the text drawn into a texture target with the back buffer's depth buffer",
       [&] {
         target = L"rtA";
         targetDepth = true;
       },
       true},
      {"another texture target, without a depth buffer",
       [&] {
         target = L"rtB";
         targetDepth = false;
       },
       true},
      {"the back buffer again", [&] { target = nullptr; }, true},
      {"pulse ramping", [&] { pulse = true; }, false},
      {"pulse ramping with the reveal started again", [&] { flow.StartReveal(100000); }, false},
      {"pulse still", [&] { colour = 0xFF808080u; }, true},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    // The reference frames break the repetition: two frames bring it back,
    // so that the frame right after the change is one that could repeat
    // last frame's run.
    Frame();
    const int leadBefore = plat::d3d9::CallCount(Call::DrawIndexedPrimitiveUP);
    Frame();
    EXPECT_EQ(plat::d3d9::CallCount(Call::DrawIndexedPrimitiveUP) - leadBefore, int(Quads()))
        << "the frame before the change";
    step.change();
    // Still: three frames, then the reference. Ramping: each frame has its
    // own colour and its own reference.
    std::vector<std::vector<D3DCOLOR>> frames;
    int lastDraws = 0;
    for (int k = 0; k < 3; ++k) {
      if (!step.still) colour = 0xFF000000u | 0x00010101u * unsigned(40 + 70 * k);
      const int before = plat::d3d9::CallCount(Call::DrawIndexedPrimitiveUP);
      frames.push_back(Frame());
      lastDraws = plat::d3d9::CallCount(Call::DrawIndexedPrimitiveUP) - before;
      if (!step.still || k == 2) {
        const std::vector<D3DCOLOR> reference = Reference();
        ASSERT_FALSE(reference.empty());
        for (std::size_t j = step.still ? 0 : k; j <= std::size_t(k); ++j)
          EXPECT_EQ(frames[j], reference) << "frame " << j;
      }
    }
    if (step.still) {
      // The quads alone were drawn: the glyphs were repeated.
      EXPECT_EQ(lastDraws, int(Quads()));
    } else {
      EXPECT_EQ(lastDraws, int(Quads() + flow.glyphs().size() - Hidden()));
    }
  }
}

// A repeated run moves in the record with the draws before it, and comes
// out as its own bytes wherever it lands: every frame below is carried out
// (the quad after the text has new texels each time) and compared with the
// frame drawn glyph by glyph.
TEST_P(GlyphRunTest, ARunMovedInTheRecordDrawsItsOwnBytes) {
  drawOver = true;
  for (int k = 0; k < 3; ++k) Frame();
  const bool under[] = {true, true, true, false, false, false, true, false};
  std::vector<std::vector<D3DCOLOR>> frames;
  for (std::size_t k = 0; k < std::size(under); ++k) {
    drawUnder = under[k];
    Fill(L"over", 0xFF000000u | 0x00030507u * unsigned(k + 1));
    const int before = plat::d3d9::CallCount(Call::DrawIndexedPrimitiveUP);
    frames.push_back(Frame());
    EXPECT_EQ(plat::d3d9::CallCount(Call::DrawIndexedPrimitiveUP) - before, int(Quads())) << "frame " << k;
  }
  for (std::size_t k = 0; k < std::size(under); ++k) {
    drawUnder = under[k];
    Fill(L"over", 0xFF000000u | 0x00030507u * unsigned(k + 1));
    EXPECT_EQ(frames[k], Reference()) << "frame " << k;
  }
}

// The draw trace shows every glyph's draw, as it always did, and a traced
// frame draws the same pixels.
TEST_P(GlyphRunTest, ATracedFrameDrawsEveryGlyph) {
  Frame();
  Frame();
  const std::vector<D3DCOLOR> still = Frame();
  plat::d3d9::TraceDraws(true);
  const std::vector<D3DCOLOR> traced = Frame();
  const auto trace = plat::d3d9::TakeDrawTrace();
  plat::d3d9::TraceDraws(false);
  EXPECT_EQ(trace.size(), 19u);
  EXPECT_EQ(traced, still);
  Frame();
  const int before = plat::d3d9::CallCount(Call::DrawIndexedPrimitiveUP);
  EXPECT_EQ(Frame(), still);
  EXPECT_EQ(plat::d3d9::CallCount(Call::DrawIndexedPrimitiveUP) - before, 1);
}

// A captured present shows the text, and so do the frames after a device
// lost at a present came back: the first drawn glyph by glyph, the next
// repeating it.
TEST_P(GlyphRunTest, CapturesAndResetsDrawTheText) {
  Frame();
  const std::vector<D3DCOLOR> still = Frame();
  plat::d3d9::CapturePresents(true);
  const int before = plat::d3d9::CallCount(Call::DrawIndexedPrimitiveUP);
  EXPECT_EQ(Frame(), still);
  EXPECT_EQ(plat::d3d9::CallCount(Call::DrawIndexedPrimitiveUP) - before, 19);
  std::vector<D3DCOLOR> captured;
  UINT w = 0, h = 0;
  EXPECT_TRUE(plat::d3d9::TakePresentCapture(captured, w, h));
  plat::d3d9::CapturePresents(false);
  ASSERT_EQ(captured.size(), still.size());
  for (std::size_t i = 0; i < still.size(); ++i) ASSERT_EQ(captured[i] | 0xFF000000u, still[i] | 0xFF000000u) << i;

  // The frame is drawn, its run repeated, and its present fails.
  Frame();
  plat::d3d9::InjectResult(Call::Present, D3DERR_DEVICELOST);
  const int lostBefore = plat::d3d9::CallCount(Call::DrawIndexedPrimitiveUP);
  Frame();
  EXPECT_EQ(plat::d3d9::CallCount(Call::DrawIndexedPrimitiveUP) - lostBefore, 1);
  ASSERT_EQ(fx.device->state, 1);
  ASSERT_EQ(fx.device->device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
  ResetAndRestore();
  if (HasFatalFailure()) return;
  for (int k = 0; k < 3; ++k) {
    const int drawsBefore = plat::d3d9::CallCount(Call::DrawIndexedPrimitiveUP);
    EXPECT_EQ(Frame(), still) << "frame " << k;
    EXPECT_EQ(plat::d3d9::CallCount(Call::DrawIndexedPrimitiveUP) - drawsBefore, k == 0 ? 19 : 1) << "frame " << k;
  }
}

INSTANTIATE_TEST_SUITE_P(Quads, GlyphRunTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Shaders" : "FixedFunction"; });

}  // namespace
