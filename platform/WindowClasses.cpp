// Window classes and windows: making and destroying them, their placement,
// style, title and full screen, the display's metrics, and the state the
// other window files share.
#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>

#include "WindowInternal.h"
#include "Shell.h"
#include "StartupCheck.h"
#include "Text.h"
#include "X11Lost.h"

namespace plat::window_detail {

// Keyed by the number inside the HWND. Because std::map nodes do not move, a pointer returned by
// Find stays valid until that window's entry is erased. The map's ordering makes FocusedWindow and
// FrameInsets look at the lowest id first.
std::map<std::uintptr_t, Window> g_windows;
// Both are SDL user event types, 0 until EnsureVideo registers them.
Uint32 g_postEvent = 0;
Uint32 g_requestEvent = 0;
Pointer g_pointer;

Window* Find(HWND hwnd) {
  auto it = g_windows.find(FromHwnd(hwnd));
  return it == g_windows.end() ? nullptr : &it->second;
}

Window* FindBySdl(Uint32 sdlId) {
  for (auto& [id, w] : g_windows) {
    if (w.sdlId == sdlId) return &w;
  }
  return nullptr;
}

// Unlike Find, this leaves ERROR_INVALID_WINDOW_HANDLE as the last error when the window is
// unknown.
Window* FindLive(HWND hwnd) {
  Window* w = Find(hwnd);
  if (!w) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return w;
}

// Returns the lowest-id window that is marked focused.
Window* FocusedWindow() {
  for (auto& [id, w] : g_windows) {
    if (w.focused) return &w;
  }
  return nullptr;
}

void SdlError() { plat::SetLastErrorText(0x1F, plat::Utf8ToWide(SDL_GetError())); }

// Matches the current driver exactly and case-sensitively. IsHeadlessDriver, by contrast, ignores
// case and also counts evdev.
bool Headless() {
  const char* driver = SDL_GetCurrentVideoDriver();
  return driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
}

namespace {
// Signals end the process as usual instead of becoming quit events nobody
// reads. Set before anything (the sound engine too) starts SDL.
const bool g_noSignalHandlers = SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");

// SDL_VIDEODRIVER set but empty names no driver, yet SDL then ignores the
// list of drivers we hand it and tries every one it has, and a library of
// one of them may print its own complaint. Gone before anything reads it,
// it is unset for SDL, for us and for any program we start.
const bool g_emptyDriverUnset = [] {
  // Runs during static initialisation. The flag is true only when the variable existed, was empty,
  // and was unset.
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  return driver && !*driver && unsetenv("SDL_VIDEODRIVER") == 0;
}();
}  // namespace

// ready is set only after everything succeeds, so a failure is retried on the next call. The two
// consecutive event numbers are split into g_postEvent and g_requestEvent; SDL_RegisterEvents
// returns (Uint32)-1 when it has none left.
bool EnsureVideo() {
  static bool ready = false;
  if (ready) return true;
  if (!plat::StartVideo()) {
    SdlError();
    return false;
  }
  Uint32 first = SDL_RegisterEvents(2);
  if (first == static_cast<Uint32>(-1)) {
    SdlError();
    return false;
  }
  g_postEvent = first;
  g_requestEvent = first + 1;
  // SDL unloads the OpenGL library with the last OpenGL window; the driver
  // then goes while it still owns memory. One load of our own keeps it for
  // the process (and saves reloading it for every window).
  SDL_GL_LoadLibrary(nullptr);
  ready = true;
  return true;
}

}  // namespace plat::window_detail

using namespace plat::window_detail;

namespace {

// evdev is counted together with offscreen and dummy as a driver that shows nothing.
bool IsHeadlessDriver(const char* name) {
  return name && (SDL_strcasecmp(name, "offscreen") == 0 || SDL_strcasecmp(name, "dummy") == 0 ||
                  SDL_strcasecmp(name, "evdev") == 0);
}

// Whether SDL_VIDEODRIVER (a comma-separated list) names the driver.
bool DriverRequested(const char* name) {
  // Example: with the hint "x11,Dummy" and name "dummy", the segment "x11" fails on length 3
  // against 5, and "Dummy" matches ignoring case. Empty segments such as in "x11,,dummy" never
  // match a non-empty name.
  const char* hint = SDL_GetHint(SDL_HINT_VIDEODRIVER);
  if (!hint || !name) return false;
  const std::size_t length = std::strlen(name);
  for (const char* p = hint; *p;) {
    const char* end = std::strchr(p, ',');
    const std::size_t n = end ? static_cast<std::size_t>(end - p) : std::strlen(p);
    if (n == length && SDL_strncasecmp(p, name, n) == 0) return true;
    if (!end) break;
    p = end + 1;
  }
  return false;
}

bool Set(const char* variable) {
  const char* value = std::getenv(variable);
  return value && *value;
}

// A Wayland compositor can only be reached through the runtime folder or an
// absolute socket path; trying without either only gets the Wayland
// library's own complaint on standard error.
bool WaylandReachable() {
  const char* socket = std::getenv("WAYLAND_DISPLAY");
  return Set("XDG_RUNTIME_DIR") || (socket && socket[0] == '/');
}

// The drivers SDL may try when nobody named one: every display driver it
// has, never one that shows nothing.
std::string DisplayDrivers() {
  // Keeps SDL's own order. The list may come out empty, in which case StartVideo leaves the hint
  // alone; a fallback to a headless driver is then caught after init.
  std::string list;
  for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
    const char* name = SDL_GetVideoDriver(i);
    if (!name || IsHeadlessDriver(name)) continue;
    if (SDL_strcasecmp(name, "wayland") == 0 && !WaylandReachable()) continue;
    if (!list.empty()) list += ',';
    list += name;
  }
  return list;
}

std::string VideoFailure(const char* sdlError) {
  std::string why;
  // DISPLAY is preferred when both variables are set. Example: DISPLAY=":1" gives "the display :1
  // cannot be opened". The getenv cannot return null there, since Set has just checked the
  // variable.
  if (!Set("DISPLAY") && !Set("WAYLAND_DISPLAY")) {
    why = "no display can be opened: DISPLAY is not set";
  } else {
    why = std::string("the display ") + std::getenv(Set("DISPLAY") ? "DISPLAY" : "WAYLAND_DISPLAY") +
          " cannot be opened";
  }
  if (sdlError && *sdlError) why += std::string(" (") + sdlError + ")";
  return why;
}

}  // namespace

bool plat::StartVideo() {
  const char* asked = SDL_GetHint(SDL_HINT_VIDEODRIVER);
  // A non-empty SDL_VIDEODRIVER, or the hint set another way, counts as the user's choice and is
  // used as given.
  const bool named = asked && *asked;
  const std::string drivers = named ? std::string() : DisplayDrivers();
  if (!drivers.empty()) SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
  const int started = SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
  // The list is withdrawn whether or not init succeeded, so later reads of the hint see only what
  // the user set.
  if (!drivers.empty()) SDL_ResetHint(SDL_HINT_VIDEODRIVER);
  if (started != 0) {
    // SDL's text names the driver only when the user chose it.
    plat::NoteStartupFailure(VideoFailure(named ? SDL_GetError() : nullptr));
    return false;
  }
  // Should SDL still have fallen back to a driver that shows nothing.
  const char* driver = SDL_GetCurrentVideoDriver();
  // A headless driver is kept only when SDL_VIDEODRIVER names it. SDL_VIDEODRIVER=dummy starts,
  // but a silent fallback to dummy stops video and fails.
  if (IsHeadlessDriver(driver) && !DriverRequested(driver)) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    plat::NoteStartupFailure(VideoFailure(nullptr));
    // EnsureVideo then calls SdlError, so the last error carries the same text as the start-up
    // note instead of an empty or unrelated SDL message.
    SDL_SetError("%s", VideoFailure(nullptr).c_str());
    return false;
  }
  // After SDL's start: its own start-up may set a handler of its own.
  plat::EndWhenX11DisplayIsLost();
  return true;
}

namespace {

// The hook may be set from any thread.
std::mutex g_titleMutex;
// SetWindowTextW copies the hook while holding the lock and calls it after releasing it. A hook
// may therefore call SetWindowTextHook itself without deadlocking.
std::function<void(HWND, const std::wstring&)> g_titleHook;

// A copy of what RegisterClassExW was given. A window keeps only the class name and procedure,
// while the icons are read once at creation.
struct ClassRecord {
  std::wstring name;
  UINT style = 0;
  WNDPROC proc = nullptr;
  HINSTANCE instance = nullptr;
  HICON icon = nullptr;
  HICON iconSmall = nullptr;
};

std::map<std::wstring, ClassRecord> g_classes;
// Ids start at 1 and only ever grow, so a destroyed window's handle is never handed out again.
std::uintptr_t g_nextWindow = 1;

struct Insets {
  int left = 0, top = 0, right = 0, bottom = 0;
};

// What the window manager draws around a captioned window, known once one
// of our windows is on screen; nothing before or without a manager.
Insets FrameInsets(DWORD style) {
  // Returns zeros for a popup style, when no shown, framed, windowed window exists, or when SDL
  // cannot report borders; only the first qualifying window is asked. Example: borders left 4, top
  // 30, right 4, bottom 4 turn an 800x600 client into an 808x634 outer rectangle.
  Insets in;
  if (style & WS_POPUP) return in;
  for (auto& [id, w] : g_windows) {
    if ((w.style & WS_POPUP) || w.fullscreen) continue;
    if (!(SDL_GetWindowFlags(w.sdl.get()) & SDL_WINDOW_SHOWN)) continue;
    int t = 0, l = 0, b = 0, r = 0;
    if (SDL_GetWindowBordersSize(w.sdl.get(), &t, &l, &b, &r) == 0) {
      in.left = l, in.top = t, in.right = r, in.bottom = b;
    }
    break;
  }
  return in;
}

void ShowWin(Window& w) {
  SDL_ShowWindow(w.sdl.get());
  // Focus is taken from SDL's flags when the window manager has already given it.
  if (SDL_GetWindowFlags(w.sdl.get()) & SDL_WINDOW_INPUT_FOCUS) w.focused = true;
  // Nothing else will ever give a window on a display without a window
  // manager the focus, so it takes it when it first appears.
  if (Headless() && !w.activatedOnce) {
    w.focused = true;
    Queue(ToHwnd(w.id), WM_ACTIVATE, WA_ACTIVE, 0);
  }
  // Set on every show, so the headless activation above happens only on a window's first show.
  w.activatedOnce = true;
}

}  // namespace

HINSTANCE GetModuleHandleW(LPCWSTR name) {
  // Only the null name, meaning the program's own module, gets a handle; any named module gives
  // null. The handle is a fixed non-null value.
  if (name) return nullptr;
  return reinterpret_cast<HINSTANCE>(static_cast<std::uintptr_t>(0x400000));
}

HGDIOBJ GetStockObject(int object) {
  // Only BLACK_BRUSH is known. Its handle is a fixed non-null value that nothing here
  // dereferences.
  if (object != BLACK_BRUSH) return nullptr;
  return reinterpret_cast<HGDIOBJ>(static_cast<std::uintptr_t>(0x80000000u | BLACK_BRUSH));
}

ATOM RegisterClassExW(const WNDCLASSEXW* wc) {
  // Fails when the structure or its size is missing or wrong, or when the class name or window
  // procedure is missing or empty.
  if (!wc || wc->cbSize != sizeof(WNDCLASSEXW) || !wc->lpszClassName || !*wc->lpszClassName || !wc->lpfnWndProc) {
    plat::SetLastErrorText(87, L"The parameter is incorrect.");
    return 0;
  }
  std::wstring name = wc->lpszClassName;
  if (g_classes.count(name)) {
    plat::SetLastErrorText(ERROR_CLASS_ALREADY_EXISTS, L"Class already exists.");
    return 0;
  }
  ClassRecord rec;
  rec.name = name;
  rec.style = wc->style;
  rec.proc = wc->lpfnWndProc;
  rec.instance = wc->hInstance;
  rec.icon = wc->hIcon;
  rec.iconSmall = wc->hIconSm;
  g_classes[name] = rec;
  // The atom is 0xC000 plus the number of classes after insertion, so the first class registered
  // gets 0xC001.
  return static_cast<ATOM>(0xC000 + g_classes.size());
}

BOOL UnregisterClassW(LPCWSTR className, HINSTANCE) {
  std::wstring name = className ? className : L"";
  auto it = g_classes.find(name);
  if (it == g_classes.end()) {
    plat::SetLastErrorText(ERROR_CANNOT_FIND_WND_CLASS, L"Cannot find window class.");
    return FALSE;
  }
  // Refuses while any window of the class exists, so every live window's class name stays
  // registered.
  for (auto& [id, w] : g_windows) {
    if (w.className == name) {
      plat::SetLastErrorText(ERROR_CLASS_HAS_WINDOWS, L"Class still has open windows.");
      return FALSE;
    }
  }
  g_classes.erase(it);
  ReleaseInstanceLock(name);
  return TRUE;
}

// CreateWindowExW calls this before each window, since SDL reads these attributes when the window
// and its context are made.
void plat::SetGlContextAttributes() {
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
}

HWND CreateWindowExW(DWORD, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int width, int height,
                     HWND, HMENU, HINSTANCE, LPVOID) {
  // The class is looked up before video starts, so an unknown class fails without touching SDL.
  auto cls = g_classes.find(className ? className : L"");
  if (cls == g_classes.end()) {
    plat::SetLastErrorText(ERROR_CANNOT_FIND_WND_CLASS, L"Cannot find window class.");
    return nullptr;
  }
  if (!EnsureVideo()) return nullptr;
  plat::SetGlContextAttributes();
  std::string title = plat::WideToUtf8(windowName ? windowName : L"");
  // The window is always made hidden; it appears only through ShowWin, here via WS_VISIBLE or
  // later via ShowWindow or SetWindowPos. The extended style, parent, menu, instance and param are
  // ignored.
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN;
  if (style & WS_POPUP) flags |= SDL_WINDOW_BORDERLESS;
  if (style & WS_THICKFRAME) flags |= SDL_WINDOW_RESIZABLE;
  // Zero or negative sizes are raised to 1, both for SDL and for the stored client size.
  SDL_Window* raw = SDL_CreateWindow(title.c_str(), x, y, std::max(width, 1), std::max(height, 1), flags);
  if (!raw) {
    SdlError();
    return nullptr;
  }
  Window w;
  w.id = g_nextWindow++;
  w.className = cls->first;
  w.proc = cls->second.proc;
  // SDL_DestroyWindow runs only when the map's entry and every handle from AcquireSdlWindow have
  // let go.
  w.sdl = std::shared_ptr<SDL_Window>(raw, [](SDL_Window* p) { SDL_DestroyWindow(p); });
  w.sdlId = SDL_GetWindowID(raw);
  w.style = static_cast<LONG>(style);
  w.clientWidth = std::max(width, 1);
  w.clientHeight = std::max(height, 1);
  w.title = title;
  auto [it, inserted] = g_windows.emplace(w.id, std::move(w));
  Window& made = it->second;
  // The small icon is preferred; the large one is used only when the class has no small icon.
  ApplyIcon(made, cls->second.iconSmall ? cls->second.iconSmall : cls->second.icon);
  if (style & WS_VISIBLE) ShowWin(made);
  return ToHwnd(made.id);
}

BOOL DestroyWindow(HWND hwnd) {
  Window* w = FindLive(hwnd);
  if (!w) return FALSE;
  WNDPROC proc = w->proc;
  // The procedure is called through a copy because it may destroy this window itself,
  // re-entrantly. The window is looked up again afterwards, and if it is already gone the call
  // still succeeds.
  proc(hwnd, WM_DESTROY, 0, 0);
  w = Find(hwnd);
  if (!w) return TRUE;
  // Hidden first, because the SDL window outlives the erase while any other holder keeps it.
  SDL_HideWindow(w->sdl.get());
  std::wstring className = w->className;
  g_windows.erase(FromHwnd(hwnd));
  DropMessagesFor(hwnd);
  ReleaseInstanceLock(className);
  return TRUE;
}

BOOL IsWindow(HWND hwnd) {
  // Also true for another process's window that FindWindowW has found.
  return Find(hwnd) || FindRemote(hwnd) ? TRUE : FALSE;
}

HWND FindWindowW(LPCWSTR className, LPCWSTR windowName) {
  std::wstring name = className ? className : L"";
  for (auto& [id, w] : g_windows) {
    if (w.className != name) continue;
    // With no window name, any window of the class matches; a name is compared in UTF-8 with the
    // stored title.
    if (windowName && plat::WideToUtf8(windowName) != w.title) continue;
    return ToHwnd(id);
  }
  return FindOtherInstance(name);
}

BOOL IsIconic(HWND hwnd) {
  if (Remote* r = FindRemote(hwnd)) {
    char reply = '0';
    // Asks the other process with 'Q'; a reply of '1' means minimised. A failed ask reads as not
    // minimised.
    return AskRemote(*r, 'Q', &reply) && reply == '1' ? TRUE : FALSE;
  }
  Window* w = FindLive(hwnd);
  return w && (SDL_GetWindowFlags(w->sdl.get()) & SDL_WINDOW_MINIMIZED) ? TRUE : FALSE;
}

BOOL OpenIcon(HWND hwnd) {
  if (Remote* r = FindRemote(hwnd)) return AskRemote(*r, 'O', nullptr) ? TRUE : FALSE;
  Window* w = FindLive(hwnd);
  if (!w) return FALSE;
  SDL_RestoreWindow(w->sdl.get());
  return TRUE;
}

BOOL SetForegroundWindow(HWND hwnd) {
  if (Remote* r = FindRemote(hwnd)) return AskRemote(*r, 'F', nullptr) ? TRUE : FALSE;
  Window* w = FindLive(hwnd);
  if (!w) return FALSE;
  SDL_RaiseWindow(w->sdl.get());
  return TRUE;
}

BOOL ShowWindow(HWND hwnd, int command) {
  Window* w = FindLive(hwnd);
  if (!w) return FALSE;
  // Returns whether the window was visible before the call, not whether the call succeeded.
  // SW_SHOW and any unknown command show the window.
  BOOL wasVisible = (SDL_GetWindowFlags(w->sdl.get()) & SDL_WINDOW_SHOWN) ? TRUE : FALSE;
  switch (command) {
    case SW_HIDE: SDL_HideWindow(w->sdl.get()); break;
    case SW_MINIMIZE: SDL_MinimizeWindow(w->sdl.get()); break;
    case SW_RESTORE: SDL_RestoreWindow(w->sdl.get()); ShowWin(*w); break;
    default: ShowWin(*w); break;
  }
  return wasVisible;
}

LONG SetWindowLongW(HWND hwnd, int index, LONG value) {
  Window* w = FindLive(hwnd);
  // Any index other than GWL_STYLE returns 0 and changes nothing.
  if (!w || index != GWL_STYLE) return 0;
  LONG old = w->style;
  w->style = value;
  DWORD style = static_cast<DWORD>(value);
  // Borders are not changed while the window is full screen; SetWindowFullscreen applies them
  // again from the style on leaving. Resizability is applied in either case.
  if (!w->fullscreen) SDL_SetWindowBordered(w->sdl.get(), (style & WS_POPUP) ? SDL_FALSE : SDL_TRUE);
  SDL_SetWindowResizable(w->sdl.get(), (style & WS_THICKFRAME) ? SDL_TRUE : SDL_FALSE);
  // Clears the last error so that a caller can tell a previous style of 0 from a failure.
  SetLastError(0);
  return old;
}

LONG GetWindowLongW(HWND hwnd, int index) {
  Window* w = FindLive(hwnd);
  if (!w || index != GWL_STYLE) return 0;
  return w->style;
}

BOOL AdjustWindowRectEx(RECT* rect, DWORD style, BOOL, DWORD) {
  if (!rect) {
    plat::SetLastErrorText(87, L"The parameter is incorrect.");
    return FALSE;
  }
  // The menu flag and extended style are ignored. A popup, or a moment when no framed window is on
  // screen, leaves the rectangle unchanged.
  Insets in = FrameInsets(style);
  rect->left -= in.left;
  rect->top -= in.top;
  rect->right += in.right;
  rect->bottom += in.bottom;
  return TRUE;
}

BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
  Window* w = FindLive(hwnd);
  if (!w) return FALSE;
  Insets in = FrameInsets(static_cast<DWORD>(w->style));
  bool popup = static_cast<DWORD>(w->style) & WS_POPUP;
  // cx and cy are the outer size, so the client size is that size less the insets, at least 1.
  // Example: 808x634 with insets 4/30/4/4 gives 800x600. While full screen the size is only
  // stored, not applied.
  if (!(flags & SWP_NOSIZE) && !(popup && cx == 0 && cy == 0)) {
    w->clientWidth = std::max(1, cx - in.left - in.right);
    w->clientHeight = std::max(1, cy - in.top - in.bottom);
    if (!w->fullscreen) SDL_SetWindowSize(w->sdl.get(), w->clientWidth, w->clientHeight);
  }
  // SDL places the client area, so the outer x and y are moved in by the left and top insets.
  if (!(flags & SWP_NOMOVE) && !w->fullscreen) SDL_SetWindowPosition(w->sdl.get(), x + in.left, y + in.top);
  if (!(flags & SWP_NOZORDER)) {
    // Only HWND_TOPMOST and HWND_NOTOPMOST change the stacking; any other insertAfter leaves it as
    // it is.
    if (insertAfter == HWND_TOPMOST || insertAfter == HWND_NOTOPMOST) {
      w->topmost = insertAfter == HWND_TOPMOST;
      SDL_SetWindowAlwaysOnTop(w->sdl.get(), w->topmost ? SDL_TRUE : SDL_FALSE);
    }
  }
  // Showing comes before hiding, so passing both flags leaves the window hidden.
  if (flags & SWP_SHOWWINDOW) ShowWin(*w);
  if (flags & SWP_HIDEWINDOW) SDL_HideWindow(w->sdl.get());
  return TRUE;
}

BOOL GetClientRect(HWND hwnd, RECT* rect) {
  Window* w = FindLive(hwnd);
  if (!w || !rect) return FALSE;
  *rect = RECT{0, 0, w->clientWidth, w->clientHeight};
  return TRUE;
}

// Built from the client origin and the shared frame insets rather than from SDL's own outer
// rectangle.
BOOL GetWindowRect(HWND hwnd, RECT* rect) {
  Window* w = FindLive(hwnd);
  if (!w || !rect) return FALSE;
  POINT origin{0, 0};
  ClientToScreen(hwnd, &origin);
  Insets in = FrameInsets(static_cast<DWORD>(w->style));
  *rect = RECT{origin.x - in.left, origin.y - in.top, origin.x + w->clientWidth + in.right,
               origin.y + w->clientHeight + in.bottom};
  return TRUE;
}

// Only display 0 is asked. 0 is returned for an unknown index or any failure, including video not
// starting.
int GetSystemMetrics(int index) {
  if (!EnsureVideo()) return 0;
  SDL_Rect r{0, 0, 0, 0};
  switch (index) {
    case SM_CXSCREEN:
    case SM_CYSCREEN:
      if (SDL_GetDisplayBounds(0, &r) != 0) return 0;
      return index == SM_CXSCREEN ? r.w : r.h;
    case SM_CXFULLSCREEN:
    case SM_CYFULLSCREEN: {
      if (!UsableArea(r)) return 0;
      Insets in = FrameInsets(WS_CAPTION);
      // Example: a usable area of 1920x1050 with insets 4/30/4/4 gives 1912x1016.
      return index == SM_CXFULLSCREEN ? r.w - in.left - in.right : r.h - in.top - in.bottom;
    }
    default: return 0;
  }
}

BOOL SetWindowTextW(HWND hwnd, LPCWSTR text) {
  std::function<void(HWND, const std::wstring&)> hook;
  {
    std::lock_guard<std::mutex> lock(g_titleMutex);
    hook = g_titleHook;
  }
  std::wstring wide = text ? text : L"";
  // The hook sees every call as passed, even for an unknown window and before the lookup.
  if (hook) hook(hwnd, wide);
  Window* w = Find(hwnd);
  if (!w) return FALSE;
  // The stored title is what FindWindowW compares against.
  w->title = plat::WideToUtf8(wide);
  SDL_SetWindowTitle(w->sdl.get(), w->title.c_str());
  return TRUE;
}

HIMC ImmAssociateContext(HWND hwnd, HIMC context) {
  if (!FindLive(hwnd)) return nullptr;
  // SDL's text input is global, not per window. No previous context is kept, so the result is
  // always null.
  if (context) SDL_StartTextInput();
  else SDL_StopTextInput();
  return nullptr;
}

HWND GetActiveWindow() {
  Window* w = FocusedWindow();
  return w ? ToHwnd(w->id) : nullptr;
}

// ---- Seams for the other layers and tests -------------------------------

namespace plat {

void SetWindowTextHook(std::function<void(HWND, const std::wstring&)> hook) {
  std::lock_guard<std::mutex> lock(g_titleMutex);
  g_titleHook = std::move(hook);
}

std::shared_ptr<SDL_Window> AcquireSdlWindow(HWND hwnd) {
  Window* w = Find(hwnd);
  // A copy of the shared pointer keeps the SDL window alive after DestroyWindow erases it.
  return w ? w->sdl : nullptr;
}

bool SetWindowFullscreen(HWND hwnd, bool fullscreen) {
  Window* w = FindLive(hwnd);
  if (!w) return false;
  if (w->fullscreen == fullscreen) return true;
  if (SDL_SetWindowFullscreen(w->sdl.get(), fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
    SdlError();
    return false;
  }
  w->fullscreen = fullscreen;
  if (fullscreen) {
    SDL_DisplayMode mode;
    // Uses the desktop mode of the window's display; if SDL cannot tell the display, index 0 is
    // used. The client size becomes that mode's size.
    if (SDL_GetDesktopDisplayMode(std::max(0, SDL_GetWindowDisplayIndex(w->sdl.get())), &mode) == 0) {
      w->clientWidth = mode.w;
      w->clientHeight = mode.h;
    }
  } else {
    // On leaving full screen, the borders follow the style again and SDL is given the stored
    // client size.
    SDL_SetWindowBordered(w->sdl.get(), (static_cast<DWORD>(w->style) & WS_POPUP) ? SDL_FALSE : SDL_TRUE);
    SDL_SetWindowSize(w->sdl.get(), w->clientWidth, w->clientHeight);
  }
  return true;
}

bool ClientSize(HWND hwnd, int& width, int& height) {
  Window* w = Find(hwnd);
  if (!w) return false;
  width = w->clientWidth;
  height = w->clientHeight;
  return true;
}

bool WindowOccluded(HWND hwnd) {
  Window* w = Find(hwnd);
  // An unknown window counts as occluded.
  if (!w) return true;
  Uint32 flags = SDL_GetWindowFlags(w->sdl.get());
  return !(flags & SDL_WINDOW_SHOWN) || (flags & SDL_WINDOW_MINIMIZED);
}

std::string WindowTitle(HWND hwnd) {
  Window* w = Find(hwnd);
  // Reads the title back from SDL, not from the stored copy.
  return w ? std::string(SDL_GetWindowTitle(w->sdl.get())) : std::string();
}

std::uint64_t WindowExposures(HWND hwnd) {
  Window* w = Find(hwnd);
  return w ? w->exposures : 0;
}

bool WindowTopmost(HWND hwnd) {
  Window* w = Find(hwnd);
  return w && w->topmost;
}

}  // namespace plat
