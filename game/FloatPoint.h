// A point or offset in pixels, as the scene's records keep cursors and
// anchors.
#pragma once

struct FloatPoint {
  float x = 0.0f;
  float y = 0.0f;
};
