/*
 * Turns contours into clipped pixel runs for a SpanSink. FillContours builds an edge table from
 * every contour, sorts it by top edge, and sweeps the rows. On each row it keeps the edges that
 * span the sample line and pairs their sorted crossings by the chosen rule. StrokeContours rounds
 * each point and walks the closing segments with a Pen, which stamps a dot or a precomputed round
 * tip at each Bresenham step.
 */
#include "GdiRaster.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace gdi {
namespace {

struct Edge {
  double top;     // first y the edge covers (inclusive)
  double bottom;  // exclusive
  double xAtTop;
  double slope;  // dx / dy
  int dir;       // +1 downward, -1 upward
};

struct Crossing {
  double x;
  int dir;
};

}  // namespace

void FillContours(const std::vector<Contour>& contours, double offset, bool evenOdd, const Clip& clip,
                  SpanSink& sink) {
  if (clip.Empty()) return;
  std::vector<Edge> edges;
  for (const Contour& c : contours) {
    size_t n = c.size();
    if (n < 2) continue;
    for (size_t i = 0; i < n; ++i) {
      // The modulo pairs the last point with the first, so each contour is closed without
      // repeating its start point.
      PointF a = c[i], b = c[(i + 1) % n];
      // A horizontal edge never crosses a row's sample line, and it would divide by zero in the
      // slope, so it adds nothing.
      if (a.y == b.y) continue;
      Edge e;
      e.dir = b.y > a.y ? 1 : -1;
      if (e.dir < 0) std::swap(a, b);
      e.top = a.y;
      e.bottom = b.y;
      e.xAtTop = a.x;
      e.slope = (b.x - a.x) / (b.y - a.y);
      edges.push_back(e);
    }
  }
  if (edges.empty()) return;
  // Sorting by top lets the sweep admit edges with one forward cursor (next) instead of rescanning
  // every edge on each row.
  std::sort(edges.begin(), edges.end(), [](const Edge& l, const Edge& r) { return l.top < r.top; });
  double minY = edges.front().top, maxY = minY;
  for (const Edge& e : edges) maxY = std::max(maxY, e.bottom);
  // Rows run while the sample line y + offset lies in [minY, maxY): with offset 0.5 and minY 2.3,
  // ceil(1.8) = 2, and row 2 samples at 2.5.
  int y0 = std::max(clip.top, static_cast<int>(std::ceil(minY - offset)));
  int y1 = std::min(clip.bottom, static_cast<int>(std::ceil(maxY - offset)));

  std::vector<const Edge*> active;
  std::vector<Crossing> xs;
  size_t next = 0;
  for (int y = y0; y < y1; ++y) {
    double sy = y + offset;
    while (next < edges.size() && edges[next].top <= sy) active.push_back(&edges[next++]);
    // Edges are half-open, so one that ends exactly on sy leaves as the next one starting there
    // enters, and a shared vertex counts once.
    active.erase(std::remove_if(active.begin(), active.end(), [sy](const Edge* e) { return e->bottom <= sy; }),
                 active.end());
    xs.clear();
    for (const Edge* e : active) {
      if (e->top <= sy) xs.push_back({e->xAtTop + (sy - e->top) * e->slope, e->dir});
    }
    std::sort(xs.begin(), xs.end(), [](const Crossing& l, const Crossing& r) { return l.x < r.x; });
    auto emit = [&](double xa, double xb) {
      // Pixel x is covered when xa <= x + offset < xb: with xa 3.2 and offset 0.5, ceil(2.7) = 3,
      // and pixel 3's centre at 3.5 is the first inside.
      int from = std::max(clip.left, static_cast<int>(std::ceil(xa - offset)));
      int to = std::min(clip.right, static_cast<int>(std::ceil(xb - offset)));
      if (from < to) sink.Span(y, from, to);
    };
    if (evenOdd) {
      for (size_t k = 0; k + 1 < xs.size(); k += 2) emit(xs[k].x, xs[k + 1].x);
    } else {
      int winding = 0;
      double start = 0;
      for (const Crossing& c : xs) {
        int before = winding;
        winding += c.dir;
        // A run opens where the winding leaves zero and closes where it returns, so overlapping
        // same-direction contours fill as one.
        if (before == 0 && winding != 0) start = c.x;
        if (before != 0 && winding == 0) emit(start, c.x);
      }
    }
  }
}

namespace {

class Pen {
 public:
  Pen(int width, const Clip& clip, SpanSink& sink) : clip_(clip), sink_(sink) {
    // Width 0 or 1 leaves tip_ empty, which Plot takes as a single pixel.
    if (width <= 1) return;
    // Offsets of a round tip of the given diameter, as one run per row.
    double r = width / 2.0;
    // For width 4: lo is -2, hi is 1, the centre c is -0.5 and r is 2. Row -2 keeps dx -1..0 (run
    // {-2, -1, 1}), and row -1 keeps all of -2..1.
    int lo = -(width / 2), hi = lo + width - 1;
    double c = (lo + hi) / 2.0;
    for (int dy = lo; dy <= hi; ++dy) {
      int first = 1, last = 0;
      for (int dx = lo; dx <= hi; ++dx) {
        double ex = dx - c, ey = dy - c;
        if (ex * ex + ey * ey <= r * r) {
          if (first > last) first = dx;
          last = dx;
        }
      }
      if (first <= last) tip_.push_back({dy, first, last + 1});
    }
  }

  void Plot(int x, int y) {
    if (tip_.empty()) {
      if (x >= clip_.left && x < clip_.right && y >= clip_.top && y < clip_.bottom) sink_.Span(y, x, x + 1);
      return;
    }
    for (const Run& run : tip_) {
      int yy = y + run.dy;
      if (yy < clip_.top || yy >= clip_.bottom) continue;
      int a = std::max(clip_.left, x + run.x0), b = std::min(clip_.right, x + run.x1);
      if (a < b) sink_.Span(yy, a, b);
    }
  }

  // Bresenham: one pixel per step along the major axis, both ends drawn.
  void Line(int x0, int y0, int x1, int y1) {
    int dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
    int dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
    // err carries the error for both axes at once (dy is negative); when e2 passes both tests, the
    // step is diagonal.
    int err = dx + dy;
    for (;;) {
      Plot(x0, y0);
      if (x0 == x1 && y0 == y1) break;
      int e2 = 2 * err;
      if (e2 >= dy) {
        err += dy;
        x0 += sx;
      }
      if (e2 <= dx) {
        err += dx;
        y0 += sy;
      }
    }
  }

 private:
  struct Run {
    int dy;
    int x0;
    int x1;
  };
  Clip clip_;
  SpanSink& sink_;
  std::vector<Run> tip_;
};

}  // namespace

void StrokeContours(const std::vector<Contour>& contours, int width, const Clip& clip, SpanSink& sink) {
  if (clip.Empty()) return;
  Pen pen(width, clip, sink);
  for (const Contour& c : contours) {
    size_t n = c.size();
    if (n == 0) continue;
    for (size_t i = 0; i < n; ++i) {
      const PointF& a = c[i];
      const PointF& b = c[(i + 1) % n];
      // A one-point contour draws from the point to itself, which is a single stamp. Both of its
      // segments stamp a shared vertex, so the sink can get overlapping runs.
      pen.Line(static_cast<int>(std::lround(a.x)), static_cast<int>(std::lround(a.y)),
               static_cast<int>(std::lround(b.x)), static_cast<int>(std::lround(b.y)));
    }
  }
}

}  // namespace gdi
