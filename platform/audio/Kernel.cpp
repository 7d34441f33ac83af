/*
 * Maps the Win32 kernel and COM calls the sound engine makes onto the C++ standard library and
 * POSIX. Every handle is a pointer to a reference-counted KernelObject. Events wrap a mutex and a
 * condition variable. A thread handle waits on a manual-reset event that the thread sets once its
 * start routine returns. A process handle only lets the caller end its own process.
 * WaitForSingleObject and CloseHandle work on any handle through the virtual Wait and Unref, while
 * SetEvent and ResetEvent accept only events.
 */
#include "Kernel.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <system_error>
#include <thread>

namespace {

// Every handle points at one of these; CloseHandle drops the caller's
// reference, a running thread keeps its own.
class KernelObject {
 public:
  virtual ~KernelObject() = default;
  virtual bool Wait(DWORD ms) = 0;
  void Ref() { refs_.fetch_add(1, std::memory_order_relaxed); }
  void Unref() {
    // The last reference deletes the object, whichever of the caller's CloseHandle and the
    // finishing thread comes second; acq_rel makes the other side's writes visible before the
    // delete.
    if (refs_.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
  }
  std::uint32_t tag = 0x4F52564F;  // tells our handles from stray pointers

 private:
  std::atomic<int> refs_{1};
};

class Event : public KernelObject {
 public:
  Event(bool manual, bool initial) : manual_(manual), set_(initial) {}
  void Set() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      set_ = true;
    }
    // Notifying after the lock is released lets a woken waiter take the mutex at once instead of
    // blocking on it again.
    cv_.notify_all();
  }
  void Reset() {
    std::lock_guard<std::mutex> lock(mutex_);
    set_ = false;
  }
  // Sleeps until the event is set: the audio thread waits here between
  // commands, once a frame, and a spin before sleeping would burn its time
  // on every one of them.
  bool Wait(DWORD ms) override {
    std::unique_lock<std::mutex> lock(mutex_);
    if (ms == INFINITE) {
      cv_.wait(lock, [this] { return set_; });
    } else if (!cv_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return set_; })) {
      return false;
    }
    // An auto-reset event lets one waiter through per Set: the first to return clears set_, so
    // others woken by notify_all find it false and keep waiting. A manual-reset event lets every
    // waiter through and stays set.
    if (!manual_) set_ = false;
    return true;
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  bool manual_;
  bool set_;
};

class Thread : public KernelObject {
 public:
  // done is manual-reset so every waiter, and any wait begun after the thread ended, returns at
  // once.
  Thread() : done(true, false) {}
  bool Wait(DWORD ms) override { return done.Wait(ms); }
  Event done;
};

class OwnProcess : public KernelObject {
 public:
  // Never reached through WaitForSingleObject, which refuses an OwnProcess handle first.
  bool Wait(DWORD) override { return false; }
};

KernelObject* FromHandle(HANDLE h) {
  auto* object = static_cast<KernelObject*>(h);
  if (!object || object->tag != 0x4F52564F) return nullptr;
  return object;
}

std::atomic<int> failThreadStarts{0};

}  // namespace

// The spin count is ignored and any non-null section succeeds; deleting does nothing because the
// mutex dies with the struct.
BOOL InitializeCriticalSectionAndSpinCount(CRITICAL_SECTION* cs, DWORD) { return cs ? TRUE : FALSE; }
void EnterCriticalSection(CRITICAL_SECTION* cs) { cs->mutex.lock(); }
void LeaveCriticalSection(CRITICAL_SECTION* cs) { cs->mutex.unlock(); }
void DeleteCriticalSection(CRITICAL_SECTION*) {}

HANDLE CreateEventW(void*, BOOL manualReset, BOOL initialState, const wchar_t*) {
  return new Event(manualReset != FALSE, initialState != FALSE);
}

BOOL SetEvent(HANDLE event) {
  auto* e = dynamic_cast<Event*>(FromHandle(event));
  if (!e) return FALSE;
  e->Set();
  return TRUE;
}

BOOL ResetEvent(HANDLE event) {
  auto* e = dynamic_cast<Event*>(FromHandle(event));
  if (!e) return FALSE;
  e->Reset();
  return TRUE;
}

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
  KernelObject* object = FromHandle(handle);
  if (!object || dynamic_cast<OwnProcess*>(object)) return WAIT_FAILED;
  return object->Wait(milliseconds) ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
}

BOOL CloseHandle(HANDLE handle) {
  KernelObject* object = FromHandle(handle);
  if (!object) return FALSE;
  object->Unref();
  return TRUE;
}

std::uintptr_t _beginthreadex(void*, unsigned, _beginthreadex_proc_type start, void* argument,
                              unsigned, unsigned* threadId) {
  if (!start) {
    errno = EINVAL;
    return 0;
  }
  // Each call claims at most one pending failure; a failed compare_exchange reloads pending, so
  // with count 2 exactly the next two starts fail, even when they race, and the third runs.
  int pending = failThreadStarts.load();
  while (pending > 0) {
    if (failThreadStarts.compare_exchange_weak(pending, pending - 1)) {
      errno = EAGAIN;
      return 0;
    }
  }
  auto* thread = new Thread();
  // Two references now: the returned handle's and the running thread's, so closing the handle
  // early leaves the Thread alive.
  thread->Ref();  // the running thread's reference
  try {
    std::thread([thread, start, argument] {
      start(argument);
      // done is set before the thread drops its reference, so a waiter holding the handle sees the
      // end.
      thread->done.Set();
      thread->Unref();
    }).detach();
  } catch (const std::system_error& e) {
    // The thread never started, so both references go and the Thread is deleted; errno takes the
    // system error code, or EAGAIN when that is 0.
    thread->Unref();
    thread->Unref();
    errno = e.code().value() ? e.code().value() : EAGAIN;
    return 0;
  }
  if (threadId) *threadId = 0;
  return reinterpret_cast<std::uintptr_t>(static_cast<HANDLE>(thread));
}

DWORD GetCurrentProcessId() { return static_cast<DWORD>(getpid()); }

HANDLE OpenProcess(DWORD access, BOOL, DWORD processId) {
  // Only a request to terminate the caller's own process gets a handle; anything else yields null.
  if (!(access & PROCESS_TERMINATE) || processId != GetCurrentProcessId()) return nullptr;
  return new OwnProcess();
}

BOOL TerminateProcess(HANDLE process, UINT exitCode) {
  if (!dynamic_cast<OwnProcess*>(FromHandle(process))) return FALSE;
  _exit(static_cast<int>(exitCode));
}

namespace plat {
void FailThreadStartsForTest(int count) { failThreadStarts.store(count); }
}  // namespace plat

bool operator==(const GUID& a, const GUID& b) {
  return a.Data1 == b.Data1 && a.Data2 == b.Data2 && a.Data3 == b.Data3 &&
         std::memcmp(a.Data4, b.Data4, sizeof a.Data4) == 0;
}

const IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

HRESULT CoInitializeEx(void*, DWORD) { return S_OK; }
void CoUninitialize() {}
