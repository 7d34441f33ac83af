// Memory taken from the system in whole pages, apart from the C library's
// heap, and the knobs of that heap: for bulk loads that hold hundreds of
// megabytes, where faulting and zeroing page by page costs as much as the
// work itself. Everything here but the allocations is advice to the kernel:
// where it is refused, memory behaves as it always does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "WinTypes.h"

namespace plat {

constexpr std::size_t kHugePageBytes = 2u << 20;

// Gives whole pages back to the system; the length is the one asked for.
struct PagesRelease {
  std::size_t bytes = 0;
  void operator()(BYTE* p) const noexcept;
};
using Pages = std::unique_ptr<BYTE[], PagesRelease>;

// `bytes` (more than 0) of zeroed memory of its own, rounded up to whole huge
// pages, aligned to one, and marked so the kernel can back it with huge
// pages: a few hundred page faults where there would be one per 4 KiB. Given
// back whole when released, however the heap stands; null when the system
// has no room. Only what is written costs memory.
Pages AllocateHugePages(std::size_t bytes);

// Faults [p, p + n) in for writing with one call (the pages around it
// too), which is measurably faster than taking the faults one at a time.
// False where the kernel cannot; the faults then happen as usual.
bool PrefaultForWrite(void* p, std::size_t n);
// Asks for huge pages for the whole huge pages inside [p, p + n).
void AdviseHugePages(void* p, std::size_t n);
// Gives the whole pages inside [p, p + n) of private writable memory back to
// the system: they read as zeros afterwards and cost nothing until written
// again.
void DiscardPages(void* p, std::size_t n);
// How many bytes of the pages that [p, p + n) touches are in memory now.
std::uint64_t ResidentBytes(const void* p, std::size_t n);
// The most memory the process has held at once since it started or since
// the last ResetPeakResident; 0 when it cannot be told.
std::uint64_t PeakResidentBytes();
// Starts PeakResidentBytes afresh from what the process holds now; false
// where the kernel cannot.
bool ResetPeakResident();

// The end of the C library's main heap (where it grows next); null when
// it cannot be told.
char* HeapEnd();
// How far the heap grows beyond each request, until RestoreHeapGrowth.
void SetHeapGrowth(std::size_t bytes);
void RestoreHeapGrowth();

}  // namespace plat
