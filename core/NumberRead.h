// Reading numbers and words from text the way a wide input string stream
// does: leading blanks are skipped and a number ends where it cannot go on.
// "No number" is reported separately, so callers can keep their preset.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Signed decimal; out-of-range is no number.
std::optional<std::int32_t> ReadInt32(std::wstring_view text);
std::optional<std::int64_t> ReadInt64(std::wstring_view text);
// Unsigned decimal. A leading '-' negates modulo 2^32 ("-1" gives
// 4294967295), as the stream does; a magnitude over 2^32-1 is no number.
std::optional<std::uint32_t> ReadUInt32(std::wstring_view text);
// Unsigned hexadecimal with an optional 0x/0X prefix (and the same sign rule).
std::optional<std::uint32_t> ReadHex32(std::wstring_view text);
// Decimal floating point: sign, digits, fraction, exponent. An exponent
// mark without digits ("1e", "2E+") makes the token no number.
std::optional<float> ReadFloat(std::wstring_view text);
// The text up to the first blank after leading blanks; empty when none.
std::wstring ReadWord(std::wstring_view text);
