/*
 * Maps Win32 window, message, cursor, icon and single-instance calls onto SDL2, keeping every
 * window as a record in g_windows whose key is also its HWND value. PeekMessageW drives the flow:
 * it pulls SDL events, Translate turns each into at most one MSG in g_pending and updates key
 * state, and DispatchMessageW hands the MSG to the window's procedure. PostMessageW rides on a
 * registered SDL user event, so posted messages keep their order among system events. FindWindowW
 * takes a per-class file lock; when another process holds it, the returned remote handle makes
 * IsIconic, OpenIcon and SetForegroundWindow talk over a Unix socket to that process, whose
 * listener thread turns requests into SDL events. Only the hooks and the quit state are guarded by
 * g_mutex; the listener thread reads its lock's atomic flag and pushes SDL events.
 */
#include "Window.h"

#include <SDL.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cmath>
#include <cstring>
#include <deque>
#include <fstream>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "Image.h"
#include "Input.h"
#include "Shell.h"
#include "Text.h"
#include "Timer.h"
#include "X11Pointer.h"

namespace {

// ---- Hooks (the only state other threads may touch) ------------------------

std::mutex g_mutex;
// Copied out under g_mutex and called outside it by SetWindowTextW on every title change, before
// the handle is looked up, so it also sees unknown handles.
std::function<void(HWND, const std::wstring&)> g_titleHook;
// Called by CarryOutRequest with 'O' or 'F' after the class's window has been restored or raised.
std::function<void(char)> g_requestHook;
// Only one quit is pending: a later PostQuitMessage overwrites g_quitCode, and PeekMessageW with
// PM_REMOVE or plat::TakeQuitMessage clears it.
bool g_quitPosted = false;
int g_quitCode = 0;

// ---- Classes, windows, handles ------------------------------------------

struct ClassRecord {
  // What RegisterClassExW copied from WNDCLASSEXW; CreateWindowExW takes the procedure and the
  // icons from it.
  std::wstring name;
  UINT style = 0;
  WNDPROC proc = nullptr;
  HINSTANCE instance = nullptr;
  HICON icon = nullptr;
  HICON iconSmall = nullptr;
};

struct Window {
  // Both the g_windows key and the HWND value, counted from 1 by g_nextWindow and never reused.
  std::uintptr_t id = 0;
  std::wstring className;
  WNDPROC proc = nullptr;
  // Made with the window and never reset: a destroyed window leaves the map,
  // so every window found there still has its surface.
  std::shared_ptr<SDL_Window> sdl;
  // SDL's own window id, which FindBySdl uses to route SDL events; it differs from id.
  Uint32 sdlId = 0;
  // The GWL_STYLE value; WS_POPUP decides the border and WS_THICKFRAME the resizing.
  LONG style = 0;
  // Set only by plat::SetWindowFullscreen; while it is set, SetWindowPos and SetWindowLongW leave
  // SDL's size, position and border alone.
  bool fullscreen = false;
  bool topmost = false;
  // Set by focus events and ShowWin; FocusedWindow, GetActiveWindow and wheel routing read it.
  bool focused = false;
  // Lets ShowWin give a headless window its synthetic activation only on its first show.
  bool activatedOnce = false;
  std::uint64_t exposures = 0;  // times the window's picture had to be shown again
  // Reported by GetClientRect and used by MappingOf; it may differ from the SDL size, e.g. 1280
  // client pixels over a 640-point window map 2 pixels per point.
  int clientWidth = 1;  // the size the program asked for
  int clientHeight = 1;
  // UTF-8, compared by FindWindowW against the requested window name.
  std::string title;
  // The handle ApplyIcon last applied, read back by plat::WindowIcon.
  HICON icon = nullptr;
};

// ORed into remote handles so they stay apart from window ids counted from 1.
constexpr std::uintptr_t kRemoteTag = 0x40000000u;
// ORed into icon handles made by LoadImageW from g_nextIcon.
constexpr std::uintptr_t kIconTag = 0x20000000u;

std::map<std::wstring, ClassRecord> g_classes;
std::map<std::uintptr_t, Window> g_windows;
std::uintptr_t g_nextWindow = 1;
// Translated messages not yet taken; PeekMessageW polls SDL only while this is empty.
std::deque<MSG> g_pending;
// Both stay 0 until EnsureVideo registers two consecutive user event types.
Uint32 g_postEvent = 0;
Uint32 g_requestEvent = 0;

// RGBA pixels, 4 bytes each, rows width*4 bytes apart as ApplyIcon passes them to SDL.
struct Icon {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgba;
};
std::map<std::uintptr_t, Icon> g_icons;
// File name to handle for LR_SHARED loads, so a second shared load returns the same handle without
// reading the file.
std::map<std::wstring, std::uintptr_t> g_iconFiles;
std::uintptr_t g_nextIcon = 1;

// Resource number to SDL cursor; the number is also the HCURSOR value, and each entry is created
// once.
std::map<std::uintptr_t, SDL_Cursor*> g_cursors;
// The last cursor given to SetCursor that g_cursors knows, or 0 after SetCursor(nullptr).
std::uintptr_t g_currentCursor = 0;

// Last known pointer position over each window, in SDL window points.
struct Pointer {
  // Updated from motion and button events and by SetCursorPos; headless GetCursorPos and
  // PointerWindow read it.
  Uint32 sdlId = 0;
  int x = 0, y = 0;
};
Pointer g_pointer;

// A handle is the id itself cast to a pointer; no table is involved.
HWND ToHwnd(std::uintptr_t id) { return reinterpret_cast<HWND>(id); }
std::uintptr_t FromHwnd(HWND h) { return reinterpret_cast<std::uintptr_t>(h); }

// Leaves the last error alone; FindLive is the variant that records it.
Window* Find(HWND hwnd) {
  auto it = g_windows.find(FromHwnd(hwnd));
  return it == g_windows.end() ? nullptr : &it->second;
}

// A linear scan over all windows, run for every window, wheel and key event.
Window* FindBySdl(Uint32 sdlId) {
  for (auto& [id, w] : g_windows) {
    if (w.sdlId == sdlId) return &w;
  }
  return nullptr;
}

// The window, or null with the error an unknown handle leaves.
Window* FindLive(HWND hwnd) {
  Window* w = Find(hwnd);
  if (!w) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return w;
}

// The first window that has the keyboard focus.
Window* FocusedWindow() {
  // g_windows is ordered by id, so with several focused windows the lowest id wins.
  for (auto& [id, w] : g_windows) {
    if (w.focused) return &w;
  }
  return nullptr;
}

// Records SDL_GetError's text under code 0x1F.
void SdlError() { plat::SetLastErrorText(0x1F, plat::Utf8ToWide(SDL_GetError())); }

// The offscreen and dummy drivers have no window manager; ShowWin and GetCursorPos change their
// behaviour for them.
bool Headless() {
  const char* driver = SDL_GetCurrentVideoDriver();
  return driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
}

// Signals end the process as usual instead of becoming quit events nobody
// reads. Set before anything (the sound engine too) starts SDL.
const bool g_noSignalHandlers = SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");

// Every entry point that needs SDL calls this first; ready is set only after all steps succeed, so
// a failed start is tried again on the next call.
bool EnsureVideo() {
  static bool ready = false;
  if (ready) return true;
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    SdlError();
    return false;
  }
  // Two consecutive types: the first carries PostMessageW posts, the second single-instance
  // requests; (Uint32)-1 means none are left.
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

// ---- Frame insets ------------------------------------------------------

struct Insets {
  int left = 0, top = 0, right = 0, bottom = 0;
};

// What the window manager draws around a captioned window, known once one
// of our windows is on screen; nothing before or without a manager.
Insets FrameInsets(DWORD style) {
  // Borrows the borders of the first shown, non-popup, non-fullscreen window in id order; the loop
  // stops at that window even when the query fails, leaving zeros, and popups always get zeros.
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

// ---- Single instance ----------------------------------------------------

struct InstanceLock {
  // lockFd holds the flock, listenFd the listening socket, stopPipe wakes the listener, and iconic
  // is written by the event thread and read by the listener.
  std::wstring className;
  int lockFd = -1;
  int listenFd = -1;
  int stopPipe[2] = {-1, -1};
  std::string socketFile;  // empty for an abstract socket
  std::thread listener;
  std::atomic<bool> iconic{false};

  // The listener is stopped through the pipe before the descriptors it polls are closed; the lock
  // goes last, so the socket file is unlinked before another process can take the lock and bind
  // its own.
  ~InstanceLock() {
    if (listener.joinable()) {
      char stop = 'x';
      (void)!write(stopPipe[1], &stop, 1);
      listener.join();
    }
    if (listenFd >= 0) close(listenFd);
    if (stopPipe[0] >= 0) close(stopPipe[0]);
    if (stopPipe[1] >= 0) close(stopPipe[1]);
    if (!socketFile.empty()) unlink(socketFile.c_str());
    if (lockFd >= 0) close(lockFd);  // closing drops the lock
  }
};

// Where to reach the process holding a class's lock, filled by TakeInstanceLock when it returns
// Theirs.
struct Remote {
  std::wstring className;
  sockaddr_un address{};
  socklen_t addressLength = 0;
};

// Empty means single-instance handling is off and TakeInstanceLock answers Unavailable.
std::wstring g_instanceFolder;
// One entry per class whose lock this process holds, with or without a working listener.
std::map<std::wstring, std::unique_ptr<InstanceLock>> g_locks;
std::map<std::uintptr_t, Remote> g_remotes;
std::uintptr_t g_nextRemote = 1;

// Sixteen hex digits of the bytes' FNV-1a hash, for names that must stay
// short yet distinct.
std::string HashHex(const std::string& bytes) {
  std::uint64_t h = 1469598103934665603ull;
  for (unsigned char c : bytes) h = (h ^ c) * 1099511628211ull;
  char buf[20];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h));
  return buf;
}

// A file name for any class name: letters, digits and ._- stay, every other
// byte of its UTF-8 form becomes %XX; long names end in a hash instead.
std::string InstanceKey(const std::wstring& className) {
  std::string utf8 = plat::WideToUtf8(className);
  std::string key;
  for (unsigned char c : utf8) {
    if (std::isalnum(c) || c == '.' || c == '_' || c == '-') {
      key.push_back(static_cast<char>(c));
    } else {
      // Room for "%XX" and its NUL.
      char buf[4];
      std::snprintf(buf, sizeof buf, "%%%02X", c);
      key += buf;
    }
  }
  if (key.size() > 120) key = key.substr(0, 100) + "~" + HashHex(utf8);
  return "instance-" + key;
}

// True when the address is a name in the abstract space rather than a file.
bool SocketAddress(const std::string& lockPath, const std::string& socketPath, sockaddr_un& addr, socklen_t& len) {
  std::memset(&addr, 0, sizeof addr);
  addr.sun_family = AF_UNIX;
  if (socketPath.size() < sizeof addr.sun_path) {
    std::memcpy(addr.sun_path, socketPath.c_str(), socketPath.size() + 1);
    len = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + socketPath.size() + 1);
    return false;
  }
  // Too long for a socket file: a name in the abstract space, from the lock.
  std::string name = "orvo-instance-" + HashHex(lockPath);
  addr.sun_path[0] = '\0';
  std::memcpy(addr.sun_path + 1, name.data(), name.size());
  len = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
  return true;
}

// Runs on its own thread until the stop pipe is readable or poll fails with anything but EINTR.
// Each client gets up to a second to send one byte and receives one byte back: for 'Q' the iconic
// flag, for any other byte '1'.
void Listen(InstanceLock* lock) {
  for (;;) {
    pollfd fds[2] = {{lock->listenFd, POLLIN, 0}, {lock->stopPipe[0], POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    // Checked before accepting, so a stop request wins over a waiting client.
    if (fds[1].revents) return;
    if (!(fds[0].revents & POLLIN)) continue;
    int client = accept4(lock->listenFd, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) continue;
    pollfd in = {client, POLLIN, 0};
    char request = 0;
    if (poll(&in, 1, 1000) > 0 && read(client, &request, 1) == 1) {
      char reply = '1';
      if (request == 'Q') {
        reply = lock->iconic.load() ? '1' : '0';
      } else if (request == 'O' || request == 'F') {
        // 'O' and 'F' are carried out on the event thread: the event holds a heap copy of the
        // class name, which Translate deletes, or which is deleted here when SDL refuses the
        // event.
        SDL_Event e{};
        e.type = g_requestEvent;
        e.user.code = request;
        e.user.data1 = new std::wstring(lock->className);
        if (SDL_PushEvent(&e) <= 0) delete static_cast<std::wstring*>(e.user.data1);
      }
      (void)!write(client, &reply, 1);
    }
    close(client);
  }
}

// Ours: this process holds the lock; Theirs: another process does; Unavailable: no folder, no
// video or no lock file.
enum class LockResult { Ours, Theirs, Unavailable };

// Takes the class's lock for this process, or learns that another holds it.
LockResult TakeInstanceLock(const std::wstring& className, Remote* remote) {
  if (g_locks.count(className)) return LockResult::Ours;
  // Requests arrive as events, so their type must be known before the
  // listener starts.
  if (g_instanceFolder.empty() || !EnsureVideo()) return LockResult::Unavailable;
  std::string folder = plat::WideToUtf8(g_instanceFolder);
  // The result is not checked; a missing folder shows up as the open below failing.
  CreateDirectoryW(g_instanceFolder.c_str(), nullptr);
  std::string base = folder + "/" + InstanceKey(className);
  std::string lockPath = base + ".lock";
  int fd = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return LockResult::Unavailable;
  sockaddr_un addr;
  socklen_t len = 0;
  // Computed before locking, because both a holder and a process that finds the lock taken need
  // the address.
  bool abstract = SocketAddress(lockPath, base + ".sock", addr, len);
  // flock is retried on EINTR; EWOULDBLOCK means another process holds the lock, and any other
  // failure gives Unavailable.
  while (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    close(fd);
    if (errno != EWOULDBLOCK) return LockResult::Unavailable;
    remote->className = className;
    remote->address = addr;
    remote->addressLength = len;
    return LockResult::Theirs;
  }

  auto lock = std::make_unique<InstanceLock>();
  lock->className = className;
  lock->lockFd = fd;
  // The lock is ours, so a socket file left by a crashed run can go.
  if (!abstract) unlink(addr.sun_path);
  int s = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // When any socket step fails the lock is still kept and Ours returned, but with no listener
  // other processes' requests get no answer.
  if (s >= 0 && bind(s, reinterpret_cast<sockaddr*>(&addr), len) == 0 && listen(s, 8) == 0 &&
      pipe2(lock->stopPipe, O_CLOEXEC) == 0) {
    lock->listenFd = s;
    if (!abstract) lock->socketFile = addr.sun_path;
    // The thread gets a raw pointer; InstanceLock owns the thread and joins it in its destructor,
    // so the pointer outlives it.
    lock->listener = std::thread(Listen, lock.get());
  } else if (s >= 0) {
    close(s);
  }
  g_locks[className] = std::move(lock);
  return LockResult::Ours;
}

// Erasing runs ~InstanceLock: the listener stops, the socket file goes and the lock is dropped.
void ReleaseInstanceLock(const std::wstring& className) { g_locks.erase(className); }

// One request to the process that holds the lock; it may still be setting
// up its socket, so connecting is retried for a moment.
bool AskRemote(const Remote& remote, char request, char* reply) {
  DWORD start = timeGetTime();
  for (;;) {
    int s = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0) return false;
    if (connect(s, reinterpret_cast<const sockaddr*>(&remote.address), remote.addressLength) == 0) {
      bool ok = write(s, &request, 1) == 1;
      char answer = 0;
      pollfd in = {s, POLLIN, 0};
      ok = ok && poll(&in, 1, 2000) > 0 && read(s, &answer, 1) == 1;
      close(s);
      if (ok && reply) *reply = answer;
      return ok;
    }
    close(s);
    if (timeGetTime() - start > 1500) return false;
    Sleep(20);
  }
}

Remote* FindRemote(HWND hwnd) {
  auto it = g_remotes.find(FromHwnd(hwnd));
  return it == g_remotes.end() ? nullptr : &it->second;
}

// Sets the flag the listener reports for 'Q'; nothing happens when this process does not hold the
// class's lock.
void SetIconic(const Window& w, bool iconic) {
  auto it = g_locks.find(w.className);
  if (it != g_locks.end()) it->second->iconic.store(iconic);
}

// ---- Messages ------------------------------------------------------------

POINT ScreenPointer() {
  // Stays at 0,0 when GetCursorPos fails.
  POINT p{0, 0};
  GetCursorPos(&p);
  return p;
}

// The time and pointer are stamped when the event is translated, not when SDL received it.
void Queue(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  MSG m{};
  m.hwnd = hwnd;
  m.message = message;
  m.wParam = wParam;
  m.lParam = lParam;
  m.time = timeGetTime();
  m.pt = ScreenPointer();
  g_pending.push_back(m);
}

constexpr int VK_INSERT_KEY = 0x2D;
constexpr int VK_NUMPAD0_KEY = 0x60;

// Letters and digits are taken from the keycode first, so they follow the keyboard layout; the
// scancode branch then covers keys whose keycode is no Latin letter or digit. Unmapped keys give
// 0, which Translate drops.
int VirtualKey(const SDL_Keysym& sym) {
  SDL_Keycode k = sym.sym;
  if (k >= SDLK_a && k <= SDLK_z) return 'A' + static_cast<int>(k - SDLK_a);
  if (k >= SDLK_0 && k <= SDLK_9) return '0' + static_cast<int>(k - SDLK_0);
  SDL_Scancode s = sym.scancode;
  if (s >= SDL_SCANCODE_A && s <= SDL_SCANCODE_Z) return 'A' + (s - SDL_SCANCODE_A);
  // SDL orders these scancodes 1 to 9 and then 0, so 0 is handled on its own.
  if (s >= SDL_SCANCODE_1 && s <= SDL_SCANCODE_9) return '1' + (s - SDL_SCANCODE_1);
  if (s == SDL_SCANCODE_0) return '0';
  if (s >= SDL_SCANCODE_F1 && s <= SDL_SCANCODE_F12) return VK_F1 + (s - SDL_SCANCODE_F1);
  // Keypad 1 to 9 follow the keypad-0 code, e.g. KP_5 gives 0x65.
  if (s >= SDL_SCANCODE_KP_1 && s <= SDL_SCANCODE_KP_9) return VK_NUMPAD0_KEY + 1 + (s - SDL_SCANCODE_KP_1);
  switch (s) {
    case SDL_SCANCODE_KP_0: return VK_NUMPAD0_KEY;
    case SDL_SCANCODE_RETURN: case SDL_SCANCODE_KP_ENTER: return VK_RETURN;
    case SDL_SCANCODE_ESCAPE: return VK_ESCAPE;
    case SDL_SCANCODE_BACKSPACE: return VK_BACK;
    case SDL_SCANCODE_TAB: return VK_TAB;
    case SDL_SCANCODE_SPACE: return VK_SPACE;
    case SDL_SCANCODE_PAGEUP: return VK_PRIOR;
    case SDL_SCANCODE_PAGEDOWN: return VK_NEXT;
    case SDL_SCANCODE_END: return VK_END;
    case SDL_SCANCODE_HOME: return VK_HOME;
    case SDL_SCANCODE_LEFT: return VK_LEFT;
    case SDL_SCANCODE_UP: return VK_UP;
    case SDL_SCANCODE_RIGHT: return VK_RIGHT;
    case SDL_SCANCODE_DOWN: return VK_DOWN;
    case SDL_SCANCODE_INSERT: return VK_INSERT_KEY;
    case SDL_SCANCODE_DELETE: return VK_DELETE;
    case SDL_SCANCODE_LSHIFT: return VK_LSHIFT;
    case SDL_SCANCODE_RSHIFT: return VK_RSHIFT;
    case SDL_SCANCODE_LCTRL: return VK_LCONTROL;
    case SDL_SCANCODE_RCTRL: return VK_RCONTROL;
    case SDL_SCANCODE_LALT: return VK_LMENU;
    case SDL_SCANCODE_RALT: return VK_RMENU;
    case SDL_SCANCODE_PAUSE: return 0x13;
    case SDL_SCANCODE_CAPSLOCK: return 0x14;
    case SDL_SCANCODE_PRINTSCREEN: return 0x2C;
    case SDL_SCANCODE_LGUI: return 0x5B;
    case SDL_SCANCODE_RGUI: return 0x5C;
    case SDL_SCANCODE_APPLICATION: return 0x5D;
    case SDL_SCANCODE_KP_MULTIPLY: return 0x6A;
    case SDL_SCANCODE_KP_PLUS: return 0x6B;
    case SDL_SCANCODE_KP_MINUS: return 0x6D;
    case SDL_SCANCODE_KP_PERIOD: return 0x6E;
    case SDL_SCANCODE_KP_DIVIDE: return 0x6F;
    default: return 0;
  }
}

// Other buttons give 0 and are not reported.
int ButtonKey(Uint8 button) {
  switch (button) {
    case SDL_BUTTON_LEFT: return VK_LBUTTON;
    case SDL_BUTTON_RIGHT: return VK_RBUTTON;
    case SDL_BUTTON_MIDDLE: return VK_MBUTTON;
    case SDL_BUTTON_X1: return 0x05;
    case SDL_BUTTON_X2: return 0x06;
    default: return 0;
  }
}

// The key-state low word of the wheel message's wParam; GetAsyncKeyState is negative while a key
// is down.
WPARAM WheelKeyState() {
  WPARAM s = 0;
  if (GetAsyncKeyState(VK_LBUTTON) < 0) s |= 0x0001;
  if (GetAsyncKeyState(VK_RBUTTON) < 0) s |= 0x0002;
  if (GetAsyncKeyState(VK_SHIFT) < 0) s |= 0x0004;
  if (GetAsyncKeyState(VK_CONTROL) < 0) s |= 0x0008;
  if (GetAsyncKeyState(VK_MBUTTON) < 0) s |= 0x0010;
  return s;
}

// x goes into the low 16 bits and y into the high 16, each cut to 16 bits, so x = -1 is stored as
// 0xFFFF.
LPARAM PackPoint(POINT p) {
  return static_cast<LPARAM>((static_cast<std::uint32_t>(static_cast<std::uint16_t>(p.y)) << 16) |
                             static_cast<std::uint16_t>(p.x));
}

// Acts on the first window of the class in id order: 'O' restores and raises it, 'F' only raises
// it; the hook runs even when the class has no window here.
void CarryOutRequest(char request, const std::wstring& className) {
  for (auto& [id, w] : g_windows) {
    if (w.className != className) continue;
    if (request == 'O') SDL_RestoreWindow(w.sdl.get());
    SDL_RaiseWindow(w.sdl.get());
    break;
  }
  std::function<void(char)> hook;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    hook = g_requestHook;
  }
  if (hook) hook(request);
}

// One SDL event gives at most one queued message, plus any key-state change.
void Translate(const SDL_Event& e) {
  if (e.type == g_postEvent) {
    // windowID holds the HWND value written by PostMessageW, not an SDL id; 0 means a message
    // without a window, and posts whose window has since been destroyed are dropped here.
    if (e.user.windowID != 0 && !Find(ToHwnd(e.user.windowID))) return;  // its window has gone
    Queue(ToHwnd(e.user.windowID), static_cast<UINT>(e.user.code), reinterpret_cast<WPARAM>(e.user.data1),
          reinterpret_cast<LPARAM>(e.user.data2));
    return;
  }
  if (e.type == g_requestEvent) {
    // The name was allocated by Listen and is freed once the request is done.
    auto* name = static_cast<std::wstring*>(e.user.data1);
    CarryOutRequest(static_cast<char>(e.user.code), *name);
    delete name;
    return;
  }
  switch (e.type) {
    case SDL_WINDOWEVENT: {
      Window* w = FindBySdl(e.window.windowID);
      if (!w) return;
      HWND hwnd = ToHwnd(w->id);
      switch (e.window.event) {
        case SDL_WINDOWEVENT_CLOSE: Queue(hwnd, WM_CLOSE, 0, 0); break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
          w->focused = true;
          Queue(hwnd, WM_ACTIVATE, WA_ACTIVE, 0);
          break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
          w->focused = false;
          // Keys released elsewhere would otherwise stay down.
          plat::ReleaseAllKeys();
          Queue(hwnd, WM_ACTIVATE, WA_INACTIVE, 0);
          break;
        // Only the minimize event marks the class iconic for remote 'Q' queries.
        case SDL_WINDOWEVENT_MINIMIZED: SetIconic(*w, true); break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
        case SDL_WINDOWEVENT_SHOWN:
          SetIconic(*w, false);
          ++w->exposures;
          break;
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SIZE_CHANGED: ++w->exposures; break;
        default: break;
      }
      break;
    }
    case SDL_MOUSEMOTION:
      // The last window and position seen, for PointerWindow and headless GetCursorPos.
      g_pointer.sdlId = e.motion.windowID;
      g_pointer.x = e.motion.x;
      g_pointer.y = e.motion.y;
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      // Buttons only update key state; no button messages are queued.
      if (int vk = ButtonKey(e.button.button)) plat::KeyEvent(vk, e.type == SDL_MOUSEBUTTONDOWN);
      // Events without a window leave the last position untouched.
      if (e.button.windowID) {
        g_pointer.sdlId = e.button.windowID;
        g_pointer.x = e.button.x;
        g_pointer.y = e.button.y;
      }
      break;
    case SDL_MOUSEWHEEL: {
      Window* w = FindBySdl(e.wheel.windowID);
      if (!w) {
        // A wheel event without a window goes to the focused one.
        for (auto& [id, cand] : g_windows) {
          if (cand.focused) w = &cand;
        }
      }
      if (!w) return;
      // preciseY keeps fractional scrolling: 1.5 notches times WHEEL_DELTA gives 180, and a
      // flipped device negates it; values are clamped to 16 bits, and a tiny movement that rounds
      // to 0 queues nothing.
      float notches = e.wheel.preciseY != 0.0f ? e.wheel.preciseY : static_cast<float>(e.wheel.y);
      if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
      long delta = std::lround(notches * WHEEL_DELTA);
      delta = std::clamp(delta, -32768L, 32767L);
      if (delta == 0) return;
      // The delta goes into the high word as a 16-bit two's-complement value, the key state into
      // the low word; lParam carries the pointer's screen position.
      WPARAM wp = (static_cast<WPARAM>(static_cast<std::uint16_t>(delta)) << 16) | WheelKeyState();
      Queue(ToHwnd(w->id), WM_MOUSEWHEEL, wp, PackPoint(ScreenPointer()));
      break;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      // Key state is updated before the window is looked up, so keys count even with no window of
      // ours.
      int vk = VirtualKey(e.key.keysym);
      if (!vk) return;
      bool down = e.type == SDL_KEYDOWN;
      plat::KeyEvent(vk, down);
      Window* w = FindBySdl(e.key.windowID);
      if (!w) return;
      bool alt = GetAsyncKeyState(VK_MENU) < 0;
      // As with Win32 system keys, Alt held, F10 or an Alt key itself turn the message into the
      // WM_SYS form.
      bool sys = alt || vk == VK_F10 || vk == VK_LMENU || vk == VK_RMENU;
      UINT message = down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
      // Repeat count 1, the low 8 bits of SDL's scancode in bits 16 to 23, bit 29 when Alt is
      // down, bit 30 on repeats; a release sets bits 30 and 31.
      std::uint32_t lp = 1u | (static_cast<std::uint32_t>(e.key.keysym.scancode & 0xFF) << 16);
      if (alt) lp |= 1u << 29;
      if (e.key.repeat) lp |= 1u << 30;
      if (!down) lp |= 0xC0000000u;
      // The message names the generic Alt, Shift or Control key, while plat::KeyEvent above got
      // the side-specific one.
      WPARAM key = static_cast<WPARAM>(vk == VK_LMENU || vk == VK_RMENU ? VK_MENU
                                       : vk == VK_LSHIFT || vk == VK_RSHIFT ? VK_SHIFT
                                       : vk == VK_LCONTROL || vk == VK_RCONTROL ? VK_CONTROL
                                                                                : vk);
      Queue(ToHwnd(w->id), message, key, static_cast<LPARAM>(lp));
      break;
    }
    default: break;
  }
}

// Focus is read from SDL's flags after showing; headless, the first show also queues an
// activation, and activatedOnce is set on every show.
void ShowWin(Window& w) {
  SDL_ShowWindow(w.sdl.get());
  if (SDL_GetWindowFlags(w.sdl.get()) & SDL_WINDOW_INPUT_FOCUS) w.focused = true;
  // Nothing else will ever give a window on a display without a window
  // manager the focus, so it takes it when it first appears.
  if (Headless() && !w.activatedOnce) {
    w.focused = true;
    Queue(ToHwnd(w.id), WM_ACTIVATE, WA_ACTIVE, 0);
  }
  w.activatedOnce = true;
}

// Handles not in g_icons, null included, are ignored and leave w.icon unchanged; the surface only
// wraps the icon's pixels and is freed right after being set.
void ApplyIcon(Window& w, HICON icon) {
  auto it = g_icons.find(reinterpret_cast<std::uintptr_t>(icon));
  if (it == g_icons.end()) return;
  Icon& ic = it->second;
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(ic.rgba.data(), ic.width, ic.height, 32, ic.width * 4,
                                                      SDL_PIXELFORMAT_RGBA32);
  if (!s) return;
  SDL_SetWindowIcon(w.sdl.get(), s);
  SDL_FreeSurface(s);
  w.icon = icon;
}

// The size is found by seeking to the end; empty files and files over 64 MiB are refused.
bool ReadWholeFile(const std::string& path, std::vector<std::uint8_t>& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  in.seekg(0, std::ios::end);
  std::streamoff size = in.tellg();
  // An icon file is small; anything this large is not one.
  if (size <= 0 || size > (64 << 20)) return false;
  in.seekg(0);
  out.resize(static_cast<std::size_t>(size));
  return static_cast<bool>(in.read(reinterpret_cast<char*>(out.data()), size));
}

}  // namespace

// ---- Classes and windows -------------------------------------------------

HINSTANCE GetModuleHandleW(LPCWSTR name) {
  // Only a null module name has a handle, a fixed nonzero value; any named module gives null.
  if (name) return nullptr;
  return reinterpret_cast<HINSTANCE>(static_cast<std::uintptr_t>(0x400000));
}

HGDIOBJ GetStockObject(int object) {
  // Only BLACK_BRUSH gives a value, tagged with the high bit.
  if (object != BLACK_BRUSH) return nullptr;
  return reinterpret_cast<HGDIOBJ>(static_cast<std::uintptr_t>(0x80000000u | BLACK_BRUSH));
}

// Invalid input fails with error 87 and a name already registered fails too; the first class
// registered gets atom 0xC001.
ATOM RegisterClassExW(const WNDCLASSEXW* wc) {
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
  return static_cast<ATOM>(0xC000 + g_classes.size());
}

// Refuses while any window of the class exists; success also drops the class's instance lock.
BOOL UnregisterClassW(LPCWSTR className, HINSTANCE) {
  std::wstring name = className ? className : L"";
  auto it = g_classes.find(name);
  if (it == g_classes.end()) {
    plat::SetLastErrorText(ERROR_CANNOT_FIND_WND_CLASS, L"Cannot find window class.");
    return FALSE;
  }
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

// SDL reads these when it creates the window and its context, so CreateWindowExW sets them just
// before SDL_CreateWindow.
void plat::SetGlContextAttributes() {
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
}

// The window is made hidden and shown only for WS_VISIBLE; x, y, width and height go to SDL
// unadjusted and become the client size, clamped to at least 1, and the extended style, parent,
// menu, instance and parameter are ignored.
HWND CreateWindowExW(DWORD, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int width, int height,
                     HWND, HMENU, HINSTANCE, LPVOID) {
  auto cls = g_classes.find(className ? className : L"");
  if (cls == g_classes.end()) {
    plat::SetLastErrorText(ERROR_CANNOT_FIND_WND_CLASS, L"Cannot find window class.");
    return nullptr;
  }
  if (!EnsureVideo()) return nullptr;
  plat::SetGlContextAttributes();
  std::string title = plat::WideToUtf8(windowName ? windowName : L"");
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN;
  if (style & WS_POPUP) flags |= SDL_WINDOW_BORDERLESS;
  if (style & WS_THICKFRAME) flags |= SDL_WINDOW_RESIZABLE;
  SDL_Window* raw = SDL_CreateWindow(title.c_str(), x, y, std::max(width, 1), std::max(height, 1), flags);
  if (!raw) {
    SdlError();
    return nullptr;
  }
  Window w;
  w.id = g_nextWindow++;
  w.className = cls->first;
  w.proc = cls->second.proc;
  // The deleter destroys the SDL window only when the last owner lets go, so holders from
  // plat::AcquireSdlWindow keep it alive after DestroyWindow erases the record.
  w.sdl = std::shared_ptr<SDL_Window>(raw, [](SDL_Window* p) { SDL_DestroyWindow(p); });
  w.sdlId = SDL_GetWindowID(raw);
  w.style = static_cast<LONG>(style);
  w.clientWidth = std::max(width, 1);
  w.clientHeight = std::max(height, 1);
  w.title = title;
  // std::map keeps elements in place, so this reference stays valid as other windows are added.
  auto [it, inserted] = g_windows.emplace(w.id, std::move(w));
  Window& made = it->second;
  // The small icon is preferred and the large one used when there is none.
  ApplyIcon(made, cls->second.iconSmall ? cls->second.iconSmall : cls->second.icon);
  if (style & WS_VISIBLE) ShowWin(made);
  return ToHwnd(made.id);
}

// WM_DESTROY is sent while the window can still be found; it is looked up again because the
// procedure may already have destroyed it. Posts still inside SDL's queue are dropped later by
// Translate, and the class's instance lock is released.
BOOL DestroyWindow(HWND hwnd) {
  Window* w = FindLive(hwnd);
  if (!w) return FALSE;
  WNDPROC proc = w->proc;
  proc(hwnd, WM_DESTROY, 0, 0);
  w = Find(hwnd);
  if (!w) return TRUE;
  SDL_HideWindow(w->sdl.get());
  std::wstring className = w->className;
  g_windows.erase(FromHwnd(hwnd));
  // Messages still queued for it go nowhere.
  g_pending.erase(std::remove_if(g_pending.begin(), g_pending.end(), [&](const MSG& m) { return m.hwnd == hwnd; }),
                  g_pending.end());
  ReleaseInstanceLock(className);
  return TRUE;
}

// Remote handles from FindWindowW count as windows too.
BOOL IsWindow(HWND hwnd) {
  return Find(hwnd) || FindRemote(hwnd) ? TRUE : FALSE;
}

// Own windows are searched first, then known remotes by class only. Otherwise the class's lock is
// tried: when this process gets it, null is returned and the lock is kept, so a first call claims
// the instance; when another process holds it, a new remote handle is made.
HWND FindWindowW(LPCWSTR className, LPCWSTR windowName) {
  std::wstring name = className ? className : L"";
  for (auto& [id, w] : g_windows) {
    if (w.className != name) continue;
    if (windowName && plat::WideToUtf8(windowName) != w.title) continue;
    return ToHwnd(id);
  }
  for (auto& [id, r] : g_remotes) {
    if (r.className == name) return ToHwnd(id);
  }
  Remote remote;
  if (TakeInstanceLock(name, &remote) != LockResult::Theirs) return nullptr;
  std::uintptr_t id = kRemoteTag | g_nextRemote++;
  g_remotes[id] = remote;
  return ToHwnd(id);
}

BOOL IsIconic(HWND hwnd) {
  // A failed exchange or any reply but '1' gives FALSE.
  if (Remote* r = FindRemote(hwnd)) {
    char reply = '0';
    return AskRemote(*r, 'Q', &reply) && reply == '1' ? TRUE : FALSE;
  }
  Window* w = FindLive(hwnd);
  return w && (SDL_GetWindowFlags(w->sdl.get()) & SDL_WINDOW_MINIMIZED) ? TRUE : FALSE;
}

BOOL OpenIcon(HWND hwnd) {
  // The holding process restores and raises the first window of the class.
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

// Returns the visibility before the call; SW_RESTORE restores and shows, and every command but
// SW_HIDE and SW_MINIMIZE shows.
BOOL ShowWindow(HWND hwnd, int command) {
  Window* w = FindLive(hwnd);
  if (!w) return FALSE;
  BOOL wasVisible = (SDL_GetWindowFlags(w->sdl.get()) & SDL_WINDOW_SHOWN) ? TRUE : FALSE;
  switch (command) {
    case SW_HIDE: SDL_HideWindow(w->sdl.get()); break;
    case SW_MINIMIZE: SDL_MinimizeWindow(w->sdl.get()); break;
    case SW_RESTORE: SDL_RestoreWindow(w->sdl.get()); ShowWin(*w); break;
    default: ShowWin(*w); break;
  }
  return wasVisible;
}

// Only GWL_STYLE is supported; the last error is cleared so a caller can tell an old style of 0
// from failure. The border is left alone while fullscreen, the resizable flag always follows the
// style.
LONG SetWindowLongW(HWND hwnd, int index, LONG value) {
  Window* w = FindLive(hwnd);
  if (!w || index != GWL_STYLE) return 0;
  LONG old = w->style;
  w->style = value;
  DWORD style = static_cast<DWORD>(value);
  if (!w->fullscreen) SDL_SetWindowBordered(w->sdl.get(), (style & WS_POPUP) ? SDL_FALSE : SDL_TRUE);
  SDL_SetWindowResizable(w->sdl.get(), (style & WS_THICKFRAME) ? SDL_TRUE : SDL_FALSE);
  SetLastError(0);
  return old;
}

LONG GetWindowLongW(HWND hwnd, int index) {
  Window* w = FindLive(hwnd);
  if (!w || index != GWL_STYLE) return 0;
  return w->style;
}

// Grows the rectangle by the frame insets: with insets 1,30,1,1, the rectangle 0,0,800,600 becomes
// -1,-30,801,601. Before any captioned window is on screen it stays unchanged.
BOOL AdjustWindowRectEx(RECT* rect, DWORD style, BOOL, DWORD) {
  if (!rect) {
    plat::SetLastErrorText(87, L"The parameter is incorrect.");
    return FALSE;
  }
  Insets in = FrameInsets(style);
  rect->left -= in.left;
  rect->top -= in.top;
  rect->right += in.right;
  rect->bottom += in.bottom;
  return TRUE;
}

// cx and cy are the outer size: with insets 1,30,1,1, a cx of 802 and cy of 631 give an 800x600
// client area. While fullscreen the size is only recorded and SDL's window left alone;
// plat::SetWindowFullscreen applies it on leaving.
BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
  Window* w = FindLive(hwnd);
  if (!w) return FALSE;
  Insets in = FrameInsets(static_cast<DWORD>(w->style));
  bool popup = static_cast<DWORD>(w->style) & WS_POPUP;
  // A popup given a 0,0 size keeps its size.
  if (!(flags & SWP_NOSIZE) && !(popup && cx == 0 && cy == 0)) {
    w->clientWidth = std::max(1, cx - in.left - in.right);
    w->clientHeight = std::max(1, cy - in.top - in.bottom);
    if (!w->fullscreen) SDL_SetWindowSize(w->sdl.get(), w->clientWidth, w->clientHeight);
  }
  // x and y name the frame's corner, so the client area is placed the insets further in.
  if (!(flags & SWP_NOMOVE) && !w->fullscreen) SDL_SetWindowPosition(w->sdl.get(), x + in.left, y + in.top);
  if (!(flags & SWP_NOZORDER)) {
    // Only the topmost and not-topmost cases change anything; other insertAfter values are
    // ignored.
    if (insertAfter == HWND_TOPMOST || insertAfter == HWND_NOTOPMOST) {
      w->topmost = insertAfter == HWND_TOPMOST;
      SDL_SetWindowAlwaysOnTop(w->sdl.get(), w->topmost ? SDL_TRUE : SDL_FALSE);
    }
  }
  if (flags & SWP_SHOWWINDOW) ShowWin(*w);
  if (flags & SWP_HIDEWINDOW) SDL_HideWindow(w->sdl.get());
  return TRUE;
}

// Reports the recorded client size, not SDL's window size.
BOOL GetClientRect(HWND hwnd, RECT* rect) {
  Window* w = FindLive(hwnd);
  if (!w || !rect) return FALSE;
  *rect = RECT{0, 0, w->clientWidth, w->clientHeight};
  return TRUE;
}

// The client origin from ClientToScreen pushed out by the frame insets.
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

// Uses display 0 only; the full-screen metrics are the usable bounds minus the captioned-window
// insets, and failures or unknown indexes give 0.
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
      if (SDL_GetDisplayUsableBounds(0, &r) != 0) return 0;
      Insets in = FrameInsets(WS_CAPTION);
      return index == SM_CXFULLSCREEN ? r.w - in.left - in.right : r.h - in.top - in.bottom;
    }
    default: return 0;
  }
}

// A null text is treated as empty.
BOOL SetWindowTextW(HWND hwnd, LPCWSTR text) {
  std::function<void(HWND, const std::wstring&)> hook;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    hook = g_titleHook;
  }
  std::wstring wide = text ? text : L"";
  if (hook) hook(hwnd, wide);
  Window* w = Find(hwnd);
  if (!w) return FALSE;
  w->title = plat::WideToUtf8(wide);
  SDL_SetWindowTitle(w->sdl.get(), w->title.c_str());
  return TRUE;
}

// Text input is turned on or off for SDL as a whole, not per window, and the previous context is
// always reported as null.
HIMC ImmAssociateContext(HWND hwnd, HIMC context) {
  if (!FindLive(hwnd)) return nullptr;
  if (context) SDL_StartTextInput();
  else SDL_StopTextInput();
  return nullptr;
}

// ---- Messages ------------------------------------------------------------

namespace {
// Set when the last call found the queue empty: the next call starts a new
// drain, after the frame has polled the keys.
bool g_drainEnded = true;
}  // namespace

// The filter arguments are ignored. SDL events are translated one at a time only while g_pending
// is empty, because an event may yield no message. WM_QUIT is returned only once both queues are
// empty, and PM_NOREMOVE leaves it pending.
BOOL PeekMessageW(MSG* msg, HWND, UINT, UINT, UINT removeMsg) {
  if (!msg) return FALSE;
  if (g_drainEnded) {
    g_drainEnded = false;
    plat::StartKeyDrain();
  }
  if (g_pending.empty() && EnsureVideo()) {
    SDL_Event e;
    while (g_pending.empty() && SDL_PollEvent(&e)) Translate(e);
  }
  if (!g_pending.empty()) {
    *msg = g_pending.front();
    if (removeMsg & PM_REMOVE) g_pending.pop_front();
    return TRUE;
  }
  g_drainEnded = true;
  std::lock_guard<std::mutex> lock(g_mutex);
  if (!g_quitPosted) return FALSE;
  *msg = MSG{};
  msg->message = WM_QUIT;
  msg->wParam = static_cast<WPARAM>(g_quitCode);
  msg->time = timeGetTime();
  if (removeMsg & PM_REMOVE) g_quitPosted = false;
  return TRUE;
}

// Messages for unknown handles, null included, go to no procedure and give 0.
LRESULT DispatchMessageW(const MSG* msg) {
  if (!msg) return 0;
  Window* w = Find(msg->hwnd);
  if (!w) return 0;
  return w->proc(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

// A null hwnd posts a message without a window; the HWND value fits windowID because window ids
// count up from 1, and wParam and lParam ride in the event's data pointers, which nothing here
// frees.
BOOL PostMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (hwnd && !FindLive(hwnd)) return FALSE;
  if (!EnsureVideo()) return FALSE;
  SDL_Event e{};
  e.type = g_postEvent;
  e.user.windowID = static_cast<Uint32>(FromHwnd(hwnd));
  e.user.code = static_cast<Sint32>(message);
  e.user.data1 = reinterpret_cast<void*>(wParam);
  e.user.data2 = reinterpret_cast<void*>(lParam);
  if (SDL_PushEvent(&e) <= 0) {
    SdlError();
    return FALSE;
  }
  return TRUE;
}

// Guarded so the hooks' threads and the message loop see one value; a second call before the quit
// is taken replaces the code.
void PostQuitMessage(int exitCode) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_quitPosted = true;
  g_quitCode = exitCode;
}

// Only WM_CLOSE does anything: it destroys the window, so closing a window whose procedure passes
// WM_CLOSE here ends it.
LRESULT DefWindowProcW(HWND hwnd, UINT msg, WPARAM, LPARAM) {
  if (msg == WM_CLOSE && hwnd) DestroyWindow(hwnd);
  return 0;
}

HWND GetActiveWindow() {
  Window* w = FocusedWindow();
  return w ? ToHwnd(w->id) : nullptr;
}

// ---- Cursor ----------------------------------------------------------------

namespace {
// Where the client area's top-left is on the screen, and the program's
// client pixels per SDL window point.
struct ClientMapping {
  // sx and sy are client pixels per SDL point, 1 when SDL reports no size.
  int x = 0, y = 0;
  double sx = 1.0, sy = 1.0;
};

// For example, an SDL window of 640 points with a recorded client width of 1280 gives sx = 2.
ClientMapping MappingOf(const Window& w) {
  ClientMapping m;
  SDL_GetWindowPosition(w.sdl.get(), &m.x, &m.y);
  int ww = 0, wh = 0;
  SDL_GetWindowSize(w.sdl.get(), &ww, &wh);
  if (ww > 0) m.sx = double(w.clientWidth) / ww;
  if (wh > 0) m.sy = double(w.clientHeight) / wh;
  return m;
}

// The window the pointer was last seen over, else the focused one, else the lowest id, else null.
Window* PointerWindow() {
  if (Window* w = FindBySdl(g_pointer.sdlId)) return w;
  if (Window* w = FocusedWindow()) return w;
  return g_windows.empty() ? nullptr : &g_windows.begin()->second;
}
}  // namespace

// Tries the X11 query relative to the pointer window first, then SDL's global mouse state, then,
// headless, the last position seen in events.
BOOL GetCursorPos(POINT* point) {
  if (!point || !EnsureVideo()) return FALSE;
  Window* w = PointerWindow();
  // Asked of the display at the call: another program may have moved the
  // pointer without any motion that SDL takes into its own state.
  int px = 0, py = 0;
  if (w && plat::QueryX11Pointer(w->sdl.get(), px, py)) {
    int wx = 0, wy = 0;
    SDL_GetWindowPosition(w->sdl.get(), &wx, &wy);
    *point = POINT{wx + px, wy + py};
    return TRUE;
  }
  if (!Headless()) {
    int x = 0, y = 0;
    SDL_GetGlobalMouseState(&x, &y);
    *point = POINT{x, y};
    return TRUE;
  }
  // Without a desktop the pointer is known only from our window's events.
  if (!w) {
    *point = POINT{0, 0};
    return TRUE;
  }
  int wx = 0, wy = 0;
  SDL_GetWindowPosition(w->sdl.get(), &wx, &wy);
  *point = POINT{wx + g_pointer.x, wy + g_pointer.y};
  return TRUE;
}

// Only warps inside the pointer window's bounds in SDL points; anything outside is ignored, yet
// TRUE is still returned. The position is recorded here because a warp may bring no motion event.
BOOL SetCursorPos(int x, int y) {
  Window* w = PointerWindow();
  if (!w) return TRUE;
  int wx = 0, wy = 0, ww = 0, wh = 0;
  SDL_GetWindowPosition(w->sdl.get(), &wx, &wy);
  SDL_GetWindowSize(w->sdl.get(), &ww, &wh);
  int rx = x - wx, ry = y - wy;
  if (rx < 0 || ry < 0 || rx >= ww || ry >= wh) return TRUE;
  SDL_WarpMouseInWindow(w->sdl.get(), rx, ry);
  g_pointer.sdlId = w->sdlId;
  g_pointer.x = rx;
  g_pointer.y = ry;
  return TRUE;
}

// Client pixels are divided by the scale and floored: with sx = 2, client x 101 becomes 50 plus
// the window's x.
BOOL ClientToScreen(HWND hwnd, POINT* point) {
  Window* w = FindLive(hwnd);
  if (!w || !point) return FALSE;
  ClientMapping m = MappingOf(*w);
  point->x = m.x + static_cast<LONG>(std::floor(point->x / m.sx));
  point->y = m.y + static_cast<LONG>(std::floor(point->y / m.sy));
  return TRUE;
}

// The inverse of ClientToScreen: the offset from the window is multiplied by the scale and
// floored.
BOOL ScreenToClient(HWND hwnd, POINT* point) {
  Window* w = FindLive(hwnd);
  if (!w || !point) return FALSE;
  ClientMapping m = MappingOf(*w);
  point->x = static_cast<LONG>(std::floor((point->x - m.x) * m.sx));
  point->y = static_cast<LONG>(std::floor((point->y - m.y) * m.sy));
  return TRUE;
}

// Small values name cursors, of which the switch knows three; icons load only from files with
// LR_LOADFROMFILE, and any read failure is reported as ENOENT.
HANDLE LoadImageW(HINSTANCE, LPCWSTR name, UINT type, int, int, UINT flags) {
  if (!name) return nullptr;
  auto value = reinterpret_cast<std::uintptr_t>(name);
  if (type == IMAGE_CURSOR && value <= 0xFFFF) {
    SDL_SystemCursor which;
    switch (value) {
      case 32512: which = SDL_SYSTEM_CURSOR_ARROW; break;
      case 32514: which = SDL_SYSTEM_CURSOR_WAIT; break;
      case 32646: which = SDL_SYSTEM_CURSOR_SIZEALL; break;
      default: return nullptr;
    }
    if (!EnsureVideo()) return nullptr;
    // A null SDL cursor is still cached; SetCursor then records it without calling SDL_SetCursor.
    if (!g_cursors.count(value)) g_cursors[value] = SDL_CreateSystemCursor(which);
    return reinterpret_cast<HANDLE>(value);
  }
  if (type != IMAGE_ICON || !(flags & LR_LOADFROMFILE) || value <= 0xFFFF) return nullptr;
  std::wstring file = name;
  if (flags & LR_SHARED) {
    auto it = g_iconFiles.find(file);
    if (it != g_iconFiles.end()) return reinterpret_cast<HANDLE>(it->second);
  }
  std::vector<std::uint8_t> bytes;
  if (!ReadWholeFile(plat::WideToUtf8(file), bytes)) {
    plat::SetLastErrorFromErrno(ENOENT);
    return nullptr;
  }
  plat::image::Image img;
  if (!plat::image::DecodeIco(bytes.data(), bytes.size(), img)) {
    plat::SetLastErrorText(0x7E, L"The file is not an icon.");
    return nullptr;
  }
  std::uintptr_t handle = kIconTag | g_nextIcon++;
  Icon& icon = g_icons[handle];
  icon.width = static_cast<int>(img.width);
  icon.height = static_cast<int>(img.height);
  icon.rgba = std::move(img.rgba);
  // Only shared loads are remembered, so unshared loads of one file give distinct handles.
  if (flags & LR_SHARED) g_iconFiles[file] = handle;
  return reinterpret_cast<HANDLE>(handle);
}

// Returns the previous cursor; unknown non-null handles change nothing, and null records 0 without
// hiding SDL's cursor.
HCURSOR SetCursor(HCURSOR cursor) {
  auto previous = g_currentCursor;
  auto value = reinterpret_cast<std::uintptr_t>(cursor);
  auto it = g_cursors.find(value);
  if (it != g_cursors.end()) {
    if (it->second) SDL_SetCursor(it->second);
    g_currentCursor = value;
  } else if (!cursor) {
    g_currentCursor = 0;
  }
  return reinterpret_cast<HCURSOR>(previous);
}

// ---- Seams for the other layers and tests -------------------------------

namespace plat {

// Replaces the hook under g_mutex; an empty function turns it off.
void SetWindowTextHook(std::function<void(HWND, const std::wstring&)> hook) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_titleHook = std::move(hook);
}

// Takes a pending quit for loops that do not use PeekMessageW; it clears the same flag, so each
// quit is seen once.
bool TakeQuitMessage(int& exitCode) {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (!g_quitPosted) return false;
  g_quitPosted = false;
  exitCode = g_quitCode;
  return true;
}

// Must be set before FindWindowW for locking to work; an empty folder turns it off.
void SetSingleInstanceFolder(const std::wstring& folder) { g_instanceFolder = folder; }

void SetInstanceRequestHook(std::function<void(char)> hook) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_requestHook = std::move(hook);
}

// Shared ownership keeps the SDL window alive after DestroyWindow; null for unknown handles.
std::shared_ptr<SDL_Window> AcquireSdlWindow(HWND hwnd) {
  Window* w = Find(hwnd);
  return w ? w->sdl : nullptr;
}

// Uses desktop fullscreen; entering records the desktop mode of the window's display as the client
// size, and leaving restores the border from the style and applies the recorded size, which is
// that desktop size unless SetWindowPos changed it meanwhile.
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
    // A failed display index lookup, which is negative, falls back to display 0.
    if (SDL_GetDesktopDisplayMode(std::max(0, SDL_GetWindowDisplayIndex(w->sdl.get())), &mode) == 0) {
      w->clientWidth = mode.w;
      w->clientHeight = mode.h;
    }
  } else {
    SDL_SetWindowBordered(w->sdl.get(), (static_cast<DWORD>(w->style) & WS_POPUP) ? SDL_FALSE : SDL_TRUE);
    SDL_SetWindowSize(w->sdl.get(), w->clientWidth, w->clientHeight);
  }
  return true;
}

// Reports the recorded size without touching the last error.
bool ClientSize(HWND hwnd, int& width, int& height) {
  Window* w = Find(hwnd);
  if (!w) return false;
  width = w->clientWidth;
  height = w->clientHeight;
  return true;
}

// Unknown handles count as occluded, as do hidden or minimized windows.
bool WindowOccluded(HWND hwnd) {
  Window* w = Find(hwnd);
  if (!w) return true;
  Uint32 flags = SDL_GetWindowFlags(w->sdl.get());
  return !(flags & SDL_WINDOW_SHOWN) || (flags & SDL_WINDOW_MINIMIZED);
}

// Read back from SDL, so it shows what SDL actually holds.
std::string WindowTitle(HWND hwnd) {
  Window* w = Find(hwnd);
  return w ? std::string(SDL_GetWindowTitle(w->sdl.get())) : std::string();
}

// The outputs are cleared first, so a false result leaves them empty; the pixels are copied.
bool WindowIcon(HWND hwnd, int& width, int& height, std::vector<std::uint8_t>& rgba) {
  Window* w = Find(hwnd);
  width = height = 0;
  rgba.clear();
  if (!w) return false;
  auto it = g_icons.find(reinterpret_cast<std::uintptr_t>(w->icon));
  if (it == g_icons.end()) return false;
  width = it->second.width;
  height = it->second.height;
  rgba = it->second.rgba;
  return true;
}

// The value is the cursor's resource number, or 0 after SetCursor(nullptr).
int CurrentCursorId() { return static_cast<int>(g_currentCursor); }

// Counts shows, restores, exposes and size changes; 0 for unknown handles.
std::uint64_t WindowExposures(HWND hwnd) {
  Window* w = Find(hwnd);
  return w ? w->exposures : 0;
}

// False for unknown handles; set only through SetWindowPos's topmost flags.
bool WindowTopmost(HWND hwnd) {
  Window* w = Find(hwnd);
  return w && w->topmost;
}

}  // namespace plat
