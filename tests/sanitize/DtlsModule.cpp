// Loaded with dlopen by dtls_exit_probe, so that its thread-local storage is
// dynamic: glibc makes each thread's block with malloc on the thread's first
// access, as it does for the software renderer's libraries.
#include <cstddef>
#include <cstdlib>

namespace {

struct Slot {
  void* held;
  char pad[40];
};

thread_local Slot slot;

}  // namespace

// The size of this module's block, so that the probe can ask the allocator
// for a block of the same size class.
extern "C" std::size_t DtlsProbeBlockSize() { return sizeof(Slot); }

// The first access in a thread makes that thread's block.
extern "C" void* DtlsProbeTouch() { return &slot; }

// A block whose only reference is in this thread's dynamic storage.
extern "C" void DtlsProbeHold(std::size_t n) { slot.held = std::malloc(n); }
