/*
 * Implements the painter of Canvas.h. Shape builders return a distance closure and a bounding box,
 * combinators wrap those closures, and paints map a pixel centre to a straight colour.
 * Canvas::Fill scans only a shape's box widened by the fringe and blends into premultiplied float
 * pixels. ToRgba8 turns those pixels into straight bytes and bleeds colour into clear pixels.
 */
#include "Canvas.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace mkimages {

namespace {

float Clamp01(float v) { return std::min(1.0f, std::max(0.0f, v)); }

Box Join(const Box& a, const Box& b) {
  return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

// If the boxes do not overlap, x1 < x0 or y1 < y0, and Fill then visits no pixel.
Box Meet(const Box& a, const Box& b) {
  return {std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
}

Box Widen(const Box& a, float d) { return {a.x0 - d, a.y0 - d, a.x1 + d, a.y1 + d}; }

// One pixel of anti-aliasing fringe around every shape's outline.
constexpr float kFringe = 1.0f;

std::uint8_t ToByte(float v) { return static_cast<std::uint8_t>(Clamp01(v) * 255.0f + 0.5f); }

}  // namespace

// 0x80FF0000 gives r=1, g=b=0 and a=128/255, with straight colour rather than premultiplied.
Rgba Argb(std::uint32_t argb) {
  return {((argb >> 16) & 0xFF) / 255.0f, ((argb >> 8) & 0xFF) / 255.0f, (argb & 0xFF) / 255.0f,
          ((argb >> 24) & 0xFF) / 255.0f};
}

Rgba Rgb(std::uint32_t rgb) { return Argb(0xFF000000u | rgb); }

Rgba Mix(const Rgba& a, const Rgba& b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

Rgba WithAlpha(Rgba c, float a) {
  c.a = a;
  return c;
}

// The target keeps c's alpha, so only the colour moves: Shade(c, -0.5) halves each colour channel.
Rgba Shade(const Rgba& c, float amount) {
  const Rgba target = amount >= 0 ? Rgba{1, 1, 1, c.a} : Rgba{0, 0, 0, c.a};
  return Mix(c, target, std::fabs(amount));
}

Shape Circle(float cx, float cy, float r) {
  return {[=](float x, float y) { return std::hypot(x - cx, y - cy) - r; }, {cx - r, cy - r, cx + r, cy + r}};
}

// r is capped at the half sizes, so a 10x4 rectangle with r=5 gets r=2 and semicircular ends. q is
// how far the point lies past the inner rectangle shrunk by r. Inside, the distance is the
// negative gap to the nearer side.
Shape RoundRect(float x0, float y0, float x1, float y1, float r) {
  const float cx = (x0 + x1) * 0.5f, cy = (y0 + y1) * 0.5f;
  const float hx = (x1 - x0) * 0.5f, hy = (y1 - y0) * 0.5f;
  r = std::min({r, hx, hy});
  return {[=](float x, float y) {
            const float qx = std::fabs(x - cx) - hx + r, qy = std::fabs(y - cy) - hy + r;
            const float outside = std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f));
            return outside + std::min(std::max(qx, qy), 0.0f) - r;
          },
          {x0, y0, x1, y1}};
}

Shape Rect(float x0, float y0, float x1, float y1) { return RoundRect(x0, y0, x1, y1, 0); }

// The projection is clamped to the segment, which gives round ends. The len2 floor keeps the
// division finite when a equals b, and the shape is then a circle of radius r.
Shape Capsule(float ax, float ay, float bx, float by, float r) {
  const float dx = bx - ax, dy = by - ay;
  const float len2 = std::max(dx * dx + dy * dy, 1e-12f);
  return {[=](float x, float y) {
            const float t = Clamp01(((x - ax) * dx + (y - ay) * dy) / len2);
            return std::hypot(x - ax - dx * t, y - ay - dy * t) - r;
          },
          {std::min(ax, bx) - r, std::min(ay, by) - r, std::max(ax, bx) + r, std::max(ay, by) + r}};
}

Shape Polygon(std::vector<float> xy) {
  const std::size_t n = xy.size() / 2;
  float area = 0;
  Box box{xy[0], xy[1], xy[0], xy[1]};
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t j = (i + 1) % n;
    area += xy[2 * i] * xy[2 * j + 1] - xy[2 * j] * xy[2 * i + 1];
    box = Join(box, {xy[2 * i], xy[2 * i + 1], xy[2 * i], xy[2 * i + 1]});
  }
  // Outward unit normals and offsets of each edge's line.
  std::vector<float> lines;
  // The winding sign from the shoelace sum above flips each normal so that it points away from the
  // interior.
  const float sense = area > 0 ? 1.0f : -1.0f;
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t j = (i + 1) % n;
    float nx = (xy[2 * j + 1] - xy[2 * i + 1]) * sense, ny = -(xy[2 * j] - xy[2 * i]) * sense;
    const float len = std::hypot(nx, ny);
    nx /= len;
    ny /= len;
    lines.insert(lines.end(), {nx, ny, nx * xy[2 * i] + ny * xy[2 * i + 1]});
  }
  // For a convex polygon the largest edge-line distance is negative exactly inside. Beyond a
  // corner it falls below the true distance, so corners stay sharp instead of rounding.
  return {[lines = std::move(lines)](float x, float y) {
            float d = -1e30f;
            for (std::size_t k = 0; k < lines.size(); k += 3) d = std::max(d, lines[k] * x + lines[k + 1] * y - lines[k + 2]);
            return d;
          },
          box};
}

// With rx=20 and ry=10, a point 2 px outside on the long axis gets d = (1.1-1)*10 = 1. The soft
// edge there is therefore about twice as wide.
Shape Ellipse(float cx, float cy, float rx, float ry) {
  const float m = std::min(rx, ry);
  return {[=](float x, float y) { return (std::hypot((x - cx) / rx, (y - cy) / ry) - 1.0f) * m; },
          {cx - rx, cy - ry, cx + rx, cy + ry}};
}

Shape Union(Shape a, Shape b) {
  const Box box = Join(a.bounds, b.bounds);
  return {[da = std::move(a.distance), db = std::move(b.distance)](float x, float y) {
            return std::min(da(x, y), db(x, y));
          },
          box};
}

Shape Intersect(Shape a, Shape b) {
  const Box box = Meet(a.bounds, b.bounds);
  return {[da = std::move(a.distance), db = std::move(b.distance)](float x, float y) {
            return std::max(da(x, y), db(x, y));
          },
          box};
}

// max(a, -b) keeps only the part of a outside b. The result lies within a, so a's box serves.
Shape Subtract(Shape a, Shape b) {
  const Box box = a.bounds;
  return {[da = std::move(a.distance), db = std::move(b.distance)](float x, float y) {
            return std::max(da(x, y), -db(x, y));
          },
          box};
}

// An outline of width 2 on a circle of radius 10 covers radii 9 to 11.
Shape Outline(Shape a, float w) {
  const Box box = Widen(a.bounds, w * 0.5f);
  return {[da = std::move(a.distance), h = w * 0.5f](float x, float y) { return std::fabs(da(x, y)) - h; }, box};
}

// The box grows only for d > 0, because a shrunk shape still fits the old box.
Shape Grow(Shape a, float d) {
  const Box box = Widen(a.bounds, std::max(d, 0.0f));
  return {[da = std::move(a.distance), d](float x, float y) { return da(x, y) - d; }, box};
}

Shape Move(Shape a, float dx, float dy) {
  const Box box{a.bounds.x0 + dx, a.bounds.y0 + dy, a.bounds.x1 + dx, a.bounds.y1 + dy};
  return {[da = std::move(a.distance), dx, dy](float x, float y) { return da(x - dx, y - dy); }, box};
}

Paint Solid(Rgba c) {
  return [c](float, float) { return c; };
}

Paint VerticalGradient(float y0, Rgba a, float y1, Rgba b) {
  return [=](float, float y) { return Mix(a, b, Clamp01((y - y0) / (y1 - y0))); };
}

Paint HorizontalGradient(float x0, Rgba a, float x1, Rgba b) {
  return [=](float x, float) { return Mix(a, b, Clamp01((x - x0) / (x1 - x0))); };
}

// Needs a non-empty list. With stops (0, black) and (10, white), y=5 gives t=0.5, mid grey.
// Outside the ends, the end colour holds.
Paint VerticalStops(std::vector<std::pair<float, Rgba>> stops) {
  return [stops = std::move(stops)](float, float y) {
    if (y <= stops.front().first) return stops.front().second;
    for (std::size_t i = 1; i < stops.size(); ++i) {
      if (y <= stops[i].first) {
        const float t = (y - stops[i - 1].first) / (stops[i].first - stops[i - 1].first);
        return Mix(stops[i - 1].second, stops[i].second, t);
      }
    }
    return stops.back().second;
  };
}

// Alpha falls quadratically, so at half the radius it is a quarter of c.a.
Paint Glow(float cx, float cy, float r, Rgba c) {
  return [=](float x, float y) {
    const float t = Clamp01(1.0f - std::hypot(x - cx, y - cy) / r);
    return WithAlpha(c, c.a * t * t);
  };
}

Canvas::Canvas(int width, int height)
    : width_(width), height_(height), px_(static_cast<std::size_t>(width) * height * 4, 0.0f) {}

// Source-over onto premultiplied pixels, with alpha = c.a times coverage. Opaque red at coverage
// 0.5 over a clear pixel gives (0.5, 0, 0, 0.5). There is no bounds check, so callers keep x and y
// inside.
void Canvas::Blend(int x, int y, const Rgba& c, float coverage) {
  const float a = Clamp01(c.a) * coverage;
  if (a <= 0) return;
  float* p = &px_[(static_cast<std::size_t>(y) * width_ + x) * 4];
  const float keep = 1.0f - a;
  p[0] = c.r * a + p[0] * keep;
  p[1] = c.g * a + p[1] * keep;
  p[2] = c.b * a + p[2] * keep;
  p[3] = a + p[3] * keep;
}

void Canvas::Fill(const Paint& paint) {
  for (int y = 0; y < height_; ++y) {
    for (int x = 0; x < width_; ++x) Blend(x, y, paint(x + 0.5f, y + 0.5f), 1.0f);
  }
}

void Canvas::Clear(Rgba c) {
  const float a = Clamp01(c.a);
  const float premultiplied[4] = {c.r * a, c.g * a, c.b * a, a};
  for (std::size_t i = 0; i < px_.size(); ++i) px_[i] = premultiplied[i % 4];
}

// Coverage ramps across one pixel. A centre at distance 0 gets 0.5, at -0.5 or deeper it gets 1,
// and at +0.5 or beyond it gets 0.
void Canvas::Fill(const Shape& shape, const Paint& paint) {
  const Box b = Widen(shape.bounds, kFringe);
  const int x0 = std::max(0, static_cast<int>(std::floor(b.x0)));
  const int y0 = std::max(0, static_cast<int>(std::floor(b.y0)));
  const int x1 = std::min(width_, static_cast<int>(std::ceil(b.x1)));
  const int y1 = std::min(height_, static_cast<int>(std::ceil(b.y1)));
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      const float cx = x + 0.5f, cy = y + 0.5f;
      const float coverage = Clamp01(0.5f - shape.distance(cx, cy));
      if (coverage > 0) Blend(x, y, paint(cx, cy), coverage);
    }
  }
}

void Canvas::Dot(int x, int y, Rgba c) {
  if (x >= 0 && y >= 0 && x < width_ && y < height_) Blend(x, y, c, 1.0f);
}

// Premultiplied (0.25, 0, 0, 0.5) becomes straight r = 0.5, which is byte 128. Zero alpha gives
// colour 0.
std::vector<std::uint8_t> Canvas::ToRgba8() const {
  const std::size_t n = static_cast<std::size_t>(width_) * height_;
  std::vector<std::uint8_t> out(n * 4);
  for (std::size_t i = 0; i < n; ++i) {
    const float* p = &px_[i * 4];
    const float a = Clamp01(p[3]);
    for (int c = 0; c < 3; ++c) out[i * 4 + c] = a > 0 ? ToByte(p[c] / a) : 0;
    out[i * 4 + 3] = ToByte(a);
  }
  bool anyClear = false;
  for (std::size_t i = 0; i < n && !anyClear; ++i) anyClear = out[i * 4 + 3] == 0;
  if (!anyClear) return out;
  // Bleed colour outwards into the transparent pixels, a ring per pass.
  std::vector<std::uint8_t> next = out;
  // Runs up to four passes. Neighbours are read from out and written to next, so each pass adds
  // one ring. A bled pixel no longer counts as clear-and-black, so it is not refilled and feeds
  // later passes while keeping alpha 0.
  for (int pass = 0; pass < 4; ++pass) {
    bool changed = false;
    for (int y = 0; y < height_; ++y) {
      for (int x = 0; x < width_; ++x) {
        const std::size_t i = static_cast<std::size_t>(y) * width_ + x;
        if (out[i * 4 + 3] != 0 || (out[i * 4] | out[i * 4 + 1] | out[i * 4 + 2]) != 0) continue;
        int sum[3] = {0, 0, 0}, count = 0;
        for (int dy = -1; dy <= 1; ++dy) {
          for (int dx = -1; dx <= 1; ++dx) {
            const int nx = x + dx, ny = y + dy;
            if (nx < 0 || ny < 0 || nx >= width_ || ny >= height_) continue;
            const std::uint8_t* q = &out[(static_cast<std::size_t>(ny) * width_ + nx) * 4];
            if (q[3] == 0 && (q[0] | q[1] | q[2]) == 0) continue;
            for (int c = 0; c < 3; ++c) sum[c] += q[c];
            ++count;
          }
        }
        if (count == 0) continue;
        // Rounded mean: neighbours 255 and 0 give (255 + 1) / 2 = 128.
        for (int c = 0; c < 3; ++c) next[i * 4 + c] = static_cast<std::uint8_t>((sum[c] + count / 2) / count);
        changed = true;
      }
    }
    if (!changed) break;
    out = next;
  }
  return out;
}

}  // namespace mkimages
