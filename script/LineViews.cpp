#include "LineViews.h"

#include <cstring>

void KeptLineViews(const BYTE* bytes, std::size_t count, std::vector<std::string_view>& out) {
  out.clear();
  const char* text = reinterpret_cast<const char*>(bytes);
  std::size_t start = 0;
  while (start <= count) {
    const void* found = start < count ? std::memchr(text + start, '\n', count - start) : nullptr;
    const std::size_t lf = found ? static_cast<std::size_t>(static_cast<const char*>(found) - text) : count;
    // A final line without LF counts the zero byte that ends the text, so
    // it is that byte that its last-byte removal takes.
    const std::size_t length = lf < count ? lf - start : lf - start + 1;
    if (length > 1 && text[start] != ':') {
      std::string_view line(text + start, length - 1);
      out.push_back(line.substr(0, line.find('\0')));
    }
    start = lf + 1;
  }
}
