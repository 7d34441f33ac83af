// Allocation failure injection for the including test binary: every
// unaligned operator new is replaced, and the n-th allocation of the thread
// that arms it throws std::bad_alloc (-1: off); each thread also counts its
// allocations. Other threads (audio, voices) are untouched. Include it from
// one source file of a binary.
#pragma once

#include <cstdlib>
#include <new>

namespace failingnew {

inline thread_local long allocationsBeforeFailure = -1;
inline thread_local long allocationCount = 0;

inline void* Allocate(std::size_t n) {
  ++allocationCount;
  if (allocationsBeforeFailure >= 0 && allocationsBeforeFailure-- == 0) throw std::bad_alloc();
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}

}  // namespace failingnew

// Every unaligned form, so that each allocation and its release go through
// the same pair (malloc and free).
void* operator new(std::size_t n) { return failingnew::Allocate(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  try {
    return failingnew::Allocate(n);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new[](std::size_t n, const std::nothrow_t& t) noexcept { return operator new(n, t); }
void* operator new[](std::size_t n) { return failingnew::Allocate(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
