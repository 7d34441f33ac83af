// Runs the picture generator into a temporary folder and checks what the
// player will read from it: every skin the game scene loads at start-up, the
// options panel's control atlas and the demo story's pictures, each with the
// size the layouts assume and in a file the loaders decode.
#include <gtest/gtest.h>
#include <png.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Canvas.h"
#include "Generate.h"
#include "PixelFont.h"
#include "TempDir.h"
#include "Waits.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

int RunGenerator(const std::vector<std::string>& args, const fs::path& errFile) {
  std::vector<std::string> all = {ORVO_MKIMAGES_EXE};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid = 0;
  int code = -1;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
    int status = 0;
    const testing::AssertionResult ended = waits::Exit(pid, &status);
    EXPECT_TRUE(ended) << "the generator did not end";
    code = ended && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  posix_spawn_file_actions_destroy(&actions);
  return code;
}

std::vector<std::uint8_t> Bytes(const fs::path& p) {
  std::string s = TempDir::ReadFile(p);
  return {s.begin(), s.end()};
}

std::uint32_t U32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8 | std::uint32_t(b[at + 2]) << 16 |
         std::uint32_t(b[at + 3]) << 24;
}

// A decoded picture, straight RGBA.
struct Picture {
  int width = 0, height = 0;
  bool alpha = false;
  std::vector<std::uint8_t> rgba;

  const std::uint8_t* At(int x, int y) const { return &rgba[(static_cast<std::size_t>(y) * width + x) * 4]; }
  int A(int x, int y) const { return At(x, y)[3]; }
  float Luma(int x, int y) const {
    const std::uint8_t* p = At(x, y);
    return (0.299f * p[0] + 0.587f * p[1] + 0.114f * p[2]) / 255.0f;
  }
};

std::string Hex(std::uint32_t v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%08X", v);
  return buf;
}

// Checks the header of an uncompressed A8R8G8B8 DDS file and decodes it.
::testing::AssertionResult DecodeDds(const std::vector<std::uint8_t>& b, Picture& out) {
  if (b.size() < 128) return ::testing::AssertionFailure() << "shorter than a header: " << b.size();
  if (std::memcmp(b.data(), "DDS ", 4) != 0) return ::testing::AssertionFailure() << "no DDS magic";
  struct Field {
    const char* name;
    std::size_t at;
    std::uint32_t want;
    bool allBits;  // want is a set of flags that must all be there
  };
  const Field fields[] = {
      {"header size", 4, 124, false},
      {"header flags: caps, height, width, pixel format", 8, 0x1 | 0x2 | 0x4 | 0x1000, true},
      {"pitch", 20, U32(b, 16) * 4, false},
      {"pixel format size", 76, 32, false},
      {"pixel format flags (RGB | alpha pixels)", 80, 0x41, false},
      {"four-cc", 84, 0, false},
      {"bits per pixel", 88, 32, false},
      {"red mask", 92, 0x00FF0000, false},
      {"green mask", 96, 0x0000FF00, false},
      {"blue mask", 100, 0x000000FF, false},
      {"alpha mask", 104, 0xFF000000, false},
      {"caps: texture", 108, 0x1000, true},
      {"caps2 (no cube map, no volume)", 112, 0, false},
  };
  for (const Field& f : fields) {
    const std::uint32_t v = U32(b, f.at);
    if (f.allBits ? (v & f.want) != f.want : v != f.want) {
      return ::testing::AssertionFailure() << f.name << ": " << Hex(v) << ", want " << Hex(f.want);
    }
  }
  const std::uint32_t mips = U32(b, 28);
  if (mips > 1) return ::testing::AssertionFailure() << "mip levels: " << mips;
  out.height = static_cast<int>(U32(b, 12));
  out.width = static_cast<int>(U32(b, 16));
  out.alpha = true;
  const std::size_t pixels = static_cast<std::size_t>(out.width) * out.height;
  if (b.size() != 128 + pixels * 4) {
    return ::testing::AssertionFailure() << "file size " << b.size() << " for " << out.width << " x " << out.height;
  }
  out.rgba.resize(pixels * 4);
  for (std::size_t i = 0; i < pixels; ++i) {
    const std::uint8_t* s = &b[128 + i * 4];  // B, G, R, A
    out.rgba[i * 4 + 0] = s[2];
    out.rgba[i * 4 + 1] = s[1];
    out.rgba[i * 4 + 2] = s[0];
    out.rgba[i * 4 + 3] = s[3];
  }
  return ::testing::AssertionSuccess();
}

// Reads a PNG file back with libpng.
::testing::AssertionResult DecodePng(const std::vector<std::uint8_t>& b, Picture& out) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, b.data(), b.size())) {
    return ::testing::AssertionFailure() << "libpng: " << image.message;
  }
  out.alpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
  image.format = PNG_FORMAT_RGBA;
  out.width = static_cast<int>(image.width);
  out.height = static_cast<int>(image.height);
  out.rgba.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, out.rgba.data(), 0, nullptr)) {
    const std::string message = image.message;
    png_image_free(&image);
    return ::testing::AssertionFailure() << "libpng: " << message;
  }
  return ::testing::AssertionSuccess();
}

enum class Kind { Dds, PngRgba, PngRgb };

struct Expected {
  const char* name;  // below Res/
  int width, height;
  Kind kind;
};

// What the game scene and the demo story read, with the sizes their layout
// arithmetic expects: the 16-pixel backlog controls, a track drawn 16 x 568,
// a quit dialog whose buttons the scene places from the three pictures'
// sizes, an atlas whose cells are given in texels.
const Expected kExpected[] = {
    {"Default/dxutcontrols.dds", 256, 256, Kind::Dds},
    {"Default/color.dds", 1024, 1024, Kind::Dds},
    {"Default/s0.dds", 16, 568, Kind::Dds},
    {"Default/s1.dds", 16, 64, Kind::Dds},
    {"Default/s2.dds", 16, 64, Kind::Dds},
    {"Default/s3.dds", 16, 64, Kind::Dds},
    {"Default/v1.dds", 16, 16, Kind::Dds},
    {"Default/v2.dds", 16, 16, Kind::Dds},
    {"Default/v3.dds", 16, 16, Kind::Dds},
    {"Default/b1.dds", 16, 16, Kind::Dds},
    {"Default/b2.dds", 16, 16, Kind::Dds},
    {"Default/b3.dds", 16, 16, Kind::Dds},
    {"Default/top1.dds", 16, 16, Kind::Dds},
    {"Default/top2.dds", 16, 16, Kind::Dds},
    {"Default/top3.dds", 16, 16, Kind::Dds},
    {"Default/btm1.dds", 16, 16, Kind::Dds},
    {"Default/btm2.dds", 16, 16, Kind::Dds},
    {"Default/btm3.dds", 16, 16, Kind::Dds},
    {"Default/auto.dds", 32, 32, Kind::Dds},
    {"Default/r1.dds", 16, 16, Kind::Dds},
    {"Default/r2.dds", 16, 16, Kind::Dds},
    {"Default/r3.dds", 16, 16, Kind::Dds},
    {"Default/l1.dds", 16, 16, Kind::Dds},
    {"Default/l2.dds", 16, 16, Kind::Dds},
    {"Default/l3.dds", 16, 16, Kind::Dds},
    {"Default/yes1.dds", 96, 48, Kind::Dds},
    {"Default/yes2.dds", 96, 48, Kind::Dds},
    {"Default/yes3.dds", 96, 48, Kind::Dds},
    {"Default/no1.dds", 96, 48, Kind::Dds},
    {"Default/no2.dds", 96, 48, Kind::Dds},
    {"Default/no3.dds", 96, 48, Kind::Dds},
    {"Default/close.dds", 400, 200, Kind::Dds},
    {"bg01.png", 800, 600, Kind::PngRgb},
    {"bg02.png", 800, 600, Kind::PngRgb},
    {"bg03.png", 800, 600, Kind::PngRgb},
    {"window.png", 760, 160, Kind::PngRgba},
    {"chara01.png", 320, 480, Kind::PngRgba},
    {"chara02.png", 320, 480, Kind::PngRgba},
    {"choiceA1.png", 480, 56, Kind::PngRgba},
    {"choiceA2.png", 480, 56, Kind::PngRgba},
    {"choiceA3.png", 480, 56, Kind::PngRgba},
    {"choiceB1.png", 480, 56, Kind::PngRgba},
    {"choiceB2.png", 480, 56, Kind::PngRgba},
    {"choiceB3.png", 480, 56, Kind::PngRgba},
    {"cutin.png", 400, 240, Kind::PngRgba},
    {"btn_set1.png", 64, 24, Kind::PngRgba},
    {"slider_track.png", 240, 24, Kind::PngRgba},
    {"slider_knob1.png", 24, 24, Kind::PngRgba},
    {"slider_knob2.png", 24, 24, Kind::PngRgba},
    {"slider_knob3.png", 24, 24, Kind::PngRgba},
};

std::vector<std::string> Split(const std::string& s, char sep) {
  std::vector<std::string> out;
  std::stringstream in(s);
  for (std::string item; std::getline(in, item, sep);) {
    if (!item.empty()) out.push_back(item);
  }
  return out;
}

std::set<std::string> FilesBelow(const fs::path& root) {
  std::set<std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    if (e.is_regular_file()) out.insert(e.path().lexically_relative(root).generic_string());
  }
  return out;
}

// The generator's output, shared by the test processes of one build: the
// first process to get here runs the generator into a temporary folder and
// renames the result to a name that identifies the generator binary, so the
// others (run one by one or side by side) find it complete or not at all.
struct SharedRun {
  fs::path out;
  int exitCode = -1;
  std::string errors;
};

SharedRun RunOnceForThisBuild() {
  const fs::path exe = ORVO_MKIMAGES_EXE;
  const fs::path base = fs::path(ORVO_MKIMAGES_RUNS_DIR);
  fs::create_directories(base);
  const auto stamp = fs::last_write_time(exe).time_since_epoch().count();
  const std::string key = "out-" + std::to_string(stamp) + "-" + std::to_string(fs::file_size(exe));
  SharedRun run{base / key, 0, {}};
  if (fs::is_directory(run.out)) return run;

  std::string pattern = (base / "run-XXXXXX").string();
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back('\0');
  if (!mkdtemp(buf.data())) return {run.out, -1, "mkdtemp failed"};
  const fs::path temp = buf.data();
  run.exitCode = RunGenerator({(temp / "out").string()}, temp / "stderr.txt");
  run.errors = TempDir::ReadFile(temp / "stderr.txt");
  std::error_code ec;
  if (run.exitCode == 0) {
    // Fails harmlessly when another process has just put its run there.
    fs::rename(temp / "out", run.out, ec);
    for (const auto& e : fs::directory_iterator(base, ec)) {
      const std::string name = e.path().filename().string();
      if (name.starts_with("out-") && e.path() != run.out) fs::remove_all(e.path(), ec);
    }
  }
  fs::remove_all(temp, ec);
  return run;
}

// The generator's pictures, decoded once per test process.
class MkimagesOutput : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { run_ = new SharedRun(RunOnceForThisBuild()); }
  static void TearDownTestSuite() {
    delete run_;
    run_ = nullptr;
  }

  void SetUp() override { ASSERT_EQ(run_->exitCode, 0) << run_->errors; }

  static fs::path Out() { return run_->out; }

  // The decoded picture, or a failure naming what is wrong with the file.
  static const Picture& Load(const std::string& name) {
    static std::map<std::string, Picture> cache;
    auto it = cache.find(name);
    if (it != cache.end()) return it->second;
    Picture p;
    const std::vector<std::uint8_t> bytes = Bytes(Out() / name);
    const bool ok = name.ends_with(".dds") ? static_cast<bool>(DecodeDds(bytes, p)) : static_cast<bool>(DecodePng(bytes, p));
    if (!ok) p = Picture{};
    return cache.emplace(name, std::move(p)).first->second;
  }

  static SharedRun* run_;
};

SharedRun* MkimagesOutput::run_ = nullptr;

// The build declares the generator's outputs by hand; a picture it does not
// declare is packed without the archive depending on it, and a declared one
// that is not written makes every build run the generator again.
TEST_F(MkimagesOutput, WritesExactlyTheFilesTheBuildDeclares) {
  const std::vector<std::string> declared = Split(ORVO_MKIMAGES_NAMES, '|');
  const std::set<std::string> want(declared.begin(), declared.end());
  EXPECT_EQ(want.size(), declared.size()) << "a name is declared twice";
  EXPECT_EQ(FilesBelow(Out()), want);
}

TEST_F(MkimagesOutput, EveryPictureHasItsSizeAndFormatAndDecodes) {
  for (const Expected& e : kExpected) {
    SCOPED_TRACE(e.name);
    const fs::path path = Out() / e.name;
    ASSERT_TRUE(fs::is_regular_file(path));
    const std::vector<std::uint8_t> bytes = Bytes(path);
    Picture p;
    if (e.kind == Kind::Dds) {
      ASSERT_TRUE(DecodeDds(bytes, p));
    } else {
      ASSERT_TRUE(DecodePng(bytes, p));
      EXPECT_EQ(p.alpha, e.kind == Kind::PngRgba);
    }
    EXPECT_EQ(p.width, e.width);
    EXPECT_EQ(p.height, e.height);
  }
}

// The three states of a skin are what the player sees change on hover and
// press: they must differ from one another and keep one size, since a skin
// change refits the quad to the new picture.
TEST_F(MkimagesOutput, SkinsComeInThreeDistinctStatesOfOneSize) {
  const char* const stems[][2] = {
      {"Default/s", ".dds"},      {"Default/v", ".dds"}, {"Default/b", ".dds"},   {"Default/top", ".dds"},
      {"Default/btm", ".dds"},    {"Default/r", ".dds"}, {"Default/l", ".dds"},   {"Default/yes", ".dds"},
      {"Default/no", ".dds"},     {"choiceA", ".png"},   {"choiceB", ".png"},   {"slider_knob", ".png"},
  };
  for (const auto& stem : stems) {
    SCOPED_TRACE(stem[0]);
    const Picture* states[3];
    for (int s = 0; s < 3; ++s) {
      states[s] = &Load(std::string(stem[0]) + std::to_string(s + 1) + stem[1]);
      ASSERT_GT(states[s]->width, 0);
    }
    for (int a = 0; a < 3; ++a) {
      for (int b = a + 1; b < 3; ++b) {
        EXPECT_EQ(states[a]->width, states[b]->width);
        EXPECT_EQ(states[a]->height, states[b]->height);
        EXPECT_NE(states[a]->rgba, states[b]->rgba) << "states " << a + 1 << " and " << b + 1 << " look the same";
      }
    }
  }
}

// The arrows must point the way they scroll or page: the light glyph of a
// triangle has its mass towards its base, away from its tip.
TEST_F(MkimagesOutput, ArrowsPointTheirWay) {
  struct Case {
    const char* name;
    int dx, dy;  // the direction the tip points
  };
  const Case cases[] = {
      {"Default/top1.dds", 0, -1}, {"Default/btm1.dds", 0, 1}, {"Default/l1.dds", -1, 0}, {"Default/r1.dds", 1, 0},
      {"Default/top3.dds", 0, -1}, {"Default/btm3.dds", 0, 1}, {"Default/l3.dds", -1, 0}, {"Default/r3.dds", 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Picture& p = Load(c.name);
    ASSERT_GT(p.width, 0);
    double sx = 0, sy = 0, n = 0;
    int x0 = p.width, y0 = p.height, x1 = -1, y1 = -1;
    for (int y = 0; y < p.height; ++y) {
      for (int x = 0; x < p.width; ++x) {
        if (p.A(x, y) < 200 || p.Luma(x, y) < 0.7f) continue;
        sx += x, sy += y, n += 1;
        x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
      }
    }
    ASSERT_GT(n, 4) << "no glyph";
    const double mx = sx / n - (x0 + x1) * 0.5, my = sy / n - (y0 + y1) * 0.5;
    // Mass lies opposite the tip along the arrow's axis.
    EXPECT_LT(mx * c.dx + my * c.dy, -0.3) << "centroid offset (" << mx << ", " << my << ")";
  }
}

// The options panel cuts its controls out of the atlas by texel rectangles
// over the texture's real size, so the atlas must be a power of two (no
// padding) and each cell must hold its control with transparency around it.
TEST_F(MkimagesOutput, AtlasCellsHoldTheirControls) {
  const Picture& atlas = Load("Default/dxutcontrols.dds");
  ASSERT_EQ(atlas.width, 256);
  ASSERT_EQ(atlas.height, 256);
  struct Cell {
    const char* what;
    int left, top, right, bottom;
  };
  const Cell button{"button", 136, 0, 252, 54}, track{"track", 1, 187, 93, 228}, thumb{"thumb", 151, 193, 192, 234};
  auto centre = [](const Cell& c) { return std::pair{(c.left + c.right) / 2, (c.top + c.bottom) / 2}; };
  for (const Cell& c : {button, track, thumb}) {
    SCOPED_TRACE(c.what);
    const auto [cx, cy] = centre(c);
    EXPECT_EQ(atlas.A(cx, cy), 255) << "the control is not drawn at the cell's centre";
    // The texels just outside the cell: filtering at the cell's edge reaches them.
    for (int x = c.left - 1; x <= c.right; ++x) {
      for (int y : {c.top - 1, c.bottom}) {
        if (x >= 0 && y >= 0 && x < 256 && y < 256) {
          EXPECT_EQ(atlas.A(x, y), 0) << "at " << x << ", " << y;
        }
      }
    }
    for (int y = c.top - 1; y <= c.bottom; ++y) {
      for (int x : {c.left - 1, c.right}) {
        if (x >= 0 && y >= 0 && x < 256 && y < 256) {
          EXPECT_EQ(atlas.A(x, y), 0) << "at " << x << ", " << y;
        }
      }
    }
  }
  // Buttons carry black captions: their face must be light.
  EXPECT_GT(atlas.Luma(centre(button).first, centre(button).second), 0.7f);
  // The track is a groove across its cell, not a filled box.
  EXPECT_EQ(atlas.A(centre(track).first, track.top + 1), 0);
  EXPECT_EQ(atlas.A(centre(track).first, track.bottom - 2), 0);
  EXPECT_EQ(atlas.A(track.left + 20, centre(track).second), 255);
  // The thumb is round: the cell's corners stay clear.
  EXPECT_EQ(atlas.A(thumb.left, thumb.top), 0);
  EXPECT_EQ(atlas.A(thumb.right - 1, thumb.bottom - 1), 0);
}

// "color.dds" is tinted by vertex colours (backlog and panel backgrounds,
// colour fades, the iris overlay), and the overlays take its size: it must be
// white and opaque everywhere and cover the whole 800 x 600 screen.
TEST_F(MkimagesOutput, PlainColourIsOpaqueWhiteOverTheScreen) {
  const Picture& p = Load("Default/color.dds");
  ASSERT_GE(p.width, 800);
  ASSERT_GE(p.height, 600);
  EXPECT_EQ(p.width & (p.width - 1), 0) << "a padded texture would leave the overlays' far edges unpainted";
  EXPECT_EQ(p.height & (p.height - 1), 0);
  std::size_t off = 0;
  for (std::uint8_t v : p.rgba) off += v != 255;
  EXPECT_EQ(off, 0u) << "channels that are not 255";
}

// Elements that are not rectangles carry their shape in alpha; full-screen
// backgrounds are opaque, and so is the message window: the text pulses
// through black and its colour's complement, and must read on it whatever
// lies behind.
TEST_F(MkimagesOutput, ShapesAreCutOutByAlpha) {
  struct Probe {
    const char* name;
    float fx, fy;  // where, as a fraction of the size
    int minAlpha, maxAlpha;
  };
  const Probe probes[] = {
      {"Default/close.dds", 0.0f, 0.0f, 0, 0},        {"Default/close.dds", 0.5f, 0.5f, 200, 255},
      {"Default/yes1.dds", 0.0f, 0.0f, 0, 0},         {"Default/no2.dds", 0.99f, 0.99f, 0, 0},
      {"Default/yes1.dds", 0.5f, 0.5f, 255, 255},     {"Default/v1.dds", 0.0f, 0.0f, 0, 60},
      {"Default/b2.dds", 0.99f, 0.0f, 0, 60},         {"Default/auto.dds", 0.0f, 0.0f, 0, 0},
      {"Default/s0.dds", 0.5f, 0.5f, 200, 255},       {"Default/top1.dds", 0.5f, 0.5f, 200, 255},
      {"window.png", 0.0f, 0.0f, 0, 0},               {"window.png", 0.5f, 0.5f, 255, 255},
      {"chara01.png", 0.0f, 0.0f, 0, 0},              {"chara01.png", 0.5f, 0.7f, 255, 255},
      {"chara02.png", 0.99f, 0.0f, 0, 0},             {"chara02.png", 0.5f, 0.7f, 255, 255},
      {"choiceA1.png", 0.0f, 0.0f, 0, 0},             {"choiceA1.png", 0.5f, 0.5f, 150, 255},
      {"cutin.png", 0.0f, 0.0f, 0, 0},                {"cutin.png", 0.5f, 0.5f, 255, 255},
  };
  for (const Probe& pr : probes) {
    SCOPED_TRACE(std::string(pr.name) + " at " + std::to_string(pr.fx) + ", " + std::to_string(pr.fy));
    const Picture& p = Load(pr.name);
    ASSERT_GT(p.width, 0);
    const int x = std::min(p.width - 1, static_cast<int>(pr.fx * p.width));
    const int y = std::min(p.height - 1, static_cast<int>(pr.fy * p.height));
    EXPECT_GE(p.A(x, y), pr.minAlpha);
    EXPECT_LE(p.A(x, y), pr.maxAlpha);
  }
  for (const char* bg : {"bg01.png", "bg02.png", "bg03.png"}) {
    const Picture& p = Load(bg);
    ASSERT_GT(p.width, 0) << bg;
    std::size_t clear = 0;
    for (std::size_t i = 3; i < p.rgba.size(); i += 4) clear += p.rgba[i] != 255;
    EXPECT_EQ(clear, 0u) << bg;
  }
}

// The backgrounds must tell scenes apart: their mean colours differ clearly.
TEST_F(MkimagesOutput, BackgroundsAreDistinct) {
  const char* const names[] = {"bg01.png", "bg02.png", "bg03.png"};
  double mean[3][3] = {};
  for (int i = 0; i < 3; ++i) {
    const Picture& p = Load(names[i]);
    ASSERT_GT(p.width, 0) << names[i];
    for (std::size_t k = 0; k < p.rgba.size(); k += 4) {
      for (int c = 0; c < 3; ++c) mean[i][c] += p.rgba[k + c];
    }
    for (int c = 0; c < 3; ++c) mean[i][c] /= static_cast<double>(p.rgba.size() / 4);
  }
  for (int a = 0; a < 3; ++a) {
    for (int b = a + 1; b < 3; ++b) {
      double d = 0;
      for (int c = 0; c < 3; ++c) d += std::abs(mean[a][c] - mean[b][c]);
      EXPECT_GT(d, 40) << names[a] << " and " << names[b];
    }
  }
}

// The scene centres the dialog and places Yes at (X + yw / 2 - 16, Y + dh -
// yh - 16) and No at (X + (dw + nw) / 2 - 16, the same y): with these
// pictures both buttons lie inside the dialog, side by side, below its
// title.
TEST_F(MkimagesOutput, QuitDialogButtonsFitTheDialogLayout) {
  const Picture& dialog = Load("Default/close.dds");
  const Picture& yes = Load("Default/yes1.dds");
  const Picture& no = Load("Default/no1.dds");
  ASSERT_GT(dialog.width, 0);
  ASSERT_GT(yes.width, 0);
  ASSERT_GT(no.width, 0);
  const float dw = static_cast<float>(dialog.width), dh = static_cast<float>(dialog.height);
  const float yx = yes.width * 0.5f - 16, yy = dh - yes.height - 16;
  const float nx = (dw + no.width) * 0.5f - 16, ny = dh - no.height - 16;
  EXPECT_GE(yx, 8);
  EXPECT_GE(yy, dh * 0.5f);
  EXPECT_LE(nx + no.width, dw - 8);
  EXPECT_LE(ny + no.height, dh - 8);
  EXPECT_LT(yx + yes.width, nx) << "the buttons overlap";
  // Where the buttons go the dialog shows only its plain face (no title or
  // divider underneath them).
  float lo = 1, hi = 0;
  for (int y = static_cast<int>(yy); y < static_cast<int>(yy) + yes.height; ++y) {
    for (int x = static_cast<int>(yx); x < static_cast<int>(nx) + no.width; ++x) {
      lo = std::min(lo, dialog.Luma(x, y));
      hi = std::max(hi, dialog.Luma(x, y));
    }
  }
  EXPECT_LT(hi - lo, 0.15f);
}

// Every word on a button must show all its letters: one that the font leaves
// out shows as a gap, and "SAVE" reads "SA E". Within the band the text
// covers, the light columns of ink form one run per letter.
TEST_F(MkimagesOutput, EveryWordShowsEachOfItsLetters) {
  struct Case {
    const char* name;
    const char* word;
    int x0, y0, x1, y1;  // the band the word lies in, inside the button's border
  };
  const Case cases[] = {
      {"btn_auto1.png", "AUTO", 4, 5, 60, 19}, {"btn_skip1.png", "SKIP", 4, 5, 60, 19},
      {"btn_back1.png", "BACK", 4, 5, 60, 19}, {"btn_quit1.png", "QUIT", 4, 5, 60, 19},
      {"btn_set1.png", "SET", 4, 5, 60, 19},   {"btn_save1.png", "SAVE", 4, 5, 60, 19},
      {"btn_load1.png", "LOAD", 4, 5, 60, 19}, {"btn_read1.png", "READ", 4, 5, 60, 19},
      {"btn_read3.png", "READ", 4, 5, 60, 19}, {"slot1.png", "SAVE", 480, 11, 556, 25},
      {"Default/yes1.dds", "YES", 12, 10, 84, 38}, {"Default/no1.dds", "NO", 12, 10, 84, 38},
      {"Default/close.dds", "QUIT?", 20, 40, 380, 82},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Picture& p = Load(c.name);
    ASSERT_GE(p.width, c.x1);
    ASSERT_GE(p.height, c.y1);
    std::string profile;  // '#' for a column with ink, '.' for one without
    for (int x = c.x0; x < c.x1; ++x) {
      float light = 0;
      for (int y = c.y0; y < c.y1; ++y) light = std::max(light, p.Luma(x, y));
      profile += light > 0.6f ? '#' : '.';
    }
    int runs = 0;
    for (std::size_t i = 0; i < profile.size(); ++i) runs += profile[i] == '#' && (i == 0 || profile[i - 1] != '#');
    EXPECT_EQ(runs, static_cast<int>(std::strlen(c.word))) << c.word << ": " << profile;
  }
}

// A build that runs the generator twice must produce the same archive.
TEST_F(MkimagesOutput, SecondRunWritesTheSameBytes) {
  TempDir again;
  ASSERT_EQ(RunGenerator({(again.path() / "out").string()}, again.path() / "stderr.txt"), 0)
      << TempDir::ReadFile(again.path() / "stderr.txt");
  const std::set<std::string> first = FilesBelow(Out());
  ASSERT_EQ(FilesBelow(again.path() / "out"), first);
  for (const std::string& name : first) {
    EXPECT_TRUE(Bytes(Out() / name) == Bytes(again.path() / "out" / name)) << name;
  }
}

// A generator that cannot write must fail the build step, not leave it
// looking done.
TEST(MkimagesFailures, ReportsFailureWhenItCannotWrite) {
  TempDir dir;
  const fs::path blocker = dir.path() / "file";
  { std::ofstream(blocker) << "x"; }
  EXPECT_NE(RunGenerator({(blocker / "out").string()}, dir.path() / "stderr.txt"), 0);
  EXPECT_NE(TempDir::ReadFile(dir.path() / "stderr.txt"), "");
  EXPECT_NE(RunGenerator({}, dir.path() / "stderr.txt"), 0) << "no output folder given";
}

// The font must draw what it claims: every letter and digit, each with a
// shape of its own (a row copied from another letter would make two read
// alike).
TEST(PixelFont, DrawsEveryLetterAndDigitDistinctly) {
  const std::string all = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789?";
  std::map<std::vector<std::uint8_t>, char> seen;
  for (char ch : all) {
    SCOPED_TRACE(std::string(1, ch));
    ASSERT_TRUE(mkimages::HasGlyph(ch));
    mkimages::Canvas canvas(12, 16);
    ASSERT_NO_THROW(canvas.Fill(mkimages::TextShape(std::string(1, ch), 1, 1, 2), mkimages::Rgb(0xFFFFFF)));
    const std::vector<std::uint8_t> pixels = canvas.ToRgba8();
    std::size_t lit = 0;
    for (std::size_t i = 3; i < pixels.size(); i += 4) lit += pixels[i] > 128;
    EXPECT_GT(lit, 10u) << "nothing drawn";
    const auto [at, fresh] = seen.emplace(pixels, ch);
    EXPECT_TRUE(fresh) << "looks the same as " << at->second;
  }
}

// Asked for a letter the font lacks, the generator stops with an error that
// names the picture, the word and the letter, and writes nothing for that
// picture; a space is drawn as a gap.
TEST(MkimagesFailures, AWordWithALetterTheFontLacksFailsTheRun) {
  struct Case {
    std::string word;
    const char* letter;  // as the error shows it
  };
  const Case cases[] = {{"LO~D", "'~'"}, {"save", "'s'"}, {"RE\xC3\x89", "\\xC3"}, {std::string("A\0B", 3), "\\x00"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.letter);
    TempDir dir;
    auto word = [](std::string text) {
      return [text](mkimages::Canvas& canvas) {
        canvas.Fill(mkimages::TextShape(text, 2, 2, 2), mkimages::Rgb(0xFFFFFF));
      };
    };
    const std::vector<mkimages::ImageSpec> images = {
        {"fine.png", 64, 24, mkimages::FileFormat::PngRgba, word("GO ON")},
        {"Sub/bad.png", 64, 24, mkimages::FileFormat::PngRgba, word(c.word)},
    };
    std::string error;
    EXPECT_FALSE(mkimages::WriteImages(dir.path(), images, error));
    EXPECT_NE(error.find("Sub/bad.png"), std::string::npos) << error;
    EXPECT_NE(error.find(c.letter), std::string::npos) << error;
    if (c.word.find('\0') == std::string::npos) {
      EXPECT_NE(error.find("\"" + c.word + "\""), std::string::npos) << error;
    }
    EXPECT_TRUE(fs::is_regular_file(dir.path() / "fine.png"));
    EXPECT_FALSE(fs::exists(dir.path() / "Sub" / "bad.png"));
    EXPECT_FALSE(fs::exists(dir.path() / "Sub" / "bad.png.part"));
  }
}

}  // namespace
