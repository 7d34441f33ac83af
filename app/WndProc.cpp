/*
 * Handles the main window's messages: wheel input is stored, activation pauses or resumes sound,
 * and closing only raises the quit-confirmation flag.
 */
#include "WndProc.h"

#include "Config.h"
#include "SoundCommands.h"
#include "Window.h"

LRESULT WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_MOUSEWHEEL:
      MouseWheelDelta = GET_WHEEL_DELTA_WPARAM(wParam);
      break;
    case WM_ACTIVATE:
      if (LOWORD(wParam) == WA_INACTIVE) {
        PauseAllSounds();
      } else if (LOWORD(wParam) == WA_ACTIVE || LOWORD(wParam) == WA_CLICKACTIVE) {
        ResumeAllSounds();
      }
      break;
    case WM_TIMER:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
      // Timer and system-key messages are answered here and never reach DefWindowProcW, so it
      // takes no default action on them.
      return 0;
    case WM_CLOSE:
      // The window stays; the game scene shows the quit confirmation.
      QuitConfirmShown = true;
      return 0;
    case WM_APP_DESTROY:
      DestroyWindow(hwnd);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      break;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}
