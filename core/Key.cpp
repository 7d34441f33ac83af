/*
 * Polls one key's live state and derives a once-per-press trigger and a repeat that fires at most
 * once per 100 ms while held.
 */
#include "Key.h"

#include "Input.h"

bool CKey::IsDown() { return GetAsyncKeyState(code) < 0; }

bool CKey::IsTriggered() {
  if (!IsDown()) {
    flags &= ~1u;
    return false;
  }
  if (flags & 1u) return false;
  flags |= 1u;
  return true;
}

bool CKey::IsRepeated(DWORD now) {
  if (!IsDown()) {
    stamp = 0;
    return false;
  }
  if (static_cast<DWORD>(now - stamp) > 99) {
    stamp = now;
    return true;
  }
  return false;
}
