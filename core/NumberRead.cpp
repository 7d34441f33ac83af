#include "NumberRead.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cwctype>
#include <limits>

namespace {

// iswspace asks the locale about every character; a blank and the printable
// ASCII characters are the same in every locale, so only the others need the
// call. Script loading reads millions of tokens.
bool IsBlank(wchar_t c) {
  if (c == L' ') return true;
  if (c > L' ' && c < 0x7F) return false;
  return std::iswspace(static_cast<wint_t>(c)) != 0;
}

std::size_t SkipBlanks(std::wstring_view t) {
  std::size_t i = 0;
  while (i < t.size() && IsBlank(t[i])) ++i;
  return i;
}

int DigitValue(wchar_t c, int base) {
  int v;
  if (c >= L'0' && c <= L'9') v = c - L'0';
  else if (c >= L'a' && c <= L'f') v = c - L'a' + 10;
  else if (c >= L'A' && c <= L'F') v = c - L'A' + 10;
  else return -1;
  return v < base ? v : -1;
}

// Reads sign and magnitude; false when no digit follows or the magnitude
// exceeds `limit`.
bool ReadMagnitude(std::wstring_view t, int base, std::uint64_t limit, bool& negative,
                   std::uint64_t& value) {
  std::size_t i = SkipBlanks(t);
  negative = false;
  if (i < t.size() && (t[i] == L'+' || t[i] == L'-')) {
    negative = t[i] == L'-';
    ++i;
  }
  if (base == 16 && i + 1 < t.size() && t[i] == L'0' && (t[i + 1] == L'x' || t[i + 1] == L'X') &&
      i + 2 < t.size() && DigitValue(t[i + 2], 16) >= 0) {
    i += 2;
  }
  std::size_t first = i;
  value = 0;
  bool overflow = false;
  for (; i < t.size(); ++i) {
    int d = DigitValue(t[i], base);
    if (d < 0) break;
    if (!overflow) {
      value = value * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(d);
      if (value > limit) overflow = true;
    }
  }
  return i > first && !overflow;
}

std::optional<std::uint32_t> ReadUnsigned(std::wstring_view t, int base) {
  bool negative;
  std::uint64_t v;
  if (!ReadMagnitude(t, base, 0xFFFFFFFFull, negative, v)) return std::nullopt;
  std::uint32_t r = static_cast<std::uint32_t>(v);
  return negative ? static_cast<std::uint32_t>(0u - r) : r;
}

}  // namespace

std::optional<std::int64_t> ReadInt64(std::wstring_view t) {
  bool negative;
  std::uint64_t v;
  constexpr std::uint64_t kMaxMag = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) + 1;
  if (!ReadMagnitude(t, 10, kMaxMag, negative, v)) return std::nullopt;
  if (!negative && v == kMaxMag) return std::nullopt;
  if (negative) return v == kMaxMag ? std::numeric_limits<std::int64_t>::min() : -static_cast<std::int64_t>(v);
  return static_cast<std::int64_t>(v);
}

std::optional<std::int32_t> ReadInt32(std::wstring_view t) {
  bool negative;
  std::uint64_t v;
  if (!ReadMagnitude(t, 10, 0x80000000ull, negative, v)) return std::nullopt;
  if (!negative && v > 0x7FFFFFFFull) return std::nullopt;
  return negative ? static_cast<std::int32_t>(-static_cast<std::int64_t>(v)) : static_cast<std::int32_t>(v);
}

std::optional<std::uint32_t> ReadUInt32(std::wstring_view t) { return ReadUnsigned(t, 10); }
std::optional<std::uint32_t> ReadHex32(std::wstring_view t) { return ReadUnsigned(t, 16); }

std::optional<float> ReadFloat(std::wstring_view t) {
  std::size_t i = SkipBlanks(t);
  // Most script numbers are small whole numbers (positions, sizes): below
  // 2^24 every one is exactly a float, which is what strtof would give.
  {
    std::size_t j = i;
    const bool negative = j < t.size() && t[j] == L'-';
    if (j < t.size() && (t[j] == L'+' || t[j] == L'-')) ++j;
    std::uint32_t v = 0;
    std::size_t digits = 0;
    for (; j < t.size() && t[j] >= L'0' && t[j] <= L'9' && digits < 7; ++j, ++digits) v = v * 10 + (t[j] - L'0');
    const bool ends = j == t.size() || !(t[j] == L'.' || t[j] == L'e' || t[j] == L'E' || (t[j] >= L'0' && t[j] <= L'9'));
    if (digits > 0 && ends) return negative ? -static_cast<float>(v) : static_cast<float>(v);
  }
  std::string s;
  if (i < t.size() && (t[i] == L'+' || t[i] == L'-')) s.push_back(static_cast<char>(t[i++]));
  std::size_t digits = 0;
  for (; i < t.size() && t[i] >= L'0' && t[i] <= L'9'; ++i, ++digits) s.push_back(static_cast<char>(t[i]));
  if (i < t.size() && t[i] == L'.') {
    s.push_back('.');
    for (++i; i < t.size() && t[i] >= L'0' && t[i] <= L'9'; ++i, ++digits) s.push_back(static_cast<char>(t[i]));
  }
  if (digits == 0) return std::nullopt;
  if (i < t.size() && (t[i] == L'e' || t[i] == L'E')) {
    std::size_t j = i + 1;
    std::string e = "e";
    if (j < t.size() && (t[j] == L'+' || t[j] == L'-')) e.push_back(static_cast<char>(t[j++]));
    std::size_t expDigits = 0;
    for (; j < t.size() && t[j] >= L'0' && t[j] <= L'9'; ++j, ++expDigits) e.push_back(static_cast<char>(t[j]));
    // The stream takes the exponent mark as part of the number, so a mark
    // with no digits after it spoils the whole token.
    if (expDigits == 0) return std::nullopt;
    s += e;
  }
  errno = 0;
  float f = std::strtof(s.c_str(), nullptr);
  if (errno == ERANGE && std::isinf(f)) return std::nullopt;
  return f;
}

std::wstring ReadWord(std::wstring_view t) {
  std::size_t i = SkipBlanks(t);
  std::size_t j = i;
  while (j < t.size() && !IsBlank(t[j])) ++j;
  return std::wstring(t.substr(i, j - i));
}
