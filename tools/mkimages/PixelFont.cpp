/*
 * Turns upper-case text into one drawable shape from a 5 x 7 bitmap font. TextShape looks up each
 * character, records every lit cell as a square of `cell` pixels, and returns a signed-distance
 * function over the union of those slightly enlarged, rounded squares, with the text's box.
 * TextWidth uses the same six-cell advance, so callers can centre text before placing it.
 */
#include "PixelFont.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <vector>

namespace mkimages {

namespace {

struct Glyph {
  char c;
  std::array<const char*, 7> rows;
};

// Lookup is by exact character, so lower-case letters have no glyph; the space has no lit cell and
// draws nothing, but it still takes its width.
constexpr Glyph kGlyphs[] = {
    {'A', {".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {'B', {"####.", "#...#", "#...#", "####.", "#...#", "#...#", "####."}},
    {'C', {".###.", "#...#", "#....", "#....", "#....", "#...#", ".###."}},
    {'D', {"####.", "#...#", "#...#", "#...#", "#...#", "#...#", "####."}},
    {'E', {"#####", "#....", "#....", "####.", "#....", "#....", "#####"}},
    {'F', {"#####", "#....", "#....", "####.", "#....", "#....", "#...."}},
    {'G', {".###.", "#...#", "#....", "#.###", "#...#", "#...#", ".####"}},
    {'H', {"#...#", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {'I', {".###.", "..#..", "..#..", "..#..", "..#..", "..#..", ".###."}},
    {'J', {"..###", "...#.", "...#.", "...#.", "...#.", "#..#.", ".##.."}},
    {'K', {"#...#", "#..#.", "#.#..", "##...", "#.#..", "#..#.", "#...#"}},
    {'L', {"#....", "#....", "#....", "#....", "#....", "#....", "#####"}},
    {'M', {"#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#"}},
    {'N', {"#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#", "#...#"}},
    {'O', {".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {'P', {"####.", "#...#", "#...#", "####.", "#....", "#....", "#...."}},
    {'Q', {".###.", "#...#", "#...#", "#...#", "#.#.#", "#..#.", ".##.#"}},
    {'R', {"####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"}},
    {'S', {".####", "#....", "#....", ".###.", "....#", "....#", "####."}},
    {'T', {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."}},
    {'U', {"#...#", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {'V', {"#...#", "#...#", "#...#", "#...#", "#...#", ".#.#.", "..#.."}},
    {'W', {"#...#", "#...#", "#...#", "#.#.#", "#.#.#", "#.#.#", ".#.#."}},
    {'X', {"#...#", "#...#", ".#.#.", "..#..", ".#.#.", "#...#", "#...#"}},
    {'Y', {"#...#", "#...#", ".#.#.", "..#..", "..#..", "..#..", "..#.."}},
    {'Z', {"#####", "....#", "...#.", "..#..", ".#...", "#....", "#####"}},
    {'0', {".###.", "#...#", "#..##", "#.#.#", "##..#", "#...#", ".###."}},
    {'1', {"..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###."}},
    {'2', {".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####"}},
    {'3', {"#####", "...#.", "..#..", "...#.", "....#", "#...#", ".###."}},
    {'4', {"...#.", "..##.", ".#.#.", "#..#.", "#####", "...#.", "...#."}},
    {'5', {"#####", "#....", "####.", "....#", "....#", "#...#", ".###."}},
    {'6', {"..##.", ".#...", "#....", "####.", "#...#", "#...#", ".###."}},
    {'7', {"#####", "....#", "...#.", "..#..", ".#...", ".#...", ".#..."}},
    {'8', {".###.", "#...#", "#...#", ".###.", "#...#", "#...#", ".###."}},
    {'9', {".###.", "#...#", "#...#", ".####", "....#", "...#.", ".##.."}},
    {' ', {".....", ".....", ".....", ".....", ".....", ".....", "....."}},
    {'?', {".###.", "#...#", "....#", "...#.", "..#..", ".....", "..#.."}},
};

const Glyph* Find(char c) {
  for (const Glyph& g : kGlyphs) {
    if (g.c == c) return &g;
  }
  return nullptr;
}

// Builds MissingGlyph's message. Printable ASCII is shown quoted and any other byte as \x and two
// hex digits. Both forms fit the eight-byte buffer with their terminator.
std::string Describe(std::string_view text, char letter) {
  const unsigned char u = static_cast<unsigned char>(letter);
  char shown[8];
  if (u >= 0x20 && u < 0x7F) {
    std::snprintf(shown, sizeof shown, "'%c'", letter);
  } else {
    std::snprintf(shown, sizeof shown, "\\x%02X", u);
  }
  return "the pixel font has no " + std::string(shown) + " (in \"" + std::string(text) + "\")";
}

}  // namespace

MissingGlyph::MissingGlyph(std::string_view text, char letter)
    : std::runtime_error(Describe(text, letter)), text_(text), letter_(letter) {}

bool HasGlyph(char c) { return Find(c) != nullptr; }

// Each letter advances six cells, five of glyph and one of gap, and the last gap is dropped. For
// "AB" at cell 2 this gives (2 * 6 - 1) * 2 = 22. Empty text is 0 wide, not -cell.
float TextWidth(std::string_view text, float cell) {
  return text.empty() ? 0.0f : (static_cast<float>(text.size()) * 6.0f - 1.0f) * cell;
}

Shape TextShape(std::string_view text, float x, float y, float cell) {
  struct Cell {
    float x0, y0;
  };
  std::vector<Cell> cells;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const Glyph* g = Find(text[i]);
    // This is checked before any of the character's cells are added, so a text with an unknown
    // character yields no shape at all.
    if (!g) throw MissingGlyph(text, text[i]);
    for (int row = 0; row < 7; ++row) {
      for (int col = 0; col < 5; ++col) {
        // Letter i starts 6 * i cells right of x. With cell 10, a lit cell in column 2 of the
        // third letter has its left edge at x + (12 + 2) * 10 = x + 140.
        if (g->rows[row][col] == '#') cells.push_back({x + (static_cast<float>(i) * 6 + col) * cell, y + row * cell});
      }
    }
  }
  // Cells overlap their neighbours by as much as their corners are rounded,
  // so strokes are solid and the rounding only shows at outer corners.
  const float pad = cell * 0.15f, radius = pad;
  Box bounds{x, y, x + TextWidth(text, cell), y + 7 * cell};
  // The closure owns the cell list, so the shape outlives this call; every evaluation walks all
  // lit cells.
  return {[cells = std::move(cells), cell, pad, radius](float px, float py) {
            // The distance starts far outside, which is what an empty or all-space text returns at
            // every point.
            float d = 1e30f;
            const float h = cell * 0.5f + pad;
            for (const Cell& c : cells) {
              // This is a rounded-box distance: half-size h = cell / 2 + pad and corner radius
              // pad. With cell 10 (pad 1.5, h 6.5), a cell centre gives qx = qy = -5 and a
              // distance of -5 - 1.5 = -6.5, which is 6.5 inside the edge. The minimum over all
              // cells is the distance to their union.
              const float qx = std::fabs(px - (c.x0 + cell * 0.5f)) - h + radius;
              const float qy = std::fabs(py - (c.y0 + cell * 0.5f)) - h + radius;
              const float outside = std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f));
              d = std::min(d, outside + std::min(std::max(qx, qy), 0.0f) - radius);
            }
            return d;
          },
          bounds};
}

}  // namespace mkimages
