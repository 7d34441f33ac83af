/*
 * Owns the single CGame reached through GetGame and brings it up: CreateAppWindow makes the class
 * and window, Create styles and places it, makes the device, installs Frame and gates the scene
 * tasks on the device state. Each Frame checks the device, resets it through OnLostDevice then
 * OnResetDevice when lost, and otherwise runs updates, begins the frame, runs draws and ends it.
 */
#include "Game.h"

#include <algorithm>
#include <exception>
#include <iterator>

#include "ErrorLog.h"
#include "Graphics.h"
#include "Pac.h"
#include "TexString.h"
#include "WndProc.h"
#include "Shell.h"
#include "StartupCheck.h"

namespace {

// A caption, the system menu and the minimise box: a fixed-size window.
constexpr DWORD kWindowedStyle = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
static_assert(kWindowedStyle == 0x00CA0000);

// Gives the window the outer rectangle of a client area of the given size,
// centred on the usable part of the display; a failure is logged.
bool PlaceCentred(HWND hwnd, HWND insertAfter, UINT width, UINT height, UINT flags) {
  // The rectangle starts as the wanted client area; AdjustWindowRectEx grows it by the caption and
  // borders of kWindowedStyle so the client keeps the requested size.
  RECT rc{0, 0, static_cast<LONG>(width), static_cast<LONG>(height)};
  if (AdjustWindowRectEx(&rc, kWindowedStyle, FALSE, 0)) {
    int w = rc.right - rc.left;
    int h = rc.bottom - rc.top;
    // A usable width of 1920 and a window 816 wide give x = (1920 - 816) * 0.5 = 552; a window
    // wider than the area gets a negative x.
    int x = static_cast<int>((GetSystemMetrics(SM_CXFULLSCREEN) - w) * 0.5);
    int y = static_cast<int>((GetSystemMetrics(SM_CYFULLSCREEN) - h) * 0.5);
    if (SetWindowPos(hwnd, insertAfter, x, y, w, h, flags)) return true;
  }
  WriteLastErr();
  return false;
}

// Full screen: the popup above every other window, at the size it has; a
// failure is logged.
bool PlaceTopmost(HWND hwnd) {
  if (SetWindowPos(hwnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_SHOWWINDOW | SWP_FRAMECHANGED)) return true;
  WriteLastErr();
  return false;
}

}  // namespace

CGame& GetGame() {
  static CGame game;
  return game;
}

bool CreateAppWindow(const std::wstring& name, CGame& game, HICON icon, HICON iconSmall) {
  // Instances of the same game meet through a lock in the per-user folder.
  wchar_t appData[MAX_PATH];
  if (SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, appData))) {
    plat::SetSingleInstanceFolder(std::wstring(appData) + kDirSep + LogFolderName());
  }
  // A running window with the same class name counts as another instance: a minimised one is
  // restored, any other brought to the front, and this start-up fails.
  if (HWND other = FindWindowW(name.c_str(), nullptr)) {
    if (IsIconic(other)) {
      OpenIcon(other);
    } else {
      SetForegroundWindow(other);
    }
    plat::NoteStartupFailure("another copy of this game is already running");
    return false;
  }

  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.style = CS_DBLCLKS | CS_PARENTDC;
  wc.lpfnWndProc = WndProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.hIcon = icon;
  wc.hCursor = nullptr;
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  wc.lpszMenuName = nullptr;
  wc.lpszClassName = name.c_str();
  wc.hIconSm = iconSmall;
  if (!RegisterClassExW(&wc)) {
    WriteLastErr();
    return false;
  }
  HWND hwnd = CreateWindowExW(0, name.c_str(), name.c_str(), 0, 0, 0, 0, 0, nullptr, nullptr, wc.hInstance, nullptr);
  if (!hwnd) {
    WriteLastErr();
    return false;
  }
  game.hwnd = hwnd;
  game.name = name;
  return true;
}

bool CGame::Create(HICON icon, const std::wstring& title, int width, int height, bool windowed, HICON iconSmall) {
  if (!CreateAppWindow(title, *this, icon, iconSmall)) return false;
  if (windowed) {
    SetWindowLongW(hwnd, GWL_STYLE, static_cast<LONG>(kWindowedStyle));
    if (!PlaceCentred(hwnd, nullptr, static_cast<UINT>(width), static_cast<UINT>(height),
                      SWP_SHOWWINDOW | SWP_FRAMECHANGED)) {
      return false;
    }
  } else {
    SetWindowLongW(hwnd, GWL_STYLE, static_cast<LONG>(WS_POPUP));
    if (!PlaceTopmost(hwnd)) return false;
  }
  if (!device.CreateDevice(hwnd, static_cast<UINT>(width), static_cast<UINT>(height), windowed)) return false;
  // The frame function captures this, so the CGame must outlive every call of frame.
  frame = [this] { return Frame(); };
  // Tasks registered from now on take the device state as their gate; a scene registered earlier
  // keeps the null gate it was given and always runs.
  scenes.gate = &device.state;
  ImmAssociateContext(hwnd, nullptr);
  return true;
}

bool CGame::ToggleFullscreen() {
  // Windowed is flipped first so BuildPresentParameters computes the other mode's parameters, and
  // the style follows the flip before the device reset.
  device.presentParams.Windowed = device.presentParams.Windowed ? FALSE : TRUE;
  device.BuildPresentParameters(nullptr, nullptr);
  bool windowed = device.presentParams.Windowed;
  SetWindowLongW(hwnd, GWL_STYLE, static_cast<LONG>(windowed ? kWindowedStyle : WS_POPUP));
  if (!OnLostDevice()) return false;
  if (!OnResetDevice()) return false;
  // Windowed placement passes HWND_NOTOPMOST to drop the topmost place full screen gave, and
  // centres at the new back-buffer size.
  if (!windowed) return PlaceTopmost(hwnd);
  return PlaceCentred(hwnd, HWND_NOTOPMOST, device.presentParams.BackBufferWidth,
                      device.presentParams.BackBufferHeight, SWP_SHOWWINDOW | SWP_FRAMECHANGED);
}

bool CGame::ResizeWindow(UINT width, UINT height) {
  if (!device.presentParams.Windowed) return false;
  device.BuildPresentParameters(&width, &height);
  if (!OnLostDevice()) return false;
  if (!OnResetDevice()) return false;
  return PlaceCentred(hwnd, nullptr, device.presentParams.BackBufferWidth, device.presentParams.BackBufferHeight,
                      SWP_NOZORDER);
}

void CGame::SetResetCallback(const std::function<bool()>& callback) { resetCallback = callback; }

bool CGame::OnLostDevice() {
  // Every text texture gives up its device resources before the reset; the first that fails stops
  // here and the device is not reset.
  for (auto& [key, text] : textTextures) {
    if (!text->Invalidate()) return false;
  }
  return device.Reset();
}

bool CGame::OnResetDevice() {
  // Device textures are reloaded before text textures are restored, and the reset callback runs
  // last, its result becoming the answer.
  if (!device.ReloadTextures()) return false;
  for (auto& [key, text] : textTextures) {
    if (!text->Restore()) return false;
  }
  if (resetCallback) return resetCallback();
  return true;
}

bool CGame::LoseAndReset() {
  if (!OnLostDevice()) return false;
  // A device not at state 0 after Reset skips restoring; true leaves it to Frame's checks, where
  // state 1 waits for a later frame and 2 ends the program.
  if (device.state != 0) return true;
  return OnResetDevice();
}

bool CGame::Frame() {
  if (UseD3D9Ex) {
    // The 9Ex device reports through CheckDeviceState: removal or lack of video memory is fatal,
    // loss or hang resets, and a present-mode change rereads the display mode first.
    HRESULT hr = static_cast<IDirect3DDevice9Ex*>(device.device)->CheckDeviceState(hwnd);
    if (hr == D3DERR_DEVICEREMOVED || hr == D3DERR_OUTOFVIDEOMEMORY) {
      WriteHrErr(hr, L"CheckDeviceState");
      return false;
    }
    if (hr == D3DERR_DEVICELOST || hr == D3DERR_DEVICEHUNG) {
      if (!LoseAndReset()) return false;
    } else if (hr == S_PRESENT_MODE_CHANGED) {
      if (!device.ReadDisplayModeEx()) return false;
      device.BuildPresentParameters(nullptr, nullptr);
      if (!LoseAndReset()) return false;
    } else if (device.state == 1 && SUCCEEDED(hr)) {
      // A device left lost by presenting is usable again: reset it, or no
      // frame would ever run again.
      if (!LoseAndReset()) return false;
    }
  } else if (device.state == 1) {
    // A plain device is reset only once TestCooperativeLevel says it can be; any other answer
    // leaves it alone and the frame below is skipped.
    if (device.device->TestCooperativeLevel() == D3DERR_DEVICENOTRESET && !LoseAndReset()) return false;
  }
  // State 2 makes the message loop destroy the window; state 1 skips drawing but keeps the loop
  // running.
  if (device.state == 2) return false;
  if (device.state == 1) return true;
  try {
    if (!RunTasks(scenes.updateTasks)) return false;
    device.BeginFrame();
    if (!RunTasks(scenes.drawTasks)) return false;
  } catch (const std::exception& e) {
    // A task's failure ends the frame, and with it the program, in order.
    WriteErrA(e.what());
    return false;
  }
  return device.EndFrame();
}

bool CGame::LoadTexture(const std::wstring& textureName, const std::wstring& file) {
  // A name already loaded answers false before the archive is touched; the file is looked up in
  // ResPac under ResourceRoot, so "a.png" is found as "Res\a.png".
  if (device.Textures().count(textureName)) return false;
  const BYTE* data = nullptr;
  UINT32 size = 0;
  if (!ResPac.Get(ResourceRoot + L"\\" + file, &data, &size)) return false;
  return device.LoadTextureFromMemory(textureName, data, size, 0);
}

bool AddTask(int* gate, TaskList& list, const std::wstring& name, const std::function<void()>& call) {
  try {
    list.push_back(Task{name, call, gate});
  } catch (const std::exception& e) {
    WriteErrA(e.what());
    return false;
  }
  return true;
}

bool RunTasks(TaskList& list) {
  for (Task& task : list) {
    // A null gate always runs; gate 1 skips only this task and the list goes on; gate 2 stops the
    // list at once.
    if (!task.gate || *task.gate == 0) {
      task.call();
    } else if (*task.gate == 2) {
      return false;
    }
  }
  return true;
}

bool RegisterScene(SceneTable& table, const std::wstring& name, const std::shared_ptr<CScene>& scene) {
  // A name already registered answers false before any task is added; each lambda holds a share of
  // the scene, so it lives as long as its tasks.
  if (!table.scenes.emplace(name, scene).second) return false;
  if (!AddTask(table.gate, table.updateTasks, name, [scene] { scene->Update(); })) return false;
  return AddTask(table.gate, table.drawTasks, name, [scene] { scene->Draw(); });
}

bool CGame::CreateTextTexture(const std::wstring& key, const std::wstring& text, LONG fontHeight, D3DCOLOR outline,
                              D3DCOLOR fill, D3DCOLOR background) {
  try {
    LOGFONTW lf{};
    lf.lfHeight = fontHeight;
    lf.lfCharSet = DEFAULT_CHARSET;
    lf.lfQuality = PROOF_QUALITY;
    lf.lfPitchAndFamily = FIXED_PITCH | FF_MODERN;
    const wchar_t face[] = L"Meiryo";
    std::copy(std::begin(face), std::end(face), lf.lfFaceName);
    return CreateTextTextureFromFont(key, text, lf, outline, fill, background);
  } catch (const std::exception& e) {
    WriteErrA(e.what());
    return false;
  }
}

bool CGame::CreateTextTextureFromFont(const std::wstring& key, const std::wstring& text, const LOGFONTW& font,
                                      D3DCOLOR outline, D3DCOLOR fill, D3DCOLOR background) {
  try {
    if (textTextures.find(key) != textTextures.end()) return false;
    auto made = std::make_shared<CTexString>();
    if (!made->Create(text, font, &device, key, &outline, &fill, &background)) return false;
    return textTextures.emplace(key, made).second;
  } catch (const std::exception& e) {
    WriteErrA(e.what());
    return false;
  }
}
