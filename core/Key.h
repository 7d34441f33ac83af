// One polled keyboard key or mouse button with a press-edge latch and a
// held-key repeat stamp.
#pragma once

#include "WinTypes.h"

class _CKey {
 public:
  virtual bool IsDown() = 0;

 protected:
  ~_CKey() = default;
};

class CKey final : public _CKey {
 public:
  DWORD flags = 0;  // bit 0: the current press was already reported
  DWORD stamp = 0;  // timer ms of the last accepted repeat; 0 = none
  LONG code = 0;    // virtual-key code

  CKey() = default;
  explicit CKey(LONG vk) : code(vk) {}

  bool IsDown() override;
  bool IsTriggered();
  bool IsRepeated(DWORD now);
};
