// Objects whose textures live in video memory and must be rebuilt after a
// device reset: invalidated before it, restored after it.
#pragma once

class CRestore {
 public:
  virtual ~CRestore() = default;
  virtual bool Restore() = 0;
  virtual bool Invalidate() = 0;
};
