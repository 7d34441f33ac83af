// Keyboard and mouse-button state polled by virtual-key code. The window
// layer fills the table from its events; tests set it directly.
//
// The game polls between two drains of the events, so a press and its
// release that arrive in one drain (a touchpad tap, a fast click) would
// never be seen: from events, such a key stays down until the next drain
// starts, and its release takes effect then. Held back like that, a tapped
// key would be seen down together with a key pressed after it in the same
// drain (Alt tapped, then F4: Alt+F4), so the window layer ends a drain
// before such a press and hands it to the next one.
#pragma once

#include "WinTypes.h"

constexpr int VK_LBUTTON = 0x01;
constexpr int VK_RBUTTON = 0x02;
constexpr int VK_MBUTTON = 0x04;
constexpr int VK_BACK = 0x08;
constexpr int VK_TAB = 0x09;
constexpr int VK_RETURN = 0x0D;
constexpr int VK_SHIFT = 0x10;
constexpr int VK_CONTROL = 0x11;
constexpr int VK_MENU = 0x12;
constexpr int VK_ESCAPE = 0x1B;
constexpr int VK_SPACE = 0x20;
constexpr int VK_PRIOR = 0x21;
constexpr int VK_NEXT = 0x22;
constexpr int VK_END = 0x23;
constexpr int VK_HOME = 0x24;
constexpr int VK_LEFT = 0x25;
constexpr int VK_UP = 0x26;
constexpr int VK_RIGHT = 0x27;
constexpr int VK_DOWN = 0x28;
constexpr int VK_DELETE = 0x2E;
constexpr int VK_F1 = 0x70;
constexpr int VK_F2 = 0x71;
constexpr int VK_F3 = 0x72;
constexpr int VK_F4 = 0x73;
constexpr int VK_F5 = 0x74;
constexpr int VK_F6 = 0x75;
constexpr int VK_F7 = 0x76;
constexpr int VK_F8 = 0x77;
constexpr int VK_F9 = 0x78;
constexpr int VK_F10 = 0x79;
constexpr int VK_F11 = 0x7A;
constexpr int VK_F12 = 0x7B;
constexpr int VK_LSHIFT = 0xA0;
constexpr int VK_RSHIFT = 0xA1;
constexpr int VK_LCONTROL = 0xA2;
constexpr int VK_RCONTROL = 0xA3;
constexpr int VK_LMENU = 0xA4;
constexpr int VK_RMENU = 0xA5;

// Negative (most significant bit set) while the key is down.
SHORT GetAsyncKeyState(int vk);

namespace plat {
// Records a key or button as down or up. Setting a side-specific modifier
// (VK_LCONTROL, VK_RSHIFT, ...) also updates the combined one.
// Takes effect at once, whatever came before.
void SetKeyDown(int vk, bool down);
void ReleaseAllKeys();
// A key or button event of the drain under way.
void KeyEvent(int vk, bool down);
// A new drain starts: releases held back from the last one take effect.
void StartKeyDrain();
// Whether a press of `vk` now would be seen down together with a key
// released earlier in this drain: that press belongs to the next drain.
bool PressWaitsForNextDrain(int vk);
}  // namespace plat
