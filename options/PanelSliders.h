// The options panel's sliders as numbers: where a dragged thumb stands on
// its slider (t, 0 at the left end, 1 at the right) and the setting each
// slider writes from t. Everything is single precision, as the thumbs are
// placed back from the settings with the inverse formulas in single
// precision too.
#pragma once

#include <cstdint>

#include "OptionsPanel.h"

// The usable desktop size (a captioned window's full-screen client area)
// the window-size sliders reach at their right ends.
struct FullScreenSize {
  std::int32_t width = 0;
  std::int32_t height = 0;
};

// t of a thumb in `column` (0, 1, 2 as in kPanelColumns) whose grab point
// is `cursorX` (client pixels), grabbed `grabOffset` pixels right of its
// left edge, with `scale` client pixels per virtual pixel. Beyond either end
// t stays at that end.
float PanelSliderT(int column, float cursorX, std::int32_t grabOffset, float scale, std::int32_t screenWidth);

// Writes the setting of the slider with command bit `bit` from t. The
// window-size sliders write only windowWidth / windowHeight; resizing is the
// caller's, on release. Bits that are no slider's change nothing.
void WritePanelSlider(OptionsPanel& panel, int bit, float t, FullScreenSize full);
