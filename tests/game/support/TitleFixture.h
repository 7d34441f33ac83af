// The game scene on the real layer: one process-wide game object with an
// 800 x 600 window and device, the demo game's Res.pac (its skins, story
// images, sounds and effects), the audio engine on the test's driver, and a
// fresh CTitle per test over a script the test writes.
//
// Time, keys, cursor and focus are the test's: the clock is the layer's test
// clock, keys go through plat::SetKeyDown, the cursor is warped inside the
// window and focus changes arrive as window events.
#pragma once

#include <gtest/gtest.h>

#include <SDL.h>

#include <memory>
#include <string>
#include <vector>

#include "Config.h"
#include "ErrorLog.h"
#include "Game.h"
#include "Graphics.h"
#include "Pac.h"
#include "PacWriter.h"
#include "ScriptRecords.h"
#include "Startup.h"
#include "TempDir.h"
#include "Title.h"
#include "WndProc.h"
#include "SoundCommands.h"
#include "D3D9Test.h"
#include "Input.h"
#include "Shell.h"
#include "Text.h"
#include "Timer.h"
#include "Window.h"

namespace titletest {

// The demo game's configuration lines, in their order; a test changes
// entries by index before Start.
inline std::vector<std::string> DemoConfig() {
  return {"OrvoTitleTest", "800", "600", "28",   "FFFFFFFF", "24",   "40",    "48",   "24",
          "12",            "500", "5",   "window.png", "100", "3000", "start", "【(.+?)】(.*)"};
}
enum ConfigLine {
  kTitleName, kScreenWidth, kScreenHeight, kFontHeight, kTextColor, kCharsPerLine, kTextOffsetX, kTextOffsetY,
  kNameOffsetX, kNameOffsetY, kTransitionMs, kBacklogBlocks, kWindowImage, kTextDelayMax, kAutoWaitMax,
  kStartLabel, kSpeakerPattern,
};

constexpr int kWidth = 800;
constexpr int kHeight = 600;

// Made once per process: the per-user folder's log name, Res.pac, the
// Direct3D object, the audio engine, the window and the device with the
// player's default state and render target.
inline CGame& GameOnce() {
  static bool made = [] {
    plat::d3d9::SetPresentPacing(false);
    plat::SetCodePage(plat::CodePage::Utf8);
    LogFolderName() = L"OrvoEngine";
    ResPac = CPac();
    EXPECT_TRUE(ResPac.Load(plat::Utf8ToWide(ORVO_DEMO_RES_PAC))) << ORVO_DEMO_RES_PAC;
    D3DObject = Direct3DCreate9(D3D_SDK_VERSION);
    UseD3D9Ex = false;
    StartAudio();
    ScreenWidth = kWidth;
    ScreenHeight = kHeight;
    ClientWidth = kWidth;
    ClientHeight = kHeight;
    CGame& game = GetGame();
    EXPECT_TRUE(game.Create(nullptr, L"OrvoTitleTest", kWidth, kHeight, true, nullptr));
    PrepareGameDevice();
    return true;
  }();
  (void)made;
  return GetGame();
}

inline std::vector<std::uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

// Text resources end their lines with CR LF (the last byte of a line is
// dropped); tests write plain LF.
inline std::string WithCrLf(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == '\n' && (out.empty() || out.back() != '\r')) out += '\r';
    out += c;
  }
  if (!out.empty() && out.back() != '\n') out += "\r\n";
  return out;
}

class TitleFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    GameOnce();
    now_ = 1000000;
    plat::SetTestTime(now_);
    plat::ReleaseAllKeys();
    QuitConfirmShown = false;
    MouseWheelDelta = 0;
    FullscreenRequest = false;
    TextureRebuildRequest = false;
    GetGlobalMoveCmds().clear();
    RemoveUserFiles();
    Focus(true);
    MoveCursor(0, 0);
  }

  void TearDown() override {
    SetSoundCommandObserver(nullptr);
    plat::SetShellExecuteHook(nullptr);
    plat::d3d9::TraceDraws(false);
    if (title) {
      for (const std::wstring& s : title->channelSound) UnloadSound(s);
      for (const std::wstring& s : title->carriedSound) UnloadSound(s);
    }
    for (const wchar_t* s : {L"bgm01.xwma", L"bgm02.xwma", L"voice01.xwma", L"voice02.xwma", L"se01.xwma"})
      UnloadSound(s);
    title.reset();
    RemoveUserFiles();
    plat::ReleaseAllKeys();
    Pump();
  }

  // Packs Txt.pac with the configuration and one scene file holding
  // `script` (UTF-8, LF or CR LF line ends), reads the configuration and initialises a fresh
  // scene. False when Init failed.
  bool Start(const std::string& script, std::vector<std::string> config = DemoConfig()) {
    std::string configText;
    for (const std::string& line : config) configText += line + "\r\n";
    const std::string path = (dir_.path() / ("Txt" + std::to_string(++serial_) + ".pac")).string();
    EXPECT_TRUE(WritePacFile(path, {{"Txt\\config.txt", Bytes(configText)},
                                    {"Txt\\scene.txt", Bytes("main.txt\r\n")},
                                    {"Txt\\main.txt", Bytes(WithCrLf(script))}}));
    GetTxtPac() = CPac();
    EXPECT_TRUE(GetTxtPac().Load(plat::Utf8ToWide(path)));
    EXPECT_TRUE(ReadStartupConfig(config));
    ClientWidth = kWidth;
    ClientHeight = kHeight;
    GetGlobalMoveCmds().clear();
    title.reset();
    title = std::make_shared<CTitle>();
    return title->Init();
  }

  // ---- Time --------------------------------------------------------------
  void SetTime(DWORD ms) { plat::SetTestTime(now_ = ms); }
  void Wait(DWORD ms) { SetTime(now_ + ms); }
  DWORD Now() const { return now_; }

  // ---- Input -------------------------------------------------------------
  static void Down(int vk) { plat::SetKeyDown(vk, true); }
  static void Up(int vk) { plat::SetKeyDown(vk, false); }
  // The cursor at client pixel (x, y).
  static void MoveCursor(int x, int y) {
    POINT p{x, y};
    ClientToScreen(GetGame().hwnd, &p);
    SetCursorPos(p.x, p.y);
  }
  static void Focus(bool focused) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = SDL_GetWindowID(plat::AcquireSdlWindow(GetGame().hwnd).get());
    e.window.event = focused ? SDL_WINDOWEVENT_FOCUS_GAINED : SDL_WINDOWEVENT_FOCUS_LOST;
    SDL_PushEvent(&e);
    Pump();
  }
  // Drains the window messages through the window procedure.
  static void Pump() {
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
      if (m.message == WM_QUIT) break;
      DispatchMessageW(&m);
    }
  }

  // ---- Frames ------------------------------------------------------------
  // One frame as the game object runs it: messages, update, clear, draw,
  // present. With `screen`, the back buffer as drawn (top row first).
  void Frame(std::vector<D3DCOLOR>* screen = nullptr) {
    Pump();
    title->Update();
    CDevice& d = GetGame().device;
    d.BeginFrame();
    title->Draw();
    if (screen) *screen = BackBuffer();
    d.EndFrame();
  }
  // Frames `count` times, `stepMs` apart.
  void Frames(int count, DWORD stepMs) {
    for (int i = 0; i < count; ++i) {
      Wait(stepMs);
      Frame();
    }
  }
  static std::vector<D3DCOLOR> BackBuffer() {
    IDirect3DSurface9* bb = nullptr;
    GetGame().device.device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &bb);
    std::vector<D3DCOLOR> pixels;
    UINT w = 0, h = 0;
    if (bb) {
      plat::d3d9::ReadSurface(bb, pixels, w, h);
      bb->Release();
    }
    return pixels;
  }
  static D3DCOLOR Pixel(const std::vector<D3DCOLOR>& screen, int x, int y) {
    return screen.at(static_cast<std::size_t>(y) * kWidth + static_cast<std::size_t>(x));
  }
  // The texture the device holds under `name` (null when none).
  static IDirect3DBaseTexture9* Texture(const std::wstring& name) { return GetGame().device.GetTexture(name); }

  // ---- Recordings --------------------------------------------------------
  // Every sound command from now on, as "What key" (and the volume for
  // SetSoundVolume), IsSoundStopped left out.
  void RecordSounds() {
    soundLog.clear();
    SetSoundCommandObserver([this](const SoundCommandNote& n) {
      std::string what = n.what;
      if (what == "IsSoundStopped") return;
      std::string line = what + " " + plat::WideToUtf8(n.key);
      if (what == "SetSoundVolume") line += " " + std::to_string(n.volume).substr(0, 4);
      if (what == "LoadSoundFile") line += n.loop ? " loop" : " once";
      soundLog.push_back(line);
    });
  }
  void RecordShell() {
    shellLog.clear();
    plat::SetShellExecuteHook([this](const std::wstring& file) {
      shellLog.push_back(plat::WideToUtf8(file));
      return true;
    });
  }
  // The per-user folder of the test binary and the test game's settings
  // and read-block files in it.
  static std::filesystem::path UserFolder() {
    const char* home = std::getenv("XDG_DATA_HOME");
    return std::filesystem::path(home ? home : "") / "OrvoEngine";
  }
  static std::filesystem::path SettingsFile() { return UserFolder() / (DemoConfig()[kTitleName] + "Config.dat"); }
  static std::filesystem::path UnlockedFile() { return UserFolder() / (DemoConfig()[kTitleName] + "Unlocked.dat"); }
  // A confirmed quit writes them; no test starts with another's.
  static void RemoveUserFiles() {
    std::error_code ec;
    std::filesystem::remove(SettingsFile(), ec);
    std::filesystem::remove(UnlockedFile(), ec);
  }
  std::string Log() const {
    const char* home = std::getenv("XDG_DATA_HOME");
    return TempDir::ReadFile(std::filesystem::path(home ? home : "") / "OrvoEngine" / "Err.txt");
  }

  std::shared_ptr<CTitle> title;
  std::vector<std::string> soundLog;
  std::vector<std::string> shellLog;

 private:
  TempDir dir_;
  int serial_ = 0;
  DWORD now_ = 1000000;
};

}  // namespace titletest
