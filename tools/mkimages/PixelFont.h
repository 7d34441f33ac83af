// A 5 x 7 block font for the few words the generated skins carry. Each lit
// cell is a slightly rounded square, and neighbouring cells fuse into one
// shape, so the letters stay clean at any cell size.
#pragma once

#include <string_view>

#include "Canvas.h"

namespace mkimages {

// Width in pixels of `text` set with square cells of `cell` pixels (one empty
// column between letters).
float TextWidth(std::string_view text, float cell);
// The letters of `text` with their top-left corner at (x, y). Letters the
// font lacks are left blank. Upper-case letters of "ABCEIKNOPQSTUY", and "?".
Shape TextShape(std::string_view text, float x, float y, float cell);

}  // namespace mkimages
