/*
 * Implements the Win32 shell, file and message-box calls declared in Shell.h on POSIX, SDL and
 * xdg-open, together with the per-thread last-error record that they all write. Each file call
 * turns wide paths into UTF-8 through ToPath and, on failure, stores errno and its text, so
 * GetLastError and LastErrorText read them back on the same thread. The message box and the
 * document opener can be replaced by test hooks, which are kept under g_hookMutex. The first
 * start-up failure is kept in a fixed buffer so it can still be read at exit.
 */
#include "Shell.h"
#include "StartupCheck.h"

#include <SDL.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string_view>
#include <type_traits>
#include <mutex>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>
#include <thread>

#include "Text.h"

// Passed to posix_spawnp so xdg-open inherits the process's environment.
extern char** environ;

namespace {
// Objects destroyed at exit (the game's device among them) still set the
// last error after the thread's own destructors have run, so its text lives
// in storage that has no destructor. Longer texts are cut short.
constexpr std::size_t kLastErrorTextMax = 1024;
// A length of 0 means no stored text; LastErrorText then derives the text from the code.
thread_local DWORD t_lastError = 0;
thread_local std::size_t t_lastErrorLength = 0;
thread_local wchar_t t_lastErrorText[kLastErrorTextMax];
static_assert(std::is_trivially_destructible_v<decltype(t_lastErrorText)>);

void StoreLastErrorText(std::wstring_view text) {
  // At most 1024 wide characters, with no terminator; the length alone marks the end.
  t_lastErrorLength = std::min(text.size(), kLastErrorTextMax);
  std::wmemcpy(t_lastErrorText, text.data(), t_lastErrorLength);
}

// Read back when start-up ends, possibly as late as exit: no destructor.
std::mutex g_failureMutex;
// Holds only the first non-empty reason, cut to 511 bytes plus the terminator.
char g_startupFailure[512];

std::mutex g_hookMutex;
// Both hooks are called while g_hookMutex is held.
std::function<int(const std::wstring&, UINT)> g_messageBoxHook;
std::function<bool(const std::wstring&)> g_shellHook;

// A null pointer becomes an empty path.
std::string ToPath(const wchar_t* p) { return plat::WideToUtf8(p ? p : L""); }
}  // namespace

HRESULT SHGetFolderPathW(HWND, int csidl, HANDLE, DWORD, wchar_t* path) {
  // Only the application-data folder is served; any other folder ID gives E_INVALIDARG.
  if (csidl != CSIDL_APPDATA || !path) return E_INVALIDARG;
  std::wstring folder;
  const char* xdg = std::getenv("XDG_DATA_HOME");
  const char* home = std::getenv("HOME");
  // XDG_DATA_HOME counts only when it is an absolute path; otherwise HOME is used.
  if (xdg && *xdg == '/') {
    folder = plat::Utf8ToWide(xdg);
  } else if (home && *home) {
    folder = plat::Utf8ToWide(home) + L"/.local/share";
  } else {
    return E_FAIL;
  }
  while (folder.size() > 1 && folder.back() == L'/') folder.pop_back();
  // The folder plus its terminator, copied next, must fit in MAX_PATH characters.
  if (folder.size() >= MAX_PATH) return E_FAIL;
  std::wmemcpy(path, folder.c_str(), folder.size() + 1);
  return S_OK;
}

BOOL PathIsDirectoryW(const wchar_t* path) {
  struct stat st{};
  return stat(ToPath(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? TRUE : FALSE;
}

BOOL CreateDirectoryW(const wchar_t* path, void*) {
  std::string p = ToPath(path);
  if (p.empty()) {
    plat::SetLastErrorFromErrno(ENOENT);
    return FALSE;
  }
  // Make each missing parent first.
  for (size_t i = 1; i < p.size(); ++i) {
    // Starts at 1 to skip the root slash; for "/a/b/c" it makes "/a", then "/a/b", and mkdir then
    // makes "/a/b/c".
    if (p[i] != '/') continue;
    std::string part = p.substr(0, i);
    if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
      plat::SetLastErrorFromErrno(errno);
      return FALSE;
    }
  }
  // Unlike its parents, a folder that already exists fails here with EEXIST.
  if (mkdir(p.c_str(), 0700) != 0) {
    plat::SetLastErrorFromErrno(errno);
    return FALSE;
  }
  return TRUE;
}

FILE* _wfopen(const wchar_t* name, const wchar_t* mode) {
  // The mode is converted like a path, so text such as "rb" passes through unchanged.
  std::string m = ToPath(mode);
  FILE* f = std::fopen(ToPath(name).c_str(), m.c_str());
  if (!f) plat::SetLastErrorFromErrno(errno);
  return f;
}

int _fileno(FILE* file) { return file ? fileno(file) : -1; }

int _commit(int fd) {
  if (fsync(fd) == 0) return 0;
  plat::SetLastErrorFromErrno(errno);
  return -1;
}

BOOL MoveFileExW(const wchar_t* existing, const wchar_t* newName, DWORD flags) {
  const std::string from = ToPath(existing);
  const std::string to = ToPath(newName);
  struct stat st{};
  // lstat, so even a dangling symbolic link at the target counts as existing.
  if (!(flags & MOVEFILE_REPLACE_EXISTING) && lstat(to.c_str(), &st) == 0) {
    plat::SetLastErrorText(ERROR_ALREADY_EXISTS, L"The file exists.");
    return FALSE;
  }
  if (std::rename(from.c_str(), to.c_str()) != 0) {
    plat::SetLastErrorFromErrno(errno);
    return FALSE;
  }
  if (flags & MOVEFILE_WRITE_THROUGH) {
    // The rename lives in the folder's entry, so the folder is synced.
    const std::size_t slash = to.find_last_of('/');
    // E.g. "saves/a.dat" gives "saves", "a.dat" gives "." and "/a.dat" gives "/".
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : to.substr(0, slash);
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // The folder is synced only when it can be opened; a failed open or sync still returns TRUE.
    if (fd >= 0) {
      fsync(fd);
      close(fd);
    }
  }
  return TRUE;
}

BOOL DeleteFileW(const wchar_t* path) {
  if (unlink(ToPath(path).c_str()) == 0) return TRUE;
  plat::SetLastErrorFromErrno(errno);
  return FALSE;
}

DWORD GetLastError() { return t_lastError; }
void SetLastError(DWORD code) {
  t_lastError = code;
  // Clears the stored text, so LastErrorText falls back to the system text for the new code.
  t_lastErrorLength = 0;
}

namespace plat {
void SetLastErrorFromErrno(int err) {
  char buf[256];
  // The GNU form returns the message, which may point to a static string instead of buf.
  const char* msg = strerror_r(err, buf, sizeof buf);
  t_lastError = static_cast<DWORD>(err);
  StoreLastErrorText(Utf8ToWide(msg ? msg : ""));
}
void SetLastErrorText(DWORD code, const std::wstring& text) {
  t_lastError = code;
  StoreLastErrorText(text);
}
std::wstring LastErrorText() {
  // No code and no text give an empty string.
  if (t_lastErrorLength > 0 || t_lastError == 0) return std::wstring(t_lastErrorText, t_lastErrorLength);
  char buf[256];
  const char* msg = strerror_r(static_cast<int>(t_lastError), buf, sizeof buf);
  return Utf8ToWide(msg ? msg : "");
}

void NoteStartupFailure(const std::string& reason) {
  std::lock_guard<std::mutex> lock(g_failureMutex);
  // Both empty reasons and any reason after the first are ignored.
  if (g_startupFailure[0] || reason.empty()) return;
  std::size_t n = std::min(reason.size(), sizeof g_startupFailure - 1);
  std::memcpy(g_startupFailure, reason.data(), n);
  g_startupFailure[n] = '\0';
  // One line on standard error.
  std::replace(g_startupFailure, g_startupFailure + n, '\n', ' ');
}
std::string StartupFailure() {
  std::lock_guard<std::mutex> lock(g_failureMutex);
  return g_startupFailure;
}

void SetMessageBoxHook(std::function<int(const std::wstring&, UINT)> hook) {
  std::lock_guard<std::mutex> lock(g_hookMutex);
  g_messageBoxHook = std::move(hook);
}
void SetShellExecuteHook(std::function<bool(const std::wstring&)> hook) {
  std::lock_guard<std::mutex> lock(g_hookMutex);
  g_shellHook = std::move(hook);
}
}  // namespace plat

int MessageBoxW(HWND, const wchar_t* text, const wchar_t* caption, UINT type) {
  {
    std::lock_guard<std::mutex> lock(g_hookMutex);
    // The hook receives the text but not the caption.
    if (g_messageBoxHook) return g_messageBoxHook(text ? text : L"", type);
  }
  std::string body = plat::WideToUtf8(text ? text : L"");
  std::string title = caption ? plat::WideToUtf8(caption) : std::string("Error");
  SDL_MessageBoxButtonData buttons[2] = {
      {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, IDNO, "No"},
      {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, IDYES, "Yes"},
  };
  SDL_MessageBoxData data{};
  data.flags = (type & MB_ICONERROR) ? SDL_MESSAGEBOX_ERROR : SDL_MESSAGEBOX_INFORMATION;
  data.title = title.c_str();
  data.message = body.c_str();
  data.numbuttons = (type & MB_YESNO) ? 2 : 1;
  // Without MB_YESNO only the second entry is shown, so the single button answers IDYES.
  data.buttons = (type & MB_YESNO) ? buttons : buttons + 1;
  int pressed = IDNO;
  if (SDL_ShowMessageBox(&data, &pressed) != 0) return IDNO;  // no display
  // Any answer other than IDYES counts as IDNO.
  return pressed == IDYES ? IDYES : IDNO;
}

HINSTANCE ShellExecuteW(HWND, const wchar_t*, const wchar_t* file, const wchar_t*, const wchar_t*, int) {
  std::wstring target = file ? file : L"";
  {
    std::lock_guard<std::mutex> lock(g_hookMutex);
    if (g_shellHook) {
      // true becomes 42, which is above 32 and so means success; false becomes 2.
      return reinterpret_cast<HINSTANCE>(static_cast<std::uintptr_t>(g_shellHook(target) ? 42 : 2));
    }
  }
  if (target.empty()) return reinterpret_cast<HINSTANCE>(static_cast<std::uintptr_t>(2));
  std::string arg = plat::WideToUtf8(target);
  char prog[] = "xdg-open";
  // The target is one argv entry, so no shell ever parses it.
  char* argv[] = {prog, arg.data(), nullptr};
  pid_t pid = 0;
  // posix_spawnp searches PATH and returns its error number rather than setting errno.
  int err = posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ);
  if (err != 0) {
    plat::SetLastErrorFromErrno(err);
    return reinterpret_cast<HINSTANCE>(static_cast<std::uintptr_t>(2));
  }
  // Reap the opener in the background so it never lingers as a zombie.
  std::thread([pid] {
    int status = 0;
    // Retried on EINTR until the child is reaped; the pid is captured by value.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return reinterpret_cast<HINSTANCE>(static_cast<std::uintptr_t>(42));
}
