// A small software painter for the demo game's generated pictures.
//
// Shapes are signed distance functions in pixel units (negative inside), so
// every edge is anti-aliased by the same rule: a pixel is covered by
// 0.5 - distance at its centre, clamped to 0..1. The canvas keeps
// premultiplied colour in floats and hands out straight 8-bit RGBA.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace mkimages {

struct Rgba {
  float r = 0, g = 0, b = 0, a = 1;
};

// 0xAARRGGBB, the way the player writes colours.
Rgba Argb(std::uint32_t argb);
// 0xRRGGBB, opaque.
Rgba Rgb(std::uint32_t rgb);
Rgba Mix(const Rgba& a, const Rgba& b, float t);
Rgba WithAlpha(Rgba c, float a);
// Brighter (amount > 0, towards white) or darker (amount < 0, towards black).
Rgba Shade(const Rgba& c, float amount);

// Pixel rectangle [x0, x1) x [y0, y1) that holds everything a shape covers.
struct Box {
  float x0, y0, x1, y1;
};

struct Shape {
  std::function<float(float, float)> distance;
  Box bounds;
};

Shape Circle(float cx, float cy, float r);
// Rectangle (x0, y0)-(x1, y1) with corner radius r.
Shape RoundRect(float x0, float y0, float x1, float y1, float r);
Shape Rect(float x0, float y0, float x1, float y1);
// Segment from a to b with round ends, half thickness r.
Shape Capsule(float ax, float ay, float bx, float by, float r);
// Convex polygon, corners in either winding.
Shape Polygon(std::vector<float> xy);
// Ellipse with centre and radii (an approximate distance, fine for edges).
Shape Ellipse(float cx, float cy, float rx, float ry);

Shape Union(Shape a, Shape b);
Shape Intersect(Shape a, Shape b);
Shape Subtract(Shape a, Shape b);
// The band of width w centred on a's edge.
Shape Outline(Shape a, float w);
// a grown (d > 0) or shrunk (d < 0) by d pixels.
Shape Grow(Shape a, float d);
Shape Move(Shape a, float dx, float dy);

using Paint = std::function<Rgba(float, float)>;
Paint Solid(Rgba c);
// Linear gradient from colour a at y0 to colour b at y1 (clamped outside).
Paint VerticalGradient(float y0, Rgba a, float y1, Rgba b);
Paint HorizontalGradient(float x0, Rgba a, float x1, Rgba b);
// Gradient through several stops (positions ascending) along y.
Paint VerticalStops(std::vector<std::pair<float, Rgba>> stops);
// Radial falloff: c at the centre fading to transparent at radius r.
Paint Glow(float cx, float cy, float r, Rgba c);

class Canvas {
 public:
  Canvas(int width, int height);

  int Width() const { return width_; }
  int Height() const { return height_; }

  // Every pixel: paint over what is there.
  void Fill(const Paint& paint);
  // Every pixel becomes c, whatever was there.
  void Clear(Rgba c);
  void Fill(const Shape& shape, const Paint& paint);
  void Fill(const Shape& shape, Rgba c) { Fill(shape, Solid(c)); }
  // Paints one pixel of full coverage.
  void Dot(int x, int y, Rgba c);

  // Straight RGBA bytes, rows top to bottom. Fully transparent pixels take
  // the colour of the nearest painted pixel (within a few pixels), so that
  // filtering across a shape's edge does not pull in black.
  std::vector<std::uint8_t> ToRgba8() const;

 private:
  void Blend(int x, int y, const Rgba& c, float coverage);

  int width_, height_;
  std::vector<float> px_;  // premultiplied r, g, b, a
};

}  // namespace mkimages
