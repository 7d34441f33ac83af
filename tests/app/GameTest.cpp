// The game object on a real window and device: the frame function's
// answers to every device result, the task gates, the restore sequence,
// resizing and full screen, the default render state and the main loop.
#include <gtest/gtest.h>

#include <SDL.h>

#include <stdexcept>

#include "Config.h"
#include "DefaultRenderState.h"
#include "ErrorLog.h"
#include "Game.h"
#include "GfxTestSupport.h"
#include "Graphics.h"
#include "MessageLoop.h"
#include "Pac.h"
#include "PacWriter.h"
#include "TempDir.h"
#include "WndProc.h"
#include "HResult.h"
#include "Text.h"

namespace {

using plat::d3d9::Call;

std::vector<std::string> g_events;

class FakeScene : public CScene {
 public:
  explicit FakeScene(std::string name) : name_(std::move(name)) {}
  void Update() override {
    ++updates;
    g_events.push_back(name_ + ".update");
    if (onUpdate) onUpdate();
  }
  void Draw() override {
    ++draws;
    g_events.push_back(name_ + ".draw");
  }
  int updates = 0, draws = 0;
  std::function<void()> onUpdate;

 private:
  std::string name_;
};

class FakeText : public CRestore {
 public:
  explicit FakeText(std::string key, bool invalidateOk = true, bool restoreOk = true)
      : key_(std::move(key)), invalidateOk_(invalidateOk), restoreOk_(restoreOk) {}
  bool Invalidate() override {
    g_events.push_back("invalidate " + key_);
    return invalidateOk_;
  }
  bool Restore() override {
    g_events.push_back("restore " + key_);
    return restoreOk_;
  }

 private:
  std::string key_;
  bool invalidateOk_, restoreOk_;
};

// A game object with its window and device, on the Direct3D kind asked for.
class GameFixture {
 public:
  explicit GameFixture(bool ex, int width = 64, int height = 32) {
    static int serial = 0;
    plat::d3d9::SetPresentPacing(false);
    if (ex) {
      IDirect3D9Ex* d3d = nullptr;
      EXPECT_EQ(Direct3DCreate9Ex(D3D_SDK_VERSION, &d3d), S_OK);
      D3DObject = d3d;
    } else {
      D3DObject = Direct3DCreate9(D3D_SDK_VERSION);
    }
    UseD3D9Ex = ex;
    ScreenWidth = width;
    ScreenHeight = height;
    name = L"OrvoGameTest" + std::to_wstring(++serial);
    created = game.Create(nullptr, name, width, height, true, nullptr);
    EXPECT_TRUE(created) << Log();
    g_events.clear();
    plat::d3d9::ResetCallCounts();
  }
  ~GameFixture() {
    if (IsWindow(game.hwnd)) DestroyWindow(game.hwnd);
    UnregisterClassW(name.c_str(), GetModuleHandleW(nullptr));
    int code = 0;
    plat::TakeQuitMessage(code);
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    }
    if (D3DObject) D3DObject->Release();
    D3DObject = nullptr;
    UseD3D9Ex = false;
    plat::d3d9::ResetTestState();
  }
  std::shared_ptr<FakeScene> Scene(const std::wstring& sceneName) {
    auto s = std::make_shared<FakeScene>(plat::WideToUtf8(sceneName));
    EXPECT_TRUE(RegisterScene(game.scenes, sceneName, s));
    return s;
  }
  std::string Log() const { return TempDir::ReadFile(home.path() / plat::WideToUtf8(LogFolderName()) / "Err.txt"); }
  int Resets() const { return plat::d3d9::CallCount(Call::Reset) + plat::d3d9::CallCount(Call::ResetEx); }

  ScopedDataHome home;
  std::wstring name;
  CGame game;
  bool created = false;
};

TEST(Tasks, GatesDecideWhatRuns) {
  struct Case {
    const char* name;
    std::vector<int> gates;  // -1 for no gate
    std::vector<int> ran;
    bool result;
  };
  const Case cases[] = {{"Open", {0, 0}, {0, 1}, true},     {"Ungated", {-1, 1}, {0}, true},
                        {"Lost", {1, 0}, {1}, true},        {"FailedStops", {0, 2, 0}, {0}, false},
                        {"Empty", {}, {}, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TaskList list;
    std::vector<int> gates = c.gates;
    std::vector<int> ran;
    for (std::size_t i = 0; i < gates.size(); ++i) {
      ASSERT_TRUE(AddTask(gates[i] < 0 ? nullptr : &gates[i], list, L"t", [&ran, i] { ran.push_back(int(i)); }));
    }
    EXPECT_EQ(RunTasks(list), c.result);
    EXPECT_EQ(ran, c.ran);
  }
}

// The gate lets a failure during the update tasks stop the draw tasks of
// the same frame; a second scene of the same name adds no tasks.
TEST(Tasks, SceneRegistrationAndSharedGate) {
  SceneTable table;
  int state = 0;
  table.gate = &state;
  auto first = std::make_shared<FakeScene>("a");
  auto second = std::make_shared<FakeScene>("b");
  ASSERT_TRUE(RegisterScene(table, L"TITLE", first));
  EXPECT_FALSE(RegisterScene(table, L"TITLE", second));
  ASSERT_TRUE(RegisterScene(table, L"OTHER", second));
  EXPECT_EQ(table.updateTasks.size(), 2u);
  EXPECT_EQ(table.drawTasks.size(), 2u);
  first->onUpdate = [&] { state = 2; };
  EXPECT_FALSE(RunTasks(table.updateTasks));
  EXPECT_EQ(second->updates, 0);
  EXPECT_FALSE(RunTasks(table.drawTasks));
  EXPECT_EQ(first->draws, 0);
}

class FrameKind : public ::testing::TestWithParam<bool> {
 protected:
  bool ex() const { return GetParam(); }
};

// One frame after another, with forced results where the frame function
// branches: which tasks ran, whether a restore happened, and the answer.
TEST_P(FrameKind, FrameAnswersEveryDeviceResult) {
  struct Step {
    std::vector<std::pair<Call, HRESULT>> inject;
    bool result;
    bool updated;
    bool drawn;
    int resets;
  };
  struct Case {
    const char* name;
    bool ex;
    std::vector<Step> steps;
    const char* logged;
  };
  const std::vector<Case> cases = {
      {"Healthy", ex(), {{{}, true, true, true, 0}, {{}, true, true, true, 0}}, nullptr},
      {"ExRemoved", true, {{{{Call::CheckDeviceState, D3DERR_DEVICEREMOVED}}, false, false, false, 0}},
       " CheckDeviceState D3DERR_DEVICEREMOVED "},
      {"ExOutOfVideoMemory", true, {{{{Call::CheckDeviceState, D3DERR_OUTOFVIDEOMEMORY}}, false, false, false, 0}},
       " CheckDeviceState D3DERR_OUTOFVIDEOMEMORY "},
      {"ExLostIsRestored", true, {{{{Call::CheckDeviceState, D3DERR_DEVICELOST}}, true, true, true, 1}}, nullptr},
      {"ExHungIsRestored", true, {{{{Call::CheckDeviceState, D3DERR_DEVICEHUNG}}, true, true, true, 1}}, nullptr},
      {"ExOccludedChangesNothing", true, {{{{Call::CheckDeviceState, S_PRESENT_OCCLUDED}}, true, true, true, 0}}, nullptr},
      {"ExModeChange", true, {{{{Call::CheckDeviceState, S_PRESENT_MODE_CHANGED}}, true, true, true, 1}}, nullptr},
      // A reset that leaves the device lost skips the frame; the next one retries.
      {"ExResetStillLost",
       true,
       {{{{Call::CheckDeviceState, D3DERR_DEVICELOST}, {Call::ResetEx, D3DERR_DEVICELOST}}, true, false, false, 1},
        {{}, true, true, true, 2}},
       nullptr},
      // A present that loses the device: the next frame resets it, whatever
      // the state check says then.
      {"ExPresentLost", true, {{{{Call::PresentEx, D3DERR_DEVICELOST}}, true, true, true, 0}, {{}, true, true, true, 1}}, nullptr},
      {"ExPresentModeChanged",
       true,
       {{{{Call::PresentEx, S_PRESENT_MODE_CHANGED}}, true, true, true, 0}, {{}, true, true, true, 1}},
       nullptr},
      {"ExPresentRemoved", true, {{{{Call::PresentEx, D3DERR_DEVICEREMOVED}}, false, true, true, 0}, {{}, false, false, false, 0}},
       " PresentEx D3DERR_DEVICEREMOVED "},
      {"ExResetFails",
       true,
       {{{{Call::CheckDeviceState, D3DERR_DEVICELOST}, {Call::ResetEx, D3DERR_DEVICEREMOVED}}, false, false, false, 1}},
       " ResetEx D3DERR_DEVICEREMOVED "},
      // Plain: while the device still reports lost nothing happens at all.
      {"PlainLostThenNotReset",
       false,
       {{{{Call::Present, D3DERR_DEVICELOST}}, true, true, true, 0},
        {{{Call::TestCooperativeLevel, D3DERR_DEVICELOST}}, true, false, false, 0},
        {{{Call::TestCooperativeLevel, D3DERR_DEVICELOST}}, true, false, false, 0},
        {{}, true, true, true, 1}},
       nullptr},
      {"PlainResetStillLost",
       false,
       {{{{Call::Present, D3DERR_DEVICELOST}}, true, true, true, 0},
        {{{Call::Reset, D3DERR_DEVICELOST}}, true, false, false, 1},
        {{}, true, true, true, 2}},
       nullptr},
      {"PlainPresentInvalid", false, {{{{Call::Present, D3DERR_INVALIDCALL}}, false, true, true, 0}},
       " Present D3DERR_INVALIDCALL "},
      {"PlainResetOutOfMemory",
       false,
       {{{{Call::Present, D3DERR_DEVICELOST}}, true, true, true, 0}, {{{Call::Reset, E_OUTOFMEMORY}}, false, false, false, 1}},
       " Reset E_OUTOFMEMORY "},
  };
  for (const Case& c : cases) {
    if (c.ex != ex()) continue;
    SCOPED_TRACE(c.name);
    GameFixture f(ex());
    ASSERT_TRUE(f.created);
    auto scene = f.Scene(L"TITLE");
    int callbacks = 0;
    f.game.SetResetCallback([&] {
      ++callbacks;
      return true;
    });
    f.game.textTextures[L"text"] = std::make_shared<FakeText>("text");
    int stepNo = 0;
    for (const Step& s : c.steps) {
      SCOPED_TRACE(testing::Message() << "frame " << ++stepNo);
      for (auto [call, hr] : s.inject) plat::d3d9::InjectResult(call, hr);
      int updates = scene->updates, draws = scene->draws;
      EXPECT_EQ(f.game.frame(), s.result);
      EXPECT_EQ(scene->updates > updates, s.updated);
      EXPECT_EQ(scene->draws > draws, s.drawn);
      EXPECT_EQ(f.Resets(), s.resets);
    }
    if (c.logged) EXPECT_NE(f.Log().find(c.logged), std::string::npos) << f.Log();
    else EXPECT_EQ(f.Log(), "");
    // Every restore that finished ran the text textures and the callback.
    int restores = int(std::count(g_events.begin(), g_events.end(), "restore text"));
    EXPECT_EQ(restores, callbacks);
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, FrameKind, ::testing::Bool(), [](const auto& info) { return info.param ? "Ex" : "Plain"; });

// The two halves of a restore and their order; a failing step stops it.
TEST(Restore, OrderAndFailures) {
  for (bool ex : {false, true}) {
    SCOPED_TRACE(ex ? "9Ex" : "plain");
    GameFixture f(ex);
    ASSERT_TRUE(f.created);
    f.game.textTextures[L"a"] = std::make_shared<FakeText>("a");
    f.game.SetResetCallback([] {
      g_events.push_back("callback");
      return true;
    });
    auto png = gfxtest::EncodePng(4, 4, gfxtest::Pattern(4, 4, true));
    ASSERT_TRUE(f.game.device.LoadTextureFromMemory(L"file", png.data(), UINT32(png.size()), 0));
    ASSERT_TRUE(f.game.LoseAndReset());
    EXPECT_EQ(g_events, (std::vector<std::string>{"invalidate a", "restore a", "callback"}));
    EXPECT_NE(f.game.device.GetTexture(L"file"), nullptr);

    // A reset that leaves the device lost restores nothing.
    g_events.clear();
    plat::d3d9::InjectResult(ex ? Call::ResetEx : Call::Reset, D3DERR_DEVICELOST);
    ASSERT_TRUE(f.game.LoseAndReset());
    EXPECT_EQ(f.game.device.state, 1);
    EXPECT_EQ(g_events, (std::vector<std::string>{"invalidate a"}));
    EXPECT_EQ(f.game.device.GetTexture(L"file"), nullptr);

    // A text texture that cannot be invalidated stops before the reset.
    f.game.device.state = 0;
    f.game.textTextures[L"a"] = std::make_shared<FakeText>("a", false, true);
    int before = f.Resets();
    EXPECT_FALSE(f.game.OnLostDevice());
    EXPECT_EQ(f.Resets(), before);
    // Restoring stops at a failing text texture and at a failing callback.
    f.game.textTextures[L"a"] = std::make_shared<FakeText>("a", true, false);
    EXPECT_FALSE(f.game.LoseAndReset());
    f.game.textTextures.clear();
    f.game.SetResetCallback([] { return false; });
    EXPECT_FALSE(f.game.LoseAndReset());
    f.game.SetResetCallback(nullptr);
    EXPECT_TRUE(f.game.LoseAndReset());
  }
}

// A task that throws fails the frame with a log line instead of ending the
// process.
TEST(Frame, ThrowingTaskFailsTheFrame) {
  GameFixture f(true);
  ASSERT_TRUE(f.created);
  auto scene = f.Scene(L"TITLE");
  scene->onUpdate = [] { throw std::runtime_error("scene broke"); };
  EXPECT_FALSE(f.game.frame());
  EXPECT_NE(f.Log().find("scene broke"), std::string::npos) << f.Log();
  // A failed state fails the frame without running anything.
  scene->onUpdate = nullptr;
  f.game.device.state = 2;
  int updates = scene->updates;
  EXPECT_FALSE(f.game.frame());
  EXPECT_EQ(scene->updates, updates);
}

// Resizing and full screen go through the reset path and come back.
TEST(Window, ResizeAndFullScreenRoundTrip) {
  for (bool ex : {false, true}) {
    SCOPED_TRACE(ex ? "9Ex" : "plain");
    GameFixture f(ex, 80, 40);
    ASSERT_TRUE(f.created);
    int callbacks = 0;
    f.game.SetResetCallback([&] { return ++callbacks > 0; });
    auto png = gfxtest::EncodePng(4, 4, gfxtest::Pattern(4, 4, true));
    ASSERT_TRUE(f.game.device.LoadTextureFromMemory(L"file", png.data(), UINT32(png.size()), 0));

    ASSERT_TRUE(f.game.ResizeWindow(120, 60));
    EXPECT_EQ(f.game.device.presentParams.BackBufferWidth, 120u);
    int cw = 0, ch = 0;
    plat::ClientSize(f.game.hwnd, cw, ch);
    EXPECT_EQ(cw, 120);
    EXPECT_EQ(ch, 60);
    EXPECT_NE(f.game.device.GetTexture(L"file"), nullptr);
    EXPECT_EQ(callbacks, 1);
    EXPECT_TRUE(f.game.frame());

    ASSERT_TRUE(f.game.ToggleFullscreen());
    EXPECT_FALSE(f.game.device.presentParams.Windowed);
    EXPECT_EQ(DWORD(GetWindowLongW(f.game.hwnd, GWL_STYLE)), WS_POPUP);
    EXPECT_EQ(f.game.device.presentParams.BackBufferWidth, f.game.device.displayMode.Width);
    plat::ClientSize(f.game.hwnd, cw, ch);
    EXPECT_EQ(UINT(cw), f.game.device.displayMode.Width);
    EXPECT_TRUE(f.game.frame());
    // Resizing is for windows only, and changes nothing in full screen.
    int resets = f.Resets();
    EXPECT_FALSE(f.game.ResizeWindow(100, 50));
    EXPECT_EQ(f.Resets(), resets);
    EXPECT_EQ(f.game.device.presentParams.BackBufferWidth, f.game.device.displayMode.Width);

    ASSERT_TRUE(f.game.ToggleFullscreen());
    EXPECT_TRUE(f.game.device.presentParams.Windowed);
    EXPECT_EQ(DWORD(GetWindowLongW(f.game.hwnd, GWL_STYLE)), WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX);
    EXPECT_EQ(f.game.device.presentParams.BackBufferWidth, 80u);
    plat::ClientSize(f.game.hwnd, cw, ch);
    EXPECT_EQ(cw, 80);
    EXPECT_EQ(ch, 40);
    EXPECT_EQ(callbacks, 3);
    EXPECT_NE(f.game.device.GetTexture(L"file"), nullptr);
    EXPECT_TRUE(f.game.frame());
    EXPECT_EQ(f.Log(), "");
  }
}

// The default states and render target, and the reset callback that
// brings them back: the states only on a plain device.
TEST(DefaultRenderState, StatesTargetAndReset) {
  for (bool ex : {false, true}) {
    SCOPED_TRACE(ex ? "9Ex" : "plain");
    GameFixture f(ex, 100, 60);
    ASSERT_TRUE(f.created);
    CDevice& d = f.game.device;
    SetDefaultRenderStates(d);
    struct State {
      D3DRENDERSTATETYPE state;
      DWORD value;
    };
    const State states[] = {{D3DRS_CULLMODE, D3DCULL_CW},          {D3DRS_ALPHABLENDENABLE, TRUE},
                            {D3DRS_ZENABLE, D3DZB_FALSE},          {D3DRS_ZWRITEENABLE, FALSE},
                            {D3DRS_SRCBLEND, D3DBLEND_SRCALPHA},   {D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA},
                            {D3DRS_SPECULARENABLE, TRUE}};
    for (const State& s : states) {
      DWORD v = 0;
      d.device->GetRenderState(s.state, &v);
      EXPECT_EQ(v, s.value) << s.state;
    }
    DWORD v = 0;
    d.device->GetSamplerState(0, D3DSAMP_MAGFILTER, &v);
    EXPECT_EQ(v, DWORD(D3DTEXF_LINEAR));
    d.device->GetTextureStageState(0, D3DTSS_ALPHAARG2, &v);
    EXPECT_EQ(v, D3DTA_DIFFUSE);
    d.device->GetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, &v);
    EXPECT_EQ(v, DWORD(D3DTTFF_COUNT2));

    EXPECT_TRUE(CreateDefaultRenderTarget(d));
    IDirect3DTexture9* rt = d.GetTexture(L"DefaultRenderTargetTex");
    ASSERT_NE(rt, nullptr);
    D3DSURFACE_DESC desc{};
    rt->GetLevelDesc(0, &desc);
    EXPECT_EQ(desc.Width, 128u);
    EXPECT_EQ(desc.Height, 64u);
    EXPECT_EQ(desc.Usage & D3DUSAGE_RENDERTARGET, D3DUSAGE_RENDERTARGET);
    EXPECT_EQ(d.TextureInfos().at(L"DefaultRenderTargetTex").imageWidth, 100.0f);
    EXPECT_TRUE(d.depthSurfaces.count(L"DefaultRenderTargetDepthStencilSurface"));
    EXPECT_TRUE(CreateDefaultRenderTarget(d));
    EXPECT_EQ(d.GetTexture(L"DefaultRenderTargetTex"), rt);

    f.game.SetResetCallback([&d] { return CreateDefaultRenderTarget(d); });
    d.device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    ASSERT_TRUE(f.game.LoseAndReset());
    d.device->GetRenderState(D3DRS_CULLMODE, &v);
    EXPECT_EQ(v, ex ? DWORD(D3DCULL_NONE) : DWORD(D3DCULL_CW));
    EXPECT_NE(d.GetTexture(L"DefaultRenderTargetTex"), nullptr);
    EXPECT_TRUE(d.depthSurfaces.count(L"DefaultRenderTargetDepthStencilSurface"));
  }
  ScreenWidth = ScreenHeight = 0;
}

// A texture from the resource archive: once per name, missing members fail.
TEST(Textures, LoadTextureFromTheArchive) {
  GameFixture f(true);
  ASSERT_TRUE(f.created);
  TempDir dir;
  auto png = gfxtest::EncodePng(4, 4, gfxtest::Pattern(4, 4, true));
  ASSERT_TRUE(WritePacFile((dir.path() / "Res.pac").string(), {{"Res\\pic.png", png}}));
  ResPac = CPac();
  ASSERT_TRUE(ResPac.Load(plat::Utf8ToWide((dir.path() / "Res.pac").string())));
  EXPECT_TRUE(f.game.LoadTexture(L"pic", L"pic.png"));
  EXPECT_FALSE(f.game.LoadTexture(L"pic", L"pic.png"));
  EXPECT_FALSE(f.game.LoadTexture(L"other", L"missing.png"));
  EXPECT_EQ(f.game.device.TextureInfos().at(L"pic").imageWidth, 4.0f);
  ResPac = CPac();
}

// The main loop: no frame after the window is gone, the private message is
// handled after the frame that posted it, and the close box only asks.
TEST(MainLoop, EndsWithTheWindow) {
  struct Case {
    const char* name;
    int failAt;   // the frame that returns false, 0 for none
    int postAt;   // the frame that posts WM_APP + 1, 0 for none
    int closeAt;  // the frame after which the close box is clicked
    int frames;
  };
  const Case cases[] = {{"FrameFails", 3, 0, 0, 3}, {"PrivateMessage", 0, 2, 0, 2}, {"CloseBoxAsks", 0, 5, 1, 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameFixture f(true);
    ASSERT_TRUE(f.created);
    QuitConfirmShown = false;
    int frames = 0;
    bool destroyedDuringFrame = false;
    f.game.frame = [&] {
      ++frames;
      if (!IsWindow(f.game.hwnd)) destroyedDuringFrame = true;
      if (frames == c.postAt) PostMessageW(f.game.hwnd, WM_APP + 1, 0, 0);
      if (frames == c.closeAt) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.windowID = SDL_GetWindowID(plat::AcquireSdlWindow(f.game.hwnd).get());
        e.window.event = SDL_WINDOWEVENT_CLOSE;
        SDL_PushEvent(&e);
      }
      if (frames == c.failAt) return false;
      return frames < 50;
    };
    EXPECT_EQ(MessageLoop(f.game), 0);
    EXPECT_EQ(frames, c.frames);
    EXPECT_FALSE(destroyedDuringFrame);
    EXPECT_FALSE(IsWindow(f.game.hwnd));
    EXPECT_EQ(QuitConfirmShown, c.closeAt != 0);
    // The class went with the loop.
    EXPECT_FALSE(UnregisterClassW(f.name.c_str(), nullptr));
  }
  QuitConfirmShown = false;
}

}  // namespace
