/*
 * Runs the demo game inside the test process and drives it one frame at a time. Get starts it once
 * through Start, which sets up a temporary per-user folder, moves into the demo folder, runs the
 * player's start-up steps and finds the title scene. Step moves a private clock on by 16 ms,
 * drains window messages and runs one game frame. Run, RunUntil, Capture and the input helpers are
 * all built on Step. Input goes in as SDL events tagged with the game window's ID, and most
 * helpers step afterwards so the game sees it. Also holds the pixel helpers the tests use to
 * compare pictures.
 */
#include "DemoPlayer.h"

#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "GraphicsStartup.h"
#include "Pac.h"
#include "SdlEvents.h"
#include "StartTitleScene.h"
#include "Startup.h"
#include "TempDir.h"
#include "D3D9Test.h"
#include "Text.h"
#include "Timer.h"
#include "Window.h"

namespace e2e {

std::uint32_t Picture::At(int x, int y) const {
  // at() bounds-checks the byte index, so a pixel outside the picture throws instead of reading
  // past the buffer.
  const std::uint8_t* p = &rgba.at((static_cast<std::size_t>(y) * width + x) * 4);
  // Repacks the stored R, G, B, A bytes as 0xAARRGGBB, the same layout as Screen's D3DCOLOR, so
  // both kinds of picture work with ColourDistance and Luma.
  return std::uint32_t(p[3]) << 24 | std::uint32_t(p[0]) << 16 | std::uint32_t(p[1]) << 8 | p[2];
}

bool ReadPng(const std::filesystem::path& path, Picture& out) {
  png_image img{};
  img.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&img, path.c_str())) return false;
  // The format is set after begin_read so libpng converts whatever the file holds to 8-bit RGBA,
  // and PNG_IMAGE_SIZE then sizes the buffer for that format.
  img.format = PNG_FORMAT_RGBA;
  out.width = static_cast<int>(img.width);
  out.height = static_cast<int>(img.height);
  out.rgba.assign(PNG_IMAGE_SIZE(img), 0);
  const bool ok = png_image_finish_read(&img, nullptr, out.rgba.data(), 0, nullptr) != 0;
  png_image_free(&img);
  return ok;
}

int ColourDistance(std::uint32_t a, std::uint32_t b) {
  int d = 0;
  // Only red, green and blue are compared; alpha is ignored. Example: 0xFF102030 against
  // 0x00152010 differs by 5, 0 and 32, giving 32.
  for (int shift : {16, 8, 0}) {
    const int ca = static_cast<int>((a >> shift) & 0xFF), cb = static_cast<int>((b >> shift) & 0xFF);
    d = std::max(d, std::abs(ca - cb));
  }
  return d;
}

float Luma(std::uint32_t argb) {
  // These weights sum to 1, so white (0xFFFFFF) gives 255 and black gives 0.
  return 0.299f * static_cast<float>((argb >> 16) & 0xFF) + 0.587f * static_cast<float>((argb >> 8) & 0xFF) +
         0.114f * static_cast<float>(argb & 0xFF);
}

int DifferingPixels(const Screen& a, const Screen& b, int x0, int y0, int x1, int y1, int tolerance) {
  int n = 0;
  for (int y = y0; y < y1; ++y) {
    // The rectangle is half-open, so x1 and y1 may equal the width and height; Screen::At throws
    // for any pixel outside 800 x 600.
    for (int x = x0; x < x1; ++x) n += ColourDistance(a.At(x, y), b.At(x, y)) > tolerance;
  }
  return n;
}

namespace {
// Keeps every captured picture when asked to, numbered in capture order, for
// looking at what the tests saw.
void SavePng(const Screen& s, const std::filesystem::path& dir) {
  // Shared across all captures in the process, so files come out as shot-001.png, shot-002.png and
  // so on in capture order.
  static int serial = 0;
  std::vector<std::uint8_t> rgba(s.pixels.size() * 4);
  for (std::size_t i = 0; i < s.pixels.size(); ++i) {
    const D3DCOLOR c = s.pixels[i];
    rgba[i * 4 + 0] = static_cast<std::uint8_t>(c >> 16);
    rgba[i * 4 + 1] = static_cast<std::uint8_t>(c >> 8);
    rgba[i * 4 + 2] = static_cast<std::uint8_t>(c);
    // Alpha is forced to opaque whatever the presented pixel's top byte holds.
    rgba[i * 4 + 3] = 0xFF;
  }
  png_image img{};
  img.version = PNG_IMAGE_VERSION;
  // The size is fixed at 800 x 600, which matches every screen Capture keeps, since it rejects
  // presents of any other size.
  img.width = kWidth;
  img.height = kHeight;
  img.format = PNG_FORMAT_RGBA;
  char name[32];
  std::snprintf(name, sizeof name, "shot-%03d.png", ++serial);
  png_image_write_to_file(&img, (dir / name).c_str(), 0, rgba.data(), 0, nullptr);
}
}  // namespace

DemoPlayer* DemoPlayer::Get() {
  // A function-local static is initialised only on the first call; a failed start is kept as null,
  // so later calls return null without trying to start again.
  static DemoPlayer* player = [] {
    auto* p = new DemoPlayer();
    if (!p->Start()) {
      ADD_FAILURE() << "the demo game did not start; log: " << p->ErrorLog();
      return static_cast<DemoPlayer*>(nullptr);
    }
    return p;
  }();
  return player;
}

namespace {
// Empty until SeedUserFiles fills it; Start reads it only once, so seeding after the first Get has
// no effect.
std::filesystem::path& SeedFolder() {
  static std::filesystem::path folder;
  return folder;
}
}  // namespace

void DemoPlayer::SeedUserFiles(const std::filesystem::path& folder) { SeedFolder() = folder; }

bool DemoPlayer::Start() {
  // A fresh per-user folder, so no settings or read blocks of another run
  // change what the story does, unless a test hands some over.
  static TempDir home;
  dataHome_ = home.path();
  if (!SeedFolder().empty()) {
    const auto userFolder = dataHome_ / "OrvoEngine";
    std::filesystem::create_directories(userFolder);
    for (const auto& e : std::filesystem::directory_iterator(SeedFolder())) {
      if (e.is_regular_file()) std::filesystem::copy_file(e.path(), userFolder / e.path().filename());
    }
  }
  // Overwrites any XDG_DATA_HOME so the game writes its per-user files into the temporary folder,
  // while an LC_ALL already set by the caller is kept.
  setenv("XDG_DATA_HOME", dataHome_.c_str(), 1);
  setenv("LC_ALL", "C.UTF-8", 0);
  // The pac and config names below are relative, so they resolve inside the demo folder.
  if (chdir(ORVO_DEMO_DIR) != 0) {
    ADD_FAILURE() << "no demo folder " << ORVO_DEMO_DIR;
    return false;
  }

  // The test clock is installed before any start-up step, so everything the game reads as time
  // comes from clock_.
  plat::SetTestTime(clock_);
  // The player's start-up, in its order.
  plat::InitLocale();
  if (!CheckDirectX()) return false;
  if (!InitGraphics(L"OrvoEngine")) return false;
  if (!GetTxtPac().Load(L"Txt.pac")) return false;
  if (!GetIdPac().Load(L"ID.pac")) return false;
  if (!LoadStartupConfig()) return false;
  if (!CheckGameId()) return false;
  ClientWidth = ScreenWidth;
  ClientHeight = ScreenHeight;
  CGame& game = GetGame();
  if (!game.Create(nullptr, GetGameId(), ClientWidth, ClientHeight, true, nullptr)) return false;
  PrepareGameDevice();
  if (!StartTitleScene()) return false;

  auto it = game.scenes.scenes.find(L"TITLE");
  if (it == game.scenes.scenes.end()) return false;
  // Null when no scene is named TITLE or when that scene is not a CTitle; either way the start
  // fails.
  title_ = dynamic_cast<CTitle*>(it->second.get());
  if (!title_) return false;
  // A display without a window manager never hands out the focus by itself.
  Focus();
  Run(50);
  return true;
}

int DemoPlayer::BlockLabelled(const std::wstring& label) const {
  // A linear scan that returns the first match, so with a duplicated label the lower index wins.
  for (std::size_t i = 0; i < title_->blocks.size(); ++i) {
    if (title_->blocks[i].label == label) return static_cast<int>(i);
  }
  return -1;
}

void DemoPlayer::Step() {
  if (quit_) return;
  clock_ += 16;
  plat::SetTestTime(clock_);
  CGame& game = GetGame();
  MSG m;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    // Once WM_QUIT arrives the frame is skipped and every later Step returns at once.
    if (m.message == WM_QUIT) {
      quit_ = true;
      return;
    }
    DispatchMessageW(&m);
  }
  // A frame that returns false destroys the window, which is expected to lead to the WM_QUIT that
  // a later Step sees.
  if (game.frame && !game.frame()) DestroyWindow(game.hwnd);
  Sleep(1);
}

void DemoPlayer::Run(DWORD ms) {
  const DWORD start = clock_;
  // Always steps at least once, and the unsigned difference stays correct if clock_ wraps.
  // Example: Run(50) steps to 16, 32, 48 and 64, so it runs four frames.
  do {
    Step();
  } while (!quit_ && clock_ - start < ms);
}

testing::AssertionResult DemoPlayer::RunUntil(const std::function<bool()>& done, DWORD clockMs) {
  const DWORD clockStart = clock_;
  // The condition is checked before the first frame. With clockMs 100 it runs at most seven frames
  // (the clock reaches 112) and checks done once more before failing.
  while (!done()) {
    if (quit_) return testing::AssertionFailure() << "the game quit first";
    if (clock_ - clockStart >= clockMs) {
      return testing::AssertionFailure() << "not within " << clockMs << " ms of the player's clock";
    }
    Step();
  }
  return testing::AssertionSuccess();
}

testing::AssertionResult DemoPlayer::RunUntilRealTime(const std::function<bool()>& done) {
  waits::Deadline net;
  while (!done()) {
    if (quit_) return testing::AssertionFailure() << "the game quit first";
    // The only limit here is the deadline object; the player's clock plays no part.
    if (net.Reached()) return testing::AssertionFailure() << waits::Deadline::Why();
    Step();
  }
  return testing::AssertionSuccess();
}

testing::AssertionResult DemoPlayer::RunUntilBlock(int block, DWORD clockMs) {
  return RunUntil([&] { return Block() == block; }, clockMs);
}

Screen DemoPlayer::Capture() {
  Screen s;
  plat::d3d9::CapturePresents(true);
  // Only an 800 x 600 present is kept, and at most ten frames are tried; present capture is turned
  // off again afterwards in every case.
  for (int i = 0; i < 10 && s.empty(); ++i) {
    Step();
    UINT w = 0, h = 0;
    std::vector<D3DCOLOR> pixels;
    if (plat::d3d9::TakePresentCapture(pixels, w, h) && w == kWidth && h == kHeight) s.pixels = std::move(pixels);
  }
  plat::d3d9::CapturePresents(false);
  EXPECT_FALSE(s.empty()) << "no picture was presented";
  if (const char* dir = std::getenv("ORVO_E2E_SCREENSHOTS"); dir && !s.empty()) SavePng(s, dir);
  return s;
}

Uint32 DemoPlayer::SdlWindowId() const { return SDL_GetWindowID(plat::AcquireSdlWindow(GetGame().hwnd).get()); }

void DemoPlayer::Push(SDL_Event& e) { SDL_PushEvent(&e); }

void DemoPlayer::MoveMouse(int x, int y) {
  // The layer reads the pointer from the desktop when there is one and from
  // its window's motion events when there is not: move both.
  POINT p{x, y};
  // Converts client coordinates to desktop coordinates for SetCursorPos, while the SDL event keeps
  // the client coordinates.
  ClientToScreen(GetGame().hwnd, &p);
  SetCursorPos(p.x, p.y);
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.windowID = SdlWindowId();
  e.motion.x = x;
  e.motion.y = y;
  Push(e);
  Step();
}

void DemoPlayer::Button(Uint8 button, bool down) {
  POINT p{};
  // The event uses the pointer's current position converted back to client coordinates, so it
  // lands wherever the last MoveMouse left the pointer. It does not step: the caller decides when
  // the frame runs.
  GetCursorPos(&p);
  ScreenToClient(GetGame().hwnd, &p);
  SDL_Event e = sdltest::ButtonEvent(SdlWindowId(), down, p.x, p.y, button);
  Push(e);
}

void DemoPlayer::Click(int x, int y) {
  MoveMouse(x, y);
  Step();
  // The press is pushed and then two frames pass before the release.
  Button(SDL_BUTTON_LEFT, true);
  Step();
  Step();
  Button(SDL_BUTTON_LEFT, false);
  Step();
}

void DemoPlayer::KeyEdge(SDL_Scancode scancode, SDL_Keycode sym, bool down) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.windowID = SdlWindowId();
  e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.key.keysym.scancode = scancode;
  e.key.keysym.sym = sym;
  Push(e);
  Step();
}

void DemoPlayer::Key(SDL_Scancode scancode, SDL_Keycode sym) {
  KeyEdge(scancode, sym, true);
  // Held for one frame only: keys that repeat while held would fire again.
  KeyEdge(scancode, sym, false);
}

void DemoPlayer::AltKey(SDL_Scancode scancode, SDL_Keycode sym) {
  // Alt down, key down, key up, Alt up: four frames in all, with Alt held through both edges of
  // the key.
  KeyEdge(SDL_SCANCODE_LALT, SDLK_LALT, true);
  Key(scancode, sym);
  KeyEdge(SDL_SCANCODE_LALT, SDLK_LALT, false);
}

void DemoPlayer::Wheel(int notches) {
  SDL_Event e{};
  e.type = SDL_MOUSEWHEEL;
  e.wheel.windowID = SdlWindowId();
  e.wheel.y = notches;
  e.wheel.preciseY = static_cast<float>(notches);
  e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
  Push(e);
  // Two frames pass after the notch, one to deliver the event and one for the scene to act on it.
  Step();
  Step();
}

void DemoPlayer::Focus() {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.windowID = SdlWindowId();
  e.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
  Push(e);
  Step();
}

// Err.txt sits in this run's per-user folder, so only errors from this process appear.
std::string DemoPlayer::ErrorLog() const { return TempDir::ReadFile(dataHome_ / "OrvoEngine" / "Err.txt"); }

}  // namespace e2e
