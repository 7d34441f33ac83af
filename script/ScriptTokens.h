// Cutting script arguments into tokens. Tokens are separated by single
// blanks: the character after a blank always starts the next token, even a
// blank, and a blank right before the line break adds no empty token.
#pragma once

#include <cstddef>
#include <string_view>

// Cuts line[first .. line break) and calls store(slot, token) for every
// token in order. Returns the number of tokens that ended at a blank, so k
// tokens without a trailing blank give k - 1. The line break is the first
// '\n' (or the end of the text when there is none).
template <class Store>
std::size_t CutTokens(std::wstring_view line, std::size_t first, Store&& store) {
  std::size_t brk = line.find(L'\n');
  if (brk == std::wstring_view::npos) brk = line.size();
  std::size_t n = 0;
  std::size_t start = first;
  for (std::size_t i = first; i < brk; ++i) {
    if (i + 1 == brk) {
      store(n, line.substr(start, i + 1 - start));
      break;
    }
    if (line[i + 1] == L' ') {
      store(n, line.substr(start, i + 1 - start));
      ++n;
      start = i + 2;
      ++i;  // over the blank
    }
  }
  return n;
}
