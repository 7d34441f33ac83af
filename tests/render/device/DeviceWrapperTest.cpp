// The device wrapper over the real Direct3D layer, with forced results
// where the wrapper branches on what Direct3D answers.
#include <gtest/gtest.h>

#include <unistd.h>

#include <functional>
#include <vector>

#include "Device.h"
#include "DeviceTestAccess.h"
#include "ErrorLog.h"
#include "GfxTestSupport.h"
#include "Graphics.h"
#include "Pac.h"
#include "PacWriter.h"
#include "TempDir.h"
#include "D3DX9.h"
#include "HResult.h"
#include "Text.h"

namespace {

using namespace gfxtest;
using plat::d3d9::Call;

// The Direct3D object of one kind in the process-wide slot, a window, and
// the per-user folder for the log.
class Wrapper {
 public:
  // Each case builds its own Wrapper, which fills the process-wide D3DObject and UseD3D9Ex slot
  // for its lifetime. The 64 by 32 window matches Make's default size. With ex set, a failing
  // Direct3DCreate9Ex is only recorded by EXPECT_EQ, so D3DObject can stay null and the test goes
  // on.
  explicit Wrapper(bool ex) : window(64, 32) {
    plat::d3d9::SetPresentPacing(false);
    if (ex) {
      IDirect3D9Ex* d3d = nullptr;
      EXPECT_EQ(Direct3DCreate9Ex(D3D_SDK_VERSION, &d3d), S_OK);
      D3DObject = d3d;
    } else {
      D3DObject = Direct3DCreate9(D3D_SDK_VERSION);
    }
    UseD3D9Ex = ex;
  }
  // The device is released before the Direct3D object that created it. The slot is then emptied
  // and ResetTestState runs, so the next case's per-case CreateAttempts counts and injected
  // results start over.
  ~Wrapper() {
    device.reset();
    if (D3DObject) D3DObject->Release();
    D3DObject = nullptr;
    UseD3D9Ex = false;
    plat::d3d9::ResetTestState();
  }
  // Reassigning the unique_ptr destroys any earlier CDevice. created keeps CreateDevice's answer
  // apart from the returned reference, so tests can still inspect the fields of a device whose
  // creation failed.
  CDevice& Make(UINT w = 64, UINT h = 32, bool windowed = true) {
    device = std::make_unique<CDevice>();
    created = device->CreateDevice(window.hwnd, w, h, windowed);
    return *device;
  }
  // Tests that expect no error compare this to the empty string, so any logged line, even from a
  // retried call, fails them.
  std::string Log() const { return TempDir::ReadFile(home.path() / plat::WideToUtf8(LogFolderName()) / "Err.txt"); }

  // Declared first, so the per-user folder is redirected before the window or device exists and is
  // restored only after both are gone.
  ScopedDataHome home;
  TestWindow window;
  std::unique_ptr<CDevice> device;
  bool created = false;
};

// The parameter is true for the 9Ex path. The three helpers pick the Call under which the injector
// records and forces the matching interface's method.
class Kind : public ::testing::TestWithParam<bool> {
 protected:
  bool ex() const { return GetParam(); }
  Call Create() const { return ex() ? Call::CreateDeviceEx : Call::CreateDevice; }
  Call Present() const { return ex() ? Call::PresentEx : Call::Present; }
  Call Reset() const { return ex() ? Call::ResetEx : Call::Reset; }
};

// Creation tries three times: as asked, again with what Direct3D corrected,
// then one back buffer with software vertex processing.
TEST_P(Kind, CreationFallbacks) {
  // failures is the number of leading creation calls forced to E_FAIL. finalCount is the
  // backBufferCount the device holds afterwards.
  struct Case {
    const char* name;
    int failures;
    bool created;
    UINT finalCount;
  };
  // This is the back buffer count each kind requests on its first two tries. Only the software
  // fallback lowers it to 1.
  const UINT asked = ex() ? 30 : 3;
  const Case cases[] = {{"FirstTry", 0, true, asked},
                        {"SecondTry", 1, true, asked},
                        {"ThirdTry", 2, true, 1},
                        {"AllFail", 3, false, 1}};
  // Trace of ThirdTry: two forced failures, then three recorded attempts. The first two use
  // `asked` with hardware plus pure-device flags, and the third uses 1 with software flags.
  // AllFail asks for four failures, but there is no fourth try, so again three attempts are
  // recorded.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Wrapper w(ex());
    plat::d3d9::InjectResult(Create(), E_FAIL, c.failures);
    CDevice& d = w.Make();
    EXPECT_EQ(w.created, c.created);
    EXPECT_EQ(d.backBufferCount, c.finalCount);
    const auto& attempts = plat::d3d9::CreateAttempts();
    // A success ends the attempts and there are never more than three, so the count is failures
    // plus one, capped at three.
    ASSERT_EQ(attempts.size(), std::size_t(std::min(c.failures + 1, 3)));
    for (std::size_t i = 0; i < attempts.size(); ++i) {
      EXPECT_EQ(attempts[i].ex, ex());
      // Only the third attempt, index 2, is the one-buffer software fallback.
      bool last = i == 2;
      EXPECT_EQ(attempts[i].backBufferCount, last ? 1u : asked) << i;
      EXPECT_EQ(attempts[i].behaviorFlags, last ? D3DCREATE_SOFTWARE_VERTEXPROCESSING
                                                : D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_PUREDEVICE)
          << i;
    }
    // A device that succeeds on a retry leaves the log empty, so the failed tries before it are
    // not logged. Only a final failure writes a line.
    std::string log = w.Log();
    if (c.created) {
      EXPECT_EQ(log, "");
      EXPECT_NE(d.device, nullptr);
    } else {
      // The surrounding spaces make the call name and the error name match as whole fields of the
      // log line.
      EXPECT_NE(log.find(ex() ? " CreateDeviceEx E_FAIL " : " CreateDevice E_FAIL "), std::string::npos) << log;
    }
  }
}

// Direct3D rewrites an unsupported count, so the second try is real: a
// full-screen device without flip support gets the copy effect and one
// back buffer.
TEST_P(Kind, FullScreenWithoutFlipUsesOneCopiedBuffer) {
  Wrapper w(ex());
  // Clearing every Caps3 bit is how this test models an adapter without flip support.
  plat::d3d9::SetCapsHook([](D3DCAPS9& c) { c.Caps3 = 0; });
  // Passing false makes the device full-screen. The back buffer then takes the display mode's
  // width, and the window's client area is resized to match.
  CDevice& d = w.Make(64, 32, false);
  ASSERT_TRUE(w.created) << w.Log();
  EXPECT_EQ(d.presentParams.SwapEffect, D3DSWAPEFFECT_COPY);
  EXPECT_EQ(d.backBufferCount, 1u);
  EXPECT_EQ(d.presentParams.BackBufferWidth, d.displayMode.Width);
  // Only the Ex request needs the corrected second try. The plain request is accepted on the
  // first.
  EXPECT_EQ(plat::d3d9::CreateAttempts().size(), ex() ? 2u : 1u);
  int cw = 0, ch = 0;
  ASSERT_TRUE(plat::ClientSize(w.window.hwnd, cw, ch));
  EXPECT_EQ(UINT(cw), d.displayMode.Width);
}

// Each row is traced through the caps. No bits gives software. Hardware transform and lighting
// alone gives hardware without PUREDEVICE. PUREDEVICE without hardware transform and lighting
// still gives software. The untouched caps used elsewhere give hardware plus pure-device.
TEST_P(Kind, BehaviourFlagsFollowTheCaps) {
  struct Case {
    DWORD devCaps;
    DWORD flags;
  };
  const Case cases[] = {{0, D3DCREATE_SOFTWARE_VERTEXPROCESSING},
                        {D3DDEVCAPS_HWTRANSFORMANDLIGHT, D3DCREATE_HARDWARE_VERTEXPROCESSING},
                        {D3DDEVCAPS_PUREDEVICE, D3DCREATE_SOFTWARE_VERTEXPROCESSING}};
  for (const Case& c : cases) {
    Wrapper w(ex());
    // The hook captures c by reference. This works because Make runs inside the same iteration,
    // while c is alive.
    plat::d3d9::SetCapsHook([&](D3DCAPS9& caps) { caps.DevCaps = c.devCaps; });
    w.Make();
    ASSERT_TRUE(w.created);
    ASSERT_EQ(plat::d3d9::CreateAttempts().size(), 1u);
    EXPECT_EQ(plat::d3d9::CreateAttempts()[0].behaviorFlags, c.flags) << c.devCaps;
  }
}

// The queries before creation are logged by name when they fail.
TEST_P(Kind, FailedQueriesAreLogged) {
  struct Case {
    Call call;
    const char* logged;
  };
  // The list is built at run time because the display-mode query has a different Call for each
  // kind.
  std::vector<Case> cases = {{Call::GetDeviceCaps, " GetDeviceCaps D3DERR_NOTAVAILABLE "}};
  if (ex()) cases.push_back({Call::GetAdapterDisplayModeEx, " GetAdapterDisplayModeEx D3DERR_NOTAVAILABLE "});
  else cases.push_back({Call::GetAdapterDisplayMode, " GetAdapterDisplayMode D3DERR_NOTAVAILABLE "});
  for (const Case& c : cases) {
    Wrapper w(ex());
    // Either query failing stops creation before any CreateDevice call, which is why no attempt is
    // recorded.
    plat::d3d9::InjectResult(c.call, D3DERR_NOTAVAILABLE);
    w.Make();
    EXPECT_FALSE(w.created);
    EXPECT_NE(w.Log().find(c.logged), std::string::npos) << w.Log();
    EXPECT_TRUE(plat::d3d9::CreateAttempts().empty());
  }
}

// The first depth format the adapter takes becomes the automatic depth
// buffer; with none there is no depth buffer and clearing stays target-only.
TEST_P(Kind, DepthFormatChoice) {
  // refused lists the formats the hook rejects. The rows show the order of preference: D32, then
  // D24X8, then D16.
  struct Case {
    std::vector<D3DFORMAT> refused;
    BOOL depth;
    D3DFORMAT format;
  };
  const Case cases[] = {{{}, TRUE, D3DFMT_D32},
                        {{D3DFMT_D32}, TRUE, D3DFMT_D24X8},
                        {{D3DFMT_D32, D3DFMT_D24X8}, TRUE, D3DFMT_D16},
                        {{D3DFMT_D32, D3DFMT_D24X8, D3DFMT_D16}, FALSE, D3DFMT_UNKNOWN}};
  for (const Case& c : cases) {
    Wrapper w(ex());
    // The hook ignores usage and resource type. It accepts a format only when it is absent from
    // refused.
    plat::d3d9::SetFormatHook([&](D3DFORMAT f, DWORD, D3DRESOURCETYPE) {
      return std::find(c.refused.begin(), c.refused.end(), f) == c.refused.end();
    });
    CDevice& d = w.Make();
    ASSERT_TRUE(w.created);
    EXPECT_EQ(d.presentParams.EnableAutoDepthStencil, c.depth);
    // D3DCLEAR_ZBUFFER is in clearFlags only when an automatic depth buffer was actually enabled.
    EXPECT_EQ(d.clearFlags, c.depth ? D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER : D3DCLEAR_TARGET);
    if (c.depth) {
      EXPECT_EQ(d.presentParams.AutoDepthStencilFormat, c.format);
      // The discard flag accompanies a depth buffer. The lockable back buffer flag is present in
      // both cases.
      EXPECT_EQ(d.presentParams.Flags, D3DPRESENTFLAG_LOCKABLE_BACKBUFFER | D3DPRESENTFLAG_DISCARD_DEPTHSTENCIL);
    } else {
      EXPECT_EQ(d.presentParams.Flags, D3DPRESENTFLAG_LOCKABLE_BACKBUFFER);
    }
  }
}

// How each present result moves the state; 7 marks "unchanged".
struct ResultCase {
  // The expected state and return value are kept separately for each kind, because the Ex and
  // plain result tables differ row by row.
  HRESULT hr;
  int exState, plainState;
  bool exOk, plainOk;
};
// The tests write this value into state before each call. It is not one of the values 0 to 2 that
// the rows expect otherwise, so a state the call left untouched shows up as this value.
constexpr int kUnchanged = 7;

TEST_P(Kind, PresentResultsSetTheState) {
  // Example: S_PRESENT_OCCLUDED sets Ex to 0 but leaves plain untouched. E_FAIL is in neither
  // table, so it changes nothing and EndFrame still reports success for both kinds.
  const ResultCase cases[] = {
      {S_OK, 0, 0, true, true},
      {S_PRESENT_OCCLUDED, 0, kUnchanged, true, true},
      {S_PRESENT_MODE_CHANGED, 1, kUnchanged, true, true},
      {D3DERR_DEVICELOST, 1, 1, true, true},
      {D3DERR_DEVICEHUNG, 1, kUnchanged, true, true},
      {D3DERR_DEVICEREMOVED, 2, kUnchanged, false, true},
      {D3DERR_OUTOFVIDEOMEMORY, 2, kUnchanged, false, true},
      {D3DERR_DRIVERINTERNALERROR, kUnchanged, 2, true, false},
      {D3DERR_INVALIDCALL, kUnchanged, 2, true, false},
      {E_FAIL, kUnchanged, kUnchanged, true, true},
  };
  Wrapper w(ex());
  CDevice& d = w.Make();
  ASSERT_TRUE(w.created);
  for (const ResultCase& c : cases) {
    SCOPED_TRACE(DXGetErrorStringA(c.hr));
    d.state = kUnchanged;
    plat::d3d9::InjectResult(Present(), c.hr);
    // The forced result is consumed by the Present call that EndFrame makes, so BeginFrame is
    // called first to give it a frame to end.
    d.BeginFrame();
    bool ok = d.EndFrame();
    EXPECT_EQ(d.state, ex() ? c.exState : c.plainState);
    EXPECT_EQ(ok, ex() ? c.exOk : c.plainOk);
    // A log line is checked only for frames that EndFrame reported as failed.
    if (!ok) {
      std::string want = std::string(ex() ? " PresentEx " : " Present ") + DXGetErrorStringA(c.hr) + " ";
      EXPECT_NE(w.Log().find(want), std::string::npos) << w.Log();
    }
    // The device's presentParams is copied because Reset takes a non-const pointer. This keeps the
    // direct reset from touching the wrapper's own copy.
    D3DPRESENT_PARAMETERS pp = d.presentParams;
    // Whatever was forced, the next frame starts on a working device.
    if (ex()) static_cast<IDirect3DDevice9Ex*>(d.device)->ResetEx(&pp, nullptr);
    else d.device->Reset(&pp);
  }
}

TEST_P(Kind, ResetResultsSetTheState) {
  // This table differs from Present's. D3DERR_OUTOFVIDEOMEMORY also fails the plain path,
  // E_OUTOFMEMORY is listed, and results that neither table lists set state 2 and fail for both
  // kinds.
  const ResultCase cases[] = {
      {S_OK, 0, 0, true, true},
      {S_PRESENT_OCCLUDED, 0, kUnchanged, true, true},
      {S_PRESENT_MODE_CHANGED, 1, kUnchanged, true, true},
      {D3DERR_DEVICELOST, 1, 1, true, true},
      {D3DERR_DEVICEHUNG, 1, kUnchanged, true, true},
      {D3DERR_DEVICEREMOVED, 2, kUnchanged, false, true},
      {D3DERR_OUTOFVIDEOMEMORY, 2, 2, false, false},
      {E_OUTOFMEMORY, kUnchanged, 2, true, false},
      {D3DERR_DRIVERINTERNALERROR, kUnchanged, 2, true, false},
      {D3DERR_INVALIDCALL, kUnchanged, 2, true, false},
      // Not in the tables: a failure all the same.
      {E_FAIL, 2, 2, false, false},
      {D3DERR_NOTAVAILABLE, 2, 2, false, false},
  };
  Wrapper w(ex());
  CDevice& d = w.Make();
  ASSERT_TRUE(w.created);
  for (const ResultCase& c : cases) {
    SCOPED_TRACE(DXGetErrorStringA(c.hr));
    d.state = kUnchanged;
    // A texture is created before every reset. The emptiness checks then show that Reset drops the
    // tables whether or not it succeeds.
    d.CreateTexture(L"made", 8, 8, 0);
    plat::d3d9::InjectResult(Reset(), c.hr);
    bool ok = d.Reset();
    EXPECT_EQ(d.state, ex() ? c.exState : c.plainState);
    EXPECT_EQ(ok, ex() ? c.exOk : c.plainOk);
    EXPECT_TRUE(d.Textures().empty());
    EXPECT_TRUE(d.TextureInfos().empty());
    if (!ok) {
      std::string want = std::string(ex() ? " ResetEx " : " Reset ") + DXGetErrorStringA(c.hr) + " ";
      EXPECT_NE(w.Log().find(want), std::string::npos) << w.Log();
    }
  }
}

// The name generator turns the bool into the suffixes Ex and Plain in test names.
INSTANTIATE_TEST_SUITE_P(Kinds, Kind, ::testing::Bool(), [](const auto& info) { return info.param ? "Ex" : "Plain"; });

// The pixels are RGBA, with the left half opaque red and the right half opaque blue. For w of 40,
// columns 0 to 19 are red and 20 to 39 are blue. With an odd width, the middle column falls in the
// blue half.
std::vector<std::uint8_t> Picture(std::uint32_t w, std::uint32_t h) {
  std::vector<std::uint8_t> rgba(std::size_t(w) * h * 4);
  for (std::uint32_t y = 0; y < h; ++y) {
    for (std::uint32_t x = 0; x < w; ++x) {
      std::uint8_t* p = &rgba[(std::size_t(y) * w + x) * 4];
      p[0] = x < w / 2 ? 255 : 0, p[1] = 0, p[2] = x < w / 2 ? 0 : 255, p[3] = 255;
    }
  }
  return rgba;
}

// Texture sizes: powers of two, square on square-only hardware, at most the
// maximum, and what the picture covers.
TEST(TextureTables, SizeRules) {
  struct Case {
    const char* name;
    std::uint32_t imageW, imageH;
    DWORD max;
    bool squareOnly;
    UINT texW, texH;
    TextureInfo info;
    bool scaled;
  };
  // Trace of ClampedWidthOnly: 300 by 100 rounds to 512 by 128. The width is then capped at the
  // 256 maximum, so the texture is 256 by 128. The used width becomes 256 while the image keeps
  // 300, and the picture is scaled. SquareOnly makes both sides 1024 from 640 by 480.
  const Case cases[] = {
      {"Unclamped", 640, 480, 2048, false, 1024, 512, {640, 480, 640, 480}, false},
      {"SquareOnly", 640, 480, 2048, true, 1024, 1024, {640, 480, 640, 480}, false},
      {"ClampedBoth", 300, 300, 256, false, 256, 256, {256, 256, 300, 300}, true},
      {"ClampedWidthOnly", 300, 100, 256, false, 256, 128, {256, 100, 300, 100}, true},
      {"PowerOfTwo", 64, 32, 2048, false, 64, 32, {64, 32, 64, 32}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Only the Ex kind is used here, because sizing depends on the caps, not on the interface.
    Wrapper w(true);
    plat::d3d9::SetCapsHook([&](D3DCAPS9& caps) {
      caps.MaxTextureWidth = caps.MaxTextureHeight = c.max;
      if (c.squareOnly) caps.TextureCaps |= D3DPTEXTURECAPS_SQUAREONLY;
    });
    CDevice& d = w.Make();
    ASSERT_TRUE(w.created);
    auto png = EncodePng(c.imageW, c.imageH, Picture(c.imageW, c.imageH));
    ASSERT_TRUE(d.LoadTextureFromMemory(L"pic", png.data(), UINT32(png.size()), 0)) << w.Log();
    IDirect3DTexture9* tex = d.GetTexture(L"pic");
    ASSERT_NE(tex, nullptr);
    D3DSURFACE_DESC desc{};
    tex->GetLevelDesc(0, &desc);
    EXPECT_EQ(desc.Width, c.texW);
    EXPECT_EQ(desc.Height, c.texH);
    const TextureInfo& info = d.TextureInfos().at(L"pic");
    EXPECT_EQ(info.usedWidth, c.info.usedWidth);
    EXPECT_EQ(info.usedHeight, c.info.usedHeight);
    EXPECT_EQ(info.imageWidth, c.info.imageWidth);
    EXPECT_EQ(info.imageHeight, c.info.imageHeight);
    std::vector<D3DCOLOR> texels;
    UINT tw = 0, th = 0;
    // The texels come back row-major with a row length of tw, which the index arithmetic below
    // relies on.
    ASSERT_EQ(plat::d3d9::ReadTexture(tex, texels, tw, th), S_OK);
    if (c.scaled) {
      // Scaled into the whole texture: the blue half starts half-way.
      EXPECT_EQ(texels[(th / 2) * tw + tw / 4], 0xFFFF0000u);
      EXPECT_EQ(texels[(th / 2) * tw + tw * 3 / 4], 0xFF0000FFu);
      EXPECT_EQ(texels[(th - 1) * tw + tw - 1], 0xFF0000FFu);
    } else {
      // Unscaled in the top-left corner; the rest is transparent.
      EXPECT_EQ(texels[0], 0xFFFF0000u);
      // The image's last column in row 0 is blue. The first texel past the image on that row, and
      // the first texel of the row below the image, stay 0.
      EXPECT_EQ(texels[c.imageW - 1], 0xFF0000FFu);
      if (c.texW > c.imageW) {
        EXPECT_EQ(texels[c.imageW], 0u);
      }
      if (c.texH > c.imageH) {
        EXPECT_EQ(texels[std::size_t(c.imageH) * tw], 0u);
      }
    }
    // A created texture follows the same rule.
    ASSERT_TRUE(d.CreateTexture(L"blank", c.imageW, c.imageH, D3DUSAGE_DYNAMIC));
    d.GetTexture(L"blank")->GetLevelDesc(0, &desc);
    EXPECT_EQ(desc.Width, c.texW);
    EXPECT_EQ(desc.Height, c.texH);
    EXPECT_EQ(d.TextureInfos().at(L"blank").usedWidth, c.info.usedWidth);
  }
}

TEST(TextureTables, RoundUpPow2) {
  struct Case {
    UINT in, out;
  };
  // Zero stays zero, and values that are already powers of two are unchanged. 0x80000000 is the
  // largest 32-bit power of two, so it must come back as itself.
  const Case cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 4}, {640, 1024}, {1024, 1024}, {1025, 2048}, {0x80000000u, 0x80000000u}};
  for (const Case& c : cases) {
    UINT w = c.in, h = c.in;
    RoundUpPow2(w, h);
    EXPECT_EQ(w, c.out) << c.in;
  }
}

// Names: a second load or creation under a name fails and keeps the first;
// unloading tells whether anything was there.
TEST(TextureTables, NamesAndUnloading) {
  Wrapper w(false);
  CDevice& d = w.Make();
  ASSERT_TRUE(w.created);
  auto first = EncodePng(8, 8, Picture(8, 8));
  auto second = EncodePng(16, 16, Picture(16, 16));
  ASSERT_TRUE(d.LoadTextureFromMemory(L"a", first.data(), UINT32(first.size()), 0));
  IDirect3DTexture9* kept = d.GetTexture(L"a");
  // A second load under the same name returns false. The texture, its information and the reload
  // entry still come from the first load. The reload entry points at the caller's first buffer
  // itself.
  EXPECT_FALSE(d.LoadTextureFromMemory(L"a", second.data(), UINT32(second.size()), 0));
  EXPECT_EQ(d.GetTexture(L"a"), kept);
  EXPECT_EQ(d.TextureInfos().at(L"a").imageWidth, 8.0f);
  EXPECT_EQ(d.textureReloads.at(L"a").data, first.data());
  // A duplicate name is refused without writing to the log.
  EXPECT_EQ(w.Log(), "");

  ASSERT_TRUE(d.CreateTexture(L"made", 10, 10, D3DUSAGE_DYNAMIC));
  EXPECT_FALSE(d.CreateTexture(L"made", 20, 20, D3DUSAGE_DYNAMIC));
  EXPECT_EQ(d.TextureInfos().at(L"made").imageWidth, 10.0f);
  // Created textures get no reload entry, so a reload after a reset cannot bring them back.
  EXPECT_FALSE(d.textureReloads.count(L"made"));

  EXPECT_TRUE(d.UnloadTexture(L"made"));
  EXPECT_EQ(d.GetTexture(L"made"), nullptr);
  // Unloading returns true only when a texture was present. A second unload and an unknown name
  // both give false.
  EXPECT_FALSE(d.UnloadTexture(L"made"));
  EXPECT_FALSE(d.UnloadTexture(L"never"));
  EXPECT_TRUE(d.UnloadTexture(L"a"));
  EXPECT_FALSE(d.textureReloads.count(L"a"));

  // A broken picture is logged with the call that refused it.
  const char junk[] = "not an image";
  // sizeof counts the terminating NUL, so 13 bytes are passed. The failure comes from the D3DX
  // image-info call and is logged under that call's name.
  EXPECT_FALSE(d.LoadTextureFromMemory(L"junk", reinterpret_cast<const BYTE*>(junk), sizeof junk, 0));
  EXPECT_NE(w.Log().find(" D3DXGetImageInfoFromFileInMemory D3DXERR_INVALIDDATA "), std::string::npos) << w.Log();
  // And so is a creation the device refuses.
  plat::d3d9::InjectResult(Call::CreateTexture, D3DERR_OUTOFVIDEOMEMORY);
  EXPECT_FALSE(d.CreateTexture(L"big", 8, 8, 0));
  EXPECT_NE(w.Log().find(" CreateTexture D3DERR_OUTOFVIDEOMEMORY "), std::string::npos) << w.Log();
}

// A kept lookup answers as a fresh one would after every way the tables or
// the name can change; a stale one would hand out a released texture.
TEST(TextureTables, AKeptLookupFollowsEveryChange) {
  Wrapper w(false);
  CDevice& d = w.Make();
  ASSERT_TRUE(w.created);
  auto small = EncodePng(8, 8, Picture(8, 8));
  auto big = EncodePng(16, 16, Picture(16, 16));
  auto load = [&](const wchar_t* name, const std::vector<BYTE>& png) {
    return d.LoadTextureFromMemory(name, png.data(), UINT32(png.size()), 0);
  };
  ASSERT_TRUE(load(L"a", small));
  ASSERT_TRUE(load(L"b", big));
  struct Case {
    const char* what;
    std::function<void()> change;
    const wchar_t* name;  // asked after the change
  };
  // The changes accumulate in order. For example, "a" is unloaded and then reloaded at 16 by 16
  // before "c" is created, and "c" is later erased straight from the table through the test access
  // class. Each row checks the same kept lookup against fresh queries.
  const Case cases[] = {
      {"the same name, nothing changed", [] {}, L"a"},
      {"another name", [] {}, L"b"},
      {"unloaded", [&] { d.UnloadTexture(L"a"); }, L"a"},
      {"loaded again at another size", [&] { load(L"a", big); }, L"a"},
      {"a texture created under a missing name", [&] { d.CreateTexture(L"c", 4, 4, D3DUSAGE_DYNAMIC); }, L"c"},
      {"another name unloaded", [&] { d.UnloadTexture(L"b"); }, L"c"},
      {"changed behind the device's back",
       [&] { CDeviceTestAccess::EditTextures(d, [](auto& textures) { textures.erase(L"c"); }); }, L"c"},
      {"reset", [&] { d.Reset(); }, L"a"},
      {"reloaded", [&] { d.ReloadTextures(); }, L"a"},
  };
  // The same TextureLookup is primed with "a" and then passed back in every round. Lookup returns
  // it by reference.
  TextureLookup kept;
  d.Lookup(kept, L"a");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.change();
    const TextureLookup& found = d.Lookup(kept, c.name);
    EXPECT_EQ(found.texture, d.GetTexture(c.name));
    EXPECT_EQ(found.info, d.GetTextureInfo(c.name));
    EXPECT_EQ(found.name, c.name);
  }
  // A device made afterwards, perhaps at the same address, is another one.
  CDevice& e = w.Make();
  ASSERT_TRUE(w.created);
  ASSERT_TRUE(e.LoadTextureFromMemory(L"a", small.data(), UINT32(small.size()), 0));
  EXPECT_EQ(e.Lookup(kept, L"a").texture, e.GetTexture(L"a"));
}

// After a reset only the reload entries remain; reloading brings every file
// texture back with the same information, but no created texture.
TEST(TextureTables, ReloadAfterReset) {
  // Both kinds run in a loop here instead of through the parameterized suite.
  for (bool ex : {false, true}) {
    SCOPED_TRACE(ex ? "9Ex" : "plain");
    Wrapper w(ex);
    CDevice& d = w.Make();
    ASSERT_TRUE(w.created);
    auto a = EncodePng(40, 20, Picture(40, 20));
    auto b = EncodePng(8, 8, Picture(8, 8));
    ASSERT_TRUE(d.LoadTextureFromMemory(L"a", a.data(), UINT32(a.size()), 0));
    ASSERT_TRUE(d.LoadTextureFromMemory(L"b", b.data(), UINT32(b.size()), 0));
    // The render-target texture and the depth surface are not loaded from memory, so they have no
    // reload entries. The checks after the reset show both are gone.
    ASSERT_TRUE(d.CreateTexture(L"made", 8, 8, D3DUSAGE_RENDERTARGET));
    ASSERT_TRUE(d.CreateDepthStencilSurface(L"depth", 8, 8, D3DFMT_D24X8));
    // A stage texture name is set so the test can show the reset clearing the render state cache,
    // which also returns c28 to kUnset.
    d.renderStateCache.stageTextureName[0] = L"a";
    ASSERT_TRUE(d.Reset());
    EXPECT_EQ(d.state, 0);
    EXPECT_TRUE(d.Textures().empty());
    EXPECT_TRUE(d.depthSurfaces.empty());
    EXPECT_EQ(d.textureReloads.size(), 2u);
    EXPECT_EQ(d.renderStateCache.stageTextureName[0], L"");
    EXPECT_EQ(d.renderStateCache.c28[0], RenderStateCache::kUnset);
    ASSERT_TRUE(d.ReloadTextures());
    ASSERT_NE(d.GetTexture(L"a"), nullptr);
    ASSERT_NE(d.GetTexture(L"b"), nullptr);
    EXPECT_EQ(d.GetTexture(L"made"), nullptr);
    // "a" is 40 by 20 inside a 64 by 32 texture, and reloading keeps its image and used sizes.
    // Texel 39, the image's last column, is blue.
    EXPECT_EQ(d.TextureInfos().at(L"a").imageWidth, 40.0f);
    EXPECT_EQ(d.TextureInfos().at(L"a").usedHeight, 20.0f);
    std::vector<D3DCOLOR> texels;
    UINT tw = 0, th = 0;
    plat::d3d9::ReadTexture(d.GetTexture(L"a"), texels, tw, th);
    EXPECT_EQ(texels[0], 0xFFFF0000u);
    EXPECT_EQ(texels[39], 0xFF0000FFu);
  }
}

// Drawing into a texture: the previous target, depth surface and viewport
// are kept for the caller; without a viewport the whole target is used.
TEST(RenderTarget, BeginRenderTargetSavesAndClears) {
  Wrapper w(true);
  CDevice& d = w.Make(64, 32);
  ASSERT_TRUE(w.created);
  // 100 by 50 rounds up to a 128 by 64 texture. The default viewport below covers this whole
  // surface, not just the 100 by 50 requested.
  ASSERT_TRUE(d.CreateTexture(L"rt", 100, 50, D3DUSAGE_RENDERTARGET));
  ASSERT_TRUE(d.CreateDepthStencilSurface(L"rtDepth", 100, 50, D3DFMT_D24X8));
  IDirect3DTexture9* rt = d.GetTexture(L"rt");
  D3DVIEWPORT9 small{0, 0, 32, 16, 0, 1};
  d.device->SetViewport(&small);
  d.device->BeginScene();

  // Passing no viewport makes the wrapper save the 32 by 16 viewport set above and use the full
  // target.
  d.BeginRenderTarget(rt, d.depthSurfaces.at(L"rtDepth").get(), nullptr);
  EXPECT_EQ(d.savedViewport.Width, 32u);
  IDirect3DSurface9* bb = nullptr;
  // GetBackBuffer adds a reference, so bb is released after the comparison.
  d.device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &bb);
  EXPECT_EQ(d.savedRenderTarget, bb);
  bb->Release();
  // The device's automatic depth buffer was current, so there was a depth surface to save.
  EXPECT_NE(d.savedDepthStencil, nullptr);
  D3DVIEWPORT9 vp{};
  d.device->GetViewport(&vp);
  EXPECT_EQ(vp.Width, 128u);
  EXPECT_EQ(vp.Height, 64u);
  IDirect3DSurface9* depth = nullptr;
  // GetDepthStencilSurface adds a reference, which is released after the comparison.
  d.device->GetDepthStencilSurface(&depth);
  EXPECT_EQ(depth, d.depthSurfaces.at(L"rtDepth").get());
  if (depth) depth->Release();
  std::vector<D3DCOLOR> texels;
  UINT tw = 0, th = 0;
  plat::d3d9::ReadTexture(rt, texels, tw, th);
  // Texel 5 being 0 shows the target was cleared when it was made current.
  EXPECT_EQ(texels[5], 0u);

  // Put back, then again with a viewport and no depth surface.
  d.device->SetRenderTarget(0, d.savedRenderTarget);
  d.device->SetDepthStencilSurface(d.savedDepthStencil);
  D3DVIEWPORT9 part{4, 4, 20, 10, 0, 1};
  d.BeginRenderTarget(rt, nullptr, &part);
  d.device->GetViewport(&vp);
  EXPECT_EQ(vp.X, 4u);
  EXPECT_EQ(vp.Width, 20u);
  // Depth is preset to a non-null value, which shows that the query with no depth surface both
  // returns D3DERR_NOTFOUND and writes null.
  depth = reinterpret_cast<IDirect3DSurface9*>(1);
  EXPECT_EQ(d.device->GetDepthStencilSurface(&depth), D3DERR_NOTFOUND);
  EXPECT_EQ(depth, nullptr);

  // Without a texture only the current ones are saved.
  d.BeginRenderTarget(nullptr, nullptr, nullptr);
  EXPECT_EQ(d.savedViewport.X, 4u);
  d.device->EndScene();
  // The wrapper lets go of the saved surfaces at a reset.
  ASSERT_TRUE(d.Reset());
  EXPECT_EQ(d.savedRenderTarget, nullptr);
  EXPECT_EQ(d.savedDepthStencil, nullptr);
}

}  // namespace
