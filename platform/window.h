// Window and message services used by the window procedure and the scenes.
#pragma once

#include <functional>
#include <string>

#include "win_types.h"

constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_ACTIVATE = 0x0006;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_QUIT = 0x0012;
constexpr UINT WM_SYSKEYDOWN = 0x0104;
constexpr UINT WM_SYSKEYUP = 0x0105;
constexpr UINT WM_TIMER = 0x0113;
constexpr UINT WM_MOUSEWHEEL = 0x020A;
constexpr UINT WM_APP = 0x8000;

constexpr WORD WA_INACTIVE = 0;
constexpr WORD WA_ACTIVE = 1;
constexpr WORD WA_CLICKACTIVE = 2;

LRESULT DefWindowProcW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL DestroyWindow(HWND hwnd);
void PostQuitMessage(int exitCode);
BOOL SetWindowTextW(HWND hwnd, const wchar_t* text);

namespace plat {
// Test seam: sees every window title set.
void SetWindowTextHook(std::function<void(HWND, const std::wstring&)> hook);
// True once PostQuitMessage ran (and its code), until the loop takes it.
bool TakeQuitMessage(int& exitCode);
}  // namespace plat
