// Running out of memory while the exit animation starts: the failure goes
// to the caller, the device draws into the back buffer again, and later
// calls still finish the animation.
#include "ExitFixture.h"
#include "FailingNew.h"

namespace {

using exittest::ExitFixture;
using failingnew::allocationsBeforeFailure;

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
