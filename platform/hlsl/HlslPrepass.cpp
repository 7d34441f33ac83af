/*
 * Blanks out D3DX effect-only constructs in HLSL source with one forward scan that overwrites them
 * in place. Scanner holds a reference to the string that PrepareHlslSource builds. It tracks brace
 * depth, whether it is at the start of a line (for preprocessor directives) and the last
 * significant character, which decides whether a texture keyword starts a declaration and whether
 * a sampler_state block is an initialiser. Its helpers step over comments, strings and <...>
 * annotations, so braces and semicolons inside them are not counted.
 */
#include "HlslPrepass.h"

#include <cctype>
#include <string_view>

namespace plat::hlsl {
namespace {

bool IsIdentStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool IsIdentChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// ASCII case-insensitive comparison, so "Technique" matches "technique".
bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

class Scanner {
 public:
  explicit Scanner(std::string& text) : s_(text) {}

  void Run() {
    std::size_t i = 0;
    // Matching only at depth 0 leaves identifiers inside functions and structs alone.
    int depth = 0;
    std::size_t lastSig = npos;  // last significant character outside comments
    bool lineStart = true;
    while (i < s_.size()) {
      const char c = s_[i];
      if (c == '\n') {
        lineStart = true;
        ++i;
        continue;
      }
      if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
        ++i;
        continue;
      }
      // '#' counts as a directive only when it is the first non-blank character of a line.
      if (lineStart && c == '#') {  // preprocessor lines are left alone
        i = SkipLine(i);
        continue;
      }
      lineStart = false;
      if (std::size_t end = SkipComment(i); end != i) {
        i = end;
        continue;
      }
      if (c == '"') {
        i = SkipString(i);
        // lastSig points at the closing quote, or at whatever character the string scan stopped
        // on.
        lastSig = i - 1;
        continue;
      }
      if (IsIdentStart(c)) {
        std::size_t end = i;
        while (end < s_.size() && IsIdentChar(s_[end])) ++end;
        const std::string_view word(s_.data() + i, end - i);
        // Example: "technique T < int n = 1; > { pass P { } }" is blanked through its matching
        // '}'. When BlockEnd finds no block, the word falls through and is kept as an ordinary
        // identifier.
        if (depth == 0 && (EqualsNoCase(word, "technique") || EqualsNoCase(word, "technique9"))) {
          if (std::size_t close = BlockEnd(end); close != npos) {
            Blank(i, close + 1);
            i = close + 1;
            continue;
          }
        }
        // "texture" matches in any case, while the sized texture types match only in the exact
        // case shown; a declaration is recognised only at file start or after ';' or '}'.
        if (depth == 0 && IsTextureType(word) && StartsDeclaration(lastSig)) {
          const std::size_t semi = DeclarationEnd(end);
          // A declaration with no ending ';' is blanked to the end of the text.
          Blank(i, semi == npos ? s_.size() : semi + 1);
          i = semi == npos ? s_.size() : semi + 1;
          continue;
        }
        if (EqualsNoCase(word, "sampler_state")) {
          if (std::size_t close = BlockEnd(end); close != npos) {
            // Starting at a preceding '=' turns "sampler s = sampler_state { Texture = <t>; };"
            // into "sampler s", spaces and ";", leaving a plain sampler declaration.
            const std::size_t from = (lastSig != npos && s_[lastSig] == '=') ? lastSig : i;
            Blank(from, close + 1);
            i = close + 1;
            continue;
          }
        }
        lastSig = end - 1;
        i = end;
        continue;
      }
      // Depth never goes below zero, so a stray '}' does not disable matching at the top level.
      if (c == '{') ++depth;
      if (c == '}' && depth > 0) --depth;
      lastSig = i;
      ++i;
    }
  }

 private:
  static constexpr std::size_t npos = std::string::npos;

  static bool IsTextureType(std::string_view w) {
    return EqualsNoCase(w, "texture") || w == "texture1D" || w == "texture2D" || w == "texture3D" ||
           w == "textureCUBE";
  }

  bool StartsDeclaration(std::size_t lastSig) const {
    return lastSig == npos || s_[lastSig] == ';' || s_[lastSig] == '}';
  }

  std::size_t SkipLine(std::size_t i) const {
    // A preprocessor line continues over backslash-newline.
    while (i < s_.size() && s_[i] != '\n') {
      // A backslash-newline pair is stepped over together, so the directive keeps going on the
      // next line.
      if (s_[i] == '\\' && i + 1 < s_.size() && s_[i + 1] == '\n') ++i;
      ++i;
    }
    return i;
  }

  // End of a comment starting at i, or i when none starts there.
  std::size_t SkipComment(std::size_t i) const {
    // A line comment returns the index of its '\n', so the main loop still sees the newline; an
    // unclosed block comment runs to the end of the text.
    if (s_[i] != '/' || i + 1 >= s_.size()) return i;
    if (s_[i + 1] == '/') {
      while (i < s_.size() && s_[i] != '\n') ++i;
      return i;
    }
    if (s_[i + 1] == '*') {
      const std::size_t end = s_.find("*/", i + 2);
      return end == npos ? s_.size() : end + 2;
    }
    return i;
  }

  std::size_t SkipString(std::size_t i) const {
    ++i;
    while (i < s_.size() && s_[i] != '"' && s_[i] != '\n') {
      // An escaped character is skipped, so \" does not end the string.
      if (s_[i] == '\\' && i + 1 < s_.size()) ++i;
      ++i;
    }
    return i < s_.size() ? i + 1 : i;
  }

  // From i: the first '{' (skipping comments, strings and annotations)
  // and its matching '}'; npos when the braces do not close.
  std::size_t BlockEnd(std::size_t i) const {
    // Angle brackets count only outside braces, so '<' or '>' inside a pass does not hide its
    // closing brace. A ';' or '}' at depth 0 outside an annotation means no block follows, e.g.
    // "technique t;".
    int depth = 0;
    int angle = 0;  // annotations before the block: technique t < ... > { }
    while (i < s_.size()) {
      if (std::size_t end = SkipComment(i); end != i) {
        i = end;
        continue;
      }
      const char c = s_[i];
      if (c == '"') {
        i = SkipString(i);
        continue;
      }
      if (depth == 0 && c == '<') ++angle;
      if (depth == 0 && c == '>' && angle > 0) --angle;
      if (angle > 0) {
        ++i;
        continue;
      }
      if (c == '{') ++depth;
      if (c == '}') {
        if (depth == 0) return npos;
        if (--depth == 0) return i;
      }
      if (c == ';' && depth == 0) return npos;  // a declaration, not a block
      ++i;
    }
    return npos;
  }

  // The ';' ending a declaration from i; annotations (<...>) may hold ';'.
  std::size_t DeclarationEnd(std::size_t i) const {
    // Here angle brackets count anywhere, so a ';' inside an annotation does not end the
    // declaration.
    int angle = 0;
    while (i < s_.size()) {
      if (std::size_t end = SkipComment(i); end != i) {
        i = end;
        continue;
      }
      const char c = s_[i];
      if (c == '"') {
        i = SkipString(i);
        continue;
      }
      if (c == '<') ++angle;
      if (c == '>' && angle > 0) --angle;
      if (c == ';' && angle == 0) return i;
      ++i;
    }
    return npos;
  }

  // The range is clamped to the string size; '\n' and '\r' survive, so line breaks stay where they
  // were.
  void Blank(std::size_t from, std::size_t to) {
    for (std::size_t k = from; k < to && k < s_.size(); ++k)
      if (s_[k] != '\n' && s_[k] != '\r') s_[k] = ' ';
  }

  std::string& s_;
};

}  // namespace

// Null data or zero size gives empty text. Trailing 0x1A and NUL bytes are stripped repeatedly
// before the scan blanks the effect constructs in place.
std::string PrepareHlslSource(const char* data, std::size_t size) {
  std::string text;
  if (data && size) text.assign(data, size);
  if (text.size() >= 3 && static_cast<unsigned char>(text[0]) == 0xEF &&
      static_cast<unsigned char>(text[1]) == 0xBB && static_cast<unsigned char>(text[2]) == 0xBF)
    text.erase(0, 3);
  while (!text.empty() && (text.back() == '\x1A' || text.back() == '\0')) text.pop_back();
  Scanner(text).Run();
  return text;
}

}  // namespace plat::hlsl
