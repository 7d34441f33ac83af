// The draw fixture with a story of short message blocks already passed, so
// the backlog holds pages to look at.
#pragma once

#include <string>
#include <vector>

#include "BacklogGeometry.h"
#include "DrawFixture.h"

namespace backlogtest {

using titletest::DemoConfig;

// One block: a label bN and its lines, then any extra lines (sounds).
inline std::string Block(int n, const std::vector<std::string>& lines, const std::string& extra = "") {
  std::string s = "{-1 1 0 -1 -1 b" + std::to_string(n) + " 0\n";
  for (const std::string& line : lines) s += "\tmsg " + line + "\n";
  return s + extra + "}\n";
}

// `count` one-line blocks "line N", and one more to stand in.
inline std::string Story(int count) {
  std::string s;
  for (int i = 0; i <= count; ++i) s += Block(i, {"line " + std::to_string(i)});
  return s;
}

class BacklogFixture : public drawtest::DrawFixture {
 protected:
  static std::vector<std::string> Config(int pageBlocks) {
    auto config = DemoConfig();
    config[titletest::kBacklogBlocks] = std::to_string(pageBlocks);
    config[titletest::kStartLabel] = "b0";
    return config;
  }
  // Starts `script` and leaves `count` blocks, logging each.
  bool StartPassed(const std::string& script, int count, int pageBlocks = 100) {
    if (!StartBuilt(script, Config(pageBlocks))) return false;
    for (int i = 0; i < count; ++i) title->AdvanceToNextBlock(FloatPoint{});
    return true;
  }
  BacklogPage& Viewed() {
    return title->backlog.pages.at(static_cast<std::size_t>(title->backlog.view.viewedBacklogPage));
  }
  // The texture names of the page's lines, in order.
  static std::vector<std::string> LineKeys(const BacklogPage& page) {
    std::vector<std::string> out;
    for (const auto& line : page.lines)
      out.push_back(line && line->quad ? plat::WideToUtf8(line->quad->textureName) : "-");
    return out;
  }
  // Opens the view the way the player does: one wheel notch.
  void OpenByWheel() {
    MouseWheelDelta = 120;
    Wait(16);
    Frame();
    Frame();
  }
  void Click(int x, int y) {
    MoveCursor(x, y);
    Wait(16);
    Frame();
    Down(VK_LBUTTON);
    Wait(16);
    Frame();
    Up(VK_LBUTTON);
  }
  // Lets a press become due.
  void Settle() {
    Wait(100);
    Frame();
  }
  static constexpr int kPerScreen = 600 / 28;  // 21 lines
};

}  // namespace backlogtest
