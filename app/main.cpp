#include "Config.h"
#include "Game.h"
#include "GraphicsStartup.h"
#include "MessageLoop.h"
#include "Pac.h"
#include "StartTitleScene.h"
#include "Startup.h"
#include "Text.h"
#include "Window.h"

// Start-up in its fixed order; every failure ends with exit code 0.
int wWinMain(HINSTANCE, HINSTANCE, wchar_t*, int) {
  plat::InitLocale();
  // Heap corruption already terminates the process here; nothing to set.
  if (!CheckDirectX()) return 0;
  if (!InitGraphics(L"OrvoEngine")) return 0;
  if (!GetTxtPac().Load(L"Txt.pac")) return 0;
  if (!GetIdPac().Load(L"ID.pac")) return 0;
  if (!LoadStartupConfig()) return 0;
  if (!CheckGameId()) return 0;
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
    return 0;
  }
  PrepareGameDevice();
  if (!StartTitleScene()) {
    DestroyWindow(game.hwnd);
    return 0;
  }
  return RunMainLoop();
}

int main() { return wWinMain(nullptr, nullptr, nullptr, 1); }
