// The scene with its options panel: opening it, pointing at its controls
// and clicking them on the test clock.
#pragma once

#include "PanelTables.h"
#include "TitleFixture.h"

namespace paneltest {

// Three blocks with text, then one without.
inline const char* kScript =
    "{-1 1 0 -1 -1 start 0\n\tmsg Hello there, friend\n}\n"
    "{-1 1 0 -1 -1 second 0\n\tmsg Two\n\tmsg Lines\n}\n"
    "{-1 1 0 -1 -1 third 0\n\tmsg Third block\n}\n"
    "{-1 1 0 -1 -1 quiet 0\n}\n";

class PanelFixture : public titletest::TitleFixture {
 protected:
  OptionsPanel& Panel() { return title->optionsPanel; }

  // One frame 16 ms after the last.
  void Step() {
    Wait(16);
    Frame();
  }
  void Tap(int vk) {
    Down(vk);
    Step();
    Up(vk);
    Step();
  }
  void Open() {
    if (!title->optionsPanel.shown) Tap(VK_TAB);
    ASSERT_TRUE(title->optionsPanel.shown);
  }
  // The centre of a button or a slider part, in client pixels (the client
  // is the virtual size).
  static POINT Centre(const PanelPlacement& p) {
    return POINT{static_cast<LONG>(p.x + p.width / 2), static_cast<LONG>(p.y + p.height / 2)};
  }
  // The centre of slider part `i` where the layout has put it.
  POINT PartCentre(std::size_t i) {
    const CQuad& q = Panel().sliderParts[i]->quad;
    return POINT{static_cast<LONG>(q.position[0] + q.corners[3][0] / 2),
                 static_cast<LONG>(q.position[1] + q.corners[3][1] / 2)};
  }
  void PointAt(POINT p) {
    MoveCursor(p.x, p.y);
    Step();
  }
  // Presses the left button over button `index` in one frame and releases
  // it in the next.
  void PressButton(std::size_t index) {
    PointAt(Centre(PanelButtonPlacement(index, titletest::kWidth)));
    Down(VK_LBUTTON);
    Step();
    Up(VK_LBUTTON);
    Step();
  }
  // Presses and waits until the command has run.
  void ClickButton(std::size_t index) {
    PressButton(index);
    Wait(100);
    Frame();
  }
  // Fake play-list entries (no label texture) for blocks 0, 1, 0, ...
  void AddEntries(int n) {
    for (int i = 0; i < n; ++i) {
      auto e = std::make_unique<PlayListEntry>();
      e->block = i % 2;
      Panel().playList.push_back(std::move(e));
    }
  }
};

}  // namespace paneltest
