#include "Pages.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <limits>

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

namespace plat {

namespace {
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

Pages AllocatePages(std::size_t bytes) {
  if (bytes == 0) return nullptr;
  BYTE* p = MapAnonymous(bytes);
  return Pages(p, PagesRelease{p ? bytes : 0});
}

Pages AllocateHugePages(std::size_t bytes) {
  if (bytes == 0 || bytes > std::numeric_limits<std::size_t>::max() - 2 * kHugePageBytes) return nullptr;
  const std::size_t len = (bytes + kHugePageBytes - 1) / kHugePageBytes * kHugePageBytes;
  // One huge page more than needed, so an aligned run fits; the ends are
  // given back at once.
  const std::size_t mapLen = len + kHugePageBytes;
  BYTE* raw = MapAnonymous(mapLen);
  if (!raw) return nullptr;
  const auto start = reinterpret_cast<std::uintptr_t>(raw);
  const auto aligned = (start + kHugePageBytes - 1) / kHugePageBytes * kHugePageBytes;
  if (aligned > start) munmap(raw, aligned - start);
  if (std::size_t tail = start + mapLen - (aligned + len)) munmap(reinterpret_cast<void*>(aligned + len), tail);
  BYTE* base = reinterpret_cast<BYTE*>(aligned);
  madvise(base, len, MADV_HUGEPAGE);
  return Pages(base, PagesRelease{len});
}

bool PrefaultForWrite(void* p, std::size_t n) {
  const auto from = reinterpret_cast<std::uintptr_t>(p) & ~(kPage - 1);
  const auto to = (reinterpret_cast<std::uintptr_t>(p) + n + kPage - 1) & ~(kPage - 1);
  if (to <= from) return true;
  return madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE) == 0;
}

void AdviseHugePages(void* p, std::size_t n) {
  const auto from = (reinterpret_cast<std::uintptr_t>(p) + kHugePageBytes - 1) & ~(kHugePageBytes - 1);
  const auto to = (reinterpret_cast<std::uintptr_t>(p) + n) & ~(kHugePageBytes - 1);
  if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
}

std::uint64_t PhysicalMemoryBytes() {
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long pageSize = sysconf(_SC_PAGESIZE);
  if (pages <= 0 || pageSize <= 0) return 0;
  return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize);
}

char* HeapEnd() {
  void* end = sbrk(0);
  return end == reinterpret_cast<void*>(-1) ? nullptr : static_cast<char*>(end);
}

void SetHeapGrowth(std::size_t bytes) {
  mallopt(M_TOP_PAD, static_cast<int>(std::min<std::size_t>(bytes, std::numeric_limits<int>::max())));
}

void RestoreHeapGrowth() { mallopt(M_TOP_PAD, kDefaultTopPad); }

}  // namespace plat
