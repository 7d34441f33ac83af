// Aliased scan conversion for the GDI layer: filling contours by the
// even-odd or non-zero rule and stroking them with a round pen.
#pragma once

#include <cstdint>
#include <vector>

#include "GdiFont.h"

namespace gdi {

// Half-open pixel rectangle [left, right) x [top, bottom).
struct Clip {
  int left;
  int top;
  int right;
  int bottom;
  bool Empty() const { return left >= right || top >= bottom; }
};

// Receives runs of pixels [x0, x1) on row y, already clipped.
class SpanSink {
 public:
  virtual ~SpanSink() = default;
  virtual void Span(int y, int x0, int x1) = 0;
};

// Pixel (x, y) is inside when the point (x + offset, y + offset) is: 0.5
// samples pixel centres, 0 the pixel's corner (GDI's rule for figures on
// whole-pixel points, which leaves the right and bottom edges out).
void FillContours(const std::vector<Contour>& contours, double offset, bool evenOdd, const Clip& clip,
                  SpanSink& sink);

// Outlines each closed contour; its points are rounded to whole pixels. A
// width of 0 or 1 gives one-pixel lines, wider pens a round tip.
void StrokeContours(const std::vector<Contour>& contours, int width, const Clip& clip, SpanSink& sink);

}  // namespace gdi
