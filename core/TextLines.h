// Line splitting and widening of the narrow text resources.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "WinTypes.h"

// Appends the kept lines of a text resource to `out`: comment lines (first
// byte ':') and lines empty after their last byte is removed are dropped.
// The last byte of every line (the CR of CR LF) becomes a zero byte; a kept
// line is read up to its first zero byte (see LineText).
void SplitLines(const BYTE* bytes, std::size_t count, std::vector<std::string>& out);

// A kept line up to its first zero byte.
std::string LineText(const std::string& line);

// A kept line widened under the runtime locale; a conversion failure gives
// an empty text.
std::wstring WidenLine(const std::string& line);
