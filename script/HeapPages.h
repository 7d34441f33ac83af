// Memory for a bulk load: the scene loader makes hundreds of megabytes of
// small records, and faulting and zeroing that memory page by page as the
// records are written costs as much as parsing them. While a BulkHeap lives,
// the heap grows in large steps, each step is given transparent huge pages,
// and a helper thread faults it in ahead of the records being written, so the
// zeroing happens beside the load instead of in it. All of it is advice to
// the kernel: where huge pages or prefaulting are unavailable, or the helper
// cannot start, the load runs as it would without it.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

namespace heappages {

class BulkHeap {
 public:
  // `expected`: about how many bytes the load will allocate. Small loads
  // are left alone, and no more than that is faulted in ahead.
  explicit BulkHeap(std::size_t expected);
  ~BulkHeap();
  BulkHeap(const BulkHeap&) = delete;
  BulkHeap& operator=(const BulkHeap&) = delete;

  // Memory about to be filled (a list's reserved room): huge pages for it,
  // faulted in ahead.
  void Prepare(void* p, std::size_t n);
  // Looks whether the heap has grown since the last call (cheap: call it
  // after every record group) and prepares the new step.
  void Grown();

 private:
  void Fill();

  bool active_ = false;
  std::size_t budget_ = 0;  // bytes still to be faulted in ahead
  char* preparedTo_ = nullptr;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::pair<char*, std::size_t>> pending_;
  bool stop_ = false;
  std::thread filler_;
};

}  // namespace heappages
