// The message window's state: where the player has moved it, its drag with
// the middle button, the hidden-window view and its zoom, and its opacity.
#pragma once

#include <algorithm>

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

  static constexpr float kZoomStep = 0.25f;
  static constexpr float kZoomMax = 8.0f;
  static constexpr float kZoomMin = 1.0f;

  void BeginDrag(FloatPoint cursor) {
    messageWindowDrag = true;
    dragAnchor = cursor;
  }
  // The window stays where the drag left it.
  void EndDrag() {
    messageWindowDrag = false;
    CommitOffset();
  }
  void CommitOffset() { windowOffset = windowOffsetLive; }
  // One step of the hidden-window view's magnification, within its range.
  void ZoomIn() {
    if (zoom < kZoomMax) zoom = std::min(zoom + kZoomStep, kZoomMax);
  }
  void ZoomOut() {
    if (zoom > kZoomMin) zoom = std::max(zoom - kZoomStep, kZoomMin);
  }
  // The window back, unmagnified.
  void Show() {
    zoom = kZoomMin;
    windowHidden = false;
  }
};
