#include "Config.h"
#include "Graphics.h"
#include "Pac.h"
#include "Startup.h"
#include "text.h"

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
  // The window, the device and the game scene come next.
  return 0;
}

int main() { return wWinMain(nullptr, nullptr, nullptr, 1); }
