// The demo game played in this process the way the player runs it: the
// start-up steps of the player's main, in their order, in the built demo
// folder, then a loop of its own that drains the window messages, runs one
// frame of the game object and lets the test push mouse and key events
// through the window layer, on a clock of its own (the player's clock).
//
// The game is started once per process and stays up between tests; every
// test that moves through the story leaves it at the start block.
#pragma once

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Config.h"
#include "Game.h"
#include "Title.h"
#include "D3D9.h"
#include "Waits.h"

namespace e2e {

constexpr int kWidth = 800;
constexpr int kHeight = 600;

// A straight RGBA picture of the demo's generated art, top row first.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;
  // 0xAARRGGBB of one pixel.
  std::uint32_t At(int x, int y) const;
};
bool ReadPng(const std::filesystem::path& path, Picture& out);

// The screen as presented: 800 x 600 ARGB, top row first.
struct Screen {
  std::vector<D3DCOLOR> pixels;
  D3DCOLOR At(int x, int y) const { return pixels.at(static_cast<std::size_t>(y) * kWidth + x); }
  bool empty() const { return pixels.empty(); }
};

// Largest difference of red, green and blue between two colours.
int ColourDistance(std::uint32_t a, std::uint32_t b);
float Luma(std::uint32_t argb);
// Pixels of the rectangle [x0, x1) x [y0, y1) that differ by more than
// `tolerance` between two screens.
int DifferingPixels(const Screen& a, const Screen& b, int x0, int y0, int x1, int y1, int tolerance = 24);

// The player's clock a click, key or wheel notch needs to complete a text
// still appearing: the frame that sees it shows the text whole, the next
// finds it complete. A few frames, far below the seconds a demo text takes
// to appear by itself (its characters times the text delay), so a wait
// this long fails when the input did not complete the text.
constexpr DWORD kCompletedWithinMs = 100;

class DemoPlayer {
 public:
  // The player started in the built demo folder, once; null (with a test
  // failure) when a start-up step failed.
  static DemoPlayer* Get();
  // Before the first Get: the per-user files of an earlier run (the files
  // directly in `folder`) are put into this run's per-user folder.
  static void SeedUserFiles(const std::filesystem::path& folder);

  CTitle& Title() const { return *title_; }
  int Block() const { return title_->currentBlock; }
  // The index of the block labelled `label`, -1 when none.
  int BlockLabelled(const std::wstring& label) const;
  bool Quit() const { return quit_; }

  // ---- The loop ------------------------------------------------------------
  // Drains the messages and runs one frame, as the player's message loop.
  // The player's clock moves 16 ms a frame, so the transitions take the
  // same frames however loaded the machine is.
  void Step();
  // Frames for `ms` milliseconds of the player's clock.
  void Run(DWORD ms);
  // Frames until `done` holds, at most `clockMs` of the player's clock.
  // Whether it held. What runs on that clock takes the same frames however
  // loaded the machine is, so the budget bounds it and no real time does.
  testing::AssertionResult RunUntil(const std::function<bool()>& done, DWORD clockMs);
  // Frames until `done` holds, for what happens in real time instead: a
  // sound's end, another process. Bounded only by the safety net (Waits.h).
  testing::AssertionResult RunUntilRealTime(const std::function<bool()>& done);
  // Frames until the current block is `block`.
  testing::AssertionResult RunUntilBlock(int block, DWORD clockMs = 5000);
  // The next presented picture.
  Screen Capture();

  // ---- Input through the window layer ------------------------------------
  void MoveMouse(int x, int y);
  void Button(Uint8 button, bool down);
  // Press and release at client pixel (x, y), a frame or two apart so the
  // scene's polling sees the press.
  void Click(int x, int y);
  void Key(SDL_Scancode scancode, SDL_Keycode sym);
  // The key pressed and released with the left Alt held around it.
  void AltKey(SDL_Scancode scancode, SDL_Keycode sym);
  void Wheel(int notches);
  void Focus();

  // The per-user folder of this run (fresh, removed at exit).
  const std::filesystem::path& DataHome() const { return dataHome_; }
  std::string ErrorLog() const;

 private:
  DemoPlayer() = default;
  bool Start();
  void Push(SDL_Event& e);
  // One press or release of the key, then a frame.
  void KeyEdge(SDL_Scancode scancode, SDL_Keycode sym, bool down);
  Uint32 SdlWindowId() const;

  std::filesystem::path dataHome_;
  CTitle* title_ = nullptr;
  bool quit_ = false;
  DWORD clock_ = 1000000;
};

}  // namespace e2e
