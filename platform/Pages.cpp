/*
 * Backs the page-level memory services of Pages.h with mmap, madvise, mincore and the process's
 * /proc files. AllocateHugePages maps more than it needs, trims the mapping to a run aligned on a
 * huge page, and hands that run to a Pages whose deleter unmaps exactly that length. The range
 * helpers round outward when they fault or count pages, and inward when they advise or discard, so
 * they never touch pages that lie only partly inside the range. The heap knobs change the C
 * library's M_TOP_PAD, and RestoreHeapGrowth puts back kDefaultTopPad.
 */
#include "Pages.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>

#ifndef MADV_POPULATE_WRITE
// Defined for headers that lack the flag; where the kernel does not know it, madvise fails and
// PrefaultForWrite returns false.
#define MADV_POPULATE_WRITE 23
#endif

namespace plat {

namespace {
// The small page size that every rounding below assumes.
constexpr std::uintptr_t kPage = 4096;
// The C library's own step, put back afterwards.
constexpr int kDefaultTopPad = 128 << 10;

BYTE* MapAnonymous(std::size_t len) {
  void* raw = mmap(nullptr, len, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return raw == MAP_FAILED ? nullptr : static_cast<BYTE*>(raw);
}
}  // namespace

void PagesRelease::operator()(BYTE* p) const noexcept {
  if (p) munmap(p, bytes);
}

Pages AllocateHugePages(std::size_t bytes) {
  // Leaves room for rounding up plus the extra huge page, so neither len nor mapLen can wrap.
  if (bytes == 0 || bytes > std::numeric_limits<std::size_t>::max() - 2 * kHugePageBytes) return nullptr;
  // Rounds up to whole huge pages, e.g. 3 MiB becomes 4 MiB.
  const std::size_t len = (bytes + kHugePageBytes - 1) / kHugePageBytes * kHugePageBytes;
  // One huge page more than needed, so an aligned run fits; the ends are
  // given back at once.
  const std::size_t mapLen = len + kHugePageBytes;
  BYTE* raw = MapAnonymous(mapLen);
  if (!raw) return nullptr;
  const auto start = reinterpret_cast<std::uintptr_t>(raw);
  // Example: with len 4 MiB and mapLen 6 MiB, a mapping that starts 1 MiB past a boundary X gets
  // aligned X+2 MiB; the 1 MiB head is unmapped and the tail is (X+7 MiB)-(X+6 MiB) = 1 MiB; an
  // already aligned start loses no head and a 2 MiB tail.
  const auto aligned = (start + kHugePageBytes - 1) / kHugePageBytes * kHugePageBytes;
  if (aligned > start) munmap(raw, aligned - start);
  if (std::size_t tail = start + mapLen - (aligned + len)) munmap(reinterpret_cast<void*>(aligned + len), tail);
  BYTE* base = reinterpret_cast<BYTE*>(aligned);
  madvise(base, len, MADV_HUGEPAGE);
  // The deleter keeps len rather than bytes, so munmap gives back the whole aligned run.
  return Pages(base, PagesRelease{len});
}

bool PrefaultForWrite(void* p, std::size_t n) {
  const auto from = reinterpret_cast<std::uintptr_t>(p) & ~(kPage - 1);
  const auto to = (reinterpret_cast<std::uintptr_t>(p) + n + kPage - 1) & ~(kPage - 1);
  // An empty range at a page boundary succeeds without asking the kernel.
  if (to <= from) return true;
  return madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE) == 0;
}

void AdviseHugePages(void* p, std::size_t n) {
  // Rounded inward so only whole huge pages inside the range get the advice.
  const auto from = (reinterpret_cast<std::uintptr_t>(p) + kHugePageBytes - 1) & ~(kHugePageBytes - 1);
  const auto to = (reinterpret_cast<std::uintptr_t>(p) + n) & ~(kHugePageBytes - 1);
  if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
}

void DiscardPages(void* p, std::size_t n) {
  // Rounded inward because discarding a partial page would zero bytes outside the range; e.g. p
  // 0x1001 and n 0x2000 discard only the page at 0x2000.
  const auto from = (reinterpret_cast<std::uintptr_t>(p) + kPage - 1) & ~(kPage - 1);
  const auto to = (reinterpret_cast<std::uintptr_t>(p) + n) & ~(kPage - 1);
  if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED);
}

std::uint64_t ResidentBytes(const void* p, std::size_t n) {
  const auto from = reinterpret_cast<std::uintptr_t>(p) & ~(kPage - 1);
  const auto to = (reinterpret_cast<std::uintptr_t>(p) + n + kPage - 1) & ~(kPage - 1);
  if (to <= from) return 0;
  // Asked in runs of kChunkPages, so a range of any size needs only a small
  // buffer for the answer.
  constexpr std::size_t kChunkPages = 4096;
  unsigned char state[kChunkPages];
  std::uint64_t resident = 0;
  for (std::uintptr_t at = from; at < to;) {
    // Both ends are page-aligned, so the last chunk divides exactly.
    const std::size_t pages = std::min<std::uintptr_t>(kChunkPages, (to - at) / kPage);
    // Any failure gives 0 for the whole range, not a partial count.
    if (mincore(reinterpret_cast<void*>(at), pages * kPage, state) != 0) return 0;
    // Only the low bit of each entry tells whether the page is resident.
    for (std::size_t i = 0; i < pages; ++i) resident += (state[i] & 1) ? kPage : 0;
    at += pages * kPage;
  }
  return resident;
}

std::uint64_t PeakResidentBytes() {
  std::FILE* f = std::fopen("/proc/self/status", "re");
  if (!f) return 0;
  char line[256];
  unsigned long long kib = 0;
  while (std::fgets(line, sizeof line, f)) {
    // VmHWM is in KiB; if no line matches, kib stays 0 and the result is 0.
    if (std::strncmp(line, "VmHWM:", 6) == 0 && std::sscanf(line + 6, "%llu", &kib) == 1) break;
  }
  std::fclose(f);
  return static_cast<std::uint64_t>(kib) * 1024;
}

bool ResetPeakResident() {
  std::FILE* f = std::fopen("/proc/self/clear_refs", "we");
  if (!f) return false;
  // "5": the kernel's code for resetting the peak.
  const bool ok = std::fputs("5", f) >= 0;
  // fclose flushes the buffered write, so its result counts as much as fputs's.
  return std::fclose(f) == 0 && ok;
}

char* HeapEnd() {
  void* end = sbrk(0);
  return end == reinterpret_cast<void*>(-1) ? nullptr : static_cast<char*>(end);
}

void SetHeapGrowth(std::size_t bytes) {
  // mallopt takes an int, so larger sizes are clamped to its maximum.
  mallopt(M_TOP_PAD, static_cast<int>(std::min<std::size_t>(bytes, std::numeric_limits<int>::max())));
}

void RestoreHeapGrowth() { mallopt(M_TOP_PAD, kDefaultTopPad); }

}  // namespace plat
