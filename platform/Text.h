// Text conversion between the program's wide strings and the narrow bytes of
// game data, in the code page Windows would use as the ANSI code page for the
// user's locale.
#pragma once

#include <string>
#include <string_view>

namespace plat {

enum class CodePage { Utf8, Cp932, Cp936, Cp949, Cp950, Other };

// The code page for a locale name such as "ja_JP.UTF-8"; "Other" means the
// locale's own codeset, given by `codeset` when known.
CodePage CodePageForLocale(std::string_view localeName);

// Sets the C runtime locale to the user's default (numbers stay in the "C"
// format), and picks the code page from it and LC_ALL/LC_CTYPE/LANG.
void InitLocale();

// For tests: convert with this code page from now on. `otherCodeset` names
// an iconv codeset when `cp` is Other.
void SetCodePage(CodePage cp, const char* otherCodeset = nullptr);
CodePage CurrentCodePage();

// Narrow text in the current code page to wide text. False when a byte
// sequence does not convert; `out` is then unspecified.
bool NarrowToWide(std::string_view in, std::wstring& out);
// Wide text to the current code page. False when a character has no form there.
bool WideToNarrow(std::wstring_view in, std::string& out);

// UTF-8 for the outside world (file names, window titles, log text).
// Characters that are not valid code points become U+FFFD.
std::string WideToUtf8(std::wstring_view in);
// Invalid sequences become U+FFFD.
std::wstring Utf8ToWide(std::string_view in);
// Strict: false on any invalid sequence.
bool Utf8ToWideStrict(std::string_view in, std::wstring& out);

}  // namespace plat
