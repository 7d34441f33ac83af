// Window and message services used by the window procedure and the scenes,
// over SDL2: window classes and windows, the message queue, window
// placement and style, the cursor, the icon, and one running instance per
// game.
//
// - Windows carry an OpenGL surface for the Direct3D layer. Window
//   coordinates are client-area pixels; screen coordinates are the
//   desktop's, with the client area's top-left at the window position.
// - Messages: SDL events become WM_ messages in PeekMessageW (the close box
//   WM_CLOSE, focus WM_ACTIVATE, the wheel WM_MOUSEWHEEL, keys WM_KEYDOWN /
//   WM_SYSKEYDOWN and their ups); keys and mouse buttons also update the
//   GetAsyncKeyState table as they are drained, a key pressed and released
//   within one drain staying down until the next drain starts; a press
//   that follows another key's release in the drain starts the next drain,
//   so the two are never seen down together. Posted
//   messages keep their order with the events. WM_QUIT comes when the queue
//   is otherwise empty.
// - One instance per window class across processes: FindWindowW takes a
//   lock named after the class in the per-user folder, and finds another
//   process's window when that process holds the lock; IsIconic, OpenIcon
//   and SetForegroundWindow then ask that process over a local socket.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "WinTypes.h"


struct HMENU__;
using HMENU = HMENU__*;
struct HIMC__;
using HIMC = HIMC__*;
using HCURSOR = HICON;
using ATOM = WORD;
using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);

constexpr UINT WM_NULL = 0x0000;
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_ACTIVATE = 0x0006;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_QUIT = 0x0012;
constexpr UINT WM_KEYDOWN = 0x0100;
constexpr UINT WM_KEYUP = 0x0101;
constexpr UINT WM_SYSKEYDOWN = 0x0104;
constexpr UINT WM_SYSKEYUP = 0x0105;
constexpr UINT WM_TIMER = 0x0113;
constexpr UINT WM_MOUSEWHEEL = 0x020A;
constexpr UINT WM_APP = 0x8000;

constexpr WORD WA_INACTIVE = 0;
constexpr WORD WA_ACTIVE = 1;
constexpr WORD WA_CLICKACTIVE = 2;

constexpr int WHEEL_DELTA = 120;

struct MSG {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD time;
  POINT pt;
};

constexpr UINT PM_NOREMOVE = 0x0000;
constexpr UINT PM_REMOVE = 0x0001;

// Window classes and windows.
constexpr UINT CS_DBLCLKS = 0x0008;
constexpr UINT CS_PARENTDC = 0x0080;

struct WNDCLASSEXW {
  UINT cbSize;
  UINT style;
  WNDPROC lpfnWndProc;
  int cbClsExtra;
  int cbWndExtra;
  HINSTANCE hInstance;
  HICON hIcon;
  HCURSOR hCursor;
  HBRUSH hbrBackground;
  LPCWSTR lpszMenuName;
  LPCWSTR lpszClassName;
  HICON hIconSm;
};

constexpr DWORD WS_OVERLAPPED = 0x00000000;
constexpr DWORD WS_POPUP = 0x80000000;
constexpr DWORD WS_VISIBLE = 0x10000000;
constexpr DWORD WS_CAPTION = 0x00C00000;
constexpr DWORD WS_SYSMENU = 0x00080000;
constexpr DWORD WS_THICKFRAME = 0x00040000;
constexpr DWORD WS_MINIMIZEBOX = 0x00020000;
constexpr DWORD WS_MAXIMIZEBOX = 0x00010000;

constexpr int GWL_STYLE = -16;

inline const HWND HWND_TOP = nullptr;
inline const HWND HWND_TOPMOST = reinterpret_cast<HWND>(static_cast<std::intptr_t>(-1));
inline const HWND HWND_NOTOPMOST = reinterpret_cast<HWND>(static_cast<std::intptr_t>(-2));

constexpr UINT SWP_NOSIZE = 0x0001;
constexpr UINT SWP_NOMOVE = 0x0002;
constexpr UINT SWP_NOZORDER = 0x0004;
constexpr UINT SWP_NOACTIVATE = 0x0010;
constexpr UINT SWP_FRAMECHANGED = 0x0020;
constexpr UINT SWP_SHOWWINDOW = 0x0040;
constexpr UINT SWP_HIDEWINDOW = 0x0080;

constexpr int SW_HIDE = 0;
constexpr int SW_SHOW = 5;
constexpr int SW_MINIMIZE = 6;
constexpr int SW_RESTORE = 9;

constexpr int SM_CXSCREEN = 0;
constexpr int SM_CYSCREEN = 1;
constexpr int SM_CXFULLSCREEN = 16;
constexpr int SM_CYFULLSCREEN = 17;

// Images: the icon file and the system cursors.
constexpr UINT IMAGE_ICON = 1;
constexpr UINT IMAGE_CURSOR = 2;
constexpr UINT LR_LOADFROMFILE = 0x00000010;
constexpr UINT LR_DEFAULTSIZE = 0x00000040;
constexpr UINT LR_SHARED = 0x00008000;

inline LPCWSTR MAKEINTRESOURCEW(WORD id) {
  return reinterpret_cast<LPCWSTR>(static_cast<std::uintptr_t>(id));
}
inline const LPCWSTR IDC_ARROW = MAKEINTRESOURCEW(32512);
inline const LPCWSTR IDC_WAIT = MAKEINTRESOURCEW(32514);
inline const LPCWSTR IDC_SIZEALL = MAKEINTRESOURCEW(32646);

constexpr int BLACK_BRUSH = 4;

// Errors left in GetLastError.
constexpr DWORD ERROR_INVALID_WINDOW_HANDLE = 1400;
constexpr DWORD ERROR_CANNOT_FIND_WND_CLASS = 1407;
constexpr DWORD ERROR_CLASS_ALREADY_EXISTS = 1410;
constexpr DWORD ERROR_CLASS_HAS_WINDOWS = 1412;

HINSTANCE GetModuleHandleW(LPCWSTR moduleName);
HGDIOBJ GetStockObject(int object);

ATOM RegisterClassExW(const WNDCLASSEXW* wc);
BOOL UnregisterClassW(LPCWSTR className, HINSTANCE instance);
// The window starts hidden; SetWindowPos with SWP_SHOWWINDOW (or
// ShowWindow) shows it.
HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param);
// Sends WM_DESTROY to the window's procedure, then hides the window and
// gives up its class's instance lock. The window's surface lasts as long as
// a device still draws on it.
BOOL DestroyWindow(HWND hwnd);
BOOL IsWindow(HWND hwnd);
HWND FindWindowW(LPCWSTR className, LPCWSTR windowName);
BOOL IsIconic(HWND hwnd);
BOOL OpenIcon(HWND hwnd);
BOOL SetForegroundWindow(HWND hwnd);
BOOL ShowWindow(HWND hwnd, int command);

// WS_CAPTION gives the window its frame, WS_THICKFRAME makes it resizable,
// WS_POPUP leaves it borderless. Returns the previous style.
LONG SetWindowLongW(HWND hwnd, int index, LONG value);
LONG GetWindowLongW(HWND hwnd, int index);
// Grows a client rectangle by the frame the window manager draws around a
// captioned window (nothing for a popup).
BOOL AdjustWindowRectEx(RECT* rect, DWORD style, BOOL menu, DWORD exStyle);
// x, y, cx and cy are the outer rectangle, as AdjustWindowRectEx gives it;
// the client area gets the rest. A popup given no size keeps its size.
BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);
BOOL GetClientRect(HWND hwnd, RECT* rect);
BOOL GetWindowRect(HWND hwnd, RECT* rect);
// SM_CXFULLSCREEN / SM_CYFULLSCREEN: the usable desktop area (without
// panels) less the frame of a captioned window; SM_CXSCREEN / SM_CYSCREEN:
// the whole display.
int GetSystemMetrics(int index);
BOOL SetWindowTextW(HWND hwnd, LPCWSTR text);
// Text input and input methods are off while the context is null.
HIMC ImmAssociateContext(HWND hwnd, HIMC context);

BOOL PeekMessageW(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeMsg);
LRESULT DispatchMessageW(const MSG* msg);
BOOL PostMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(int exitCode);
// WM_CLOSE destroys the window; everything else is ignored.
LRESULT DefWindowProcW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// Our window while it has the keyboard focus, else null. Without a window
// manager (offscreen and dummy displays) a shown window has the focus until
// told otherwise.
HWND GetActiveWindow();

// Where the pointer is at the call, asked of the X server when there is
// one; without a display, where our window's events last put it.
BOOL GetCursorPos(POINT* point);
// Moves the cursor inside our window; where the display does not allow
// moving it, nothing happens.
BOOL SetCursorPos(int x, int y);
BOOL ClientToScreen(HWND hwnd, POINT* point);
BOOL ScreenToClient(HWND hwnd, POINT* point);
// IMAGE_ICON with LR_LOADFROMFILE: the best picture of an .ico file, or
// null when the file is missing or unreadable. IMAGE_CURSOR: the system's
// arrow, wait or size-all cursor, made once and shared.
HANDLE LoadImageW(HINSTANCE instance, LPCWSTR name, UINT type, int cx, int cy, UINT flags);
HCURSOR SetCursor(HCURSOR cursor);

struct SDL_Window;

namespace plat {
// Test seam: sees every window title set.
void SetWindowTextHook(std::function<void(HWND, const std::wstring&)> hook);
// True once PostQuitMessage ran (and its code), until the loop takes it.
bool TakeQuitMessage(int& exitCode);

// The folder that holds the single-instance locks (the per-user folder);
// without one, only this process's windows are found.
void SetSingleInstanceFolder(const std::wstring& folder);
// Test seam: sees each request another instance sends ('O' restore, 'F'
// bring to the front) as it is carried out.
void SetInstanceRequestHook(std::function<void(char request)> hook);

// The OpenGL 3.3 core context the Direct3D stand-in draws with, asked of
// SDL before a window or context is made. The surface needs no depth, as
// drawing goes to offscreen buffers.
void SetGlContextAttributes();

// The window's SDL surface, kept alive (hidden once destroyed) for as long
// as the returned handle lives. Null for an unknown window.
std::shared_ptr<SDL_Window> AcquireSdlWindow(HWND hwnd);
// Full screen on the display the window is on, or back to its framed size.
bool SetWindowFullscreen(HWND hwnd, bool fullscreen);
// The client size in the pixels the program uses (the size it asked for).
bool ClientSize(HWND hwnd, int& width, int& height);
// True while the window cannot be seen (hidden, minimised or destroyed).
bool WindowOccluded(HWND hwnd);
// The window title as UTF-8, as the window shows it.
std::string WindowTitle(HWND hwnd);
// The icon the window shows, as RGBA rows (0 x 0 when none).
bool WindowIcon(HWND hwnd, int& width, int& height, std::vector<std::uint8_t>& rgba);
// The system cursor last set with SetCursor (IDC_* value, 0 for none).
int CurrentCursorId();
// Counts the times the window's picture was uncovered, resized or shown
// again, so a presenter knows to show an unchanged picture once more.
std::uint64_t WindowExposures(HWND hwnd);
// Whether SetWindowPos last put the window above all others.
bool WindowTopmost(HWND hwnd);
// The usable desktop area (SM_CXFULLSCREEN / SM_CYFULLSCREEN) is kept until
// a window or display event; this has the next question ask the display
// again, for a change no event tells of (a desktop panel resized).
void RefreshUsableArea();
}  // namespace plat
