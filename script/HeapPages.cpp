#include "HeapPages.h"

#include <algorithm>
#include <cstdint>
#include <system_error>

#include "Pages.h"

namespace heappages {

namespace {
constexpr std::uintptr_t kHugePage = plat::kHugePageBytes;
// Loads expected to allocate less than this gain too little to be worth a
// thread and huge pages.
constexpr std::size_t kBulkFrom = 32u << 20;
// How far the heap grows beyond each request while a bulk load runs, at most.
constexpr std::size_t kMaxTopPad = 64u << 20;

// The whole huge pages inside [p, p + n).
std::pair<char*, std::size_t> HugePagesInside(void* p, std::size_t n) {
  const auto from = (reinterpret_cast<std::uintptr_t>(p) + kHugePage - 1) & ~(kHugePage - 1);
  const auto to = (reinterpret_cast<std::uintptr_t>(p) + n) & ~(kHugePage - 1);
  if (to <= from) return {nullptr, 0};
  return {reinterpret_cast<char*>(from), static_cast<std::size_t>(to - from)};
}
}  // namespace

BulkHeap::BulkHeap(std::size_t expected) : preparedTo_(plat::HeapEnd()) {
  if (expected < kBulkFrom) return;
  active_ = true;
  budget_ = expected;
  plat::SetHeapGrowth(std::min(kMaxTopPad, expected / 4));
  try {
    filler_ = std::thread([this] { Fill(); });
  } catch (const std::system_error&) {
    // No helper: the pages are faulted in by the load itself.
  }
}

BulkHeap::~BulkHeap() {
  if (!active_) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  wake_.notify_one();
  if (filler_.joinable()) filler_.join();
  plat::RestoreHeapGrowth();
}

void BulkHeap::Prepare(void* p, std::size_t n) {
  if (!active_) return;
  auto [from, length] = HugePagesInside(p, n);
  if (!length) return;
  plat::AdviseHugePages(from, length);
  // Faulting in what the load will not use would only cost memory.
  length = std::min(length, budget_ & ~static_cast<std::size_t>(kHugePage - 1));
  budget_ -= length;
  if (!filler_.joinable() || !length) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    pending_.emplace_back(from, length);
  }
  wake_.notify_one();
}

void BulkHeap::Grown() {
  if (!active_) return;
  char* end = plat::HeapEnd();
  if (!end) return;
  if (!preparedTo_ || end <= preparedTo_) {
    preparedTo_ = end;  // given back (trimmed): what grows again is new
    return;
  }
  // The step just added is the heap's free top: nothing has been written
  // to most of it yet, so its pages can still come as huge pages.
  Prepare(preparedTo_, static_cast<std::size_t>(end - preparedTo_));
  preparedTo_ = end;
}

void BulkHeap::Fill() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stop_ || !pending_.empty(); });
    if (stop_) return;
    auto [at, length] = pending_.front();
    pending_.pop_front();
    lock.unlock();
    // A huge page at a time, so that the end of the load is not kept
    // waiting for a large step nobody will use.
    for (std::size_t done = 0; done < length; done += kHugePage) {
      if (!plat::PrefaultForWrite(at + done, kHugePage)) break;
      lock.lock();
      const bool stop = stop_;
      lock.unlock();
      if (stop) return;
    }
    lock.lock();
  }
}

}  // namespace heappages
