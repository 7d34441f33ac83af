#include "window.h"

#include <mutex>

#include "text.h"

namespace {
std::mutex g_mutex;
std::function<void(HWND, const std::wstring&)> g_titleHook;
bool g_quitPosted = false;
int g_quitCode = 0;
}  // namespace

LRESULT DefWindowProcW(HWND, UINT, WPARAM, LPARAM) { return 0; }

BOOL DestroyWindow(HWND) { return FALSE; }

void PostQuitMessage(int exitCode) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_quitPosted = true;
  g_quitCode = exitCode;
}

BOOL SetWindowTextW(HWND hwnd, const wchar_t* text) {
  std::function<void(HWND, const std::wstring&)> hook;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    hook = g_titleHook;
  }
  if (hook) hook(hwnd, text ? text : L"");
  return hwnd ? TRUE : FALSE;
}

namespace plat {
void SetWindowTextHook(std::function<void(HWND, const std::wstring&)> hook) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_titleHook = std::move(hook);
}
bool TakeQuitMessage(int& exitCode) {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (!g_quitPosted) return false;
  g_quitPosted = false;
  exitCode = g_quitCode;
  return true;
}
}  // namespace plat
