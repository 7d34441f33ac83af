// The kept lines of a narrow text resource as views into its bytes, by the
// same rules as SplitLines (comment lines and lines empty after their last
// byte is dropped are left out; the last byte of a line, the CR of CR LF, is
// not part of it; a line ends at its first zero byte), without a string per
// line: scene files run to many thousands of lines.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "WinTypes.h"

// Replaces the contents of `out` with the kept lines of bytes[0, count).
void KeptLineViews(const BYTE* bytes, std::size_t count, std::vector<std::string_view>& out);
