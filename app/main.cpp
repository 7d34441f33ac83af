#include <cstdio>
#include <string>

#include "Config.h"
#include "Game.h"
#include "GraphicsStartup.h"
#include "MessageLoop.h"
#include "Pac.h"
#include "StartTitleScene.h"
#include "Startup.h"
#include "StartupCheck.h"
#include "Text.h"
#include "Window.h"

namespace {
// Start-up ends: one line on standard error saying why, the platform's
// words where it found the cause. The error log keeps only its own lines.
int EndStartup(const char* what) {
  const std::string noted = plat::StartupFailure();
  std::fprintf(stderr, "orvo: %s\n", noted.empty() ? what : noted.c_str());
  return 0;
}
}  // namespace

// Start-up in its fixed order; every failure ends with exit code 0.
int wWinMain(HINSTANCE, HINSTANCE, wchar_t*, int) {
  plat::InitLocale();
  // Heap corruption already terminates the process here; nothing to set.
  if (!CheckDirectX()) return EndStartup("the graphics libraries cannot be loaded");
  if (!InitGraphics(L"OrvoEngine")) return EndStartup("graphics start-up failed");
  if (!GetTxtPac().Load(L"Txt.pac")) return EndStartup("Txt.pac cannot be read");
  if (!GetIdPac().Load(L"ID.pac")) return EndStartup("ID.pac cannot be read");
  if (!LoadStartupConfig()) return EndStartup("Txt\\config.txt in Txt.pac is missing or not a valid configuration");
  if (!CheckGameId()) return EndStartup("the game ids of Txt.pac, Res.pac and ID.pac are missing or differ");
  ClientWidth = ScreenWidth;
  ClientHeight = ScreenHeight;

  // A missing icon file leaves the default icon.
  HICON icon = static_cast<HICON>(
      LoadImageW(nullptr, L"Icon.ico", IMAGE_ICON, 0, 0, LR_LOADFROMFILE | LR_DEFAULTSIZE | LR_SHARED));
  HICON iconSmall = static_cast<HICON>(
      LoadImageW(nullptr, L"Icon.ico", IMAGE_ICON, 0, 0, LR_LOADFROMFILE | LR_DEFAULTSIZE | LR_SHARED));
  CGame& game = GetGame();
  if (!game.Create(icon, GetGameId(), ClientWidth, ClientHeight, true, iconSmall)) {
    if (game.hwnd) DestroyWindow(game.hwnd);
    return EndStartup("the window or the Direct3D device cannot be made");
  }
  PrepareGameDevice();
  if (!StartTitleScene()) {
    DestroyWindow(game.hwnd);
    return EndStartup("the game scene cannot be started");
  }
  return RunMainLoop();
}

int main() { return wWinMain(nullptr, nullptr, nullptr, 1); }
