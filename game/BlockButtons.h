// The current block's clickable images: the one under the cursor, the one
// pressed, and the press that waits 100 ms before its command runs.
#pragma once

#include <cstdint>

struct BlockButtons {
  std::int32_t clickedButton = -1;
  std::int32_t hoveredButton = -1;
  bool buttonHovered = false;
  std::uint32_t buttonPressTime = 0;
  // The clicked button's command asks for the block's exit animation.
  bool buttonTransition = false;
  bool clickPending = false;

  // Nothing hovered, pressed or waiting: the next block's buttons start
  // clean. The last hovered and clicked indices stay until overwritten.
  void ResetForBlock() {
    buttonHovered = false;
    clickPending = false;
    buttonTransition = false;
  }
};
