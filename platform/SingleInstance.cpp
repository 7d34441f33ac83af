// One running instance per window class across processes: a lock file
// named after the class in the per-user folder, a local socket on which the
// holder answers the others' requests, and those requests carried out.
#include <SDL.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>

#include "WindowInternal.h"
#include "Shell.h"
#include "Text.h"
#include "Timer.h"

namespace plat::window_detail {

struct Remote {
  std::wstring className;
  sockaddr_un address{};
  socklen_t addressLength = 0;
};

}  // namespace plat::window_detail

using namespace plat::window_detail;

namespace {

// The hook may be set from any thread.
std::mutex g_requestMutex;
std::function<void(char)> g_requestHook;

constexpr std::uintptr_t kRemoteTag = 0x40000000u;

struct InstanceLock {
  std::wstring className;
  int lockFd = -1;
  int listenFd = -1;
  int stopPipe[2] = {-1, -1};
  std::string socketFile;  // empty for an abstract socket
  std::thread listener;
  std::atomic<bool> iconic{false};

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

std::wstring g_instanceFolder;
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

void Listen(InstanceLock* lock) {
  for (;;) {
    pollfd fds[2] = {{lock->listenFd, POLLIN, 0}, {lock->stopPipe[0], POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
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

enum class LockResult { Ours, Theirs, Unavailable };

// Takes the class's lock for this process, or learns that another holds it.
LockResult TakeInstanceLock(const std::wstring& className, Remote* remote) {
  if (g_locks.count(className)) return LockResult::Ours;
  // Requests arrive as events, so their type must be known before the
  // listener starts.
  if (g_instanceFolder.empty() || !EnsureVideo()) return LockResult::Unavailable;
  std::string folder = plat::WideToUtf8(g_instanceFolder);
  CreateDirectoryW(g_instanceFolder.c_str(), nullptr);
  std::string base = folder + "/" + InstanceKey(className);
  std::string lockPath = base + ".lock";
  int fd = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return LockResult::Unavailable;
  sockaddr_un addr;
  socklen_t len = 0;
  bool abstract = SocketAddress(lockPath, base + ".sock", addr, len);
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
  if (s >= 0 && bind(s, reinterpret_cast<sockaddr*>(&addr), len) == 0 && listen(s, 8) == 0 &&
      pipe2(lock->stopPipe, O_CLOEXEC) == 0) {
    lock->listenFd = s;
    if (!abstract) lock->socketFile = addr.sun_path;
    lock->listener = std::thread(Listen, lock.get());
  } else if (s >= 0) {
    close(s);
  }
  g_locks[className] = std::move(lock);
  return LockResult::Ours;
}

}  // namespace

namespace plat::window_detail {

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

void SetIconic(const Window& w, bool iconic) {
  auto it = g_locks.find(w.className);
  if (it != g_locks.end()) it->second->iconic.store(iconic);
}

HWND FindOtherInstance(const std::wstring& className) {
  for (auto& [id, r] : g_remotes) {
    if (r.className == className) return ToHwnd(id);
  }
  Remote remote;
  if (TakeInstanceLock(className, &remote) != LockResult::Theirs) return nullptr;
  std::uintptr_t id = kRemoteTag | g_nextRemote++;
  g_remotes[id] = remote;
  return ToHwnd(id);
}

void CarryOutRequest(char request, const std::wstring& className) {
  for (auto& [id, w] : g_windows) {
    if (w.className != className) continue;
    if (request == 'O') SDL_RestoreWindow(w.sdl.get());
    SDL_RaiseWindow(w.sdl.get());
    break;
  }
  std::function<void(char)> hook;
  {
    std::lock_guard<std::mutex> lock(g_requestMutex);
    hook = g_requestHook;
  }
  if (hook) hook(request);
}

}  // namespace plat::window_detail

// ---- Seams for the other layers and tests -------------------------------

namespace plat {

void SetSingleInstanceFolder(const std::wstring& folder) { g_instanceFolder = folder; }

void SetInstanceRequestHook(std::function<void(char)> hook) {
  std::lock_guard<std::mutex> lock(g_requestMutex);
  g_requestHook = std::move(hook);
}

}  // namespace plat
