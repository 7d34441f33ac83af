// Inside the window stand-in: the state and helpers that its files share
// (windows, the SDL event types, the pointer). Only the platform's window
// files include it; everything else stays file-local in them.
//
// Only the thread that drains the messages touches this state; the instance
// listener's thread reads just g_requestEvent, set before it starts.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "Window.h"

namespace plat::window_detail {

struct Window {
  std::uintptr_t id = 0;
  std::wstring className;
  WNDPROC proc = nullptr;
  // Made with the window and never reset: a destroyed window leaves the map,
  // so every window found there still has its surface.
  std::shared_ptr<SDL_Window> sdl;
  Uint32 sdlId = 0;
  LONG style = 0;
  bool fullscreen = false;
  bool topmost = false;
  bool focused = false;
  bool activatedOnce = false;
  std::uint64_t exposures = 0;  // times the window's picture had to be shown again
  int clientWidth = 1;  // the size the program asked for
  int clientHeight = 1;
  std::string title;
  HICON icon = nullptr;
};

extern std::map<std::uintptr_t, Window> g_windows;

// The SDL event types of posted messages and of other instances' requests,
// known once EnsureVideo has succeeded.
extern Uint32 g_postEvent;
extern Uint32 g_requestEvent;

// The pointer as the drained events last placed it, in SDL window points:
// over the window `sdlId` until an event says it left.
struct Pointer {
  Uint32 sdlId = 0;
  int x = 0, y = 0;
  bool inside = false;
};
extern Pointer g_pointer;

inline HWND ToHwnd(std::uintptr_t id) { return reinterpret_cast<HWND>(id); }
inline std::uintptr_t FromHwnd(HWND h) { return reinterpret_cast<std::uintptr_t>(h); }

Window* Find(HWND hwnd);
Window* FindBySdl(Uint32 sdlId);
// The window, or null with the error an unknown handle leaves.
Window* FindLive(HWND hwnd);
// The first window that has the keyboard focus.
Window* FocusedWindow();

void SdlError();
bool Headless();
bool EnsureVideo();

// ---- The display's usable area (WindowArea.cpp) ----
// Asked of the display once, then kept until ForgetUsableArea, which the
// window's and the displays' events call. False when it cannot be had.
bool UsableArea(SDL_Rect& area);
void ForgetUsableArea();

// ---- Messages (WindowMessages.cpp) ----
void Queue(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// Messages still queued for a destroyed window go nowhere.
void DropMessagesFor(HWND hwnd);

// ---- Single instance (SingleInstance.cpp) ----
// Another process's window, found through its instance lock.
struct Remote;
// Finds or makes the handle of the window another process holds the
// class's lock for; null when this process holds it or none can be had.
HWND FindOtherInstance(const std::wstring& className);
Remote* FindRemote(HWND hwnd);
bool AskRemote(const Remote& remote, char request, char* reply);
void ReleaseInstanceLock(const std::wstring& className);
void SetIconic(const Window& w, bool iconic);
void CarryOutRequest(char request, const std::wstring& className);

// ---- Icons (WindowIcon.cpp) ----
void ApplyIcon(Window& w, HICON icon);
// An .ico file's best picture as a new (or, with LR_SHARED, the shared) icon.
HANDLE LoadIconFile(const std::wstring& file, UINT flags);

}  // namespace plat::window_detail
