// The options panel's commands as the game scene runs them: the buttons'
// (play list, Reset, screen filters) and the sliders', and the window
// resize they share.
#pragma once

#include "PanelSliders.h"
#include "PanelState.h"
#include "Title.h"

// What the enabling rules need to know of the scene, the device and the
// window.
PanelContext MakePanelContext(const CTitle& title);

// The handlers of the pending command bits, in their order; each bit is
// tested as the walk reaches it, so a handler that clears the bits ends
// the walk.
void RunOptionsPanelCommands(CTitle& title, FloatPoint cursor, float scale, DWORD now);

// Resizes the window to ClientWidth x ClientHeight. When that fails the
// sizes are read back from the window, so the scale and the size sliders
// describe the window that is really there.
void ResizeToClientSize(OptionsPanel& panel);

// The usable desktop size, asked of the window system on every call.
FullScreenSize AskFullScreenSize();

// A play-list row for `block` under a label of its first characters, as
// "＋" adds one and start-up rebuilds the saved list. Running out of memory
// empties the list instead (as Clear does) and answers false; a number that
// names no block adds nothing.
bool AddPlayListEntry(CTitle& title, std::int32_t block);
// "＋": the current block joins the play list.
void AddCurrentBlockToPlayList(CTitle& title);
