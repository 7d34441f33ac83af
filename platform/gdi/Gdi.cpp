#include "Gdi.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <mutex>
#include <new>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "GdiFont.h"
#include "GdiRaster.h"
#include "Shell.h"

namespace gdi {
namespace {

// Tells which derived type an Object is, so handles can be cast back after FindObject.
enum class Kind { Font, Pen, Brush, Bitmap };
struct Dc;

// A handle is the address of one of these. Stock objects are shared defaults that DeleteObject
// leaves alone.
struct Object {
  explicit Object(Kind k) : kind(k) {}
  virtual ~Object() = default;
  Kind kind;
  bool stock = false;
  int selections = 0;  // how many DCs hold it
};

struct FontObject : Object {
  FontObject() : Object(Kind::Font) {}
  LOGFONTW lf{};
  // Shared with every font whose RealisationKey is equal.
  std::shared_ptr<RealFont> real;  // made on first use for the stock font
};

struct PenObject : Object {
  PenObject() : Object(Kind::Pen) {}
  int style = PS_SOLID;
  int width = 0;
  COLORREF color = 0;
};

struct BrushObject : Object {
  BrushObject() : Object(Kind::Brush) {}
  // Otherwise an HS_ value, checked by CreateHatchBrush.
  int hatch = -1;  // -1: solid
  COLORREF color = 0;
};

// The pixels are allocated here for a DIB section, borrowed from the caller for CreateDCForBits,
// or State's stockPixel for the stock bitmap.
struct BitmapObject : Object {
  BitmapObject() : Object(Kind::Bitmap) {}
  int width = 0;
  int height = 0;
  int stride = 0;
  int bytesPerPixel = 3;
  bool topDown = true;
  BYTE* bits = nullptr;
  std::unique_ptr<BYTE[]> owned;
  Dc* dc = nullptr;        // the DC it is selected into (not for stock)
  bool dcPrivate = false;  // made by and for one DC over outside memory

  // Bottom-up bitmaps store the last row first: in a 4-row bitmap y = 0 reads stored row 3.
  BYTE* Row(int y) const { return bits + static_cast<size_t>(topDown ? y : height - 1 - y) * stride; }
};

enum class PathState { None, Open, Closed };

// Each of the four selected slots always points to a registered object whose selections count
// includes this DC.
struct Dc {
  FontObject* font = nullptr;
  PenObject* pen = nullptr;
  BrushObject* brush = nullptr;
  BitmapObject* bitmap = nullptr;
  BitmapObject* privateBitmap = nullptr;
  COLORREF bkColor = RGB(255, 255, 255);
  COLORREF textColor = 0;
  int bkMode = OPAQUE;
  // None, then Open after BeginPath, Closed after EndPath, and None again after StrokeAndFillPath.
  PathState path = PathState::None;
  std::vector<Contour> figures;
};

// Upper limit on the pixel bytes of one DIB section: 512 MiB.
constexpr size_t kDefaultDibLimit = size_t{512} << 20;

// The two sets make handle checks a lookup, so a stale or foreign handle is refused without being
// dereferenced.
struct State {
  std::mutex mutex;
  std::unordered_set<Object*> objects;
  std::unordered_set<Dc*> dcs;
  FontObject* stockFont = nullptr;
  PenObject* stockPen = nullptr;
  BrushObject* stockBrush = nullptr;
  BitmapObject* stockBitmap = nullptr;
  size_t dibLimit = kDefaultDibLimit;
  // Fonts made from equal descriptions share one realisation and its glyph
  // cache: the game makes a font for every text texture.
  std::unordered_map<std::string, std::weak_ptr<RealFont>> realised;
  bool exitHandlerSet = false;
  // Backs the stock 1 by 1 bitmap that a new DC draws into until a real bitmap is selected.
  BYTE stockPixel[4] = {0, 0, 0, 0};

  // The stock objects are registered so they pass handle checks. The stock font asks for a
  // 16-pixel character height.
  State() {
    stockFont = new FontObject;
    stockFont->lf.lfHeight = -16;
    stockFont->lf.lfWeight = FW_NORMAL;
    stockFont->lf.lfCharSet = DEFAULT_CHARSET;
    stockFont->lf.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
    stockPen = new PenObject;
    stockBrush = new BrushObject;
    stockBrush->color = RGB(255, 255, 255);
    stockBitmap = new BitmapObject;
    stockBitmap->width = stockBitmap->height = 1;
    stockBitmap->stride = 4;
    stockBitmap->bits = stockPixel;
    for (Object* o : {static_cast<Object*>(stockFont), static_cast<Object*>(stockPen),
                      static_cast<Object*>(stockBrush), static_cast<Object*>(stockBitmap)}) {
      o->stock = true;
      objects.insert(o);
    }
  }
};

// Never destroyed: fonts and DCs may be released by exit handlers that run
// after static destructors would have.
State& S() {
  static State* state = new State;
  return *state;
}

// Records the error code and text; callers then return their failure value.
void Fail(DWORD code, const std::wstring& text) { plat::SetLastErrorText(code, text); }

Dc* FindDc(HDC handle) {
  auto* dc = reinterpret_cast<Dc*>(handle);
  if (!dc || !S().dcs.count(dc)) {
    Fail(ERROR_INVALID_HANDLE, L"The device context handle is not valid.");
    return nullptr;
  }
  return dc;
}

Object* FindObject(HGDIOBJ handle) {
  auto* object = static_cast<Object*>(handle);
  if (!object || !S().objects.count(object)) {
    Fail(ERROR_INVALID_HANDLE, L"The GDI object handle is not valid.");
    return nullptr;
  }
  return object;
}

// The object is inserted before ownership is released, so if the insert throws the unique_ptr
// still deletes it.
template <class T>
T* Register(std::unique_ptr<T> object) {
  S().objects.insert(object.get());
  return object.release();
}

// Callers check stock and selections first; nothing here does.
void Destroy(Object* object) {
  S().objects.erase(object);
  delete object;
}

// The key is the raw bytes of the description with everything after the face name's terminator
// zeroed, so stray bytes there do not make equal fonts differ. FontSetGeneration is appended, so a
// change in it gives new keys and fonts realised earlier are not shared.
std::string RealisationKey(const LOGFONTW& lf) {
  LOGFONTW clean = lf;
  auto end = std::find(clean.lfFaceName, clean.lfFaceName + LF_FACESIZE, L'\0');
  std::fill(end, clean.lfFaceName + LF_FACESIZE, L'\0');
  unsigned generation = FontSetGeneration();
  std::string key(reinterpret_cast<const char*>(&clean), sizeof clean);
  key.append(reinterpret_cast<const char*>(&generation), sizeof generation);
  return key;
}

// At exit the font configuration goes once the last font has: fontconfig
// keeps part of it where leak checkers cannot follow, and nothing else
// would ever free it.
void ReleaseFontsAtExit() {
  // The stock font is never deleted, so its realisation is dropped here before the font
  // configuration goes.
  std::lock_guard<std::mutex> lock(S().mutex);
  S().stockFont->real.reset();
  DropFontConfig();
}

// Returns the font's cached realisation, else a live shared one with the same key, else a new one
// that is then recorded. If creation fails, the error from RealFont::Create is recorded and
// nullptr returned.
RealFont* Realise(FontObject* font) {
  if (font->real) return font->real.get();
  State& s = S();
  // The exit handler is registered once, on the first realisation.
  if (!s.exitHandlerSet) {
    s.exitHandlerSet = true;
    std::atexit(ReleaseFontsAtExit);
  }
  std::string key = RealisationKey(font->lf);
  auto it = s.realised.find(key);
  if (it != s.realised.end()) font->real = it->second.lock();
  if (!font->real) {
    std::wstring error;
    DWORD code = 0;
    std::shared_ptr<RealFont> made = RealFont::Create(font->lf, error, code);
    if (!made) {
      Fail(code, error);
      return nullptr;
    }
    // Expired entries are pruned whenever a font is made, so the map does not grow with every
    // released font.
    for (auto i = s.realised.begin(); i != s.realised.end();) {
      i = i->second.expired() ? s.realised.erase(i) : std::next(i);
    }
    s.realised[key] = made;
    font->real = std::move(made);
  }
  return font->real.get();
}

// Drawing ---------------------------------------------------------------------

bool HatchOn(int hatch, int x, int y) {
  // Hatch lines repeat every 8 pixels in bitmap coordinates. HS_FDIAGONAL is on at (10, 2) since
  // (10 - 2) & 7 is 0, and HS_BDIAGONAL at (5, 3) since 8 & 7 is 0.
  bool h = (y & 7) == 0, v = (x & 7) == 0;
  bool f = ((x - y) & 7) == 0, b = ((x + y) & 7) == 0;
  switch (hatch) {
    case HS_HORIZONTAL: return h;
    case HS_VERTICAL: return v;
    case HS_FDIAGONAL: return f;
    case HS_BDIAGONAL: return b;
    case HS_CROSS: return h || v;
    case HS_DIAGCROSS: return f || b;
    default: return true;
  }
}

// Pixels are stored blue, green, red; in 4-byte pixels the fourth byte is set to 0.
void PutPixel(BYTE* p, int bytesPerPixel, COLORREF c) {
  p[0] = GetBValue(c);
  p[1] = GetGValue(c);
  p[2] = GetRValue(c);
  if (bytesPerPixel == 4) p[3] = 0;
}

// Writes spans in one colour, or a hatch pattern over the background.
class Painter : public SpanSink {
 public:
  // The background mode and colour are taken at construction, so changes to the DC later do not
  // affect this painter.
  Painter(const BitmapObject& bitmap, COLORREF color, int hatch, const Dc& dc)
      : bitmap_(bitmap), color_(color), hatch_(hatch), opaque_(dc.bkMode == OPAQUE), bk_(dc.bkColor) {}
  // Fills x0 up to but not including x1 on row y. Nothing is bounds-checked here; every caller
  // clips to the bitmap first.
  void Span(int y, int x0, int x1) override {
    BYTE* row = bitmap_.Row(y);
    int bpp = bitmap_.bytesPerPixel;
    for (int x = x0; x < x1; ++x) {
      BYTE* p = row + static_cast<size_t>(x) * bpp;
      if (hatch_ < 0 || HatchOn(hatch_, x, y)) {
        PutPixel(p, bpp, color_);
      } else if (opaque_) {
        PutPixel(p, bpp, bk_);
      }
    }
  }

 private:
  const BitmapObject& bitmap_;
  COLORREF color_;
  int hatch_;
  bool opaque_;
  COLORREF bk_;
};

// Covers the whole selected bitmap; right and bottom are exclusive.
Clip BitmapClip(const Dc& dc) { return {0, 0, dc.bitmap->width, dc.bitmap->height}; }

// The result can be empty, with left at or past right; callers test Empty before drawing.
Clip Intersect(Clip a, const Clip& b) {
  a.left = std::max(a.left, b.left);
  a.top = std::max(a.top, b.top);
  a.right = std::min(a.right, b.right);
  a.bottom = std::min(a.bottom, b.bottom);
  return a;
}

Clip ClipOf(const RECT& r) {
  auto clampInt = [](LONG v) { return static_cast<int>(v); };
  return {clampInt(r.left), clampInt(r.top), clampInt(r.right), clampInt(r.bottom)};
}

// Text layout -----------------------------------------------------------------

std::u32string Decode(const wchar_t* text, size_t count) {
  std::u32string out;
  out.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    auto w = static_cast<std::uint32_t>(text[i]);
    // A high surrogate followed by a low one makes one code point: D83D DE00 gives 0x10000 + (0x3D
    // << 10) + 0x200 = 0x1F600. An unpaired surrogate passes through as its own value.
    if (w >= 0xD800 && w < 0xDC00 && i + 1 < count) {
      auto lo = static_cast<std::uint32_t>(text[i + 1]);
      if (lo >= 0xDC00 && lo < 0xE000) {
        out.push_back(static_cast<char32_t>(0x10000 + ((w - 0xD800) << 10) + (lo - 0xDC00)));
        ++i;
        continue;
      }
    }
    out.push_back(static_cast<char32_t>(w));
  }
  return out;
}

// CR, LF and CR LF end a line; a break at the very end starts no new one.
std::vector<std::u32string> SplitLines(const std::u32string& text, bool singleLine) {
  std::vector<std::u32string> lines;
  if (singleLine) {
    lines.push_back(text);
    return lines;
  }
  std::u32string current;
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (c == U'\r' || c == U'\n') {
      lines.push_back(std::move(current));
      current.clear();
      // CR LF counts as one break.
      if (c == U'\r' && i + 1 < text.size() && text[i + 1] == U'\n') ++i;
      continue;
    }
    current.push_back(c);
  }
  // "a\n" gives ["a"], "a\n\nb" gives ["a", "", "b"], and empty text gives one empty line.
  if (!current.empty() || lines.empty()) lines.push_back(std::move(current));
  return lines;
}

int LineWidth(RealFont& font, const std::u32string& line) {
  long long w = 0;
  for (char32_t c : line) w += font.GlyphFor(c).advance;
  // Summed in long long and clamped to 0 through 2^30, so many or odd advances cannot overflow
  // int.
  return static_cast<int>(std::clamp<long long>(w, 0, 1 << 30));
}

// Moves a glyph's contours to (x, y). With wholePixels, points are rounded and a point equal to
// the one before it is dropped, as is a closing point equal to the first; contours left empty are
// dropped.
std::vector<Contour> Placed(const Glyph& glyph, double x, double y, bool wholePixels) {
  std::vector<Contour> out;
  out.reserve(glyph.contours.size());
  for (const Contour& c : glyph.contours) {
    Contour placed;
    placed.reserve(c.size());
    for (const PointF& p : c) {
      PointF q{p.x + x, p.y + y};
      if (wholePixels) {
        q = {std::round(q.x), std::round(q.y)};
        if (!placed.empty() && placed.back().x == q.x && placed.back().y == q.y) continue;
      }
      placed.push_back(q);
    }
    if (wholePixels && placed.size() > 1 && placed.front().x == placed.back().x &&
        placed.front().y == placed.back().y) {
      placed.pop_back();
    }
    if (!placed.empty()) out.push_back(std::move(placed));
  }
  return out;
}

// Puts lines of text with their top-left corner at (x, y): into the open
// path, or filled in the text colour, clipped to `clip`.
void EmitText(Dc& dc, RealFont& font, const std::vector<std::u32string>& lines, int x, int y, const Clip& clip) {
  // Lines are tmHeight apart with the baseline tmAscent below each top: with y 10, ascent 12 and
  // height 16, the second line has top 26 and baseline 38.
  const TEXTMETRICW& tm = font.Metrics();
  bool inPath = dc.path == PathState::Open;
  for (size_t i = 0; i < lines.size(); ++i) {
    int top = y + static_cast<int>(i) * tm.tmHeight;
    int baseline = top + tm.tmAscent;
    // The background box is painted before the glyphs, as wide as the line's advances and one line
    // high, only when drawing and only in OPAQUE mode.
    if (!inPath && dc.bkMode == OPAQUE) {
      Clip box = Intersect({x, top, x + LineWidth(font, lines[i]), top + tm.tmHeight}, clip);
      Painter bk(*dc.bitmap, dc.bkColor, -1, dc);
      for (int row = box.top; !box.Empty() && row < box.bottom; ++row) bk.Span(row, box.left, box.right);
    }
    int pen = x;
    for (char32_t c : lines[i]) {
      const Glyph& glyph = font.GlyphFor(c);
      // Inside an open path nothing is drawn; rounded contours are added to the DC's figures for
      // StrokeAndFillPath.
      if (inPath) {
        for (Contour& figure : Placed(glyph, pen, baseline, true)) dc.figures.push_back(std::move(figure));
      } else if (!glyph.contours.empty()) {
        Painter ink(*dc.bitmap, dc.textColor, -1, dc);
        // Glyph outlines are made for the non-zero rule.
        FillContours(Placed(glyph, pen, baseline, false), 0.5, false, clip, ink);
      }
      // The pen moves even for glyphs without contours, such as a space.
      pen += glyph.advance;
    }
  }
}

// Any other format flag is refused.
constexpr UINT kDrawTextFormats = DT_SINGLELINE | DT_NOCLIP | DT_CALCRECT | DT_NOPREFIX;

// Runs with the mutex already held. A count of -1 means the text ends at its terminator.
int DrawTextLocked(HDC hdc, LPCWSTR text, int count, RECT* rect, UINT format) {
  Dc* dc = FindDc(hdc);
  if (!dc) return 0;
  if (!rect || count < -1 || (!text && count != 0)) {
    Fail(ERROR_INVALID_PARAMETER, L"The text or its rectangle is missing.");
    return 0;
  }
  if (format & ~kDrawTextFormats) {
    Fail(ERROR_INVALID_PARAMETER, L"This text format is not supported.");
    return 0;
  }
  RealFont* font = Realise(dc->font);
  if (!font) return 0;
  size_t length = count == -1 ? std::wcslen(text) : static_cast<size_t>(count);
  // Empty text fails, though DT_CALCRECT still collapses the rectangle to no size.
  if (length == 0) {
    if (format & DT_CALCRECT) {
      rect->right = rect->left;
      rect->bottom = rect->top;
    }
    Fail(ERROR_INVALID_PARAMETER, L"There is no text to draw.");
    return 0;
  }
  auto lines = SplitLines(Decode(text, length), (format & DT_SINGLELINE) != 0);
  const TEXTMETRICW& tm = font->Metrics();
  long long height = static_cast<long long>(lines.size()) * tm.tmHeight;
  // Keeps the height within int and LONG for the return value and the rectangle.
  if (height > (1 << 30)) {
    Fail(ERROR_INVALID_PARAMETER, L"The text is too long to draw.");
    return 0;
  }
  // Measures only: the rectangle grows to the widest line and the total height, and nothing is
  // drawn.
  if (format & DT_CALCRECT) {
    int widest = 0;
    for (const auto& line : lines) widest = std::max(widest, LineWidth(*font, line));
    rect->right = rect->left + widest;
    rect->bottom = rect->top + static_cast<LONG>(height);
    return static_cast<int>(height);
  }
  Clip clip = BitmapClip(*dc);
  // With DT_NOCLIP text may fall anywhere in the bitmap; otherwise it is also clipped to the
  // rectangle.
  if (!(format & DT_NOCLIP)) clip = Intersect(clip, ClipOf(*rect));
  EmitText(*dc, *font, lines, rect->left, rect->top, clip);
  return static_cast<int>(height);
}

}  // namespace
}  // namespace gdi

using namespace gdi;

// Holds the global mutex for the whole body and turns bad_alloc into ERROR_NOT_ENOUGH_MEMORY and
// failValue. The body must return on every path; other exceptions pass through.
#define GDI_GUARDED(failValue, body)                               \
  try {                                                            \
    std::lock_guard<std::mutex> lock(S().mutex);                   \
    body                                                           \
  } catch (const std::bad_alloc&) {                                \
    Fail(ERROR_NOT_ENOUGH_MEMORY, L"Not enough memory for GDI."); \
    return failValue;                                              \
  }

// The font is realised before it is registered, so a description that cannot be realised gives no
// handle.
HFONT CreateFontIndirectW(const LOGFONTW* lf) {
  GDI_GUARDED(nullptr, {
    if (!lf) {
      Fail(ERROR_INVALID_PARAMETER, L"The font description is missing.");
      return nullptr;
    }
    auto font = std::make_unique<FontObject>();
    font->lf = *lf;
    if (!Realise(font.get())) return nullptr;
    return reinterpret_cast<HFONT>(static_cast<Object*>(Register(std::move(font))));
  })
}

HPEN CreatePen(int style, int width, COLORREF color) {
  GDI_GUARDED(nullptr, {
    if (style != PS_SOLID && style != PS_NULL) {
      Fail(ERROR_INVALID_PARAMETER, L"This pen style is not supported.");
      return nullptr;
    }
    auto pen = std::make_unique<PenObject>();
    pen->style = style;
    pen->width = std::max(0, width);
    pen->color = color & 0xFFFFFF;
    return reinterpret_cast<HPEN>(static_cast<Object*>(Register(std::move(pen))));
  })
}

// Colours keep only their low 24 bits, as in SetBkColor and SetTextColor.
static HBRUSH MakeBrush(int hatch, COLORREF color) {
  GDI_GUARDED(nullptr, {
    auto brush = std::make_unique<BrushObject>();
    brush->hatch = hatch;
    brush->color = color & 0xFFFFFF;
    return reinterpret_cast<HBRUSH>(static_cast<Object*>(Register(std::move(brush))));
  })
}

HBRUSH CreateSolidBrush(COLORREF color) { return MakeBrush(-1, color); }

HBRUSH CreateHatchBrush(int hatch, COLORREF color) {
  // Relies on the HS_ values running without gaps from HS_HORIZONTAL to HS_DIAGCROSS.
  if (hatch < HS_HORIZONTAL || hatch > HS_DIAGCROSS) {
    Fail(ERROR_INVALID_PARAMETER, L"The hatch style is not valid.");
    return nullptr;
  }
  return MakeBrush(hatch, color);
}

// The bits pointer is cleared first, so it is null on every failure path. Only uncompressed 24-
// and 32-bit RGB DIBs without a section are made.
HBITMAP CreateDIBSection(HDC hdc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section, DWORD) {
  if (bits) *bits = nullptr;
  GDI_GUARDED(nullptr, {
    if (hdc && !FindDc(hdc)) return nullptr;
    if (!info || usage != DIB_RGB_COLORS || section) {
      Fail(ERROR_INVALID_PARAMETER, L"The bitmap description is not supported.");
      return nullptr;
    }
    const BITMAPINFOHEADER& h = info->bmiHeader;
    if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biPlanes != 1 || h.biCompression != BI_RGB ||
        (h.biBitCount != 24 && h.biBitCount != 32)) {
      Fail(ERROR_INVALID_PARAMETER, L"The bitmap format is not supported.");
      return nullptr;
    }
    long long width = h.biWidth;
    long long height = h.biHeight < 0 ? -static_cast<long long>(h.biHeight) : h.biHeight;
    if (width <= 0 || height <= 0) {
      Fail(ERROR_INVALID_PARAMETER, L"The bitmap has no pixels.");
      return nullptr;
    }
    long long stride = ((width * h.biBitCount + 31) / 32) * 4;
    unsigned long long bytes = static_cast<unsigned long long>(stride) * static_cast<unsigned long long>(height);
    if (bytes > S().dibLimit || stride > (1LL << 31) || height > (1LL << 31)) {
      // Rows round up to whole 32-bit words: width 10 at 24 bits gives (240 + 31) / 32 = 8 words,
      // 32 bytes. Anything over dibLimit, or a stride or height over 2^31, is refused before
      // allocating.
      Fail(ERROR_NOT_ENOUGH_MEMORY, L"Not enough memory resources are available to create the bitmap.");
      return nullptr;
    }
    auto bitmap = std::make_unique<BitmapObject>();
    bitmap->owned.reset(new (std::nothrow) BYTE[bytes]());
    if (!bitmap->owned) {
      // The pixels are allocated zeroed with nothrow, so a failed allocation is reported here
      // instead of as bad_alloc.
      Fail(ERROR_NOT_ENOUGH_MEMORY, L"Not enough memory resources are available to create the bitmap.");
      return nullptr;
    }
    bitmap->bits = bitmap->owned.get();
    bitmap->width = static_cast<int>(width);
    bitmap->height = static_cast<int>(height);
    bitmap->stride = static_cast<int>(stride);
    bitmap->bytesPerPixel = h.biBitCount / 8;
    bitmap->topDown = h.biHeight < 0;
    if (bits) *bits = bitmap->bits;
    return reinterpret_cast<HBITMAP>(static_cast<Object*>(Register(std::move(bitmap))));
  })
}

// Deleting a stock object succeeds without doing anything. A DC-private bitmap goes only with its
// DC, and an object any DC holds is refused.
BOOL DeleteObject(HGDIOBJ handle) {
  GDI_GUARDED(FALSE, {
    Object* object = FindObject(handle);
    if (!object) return FALSE;
    if (object->stock) return TRUE;
    if (object->kind == Kind::Bitmap && static_cast<BitmapObject*>(object)->dcPrivate) {
      Fail(ERROR_INVALID_PARAMETER, L"The bitmap belongs to its device context.");
      return FALSE;
    }
    if (object->selections > 0) {
      Fail(ERROR_INVALID_PARAMETER, L"The GDI object is still selected into a device context.");
      return FALSE;
    }
    Destroy(object);
    return TRUE;
  })
}

// The new DC holds the stock font, pen and brush and either its private bitmap or the stock
// bitmap, each counting it as a selection.
static HDC NewDc(BitmapObject* privateBitmap) {
  State& s = S();
  auto dc = std::make_unique<Dc>();
  dc->font = s.stockFont;
  dc->pen = s.stockPen;
  dc->brush = s.stockBrush;
  dc->bitmap = privateBitmap ? privateBitmap : s.stockBitmap;
  dc->privateBitmap = privateBitmap;
  for (Object* o : {static_cast<Object*>(dc->font), static_cast<Object*>(dc->pen),
                    static_cast<Object*>(dc->brush), static_cast<Object*>(dc->bitmap)}) {
    ++o->selections;
  }
  // The back-link lets SelectObject refuse this bitmap for another DC.
  if (privateBitmap) privateBitmap->dc = dc.get();
  s.dcs.insert(dc.get());
  return reinterpret_cast<HDC>(dc.release());
}

// The given DC is only checked; the new one does not depend on it.
HDC CreateCompatibleDC(HDC hdc) {
  GDI_GUARDED(nullptr, {
    if (hdc && !FindDc(hdc)) return nullptr;
    return NewDc(nullptr);
  })
}

// Releases all four selections before the private bitmap's own count is tested below, and clears
// the back-link of a bitmap that points here.
BOOL DeleteDC(HDC hdc) {
  GDI_GUARDED(FALSE, {
    Dc* dc = FindDc(hdc);
    if (!dc) return FALSE;
    for (Object* o : {static_cast<Object*>(dc->font), static_cast<Object*>(dc->pen),
                      static_cast<Object*>(dc->brush), static_cast<Object*>(dc->bitmap)}) {
      --o->selections;
    }
    if (dc->bitmap->dc == dc) dc->bitmap->dc = nullptr;
    // A DC over outside memory takes its bitmap along, unless another DC
    // holds it now; it then lives on as an ordinary bitmap.
    if (BitmapObject* own = dc->privateBitmap) {
      if (own->selections == 0) {
        Destroy(own);
      } else {
        own->dcPrivate = false;
      }
    }
    S().dcs.erase(dc);
    delete dc;
    return TRUE;
  })
}

// Returns the previously selected object of the same kind. Selecting the object already held
// returns it with counts unchanged. A non-stock bitmap can be in one DC at a time; the stock
// bitmap can be in many.
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ handle) {
  GDI_GUARDED(nullptr, {
    Dc* dc = FindDc(hdc);
    if (!dc) return nullptr;
    Object* object = FindObject(handle);
    if (!object) return nullptr;
    Object* old = nullptr;
    switch (object->kind) {
      case Kind::Font:
        old = dc->font;
        dc->font = static_cast<FontObject*>(object);
        break;
      case Kind::Pen:
        old = dc->pen;
        dc->pen = static_cast<PenObject*>(object);
        break;
      case Kind::Brush:
        old = dc->brush;
        dc->brush = static_cast<BrushObject*>(object);
        break;
      case Kind::Bitmap: {
        auto* bitmap = static_cast<BitmapObject*>(object);
        if (bitmap == dc->bitmap) return handle;
        if (!bitmap->stock && bitmap->dc && bitmap->dc != dc) {
          Fail(ERROR_INVALID_PARAMETER, L"The bitmap is selected into another device context.");
          return nullptr;
        }
        old = dc->bitmap;
        // The outgoing bitmap stops pointing at this DC so another DC may take it.
        if (dc->bitmap->dc == dc) dc->bitmap->dc = nullptr;
        dc->bitmap = bitmap;
        if (!bitmap->stock) bitmap->dc = dc;
        break;
      }
    }
    if (old == object) return handle;
    --old->selections;
    ++object->selections;
    return static_cast<HGDIOBJ>(old);
  })
}

// Returns the previous colour, or CLR_INVALID for a bad handle.
COLORREF SetBkColor(HDC hdc, COLORREF color) {
  GDI_GUARDED(CLR_INVALID, {
    Dc* dc = FindDc(hdc);
    if (!dc) return CLR_INVALID;
    COLORREF old = dc->bkColor;
    dc->bkColor = color & 0xFFFFFF;
    return old;
  })
}

// Only TRANSPARENT and OPAQUE are accepted; the previous mode is returned.
int SetBkMode(HDC hdc, int mode) {
  GDI_GUARDED(0, {
    Dc* dc = FindDc(hdc);
    if (!dc) return 0;
    if (mode != TRANSPARENT && mode != OPAQUE) {
      Fail(ERROR_INVALID_PARAMETER, L"The background mode is not valid.");
      return 0;
    }
    int old = dc->bkMode;
    dc->bkMode = mode;
    return old;
  })
}

COLORREF SetTextColor(HDC hdc, COLORREF color) {
  GDI_GUARDED(CLR_INVALID, {
    Dc* dc = FindDc(hdc);
    if (!dc) return CLR_INVALID;
    COLORREF old = dc->textColor;
    dc->textColor = color & 0xFFFFFF;
    return old;
  })
}

// Realises the selected font if needed to fill the metrics.
BOOL GetTextMetricsW(HDC hdc, TEXTMETRICW* metrics) {
  GDI_GUARDED(FALSE, {
    Dc* dc = FindDc(hdc);
    if (!dc) return FALSE;
    if (!metrics) {
      Fail(ERROR_INVALID_PARAMETER, L"There is nowhere to put the text metrics.");
      return FALSE;
    }
    RealFont* font = Realise(dc->font);
    if (!font) return FALSE;
    *metrics = font->Metrics();
    return TRUE;
  })
}

// The rectangle is clipped to the bitmap; hatch gaps take the background colour only in OPAQUE
// mode. Returns 1 on success, even for an empty rectangle.
int FillRect(HDC hdc, const RECT* rect, HBRUSH handle) {
  GDI_GUARDED(0, {
    Dc* dc = FindDc(hdc);
    if (!dc) return 0;
    Object* object = FindObject(handle);
    if (!object) return 0;
    if (object->kind != Kind::Brush || !rect) {
      Fail(ERROR_INVALID_PARAMETER, L"FillRect needs a rectangle and a brush.");
      return 0;
    }
    auto* brush = static_cast<BrushObject*>(object);
    Clip box = Intersect(ClipOf(*rect), BitmapClip(*dc));
    Painter painter(*dc->bitmap, brush->color, brush->hatch, *dc);
    for (int y = box.top; !box.Empty() && y < box.bottom; ++y) painter.Span(y, box.left, box.right);
    return 1;
  })
}

int DrawTextW(HDC hdc, LPCWSTR text, int count, RECT* rect, UINT format) {
  GDI_GUARDED(0, { return DrawTextLocked(hdc, text, count, rect, format); })
}

// Draws one line with no line-break handling. The count must be given; zero succeeds once the font
// is realised.
BOOL TextOutW(HDC hdc, int x, int y, LPCWSTR text, int count) {
  GDI_GUARDED(FALSE, {
    Dc* dc = FindDc(hdc);
    if (!dc) return FALSE;
    if (count < 0 || (!text && count > 0)) {
      Fail(ERROR_INVALID_PARAMETER, L"The text is missing.");
      return FALSE;
    }
    RealFont* font = Realise(dc->font);
    if (!font) return FALSE;
    if (count == 0) return TRUE;
    std::vector<std::u32string> line{Decode(text, static_cast<size_t>(count))};
    EmitText(*dc, *font, line, x, y, BitmapClip(*dc));
    return TRUE;
  })
}

// Any earlier figures are discarded, even from a closed path not yet drawn.
BOOL BeginPath(HDC hdc) {
  GDI_GUARDED(FALSE, {
    Dc* dc = FindDc(hdc);
    if (!dc) return FALSE;
    dc->figures.clear();
    dc->path = PathState::Open;
    return TRUE;
  })
}

BOOL EndPath(HDC hdc) {
  GDI_GUARDED(FALSE, {
    Dc* dc = FindDc(hdc);
    if (!dc) return FALSE;
    if (dc->path != PathState::Open) {
      Fail(ERROR_CAN_NOT_COMPLETE, L"EndPath without an open path.");
      return FALSE;
    }
    dc->path = PathState::Closed;
    return TRUE;
  })
}

// The fill is drawn first and the outline over it; the pen width goes to StrokeContours, and a
// PS_NULL pen draws no outline.
BOOL StrokeAndFillPath(HDC hdc) {
  GDI_GUARDED(FALSE, {
    Dc* dc = FindDc(hdc);
    if (!dc) return FALSE;
    if (dc->path != PathState::Closed) {
      Fail(ERROR_CAN_NOT_COMPLETE, L"StrokeAndFillPath without a closed path.");
      return FALSE;
    }
    Clip clip = BitmapClip(*dc);
    Painter fill(*dc->bitmap, dc->brush->color, dc->brush->hatch, *dc);
    FillContours(dc->figures, 0.0, true, clip, fill);
    if (dc->pen->style != PS_NULL) {
      Painter outline(*dc->bitmap, dc->pen->color, -1, *dc);
      StrokeContours(dc->figures, dc->pen->width, clip, outline);
    }
    dc->figures.clear();
    dc->path = PathState::None;
    return TRUE;
  })
}

namespace plat {

// Wraps caller-owned, top-down 32-bit pixels in a new DC; the memory is never freed here. The
// pitch must hold a full row: width 100 needs a pitch of at least 400.
HDC CreateDCForBits(void* bits, int width, int height, int pitch) {
  GDI_GUARDED(nullptr, {
    if (!bits || width <= 0 || height <= 0 || pitch / 4 < width) {
      Fail(ERROR_INVALID_PARAMETER, L"The pixel memory is not valid.");
      return nullptr;
    }
    auto bitmap = std::make_unique<BitmapObject>();
    bitmap->bits = static_cast<BYTE*>(bits);
    bitmap->width = width;
    bitmap->height = height;
    bitmap->stride = pitch;
    bitmap->bytesPerPixel = 4;
    bitmap->topDown = true;
    bitmap->dcPrivate = true;
    return NewDc(Register(std::move(bitmap)));
  })
}

// A handle to a non-font object gives nullptr without recording an error.
static FontObject* FindFont(HFONT handle) {
  Object* object = FindObject(handle);
  if (!object || object->kind != Kind::Font) return nullptr;
  return static_cast<FontObject*>(object);
}

// Returns an empty string when the handle is not a font or the font cannot be realised.
std::string FontFileForChar(HFONT handle, char32_t c) {
  GDI_GUARDED(std::string(), {
    FontObject* font = FindFont(handle);
    RealFont* real = font ? Realise(font) : nullptr;
    return real ? real->FileForChar(c) : std::string();
  })
}

bool FontFaceHasChar(HFONT handle, char32_t c) {
  GDI_GUARDED(false, {
    FontObject* font = FindFont(handle);
    RealFont* real = font ? Realise(font) : nullptr;
    return real && real->PrimaryHasChar(c);
  })
}

void SetFontDirForTest(const std::string& fontDir) {
  std::lock_guard<std::mutex> lock(S().mutex);
  gdi::SetFontDir(fontDir);
}

void SetDibByteLimitForTest(std::size_t bytes) {
  std::lock_guard<std::mutex> lock(S().mutex);
  // A limit of zero restores the default.
  S().dibLimit = bytes ? bytes : kDefaultDibLimit;
}

// Counts the non-stock objects plus the DCs.
std::size_t GdiHandleCountForTest() {
  std::lock_guard<std::mutex> lock(S().mutex);
  std::size_t stock = 0;
  for (Object* o : S().objects) stock += o->stock ? 1 : 0;
  return S().objects.size() - stock + S().dcs.size();
}

}  // namespace plat
