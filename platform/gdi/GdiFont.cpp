/*
 * Resolves a LOGFONTW request through fontconfig to a FreeType face, derives Windows-style text
 * metrics from it, and turns each character into hinted advances and flattened pixel-space
 * contours. A never-destroyed FontSystem holds the FreeType library, the current fontconfig
 * configuration (rebuilt lazily after SetFontDir or DropFontConfig) and a cache of open faces
 * keyed by file and face index. RealFont::Create matches the request, sizes the chosen face and
 * fills the metrics; GlyphFor then finds each character in that face or in a fallback from
 * fontconfig's sorted list, loads it and caches the result. Each font holds its own configuration
 * and faces, so changing the font folder only affects fonts created afterwards.
 */
#include "GdiFont.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_SIZES_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

#include "Text.h"

// The alias rules, built into the program from font-aliases.conf.
extern const char kOrvoFontAliasesConf[];

namespace gdi {
namespace {

// A font configuration: the system's (or a test folder's) fonts plus the
// player's aliases. Fonts keep the configuration they were matched in.
struct Config {
  // Owned by this Config and destroyed with it; fonts hold the Config by shared_ptr, so it
  // outlives a reset of FontSystem::config.
  FcConfig* fc = nullptr;
  ~Config() {
    if (fc) FcConfigDestroy(fc);
  }
};

// One opened FreeType face with the file and face index it came from; that pair is the cache key
// in FontSystem::faces and lets Find spot a fallback already held in a slot.
struct Face {
  FT_Face face = nullptr;
  std::string file;
  int index = 0;
  ~Face() {
    if (face) FT_Done_Face(face);
  }
};

struct FontSystem {
  FT_Library library = nullptr;
  // Remembers a failed FT_Init_FreeType so it is not retried on every call.
  bool libraryFailed = false;
  std::shared_ptr<Config> config;
  std::string testDir;  // empty: the system's fonts
  // Bumped by each SetFontDir so callers can tell fonts made before a folder change.
  unsigned generation = 0;
  // Held weakly: the cache never keeps a face open by itself; a face nobody holds is reopened on
  // the next request.
  std::map<std::pair<std::string, int>, std::weak_ptr<Face>> faces;
};

// Never destroyed: text textures may be released by exit handlers that run
// after static destructors would have.
FontSystem& System() {
  static FontSystem* system = new FontSystem;
  return *system;
}

// With no test folder the system configuration is loaded; with one, an empty configuration is
// created so only that folder's fonts exist. The alias rules are parsed in both cases. Any failing
// step sets `error` and returns null, and the partial Config frees its FcConfig.
std::shared_ptr<Config> BuildConfig(const std::string& testDir, std::wstring& error) {
  auto config = std::make_shared<Config>();
  if (testDir.empty()) {
    config->fc = FcInitLoadConfig();
  } else {
    config->fc = FcConfigCreate();
  }
  if (!config->fc) {
    error = L"The font configuration could not be loaded.";
    return nullptr;
  }
  if (!FcConfigParseAndLoadFromMemory(config->fc, reinterpret_cast<const FcChar8*>(kOrvoFontAliasesConf),
                                      FcTrue)) {
    error = L"The font alias rules could not be read.";
    return nullptr;
  }
  if (!FcConfigBuildFonts(config->fc)) {
    error = L"The font list could not be built.";
    return nullptr;
  }
  // The return value is not checked, so a missing folder leaves a configuration with no fonts
  // rather than a failure.
  if (!testDir.empty()) FcConfigAppFontAddDir(config->fc, reinterpret_cast<const FcChar8*>(testDir.c_str()));
  return config;
}

std::shared_ptr<Config> CurrentConfig(std::wstring& error) {
  FontSystem& sys = System();
  // Built on first use after a reset; if building fails, config stays null and the next call tries
  // again.
  if (!sys.config) sys.config = BuildConfig(sys.testDir, error);
  return sys.config;
}

FT_Library Library(std::wstring& error) {
  FontSystem& sys = System();
  // Initialised at most once; after a failure every call reports the error without retrying.
  if (!sys.library && !sys.libraryFailed) {
    if (FT_Init_FreeType(&sys.library) != 0) {
      sys.library = nullptr;
      sys.libraryFailed = true;
    }
  }
  if (!sys.library) error = L"The font renderer could not be started.";
  return sys.library;
}

// Returns the cached face while some font still holds it, otherwise opens it afresh. Faces that
// fail to open, are not scalable or have no Unicode charmap return null and are never cached. The
// Library error text is dropped because callers report their own.
std::shared_ptr<Face> OpenFace(const std::string& file, int index) {
  FontSystem& sys = System();
  auto key = std::make_pair(file, index);
  auto it = sys.faces.find(key);
  if (it != sys.faces.end()) {
    if (auto face = it->second.lock()) return face;
  }
  std::wstring ignored;
  FT_Library lib = Library(ignored);
  if (!lib) return nullptr;
  auto face = std::make_shared<Face>();
  face->file = file;
  face->index = index;
  if (FT_New_Face(lib, file.c_str(), index, &face->face) != 0) {
    // Cleared so the Face destructor does not pass it to FT_Done_Face.
    face->face = nullptr;
    return nullptr;
  }
  // Returning here lets the local shared_ptr release the face through Face's destructor.
  if (!FT_IS_SCALABLE(face->face)) return nullptr;
  // Faces without a Unicode map are of no use for wide text.
  if (FT_Select_Charmap(face->face, FT_ENCODING_UNICODE) != 0) return nullptr;
  sys.faces[key] = face;
  // Drop entries of faces nobody holds any more.
  for (auto i = sys.faces.begin(); i != sys.faces.end();) {
    // The sweep runs on every newly opened face, so the map holds at most the live faces plus
    // those released since the last open.
    i = i->second.expired() ? sys.faces.erase(i) : std::next(i);
  }
  return face;
}

// Design-unit vertical metrics with GDI's preference: OS/2 usWin*, then
// the horizontal header, then the bounding box.
void WinMetrics(FT_Face face, double& ascent, double& descent) {
  auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  // FreeType marks an absent OS/2 table with version 0xFFFF.
  if (os2 && os2->version != 0xFFFF && os2->usWinAscent + os2->usWinDescent > 0) {
    ascent = os2->usWinAscent;
    descent = os2->usWinDescent;
    return;
  }
  if (face->ascender - face->descender > 0) {
    ascent = face->ascender;
    descent = -face->descender;
    return;
  }
  ascent = face->bbox.yMax;
  descent = -face->bbox.yMin;
  // When even the bounding box is empty the whole em counts as ascent, so ascent + descent is
  // never zero for the division in Create.
  if (ascent + descent <= 0) {
    ascent = face->units_per_EM;
    descent = 0;
  }
}

const char* GenericFamily(BYTE pitchAndFamily) {
  // The high nibble of lfPitchAndFamily is the family; FF_SWISS and FF_DONTCARE both fall to
  // sans-serif.
  switch (pitchAndFamily & 0xF0) {
    case FF_ROMAN: return "serif";
    case FF_MODERN: return "monospace";
    case FF_SCRIPT: return "cursive";
    case FF_DECORATIVE: return "fantasy";
    default: return "sans-serif";
  }
}

// Outline flattening ----------------------------------------------------------

constexpr double kFlatness = 0.2;  // pixels a chord may stray from its curve

// Receives FT_Outline_Decompose callbacks and appends points to `out`; `last` is the pen position
// each curve starts from.
struct Flattener {
  std::vector<Contour>* out;
  PointF last{0, 0};

  // Converts 26.6 fixed point to pixels and flips y so it grows downward: (640, -128) becomes (10,
  // 2).
  static PointF P(const FT_Vector* v) { return {v->x / 64.0, -v->y / 64.0}; }
  void Add(PointF p) {
    Contour& c = out->back();
    // Consecutive duplicate points are dropped.
    if (c.empty() || c.back().x != p.x || c.back().y != p.y) c.push_back(p);
    last = p;
  }
  // A chord's error shrinks with the square of the step count, so n = ceil(sqrt(deviation /
  // kFlatness)), capped at 64; a deviation of 5 pixels gives sqrt(25) = 5 steps.
  static int Steps(double deviation) {
    if (deviation <= kFlatness) return 1;
    return std::min(64, static_cast<int>(std::ceil(std::sqrt(deviation / kFlatness))));
  }
  static int MoveTo(const FT_Vector* to, void* user) {
    auto* f = static_cast<Flattener*>(user);
    f->out->emplace_back();
    f->Add(P(to));
    return 0;
  }
  static int LineTo(const FT_Vector* to, void* user) {
    static_cast<Flattener*>(user)->Add(P(to));
    return 0;
  }
  static int ConicTo(const FT_Vector* control, const FT_Vector* to, void* user) {
    auto* f = static_cast<Flattener*>(user);
    PointF p0 = f->last, p1 = P(control), p2 = P(to);
    double dx = p0.x - 2 * p1.x + p2.x, dy = p0.y - 2 * p1.y + p2.y;
    // For a quadratic, |p0 - 2p1 + p2| / 4 is its greatest distance from the chord; for p0 (0,0),
    // p1 (2,4), p2 (4,0) that is 8 / 4 = 2 pixels, giving ceil(sqrt(10)) = 4 steps.
    int n = Steps(std::sqrt(dx * dx + dy * dy) / 4);
    // Starts at i = 1 because p0 is already the contour's last point.
    for (int i = 1; i <= n; ++i) {
      double t = static_cast<double>(i) / n, u = 1 - t;
      f->Add({u * u * p0.x + 2 * u * t * p1.x + t * t * p2.x, u * u * p0.y + 2 * u * t * p1.y + t * t * p2.y});
    }
    return 0;
  }
  static int CubicTo(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
    auto* f = static_cast<Flattener*>(user);
    PointF p0 = f->last, p1 = P(c1), p2 = P(c2), p3 = P(to);
    double ax = p0.x - 2 * p1.x + p2.x, ay = p0.y - 2 * p1.y + p2.y;
    double bx = p1.x - 2 * p2.x + p3.x, by = p1.y - 2 * p2.y + p3.y;
    // Three quarters of the larger second difference bounds how far the cubic strays from its
    // chord; it goes through the same step rule.
    double d = std::max(std::sqrt(ax * ax + ay * ay), std::sqrt(bx * bx + by * by)) * 0.75;
    int n = Steps(d);
    for (int i = 1; i <= n; ++i) {
      double t = static_cast<double>(i) / n, u = 1 - t;
      double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, e = t * t * t;
      f->Add({a * p0.x + b * p1.x + c * p2.x + e * p3.x, a * p0.y + b * p1.y + c * p2.y + e * p3.y});
    }
    return 0;
  }
};

// A decompose error yields no contours at all rather than a partial glyph.
std::vector<Contour> FlattenOutline(FT_Outline* outline) {
  std::vector<Contour> contours;
  Flattener f{&contours};
  FT_Outline_Funcs funcs{};
  funcs.move_to = &Flattener::MoveTo;
  funcs.line_to = &Flattener::LineTo;
  funcs.conic_to = &Flattener::ConicTo;
  funcs.cubic_to = &Flattener::CubicTo;
  if (FT_Outline_Decompose(outline, &funcs, &f) != 0) return {};
  for (Contour& c : contours) {
    // Contours are treated as closed, so a closing point equal to the first is removed.
    if (c.size() > 1 && c.front().x == c.back().x && c.front().y == c.back().y) c.pop_back();
  }
  // Contours with fewer than two points, such as a lone move, are removed.
  contours.erase(std::remove_if(contours.begin(), contours.end(), [](const Contour& c) { return c.size() < 2; }),
                 contours.end());
  return contours;
}

}  // namespace

// -----------------------------------------------------------------------------

struct RealFont::Impl {
  // Each font gets its own FT_Size per face because cached faces are shared between fonts of
  // different sizes; the size must be activated before the face is used.
  struct Slot {
    std::shared_ptr<Face> face;
    FT_Size size = nullptr;
  };
  std::shared_ptr<Config> config;
  FcPattern* pattern = nullptr;  // the request, for the fallback list
  FcFontSet* fallbacks = nullptr;
  // Set before FcFontSort so a null result is not retried for every missing character.
  bool fallbacksBuilt = false;
  std::vector<Slot> slots;  // 0: the selected face
  double ppem = 0;

  // Sizes are freed before the slots drop their faces, since the last face reference going would
  // free the face together with its sizes.
  ~Impl() {
    for (Slot& s : slots) {
      if (s.size) FT_Done_Size(s.size);
      s.size = nullptr;
    }
    slots.clear();
    if (fallbacks) FcFontSetDestroy(fallbacks);
    if (pattern) FcPatternDestroy(pattern);
  }

  // Sets the size in 26.6 points at 72 dpi, so one point is one pixel: ppem 12.5 becomes 800. The
  // size is at least 1/64 pixel; on failure no slot is added.
  bool AddSlot(std::shared_ptr<Face> face) {
    Slot s;
    s.face = std::move(face);
    if (FT_New_Size(s.face->face, &s.size) != 0) return false;
    FT_Activate_Size(s.size);
    auto size = static_cast<FT_F26Dot6>(std::lround(ppem * 64));
    if (FT_Set_Char_Size(s.face->face, 0, std::max<FT_F26Dot6>(size, 1), 72, 72) != 0) {
      FT_Done_Size(s.size);
      return false;
    }
    slots.push_back(std::move(s));
    return true;
  }

  // The slot and glyph index that draw `c`: the selected face, else the
  // first face in fontconfig's ranking for this request that has it.
  std::pair<int, FT_UInt> Find(char32_t c) {
    // Glyph index 0 means the face lacks the character.
    if (FT_UInt gi = FT_Get_Char_Index(slots[0].face->face, c)) return {0, gi};
    if (!fallbacksBuilt) {
      fallbacksBuilt = true;
      FcResult result;
      // Trimming drops fonts that add no coverage beyond those ranked above them.
      fallbacks = FcFontSort(config->fc, pattern, FcTrue, nullptr, &result);
    }
    if (!fallbacks) return {0, 0};
    for (int i = 0; i < fallbacks->nfont; ++i) {
      FcPattern* p = fallbacks->fonts[i];
      FcCharSet* cs = nullptr;
      // Fonts with no charset, or whose charset lacks `c`, are skipped.
      if (FcPatternGetCharSet(p, FC_CHARSET, 0, &cs) != FcResultMatch || !FcCharSetHasChar(cs, c)) continue;
      FcBool scalable = FcTrue;
      if (FcPatternGetBool(p, FC_SCALABLE, 0, &scalable) == FcResultMatch && !scalable) continue;
      FcChar8* file = nullptr;
      int index = 0;
      if (FcPatternGetString(p, FC_FILE, 0, &file) != FcResultMatch) continue;
      FcPatternGetInteger(p, FC_INDEX, 0, &index);
      std::string path = reinterpret_cast<const char*>(file);
      int slot = -1;
      for (size_t k = 0; k < slots.size(); ++k) {
        if (slots[k].face->file == path && slots[k].face->index == index) slot = static_cast<int>(k);
      }
      // Slot 0 is skipped because the selected face was already found lacking `c`.
      if (slot == 0) continue;  // the selected face, which lacks it
      if (slot < 0) {
        auto face = OpenFace(path, index);
        if (!face || !AddSlot(face)) continue;
        slot = static_cast<int>(slots.size() - 1);
      }
      // When fontconfig's charset claims `c` but the face has no glyph for it, the search goes on.
      if (FT_UInt gi = FT_Get_Char_Index(slots[slot].face->face, c)) return {slot, gi};
    }
    // Glyph 0 of the selected face, its missing-glyph shape.
    return {0, 0};
  }
};

std::unique_ptr<RealFont> RealFont::Create(const LOGFONTW& lf, std::wstring& error, DWORD& code) {
  // Preset so each early return that sets no other code reports this one.
  code = ERROR_FILE_NOT_FOUND;
  if (!Library(error)) return nullptr;
  auto config = CurrentConfig(error);
  if (!config) return nullptr;

  // The name ends at the first NUL, or after all LF_FACESIZE characters when there is none.
  std::wstring faceName(lf.lfFaceName, std::find(lf.lfFaceName, lf.lfFaceName + LF_FACESIZE, L'\0'));
  std::string family = plat::WideToUtf8(faceName);

  FcPattern* pattern = FcPatternCreate();
  if (!pattern) {
    code = ERROR_NOT_ENOUGH_MEMORY;
    error = L"Not enough memory to choose a font.";
    return nullptr;
  }
  // Made before matching so Impl owns the pattern and destroys it on every later return.
  auto font = std::unique_ptr<RealFont>(new RealFont);
  font->impl_ = std::make_unique<Impl>();
  Impl& impl = *font->impl_;
  impl.config = config;
  impl.pattern = pattern;

  if (!family.empty()) FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  FcValue generic;
  generic.type = FcTypeString;
  generic.u.s = reinterpret_cast<const FcChar8*>(GenericFamily(lf.lfPitchAndFamily));
  // Added weakly so a named family still ranks above the generic one.
  FcPatternAddWeak(pattern, FC_FAMILY, generic, FcTrue);
  // A named face wins over the pitch, as with GDI; the pitch only steers
  // the choice when no face is named.
  if (family.empty() && (lf.lfPitchAndFamily & 0x03) == FIXED_PITCH) {
    FcPatternAddInteger(pattern, FC_SPACING, FC_MONO);
  }
  if (lf.lfWeight > 0) {
    // FW_DONTCARE (0) adds no weight; other values are clamped to 1..1000 and converted from the
    // OpenType scale.
    FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightFromOpenType(std::clamp<int>(lf.lfWeight, 1, 1000)));
  }
  FcPatternAddInteger(pattern, FC_SLANT, lf.lfItalic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  if (lf.lfCharSet == SHIFTJIS_CHARSET) FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>("ja"));
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  FcPatternAddBool(pattern, FC_OUTLINE, FcTrue);
  // Aliases and defaults are applied before matching; the same pattern later drives FcFontSort, so
  // fallbacks see them too.
  FcConfigSubstitute(config->fc, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);

  FcResult result;
  FcPattern* match = FcFontMatch(config->fc, pattern, &result);
  std::shared_ptr<Face> face;
  std::string file;
  if (match) {
    FcChar8* path = nullptr;
    int index = 0;
    FcBool scalable = FcFalse;
    if (FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch &&
        (FcPatternGetBool(match, FC_SCALABLE, 0, &scalable) != FcResultMatch || scalable)) {
      FcPatternGetInteger(match, FC_INDEX, 0, &index);
      file = reinterpret_cast<const char*>(path);
      face = OpenFace(file, index);
    }
    FcPatternDestroy(match);
  }
  if (!face) {
    std::wstring asked = faceName.empty() ? std::wstring(L"the default face") : L"\"" + faceName + L"\"";
    // An empty `file` means nothing matched; otherwise the matched file could not be opened.
    error = file.empty() ? L"No installed font can stand in for " + asked + L"."
                         : L"The font file " + plat::Utf8ToWide(file) + L" cannot be read.";
    return nullptr;
  }

  FT_Face ft = face->face;
  double upem = ft->units_per_EM > 0 ? ft->units_per_EM : 1000.0;
  double winAscent, winDescent;
  WinMetrics(ft, winAscent, winDescent);
  // A negative height is the em height; a positive one (and the default
  // for 0) is the whole cell.
  double cell = lf.lfHeight > 0 ? static_cast<double>(lf.lfHeight) : 16.0;
  // lfHeight -12 gives ppem 12. lfHeight 20 with upem 2048 and Win metrics 1854 + 434 gives 20 x
  // 2048 / 2288, about 17.9. lfHeight 0 uses a 16-pixel cell.
  double ppem = lf.lfHeight < 0 ? -static_cast<double>(lf.lfHeight) : cell * upem / (winAscent + winDescent);
  if (ppem > 16384.0) {
    code = ERROR_INVALID_PARAMETER;
    error = L"The font height is too large.";
    return nullptr;
  }
  impl.ppem = ppem;
  if (!impl.AddSlot(face)) {
    error = L"The font " + faceName + L" cannot be scaled to the requested height.";
    return nullptr;
  }

  double scale = ppem / upem;
  TEXTMETRICW& tm = font->metrics_;
  tm.tmAscent = static_cast<LONG>(std::lround(winAscent * scale));
  // For a cell height the descent is what the cell leaves, so tmHeight equals the request: with
  // the numbers above, ascent rounds to 16, descent 4, tmHeight 20, internal leading 20 - 18 = 2.
  if (lf.lfHeight >= 0) {
    tm.tmDescent = std::max<LONG>(0, static_cast<LONG>(std::lround(cell)) - tm.tmAscent);
  } else {
    tm.tmDescent = static_cast<LONG>(std::lround(winDescent * scale));
  }
  // Keeps tmHeight at least 1.
  if (tm.tmAscent + tm.tmDescent <= 0) tm.tmAscent = 1;
  tm.tmHeight = tm.tmAscent + tm.tmDescent;
  tm.tmInternalLeading = std::max<LONG>(0, tm.tmHeight - static_cast<LONG>(std::lround(ppem)));
  auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(ft, FT_SFNT_OS2));
  auto* hhea = static_cast<TT_HoriHeader*>(FT_Get_Sfnt_Table(ft, FT_SFNT_HHEA));
  if (hhea) {
    // The hhea line gap less whatever the Win metrics add beyond hhea's extent; a negative result
    // becomes 0.
    double gap = hhea->Line_Gap - ((winAscent + winDescent) - (hhea->Ascender - hhea->Descender));
    tm.tmExternalLeading = std::max<LONG>(0, static_cast<LONG>(std::lround(gap * scale)));
  }
  bool os2Valid = os2 && os2->version != 0xFFFF;
  tm.tmAveCharWidth = static_cast<LONG>(
      std::lround((os2Valid && os2->xAvgCharWidth > 0 ? os2->xAvgCharWidth : ft->max_advance_width / 2.0) * scale));
  tm.tmMaxCharWidth = static_cast<LONG>(std::lround(ft->max_advance_width * scale));
  tm.tmWeight = os2Valid && os2->usWeightClass ? os2->usWeightClass : FW_NORMAL;
  tm.tmDigitizedAspectX = 96;
  tm.tmDigitizedAspectY = 96;
  tm.tmFirstChar = os2Valid ? os2->usFirstCharIndex : 0x20;
  tm.tmLastChar = os2Valid ? os2->usLastCharIndex : 0xFFFF;
  tm.tmDefaultChar = os2Valid && os2->version >= 2 ? os2->usDefaultChar : 0;
  tm.tmBreakChar = os2Valid && os2->version >= 2 && os2->usBreakChar ? os2->usBreakChar : 0x20;
  tm.tmItalic = (ft->style_flags & FT_STYLE_FLAG_ITALIC) ? 1 : 0;
  // TMPF_FIXED_PITCH marks a variable-pitch face; the family nibble comes from the request.
  tm.tmPitchAndFamily = static_cast<BYTE>((FT_IS_FIXED_WIDTH(ft) ? 0 : TMPF_FIXED_PITCH) | TMPF_VECTOR |
                                          (FT_IS_SFNT(ft) ? TMPF_TRUETYPE : 0) | (lf.lfPitchAndFamily & 0xF0));
  if (lf.lfCharSet != DEFAULT_CHARSET) {
    tm.tmCharSet = lf.lfCharSet;
  } else {
    // A face that has code point 0x3042 reports SHIFTJIS_CHARSET.
    tm.tmCharSet = FT_Get_Char_Index(ft, 0x3042) ? SHIFTJIS_CHARSET : ANSI_CHARSET;
  }
  return font;
}

RealFont::~RealFont() = default;

// Each character is resolved once and cached, failures included. The slot's size is activated
// first because another font may have switched the shared face's size. A mono-hinted load is
// tried, then an unhinted one; the 26.6 advance is rounded, so 600 becomes (600 + 32) >> 6 = 9.
const Glyph& RealFont::GlyphFor(char32_t c) {
  auto it = glyphs_.find(c);
  if (it != glyphs_.end()) return it->second;
  Glyph glyph;
  auto [slot, index] = impl_->Find(c);
  glyph.face = slot;
  Impl::Slot& s = impl_->slots[slot];
  FT_Activate_Size(s.size);
  FT_Face face = s.face->face;
  // Hinted as for a black-and-white device, as GDI does for aliased text.
  FT_Error err = FT_Load_Glyph(face, index, FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_MONO);
  if (err) err = FT_Load_Glyph(face, index, FT_LOAD_NO_BITMAP | FT_LOAD_NO_HINTING);
  if (!err) {
    glyph.advance = static_cast<int>((face->glyph->advance.x + 32) >> 6);
    if (face->glyph->format == FT_GLYPH_FORMAT_OUTLINE) glyph.contours = FlattenOutline(&face->glyph->outline);
  }
  return glyphs_.emplace(c, std::move(glyph)).first->second;
}

// Goes through GlyphFor, so it loads and caches the glyph and names a fallback file when one draws
// `c`.
std::string RealFont::FileForChar(char32_t c) { return impl_->slots[GlyphFor(c).face].face->file; }

// Checks the selected face only, never the fallbacks.
bool RealFont::PrimaryHasChar(char32_t c) const { return FT_Get_Char_Index(impl_->slots[0].face->face, c) != 0; }

// Existing fonts and the face cache are untouched; the next font creation builds a configuration
// from `dir`.
void SetFontDir(const std::string& dir) {
  FontSystem& sys = System();
  sys.testDir = dir;
  sys.config.reset();  // fonts already made keep theirs
  ++sys.generation;
}

// The next font creation rebuilds the configuration from the same folder; the generation stays
// unchanged.
void DropFontConfig() { System().config.reset(); }

unsigned FontSetGeneration() { return System().generation; }

}  // namespace gdi
