// The kernel stand-ins the sound engine synchronises with.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "audio/Kernel.h"

namespace {

// Spinning before sleeping must not let two holders in at once, whether a
// thread gets the lock while spinning or only after sleeping on it.
TEST(CriticalSection, KeepsOutEveryOtherHolder) {
  for (DWORD spins : {DWORD{0}, DWORD{4000}}) {
    SCOPED_TRACE(spins);
    CRITICAL_SECTION cs;
    ASSERT_TRUE(InitializeCriticalSectionAndSpinCount(&cs, spins));
    long counter = 0;
    int inside = 0, overlaps = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
      threads.emplace_back([&] {
        for (int i = 0; i < 20000; ++i) {
          EnterCriticalSection(&cs);
          if (++inside != 1) ++overlaps;
          ++counter;
          --inside;
          LeaveCriticalSection(&cs);
        }
      });
    }
    for (auto& t : threads) t.join();
    DeleteCriticalSection(&cs);
    EXPECT_EQ(counter, 4 * 20000);
    EXPECT_EQ(overlaps, 0);
  }
  EXPECT_FALSE(InitializeCriticalSectionAndSpinCount(nullptr, 4000));
}

}  // namespace
