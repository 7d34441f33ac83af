#include "Input.h"

#include <array>
#include <atomic>

namespace {
std::array<std::atomic<bool>, 256> g_down{};
// Only the thread that drains the events touches these.
std::array<bool, 256> g_pressedInDrain{};
std::array<bool, 256> g_releaseHeld{};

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
    g_pressedInDrain[vk] = true;
    g_releaseHeld[vk] = false;
    Store(vk, true);
  } else if (g_pressedInDrain[vk]) {
    g_releaseHeld[vk] = true;
  } else {
    Store(vk, false);
  }
}

bool PressWaitsForNextDrain(int vk) {
  if (vk <= 0 || vk >= 256) return false;
  // The same key tapped twice in one drain stays one tap, as before.
  for (int other = 0; other < 256; ++other) {
    if (other != vk && g_releaseHeld[other]) return true;
  }
  return false;
}

void StartKeyDrain() {
  for (int vk = 0; vk < 256; ++vk) {
    g_pressedInDrain[vk] = false;
    if (g_releaseHeld[vk]) {
      g_releaseHeld[vk] = false;
      Store(vk, false);
    }
  }
}
}  // namespace plat
