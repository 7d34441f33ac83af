// The message window's state: where the player has moved it, its drag with
// the middle button, the hidden-window view and its zoom, and its opacity.
#pragma once

#include "FloatPoint.h"
#include "SettingsRecord.h"

struct MessageWindow {
  // Offset of the window image from its script position. The layout follows
  // the live one; the committed one catches up when a move or drag ends.
  FloatPoint windowOffset;
  FloatPoint windowOffsetLive;
  bool messageWindowDrag = false;
  // The cursor when the drag began.
  FloatPoint dragAnchor;
  // Hidden, the picture below the window is shown magnified by `zoom`.
  bool windowHidden = false;
  float zoom = 1.0f;
  // Alpha factor of the window image.
  float windowOpacity = kDefaultWindowOpacity;
};
