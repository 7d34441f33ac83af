// The COM face of an audio effect: one reference to an FAPO processor.
#pragma once

#include <FAPO.h>

#include <atomic>

#include "Kernel.h"

namespace plat {

class FxObject final : public IUnknown {
 public:
  // Takes over the caller's reference to `fapo`. A rate range, when given,
  // is what the processor accepts (checked before it is attached: FAudio
  // attaches a refused effect anyway).
  explicit FxObject(FAPO* fapo, UINT32 minRate = 0, UINT32 maxRate = 0)
      : fapo_(fapo), minRate_(minRate), maxRate_(maxRate) {}
  HRESULT QueryInterface(REFIID riid, void** object) override;
  ULONG AddRef() override { return static_cast<ULONG>(refs_.fetch_add(1) + 1); }
  ULONG Release() override;
  FAPO* fapo() const { return fapo_; }
  bool TakesRate(UINT32 rate) const { return (!minRate_ || rate >= minRate_) && (!maxRate_ || rate <= maxRate_); }

 private:
  ~FxObject() override;
  FAPO* fapo_;
  UINT32 minRate_;
  UINT32 maxRate_;
  std::atomic<long> refs_{1};
};

// The processor behind an effect made by this layer, else null.
FAPO* FapoOf(IUnknown* effect);

// For one of our own processors: the sample rate it really runs at, when
// the mixer locks it with another (a source voice's effects run after its
// rate conversion, but are locked with the source's rate). False for other
// effects.
bool SetFxProcessingRate(FAPO* fapo, UINT32 sampleRate);

}  // namespace plat
