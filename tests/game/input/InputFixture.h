// The game scene driven through its frame update the way a player drives
// it: key presses and clicks on the test clock, the cursor at client
// pixels, focus through window events.
#pragma once

#include <string>

#include "TitleFixture.h"

namespace inputtest {

// A block header: next, transition, right-click back, back target,
// alternative next, label, stop skip ("-1" = not given).
inline std::string Header(const std::string& next = "-1", int transition = 0, const std::string& label = "-1",
                          int rightClickBack = 0, const std::string& backTarget = "-1") {
  return "{" + next + " " + std::to_string(transition) + " " + std::to_string(rightClickBack) + " " + backTarget +
         " -1 " + label + " 0\n";
}

// A block of its own holding `lines` (each without the leading TAB).
inline std::string Block(const std::string& header, std::initializer_list<std::string> lines = {}) {
  std::string s = header;
  for (const std::string& l : lines) s += "\t" + l + "\n";
  return s + "}\n";
}

// `count` blocks without text or transition, labelled b<index>.
inline std::string PlainBlocks(int first, int count) {
  std::string s;
  for (int i = first; i < first + count; ++i) s += Block(Header("-1", 0, "b" + std::to_string(i)));
  return s;
}

class InputFixture : public titletest::TitleFixture {
 protected:
  // One frame 16 ms after the last.
  void Step() {
    Wait(16);
    Frame();
  }
  // A key held for one frame, then let go for one.
  void Tap(int vk) {
    Down(vk);
    Step();
    Up(vk);
    Step();
  }
  // A left click at client pixel (x, y): a frame to hover, a frame with the
  // button down, one with it up.
  void ClickAt(int x, int y) {
    MoveCursor(x, y);
    Step();
    Tap(VK_LBUTTON);
  }
  // A button click, then the 100 ms after which its command runs.
  void ClickButton(int x, int y) {
    ClickAt(x, y);
    Wait(100);
    Frame();
  }
  // Completes the current text the way a click does.
  void CompleteText() {
    title->HandleAdvance();
    title->RefreshLayout();
  }
  CQuad& QuadAt(std::size_t i) { return *title->Current().imageQuads.at(i); }
  std::string TextureOf(std::size_t i) { return plat::WideToUtf8(QuadAt(i).textureName); }
};

}  // namespace inputtest
