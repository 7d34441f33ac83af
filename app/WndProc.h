#pragma once

#include "WinTypes.h"

// The main window's procedure.
LRESULT WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// The private message that destroys the main window.
constexpr UINT WM_APP_DESTROY = 0x8001;
