// The real player on the demo: once the first block's text is complete it
// keeps its colour for four seconds, then pulses between black and the
// colour's complement. Looked at from outside over X, the text and the
// speaker's name must stand out from the message window in every phase of
// it. A picture of each phase is kept in the build folder (pulse-phases/).
#include <gtest/gtest.h>

#include <png.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "Config.h"
#include "OutsideX11.h"
#include "PlayerProcess.h"
#include "TempDir.h"
#include "TextLines.h"
#include "Waits.h"

namespace {

namespace fs = std::filesystem;

struct Rect {
  int x0, y0, x1, y1;
};
// Where the demo's configuration puts the speaker's name and the first row
// of the text (demo/Txt/config.txt).
constexpr Rect kName{44, 432, 200, 462};
constexpr Rect kFirstRow{60, 466, 740, 494};

float Channel(std::uint32_t c, int shift) {
  const float v = static_cast<float>((c >> shift) & 0xFF) / 255.0f;
  return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f);
}
// Relative luminance of a 0xRRGGBB colour, as contrast ratios use it.
float Luminance(std::uint32_t c) { return 0.2126f * Channel(c, 16) + 0.7152f * Channel(c, 8) + 0.0722f * Channel(c, 0); }
float Contrast(std::uint32_t a, std::uint32_t b) {
  const float la = Luminance(a), lb = Luminance(b);
  return (std::max(la, lb) + 0.05f) / (std::min(la, lb) + 0.05f);
}
int Distance(std::uint32_t a, std::uint32_t b) {
  int d = 0;
  for (int shift : {0, 8, 16}) d = std::max(d, std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)));
  return d;
}

// The window under a text box is what most of its pixels show; the ink is
// the pixel that stands out from it most: the middle of a stroke, drawn in
// the text's colour of the moment.
struct Ink {
  std::uint32_t window = 0;
  std::uint32_t ink = 0;
};
Ink ReadInk(const outsidex11::Picture& p, const Rect& r) {
  std::vector<std::pair<float, std::uint32_t>> pixels;
  for (int y = r.y0; y < r.y1; ++y) {
    for (int x = r.x0; x < r.x1; ++x) pixels.push_back({Luminance(p.At(x, y)), p.At(x, y)});
  }
  std::nth_element(pixels.begin(), pixels.begin() + pixels.size() / 2, pixels.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  Ink ink;
  ink.window = pixels[pixels.size() / 2].second;
  const float lw = Luminance(ink.window);
  float most = -1.0f;
  for (const auto& [l, c] : pixels) {
    if (std::abs(l - lw) > most) most = std::abs(l - lw), ink.ink = c;
  }
  return ink;
}

bool WritePng(const fs::path& path, const outsidex11::Picture& p) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  bool ok = png && info && !setjmp(png_jmpbuf(png));
  if (ok) {
    png_init_io(png, f);
    png_set_IHDR(png, info, p.width, p.height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<png_byte> row(static_cast<std::size_t>(p.width) * 3);
    for (int y = 0; y < p.height; ++y) {
      for (int x = 0; x < p.width; ++x) {
        const std::uint32_t c = p.At(x, y);
        row[x * 3] = (c >> 16) & 0xFF, row[x * 3 + 1] = (c >> 8) & 0xFF, row[x * 3 + 2] = c & 0xFF;
      }
      png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
  }
  png_destroy_write_struct(&png, &info);
  std::fclose(f);
  return ok;
}

// The demo's text colour, read as the player reads its configuration.
std::uint32_t DemoTextColour() {
  const std::string text = TempDir::ReadFile(fs::path(ORVO_DEMO_SOURCE_DIR) / "Txt" / "config.txt");
  std::vector<std::string> lines;
  SplitLines(reinterpret_cast<const BYTE*>(text.data()), static_cast<UINT32>(text.size()), lines);
  EXPECT_TRUE(ReadStartupConfig(lines));
  return TextColor & 0xFFFFFF;
}

// A contrast ratio large text needs to be read.
constexpr float kReadable = 3.0f;

TEST(DemoPulse, TheTextReadsOnTheWindowInEveryPhaseOfItsPulse) {
  if (!outsidex11::Available()) GTEST_SKIP() << "needs an X display to look at (run under xvfb-run)";
  const std::uint32_t colour = DemoTextColour();
  const std::uint32_t complement = 0xFFFFFF - colour;
  // The phases, in the order they come: the text's own colour, the
  // complement it rises to, and black, where it falls back to.
  struct Phase {
    const char* name;
    std::uint32_t ink;
    bool seen = false;
    outsidex11::Picture shot;
  };
  Phase phases[] = {{"colour", colour, false, {}}, {"complement", complement, false, {}}, {"black", 0x000000, false, {}}};
  const fs::path shots = ORVO_E2E_PULSE_DIR;
  fs::create_directories(shots);

  TempDir home;
  e2e::Reaper player{e2e::SpawnPlayerIn(ORVO_DEMO_DIR, home.path(), {"LC_ALL="}, {"LC_ALL=C.UTF-8"})};
  ASSERT_GT(player.pid, 0);
  const pid_t pid = player.pid;
  std::size_t next = 0;  // the phase to be seen next
  int checked = 0;
  // Start-up, the reveal, four seconds in the text's colour, a ramp, four
  // in the complement, a ramp; a look every 40 ms.
  const auto look = [&] {
    outsidex11::Picture p;
    if (!outsidex11::CaptureWindowOf(pid, p) || p.width < kFirstRow.x1 || p.height < kFirstRow.y1) return false;
    const Ink text = ReadInk(p, kFirstRow), name = ReadInk(p, kName);
    // Until the first glyphs have faded in there is nothing to read yet.
    if (next == 0 && Distance(text.ink, colour) > 8) return false;
    ++checked;
    for (const auto& [what, ink] : {std::pair{"text", text}, std::pair{"name", name}}) {
      EXPECT_GE(Contrast(ink.ink, ink.window), kReadable)
          << what << " ink " << std::hex << ink.ink << " on window " << ink.window << " after phase "
          << phases[next == 0 ? 0 : next - 1].name;
    }
    const auto shows = [&](const Phase& phase) {
      return Distance(text.ink, phase.ink) <= 8 && Distance(name.ink, phase.ink) <= 8;
    };
    if (shows(phases[next])) {
      phases[next].seen = true;
      ++next;
    }
    // The last picture of a phase: the text's own colour with all of it shown.
    if (next > 0 && shows(phases[next - 1])) phases[next - 1].shot = p;
    return next == std::size(phases) || ::testing::Test::HasFailure();
  };
  EXPECT_TRUE(waits::UntilOrExit(player.pid, look, nullptr, std::chrono::milliseconds(40)))
      << "the player ended by itself, or the phases did not all come";
  for (std::size_t i = 0; i < std::size(phases); ++i) {
    EXPECT_TRUE(phases[i].seen) << "never saw the text in its " << phases[i].name;
    if (phases[i].seen) {
      EXPECT_TRUE(WritePng(shots / (std::to_string(i) + "-" + phases[i].name + ".png"), phases[i].shot));
    }
  }
  EXPECT_GT(checked, 10);
  EXPECT_EQ(TempDir::ReadFile(home.path() / "OrvoEngine" / "Err.txt"), "");
}

}  // namespace
