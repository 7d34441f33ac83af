// Kernel services of the sound engine: critical sections, events that stay
// set until reset, threads with waitable handles, terminating the own
// process, and the COM apartment and object-creation calls.
#pragma once

#include <cstdint>
#include <mutex>

#include "WinTypes.h"

constexpr DWORD INFINITE = 0xFFFFFFFFu;
constexpr DWORD WAIT_OBJECT_0 = 0;
constexpr DWORD WAIT_TIMEOUT = 258;
constexpr DWORD WAIT_FAILED = 0xFFFFFFFFu;

// A lock; not re-entrant (the engine never takes one twice).
struct CRITICAL_SECTION {
  std::mutex mutex;
};

BOOL InitializeCriticalSectionAndSpinCount(CRITICAL_SECTION* cs, DWORD spinCount);
void EnterCriticalSection(CRITICAL_SECTION* cs);
void LeaveCriticalSection(CRITICAL_SECTION* cs);
void DeleteCriticalSection(CRITICAL_SECTION* cs);

// Events. A manual-reset event stays set until ResetEvent.
HANDLE CreateEventW(void* security, BOOL manualReset, BOOL initialState, const wchar_t* name);
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);

// Waits for an event to be set or a thread to end. WAIT_FAILED for a null or
// unknown handle.
DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds);
BOOL CloseHandle(HANDLE handle);

// Threads. The handle stays valid after the thread ended, until CloseHandle;
// closing it does not affect the running thread. Returns 0 with errno set
// when no thread can be started.
using _beginthreadex_proc_type = unsigned (*)(void*);
std::uintptr_t _beginthreadex(void* security, unsigned stackSize, _beginthreadex_proc_type start,
                              void* argument, unsigned initFlags, unsigned* threadId);

// The own process.
constexpr DWORD PROCESS_TERMINATE = 0x0001;
DWORD GetCurrentProcessId();
HANDLE OpenProcess(DWORD access, BOOL inheritHandle, DWORD processId);
// Ends the process at once: no exit handlers, no stream flushing.
BOOL TerminateProcess(HANDLE process, UINT exitCode);

namespace plat {
// Test seam: the next `count` thread starts fail as if the system had no
// resources left (errno EAGAIN).
void FailThreadStartsForTest(int count);
}  // namespace plat

// COM. Apartments mean nothing here; the calls succeed.
constexpr DWORD COINIT_MULTITHREADED = 0x0;
constexpr DWORD COINIT_DISABLE_OLE1DDE = 0x4;
constexpr DWORD CLSCTX_INPROC_SERVER = 0x1;
constexpr HRESULT REGDB_E_CLASSNOTREG = MakeHr(0x80040154u);
constexpr HRESULT E_NOINTERFACE = MakeHr(0x80004002u);
constexpr HRESULT CO_E_NOTINITIALIZED = MakeHr(0x800401F0u);

struct GUID {
  DWORD Data1;
  WORD Data2;
  WORD Data3;
  BYTE Data4[8];
};
using CLSID = GUID;
using IID = GUID;
using REFCLSID = const GUID&;
using REFIID = const GUID&;
bool operator==(const GUID& a, const GUID& b);

class IUnknown {
 public:
  virtual HRESULT QueryInterface(REFIID riid, void** object) = 0;
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;

 protected:
  virtual ~IUnknown() = default;
};
extern const IID IID_IUnknown;

HRESULT CoInitializeEx(void* reserved, DWORD coInit);
void CoUninitialize();
// Creates the sound engine (CLSID_XAudio2) and the reverb (CLSID_AudioReverb).
HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID riid, void** object);
