#include "MessageLoop.h"

#include "Game.h"
#include "Timer.h"
#include "Window.h"

int MessageLoop(CGame& game) {
  for (;;) {
    while (PeekMessageW(&game.msg, nullptr, 0, 0, PM_REMOVE)) {
      if (game.msg.message == WM_QUIT) {
        UnregisterClassW(game.name.c_str(), GetModuleHandleW(nullptr));
        return static_cast<int>(game.msg.wParam);
      }
      DispatchMessageW(&game.msg);
    }
    // The window procedure posts the quit message when the window goes, so
    // the next drain ends the loop before another frame.
    if (game.frame && !game.frame()) DestroyWindow(game.hwnd);
    Sleep(1);
  }
}

int RunMainLoop() { return MessageLoop(GetGame()); }
