#include "TextLines.h"

#include "Text.h"

void SplitLines(const BYTE* bytes, std::size_t count, std::vector<std::string>& out) {
  // The walk covers one added zero byte, which ends a final line without LF.
  std::size_t start = 0;
  for (std::size_t i = 0; i <= count; ++i) {
    bool end = (i == count);
    if (!end && bytes[i] != '\n') continue;
    std::size_t n = i - start + (end ? 1 : 0);
    // Lines of length 0 or 1 are dropped, so only n > 1 needs its first byte.
    if (n > 1) {
      const char* first = reinterpret_cast<const char*>(bytes + start);
      if (first[0] != ':') {
        std::string line(first, n - 1);
        line.push_back('\0');
        out.push_back(std::move(line));
      }
    }
    start = i + 1;
  }
}

std::string LineText(const std::string& line) {
  std::size_t z = line.find('\0');
  return z == std::string::npos ? line : line.substr(0, z);
}

std::wstring WidenLine(const std::string& line) {
  std::wstring wide;
  if (!plat::NarrowToWide(LineText(line), wide)) return std::wstring();
  return wide;
}
