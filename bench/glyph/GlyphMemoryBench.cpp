// What a cached glyph keeps: makes N text textures of distinct CJK
// characters at the message font's height, as the game scene does for a
// long block, keeps them all (the game's cache holds them until released)
// and prints the resident memory they added per glyph, the driver's copy
// included. Run with SDL_VIDEODRIVER=offscreen:
//
//   glyph_memory_bench [N] [FONT_HEIGHT]      (default 3000 24)
#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "TexString.h"
#include "TextTestSupport.h"

namespace {

long ResidentBytes() {
  long pages = 0, resident = 0;
  std::ifstream statm("/proc/self/statm");
  statm >> pages >> resident;
  return resident * sysconf(_SC_PAGESIZE);
}

std::size_t HeapInUse() { return mallinfo2().uordblks; }

}  // namespace

int main(int argc, char** argv) {
  const int n = argc > 1 ? std::atoi(argv[1]) : 3000;
  const LONG fontHeight = argc > 2 ? std::atol(argv[2]) : 24;
  if (n <= 0 || n > 20000 || fontHeight <= 0) {
    std::fprintf(stderr, "usage: glyph_memory_bench [N 1..20000] [FONT_HEIGHT > 0]\n");
    return 2;
  }
  texttest::DeviceFixture f(800, 600);
  if (!f.created) return 1;
  const LOGFONTW lf = texttest::MeiryoFont(-fontHeight);
  const D3DCOLOR white = 0xFFFFFFFF, zero = 0;

  // Warm up on characters outside the measured range, so that loading the
  // face and the first texture's one-off costs are not counted.
  std::vector<std::unique_ptr<CTexString>> made;
  for (wchar_t c = L'a'; c <= L'z'; ++c) {
    auto t = std::make_unique<CTexString>();
    std::wstring s(1, c);
    t->Create(s, lf, f.device.get(), s, &white, &white, &zero);
    made.push_back(std::move(t));
  }
  const long rss0 = ResidentBytes();
  const std::size_t heap0 = HeapInUse();
  int failed = 0;
  for (int i = 0; i < n; ++i) {
    auto t = std::make_unique<CTexString>();
    std::wstring s(1, static_cast<wchar_t>(0x4E00 + i));
    if (!t->Create(s, lf, f.device.get(), s, &white, &white, &zero)) ++failed;
    made.push_back(std::move(t));
  }
  const long rss1 = ResidentBytes();
  const std::size_t heap1 = HeapInUse();
  std::printf("glyphs: %d (failed %d), font height %ld\n", n, failed, static_cast<long>(fontHeight));
  std::printf("resident: %.1f MB -> %.1f MB, %.0f bytes per glyph\n", rss0 / 1e6, rss1 / 1e6,
              double(rss1 - rss0) / n);
  std::printf("heap in use: %.0f bytes per glyph\n", (double(heap1) - double(heap0)) / n);
  return failed == 0 ? 0 : 1;
}
