/*
 * Provides timeGetTime, Sleep and the local time on top of the monotonic clock and the C library.
 * Each reading has a test override: while a test time is set, timeGetTime returns it instead of
 * the clock, and while a test tm is set, LocalTimeNow returns it instead of the real local time.
 * The atomics and the mutex let tests set these from another thread.
 */
#include "Timer.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <time.h>

namespace {
// SetTestTime stores the value before raising the flag, both with release ordering. A reader that
// sees the flag through acquire ordering therefore also sees the value.
std::atomic<bool> g_testTimeSet{false};
std::atomic<DWORD> g_testTime{0};

// Keeps the clock well away from 0 even right after boot.
constexpr std::uint64_t kClockOffsetMs = 1'000'000'000ull;

std::mutex g_localMutex;
std::optional<std::tm> g_testLocal;
}  // namespace

DWORD timeGetTime() {
  if (g_testTimeSet.load(std::memory_order_acquire)) {
    return g_testTime.load(std::memory_order_acquire);
  }
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  // Milliseconds since the monotonic clock's origin, plus kClockOffsetMs. Shortly after boot the
  // result is about 1,000,000,000, not near 0. The cast to DWORD keeps the low 32 bits, so the
  // value wraps every 2^32 ms.
  std::uint64_t ms = static_cast<std::uint64_t>(ts.tv_sec) * 1000u +
                     static_cast<std::uint64_t>(ts.tv_nsec) / 1'000'000u;
  return static_cast<DWORD>(ms + kClockOffsetMs);
}

void Sleep(DWORD ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

namespace plat {
void SetTestTime(DWORD ms) {
  g_testTime.store(ms, std::memory_order_release);
  g_testTimeSet.store(true, std::memory_order_release);
}
// Does not raise the flag, so it only changes what timeGetTime returns while a test time is set.
// The addition wraps modulo 2^32.
void AdvanceTestTime(DWORD ms) { g_testTime.fetch_add(ms, std::memory_order_acq_rel); }
void UseRealTime() { g_testTimeSet.store(false, std::memory_order_release); }
}  // namespace plat

namespace plat {
// The test tm is copied while the lock is held. The real path uses localtime_r, which writes into
// out rather than into a shared static buffer.
bool LocalTimeNow(std::tm& out) {
  {
    std::lock_guard<std::mutex> lock(g_localMutex);
    if (g_testLocal) {
      out = *g_testLocal;
      return true;
    }
  }
  const std::time_t now = std::time(nullptr);
  // std::time reports failure as (time_t)-1.
  if (now == static_cast<std::time_t>(-1)) return false;
  return localtime_r(&now, &out) != nullptr;
}

void SetTestLocalTime(std::optional<std::tm> local) {
  std::lock_guard<std::mutex> lock(g_localMutex);
  g_testLocal = local;
}
}  // namespace plat
