// Running out of memory while the exit animation starts: the failure goes
// to the caller, the device draws into the back buffer again, and later
// calls still finish the animation.
#include <cstdlib>
#include <new>

#include "ExitFixture.h"

namespace {

// Allocation failure injection for this thread only: the n-th allocation
// from now on throws (-1: off). The audio and voice threads are untouched.
thread_local long allocationsBeforeFailure = -1;

void* Allocate(std::size_t n) {
  if (allocationsBeforeFailure >= 0 && allocationsBeforeFailure-- == 0) throw std::bad_alloc();
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}

}  // namespace

// Every unaligned form, so that each allocation and its release go through
// the same pair (malloc and free).
void* operator new(std::size_t n) { return Allocate(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  try {
    return Allocate(n);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new[](std::size_t n, const std::nothrow_t& t) noexcept { return operator new(n, t); }
void* operator new[](std::size_t n) { return Allocate(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace {

using exittest::ExitFixture;

class ExitOutOfMemory : public ExitFixture {
 protected:
  static bool DrawingIntoBackBuffer() {
    IDirect3DDevice9* d = GetGame().device.device;
    IDirect3DSurface9* target = nullptr;
    IDirect3DSurface9* back = nullptr;
    d->GetRenderTarget(0, &target);
    d->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
    const bool same = target && target == back;
    if (target) target->Release();
    if (back) back->Release();
    return same;
  }
};

TEST_F(ExitOutOfMemory, EveryAllocationOfTheStart) {
  // Two copies of one block that lead to each other, so every attempt gets
  // a freshly built block: a snapshot, a fading image, a named image with a
  // move and a colour, a channel fade and an effect.
  const std::string lines =
      "\timg 0 0 bg01.png\n\timg 100 0 chara01.png\n\t[d] 100 0 cutin.png\n\t[o] 300 0 chara02.png 300\n"
      "\tsid 0 300 btn_auto1.png A\n\t<t> A 100 300 300\n\t<c> A 80FF0000 300\n\tsnd se01.xwma 1 0 1 300\n"
      "\tefc FFFFFFFF -800 0 0 0 300\n";
  ASSERT_TRUE(Start("{1 1 0 -1 -1 -1 0\n" + lines + "}\n{0 1 0 -1 -1 -1 0\n" + lines + "}\n"));
  int failures = 0;
  for (long n = 0; n < 100000; ++n) {
    title->AdvanceToNextBlock(FloatPoint{0, 0});
    ASSERT_FALSE(title->exitAnim.exitAnimation);
    bool threw = false;
    allocationsBeforeFailure = n;
    try {
      title->HandleAdvance();
    } catch (const std::bad_alloc&) {
      threw = true;
    }
    allocationsBeforeFailure = -1;
    SCOPED_TRACE(n);
    ASSERT_TRUE(DrawingIntoBackBuffer());
    // Whatever had started runs out; whatever had not starts now or never.
    const int busy = RunUntilIdle(50, 100);
    EXPECT_LT(busy, 100);
    if (!threw) break;
    ++failures;
  }
  // The layer points, the moves and the colour tweens at least.
  EXPECT_GE(failures, 3);
}

}  // namespace
