/*
 * Keeps a 256-entry table of keys and buttons that are down, with a shared table and drain-only
 * tables. GetAsyncKeyState reads the shared table on any thread, and the drain writes it through
 * Store. KeyEvent records the drain's events and holds back the release of a key pressed in the
 * same drain. StartKeyDrain must run before each drain: it snapshots what the last frame saw and
 * only then applies the held releases.
 */
#include "Input.h"

#include <array>
#include <atomic>

namespace {
// Atomic per key, because polling reads it while the drain writes it.
std::array<std::atomic<bool>, 256> g_down{};
// Only the thread that drains the events touches these.
std::array<bool, 256> g_pressedInDrain{};
std::array<bool, 256> g_releaseHeld{};
// What the last frame saw: the table as the last drain left it.
std::array<bool, 256> g_seenByLastFrame{};
bool g_drainTookPress = false;

// The combined key stays down while either side is down. Releasing the left Shift with the right
// one held keeps VK_SHIFT down.
void Recombine(int combined, int left, int right) {
  g_down[combined].store(g_down[left].load() || g_down[right].load());
}

void Store(int vk, bool down) {
  g_down[vk].store(down);
  switch (vk) {
    case VK_LSHIFT: case VK_RSHIFT: Recombine(VK_SHIFT, VK_LSHIFT, VK_RSHIFT); break;
    case VK_LCONTROL: case VK_RCONTROL: Recombine(VK_CONTROL, VK_LCONTROL, VK_RCONTROL); break;
    case VK_LMENU: case VK_RMENU: Recombine(VK_MENU, VK_LMENU, VK_RMENU); break;
    default: break;
  }
}

// Excludes 0, which WaitsForNextDrain takes to mean no key.
bool InTable(int vk) { return vk > 0 && vk < 256; }

// Down as of the events taken so far, a held-back release counted.
bool ReallyDown(int vk) { return g_down[vk].load() && !g_releaseHeld[vk]; }
}  // namespace

SHORT GetAsyncKeyState(int vk) {
  if (vk < 0 || vk >= 256) return 0;
  return g_down[vk].load() ? static_cast<SHORT>(0x8000) : 0;
}

namespace plat {
void SetKeyDown(int vk, bool down) {
  if (vk < 0 || vk >= 256) return;
  g_releaseHeld[vk] = false;
  Store(vk, down);
}

void ReleaseAllKeys() {
  for (auto& k : g_down) k.store(false);
  g_pressedInDrain.fill(false);
  g_releaseHeld.fill(false);
}

void KeyEvent(int vk, bool down) {
  if (vk < 0 || vk >= 256) return;
  if (down) {
    // A repeat changes nothing. A key whose release is held counts as up, so a second press in the
    // same drain registers again.
    if (ReallyDown(vk)) return;
    g_drainTookPress = true;
    g_pressedInDrain[vk] = true;
    g_releaseHeld[vk] = false;
    Store(vk, true);
  } else if (g_pressedInDrain[vk]) {
    g_releaseHeld[vk] = true;
  } else {
    Store(vk, false);
  }
}

bool WaitsForNextDrain(int pressed, int released) {
  if (InTable(released) && g_pressedInDrain[released]) return false;  // a tap's own release
  if (g_drainTookPress) return true;
  // The last frame saw this key down and it is now up, so its new press waits until a frame has
  // seen it up.
  return InTable(pressed) && !ReallyDown(pressed) && g_seenByLastFrame[pressed];
}

bool DrainTookPress() { return g_drainTookPress; }

// Snapshotting before applying the held releases lets the last frame's record show a tapped key as
// down.
void StartKeyDrain() {
  g_drainTookPress = false;
  for (int vk = 0; vk < 256; ++vk) {
    g_seenByLastFrame[vk] = g_down[vk].load();
    g_pressedInDrain[vk] = false;
    if (g_releaseHeld[vk]) {
      g_releaseHeld[vk] = false;
      Store(vk, false);
    }
  }
}
}  // namespace plat
