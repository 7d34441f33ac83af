// A 5 x 7 block font for the few words the generated skins carry. Each lit
// cell is a slightly rounded square, and neighbouring cells fuse into one
// shape, so the letters stay clean at any cell size.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

#include "Canvas.h"

namespace mkimages {

// Thrown when a text holds a character the font cannot draw: a picture with
// a letter left out must stop the build, not ship.
class MissingGlyph : public std::runtime_error {
 public:
  MissingGlyph(std::string_view text, char letter);
  const std::string& Text() const { return text_; }
  char Letter() const { return letter_; }

 private:
  std::string text_;
  char letter_;
};

// Whether the font draws `c`: upper-case A to Z, digits 0 to 9, "?" and the
// space (drawn as nothing).
bool HasGlyph(char c);

// Width in pixels of `text` set with square cells of `cell` pixels (one empty
// column between letters).
float TextWidth(std::string_view text, float cell);
// The letters of `text` with their top-left corner at (x, y). Throws
// MissingGlyph on a character HasGlyph refuses.
Shape TextShape(std::string_view text, float x, float y, float cell);

}  // namespace mkimages
