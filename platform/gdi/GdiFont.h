// Realised fonts for the GDI layer: a face found through fontconfig, sized
// by the LOGFONTW rules, with per-character fallback faces and a cache of
// hinted glyph outlines. Callers hold the layer's lock.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "Gdi.h"

namespace gdi {

// Last-error codes the layer leaves, as Windows numbers them.
constexpr DWORD ERROR_FILE_NOT_FOUND = 2;
constexpr DWORD ERROR_INVALID_HANDLE = 6;
constexpr DWORD ERROR_NOT_ENOUGH_MEMORY = 8;
constexpr DWORD ERROR_INVALID_PARAMETER = 87;
constexpr DWORD ERROR_CAN_NOT_COMPLETE = 1003;

struct PointF {
  double x;
  double y;
};

// One closed contour, in pixels, y growing downward, relative to the pen
// position on the baseline.
using Contour = std::vector<PointF>;

struct Glyph {
  int advance = 0;                // hinted advance in whole pixels
  std::vector<Contour> contours;  // flattened outline
  int face = 0;                   // index into the font's faces, 0 = selected face
};

class RealFont {
 public:
  // Finds and sizes the face; null with the reason in `error` (and the
  // last-error code in `code`) when no usable font exists.
  static std::unique_ptr<RealFont> Create(const LOGFONTW& lf, std::wstring& error, DWORD& code);
  ~RealFont();
  RealFont(const RealFont&) = delete;
  RealFont& operator=(const RealFont&) = delete;

  const TEXTMETRICW& Metrics() const { return metrics_; }
  // The glyph that draws `c` (the selected face's missing-glyph shape when
  // no face has it).
  const Glyph& GlyphFor(char32_t c);
  std::string FileForChar(char32_t c);
  bool PrimaryHasChar(char32_t c) const;

  struct Impl;

 private:
  RealFont() = default;
  std::unique_ptr<Impl> impl_;
  TEXTMETRICW metrics_{};
  std::unordered_map<char32_t, Glyph> glyphs_;
};

// Lets go of the shared font configuration; fonts still alive keep theirs,
// and the next new font loads it again.
void DropFontConfig();

// Test seams, see gdi.h.
void SetFontDir(const std::string& dir);
// Changes whenever the set of fonts to choose from does.
unsigned FontSetGeneration();

}  // namespace gdi
