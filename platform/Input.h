// Keyboard and mouse-button state polled by virtual-key code. The window
// layer fills the table from its events; tests set it directly.
//
// The game polls between two drains of the events, and each frame must see
// the keys, the buttons and the pointer as they were at one moment of the
// events, every press in it as a press. So a press fixes its drain's
// moment: after it, the drain takes only the releases of keys pressed in it,
// held back until the next drain starts so that a tap (a press and its
// release in one drain) is still seen; every other event waits for the next
// drain. And a press of a key the last frame saw down waits until a frame
// has seen it up, or the second of two taps would be none to the game.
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
// A key or button event of the drain under way. A press of a key that is
// up fixes the drain's moment; a press of a key already down (a repeat)
// changes nothing.
void KeyEvent(int vk, bool down);
// A new drain starts: releases held back from the last one take effect.
void StartKeyDrain();
// Whether an event must wait for the next drain. `pressed` is the key or
// button the event presses and `released` the one it releases, 0 when none.
bool WaitsForNextDrain(int pressed, int released);
// Whether the drain under way, or the last one, took a press: its frame sees
// the moment of that press.
bool DrainTookPress();
}  // namespace plat
