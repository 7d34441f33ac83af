// The options panel's sliders as numbers: where a dragged thumb stands on
// its slider (t, 0 at the left end, 1 at the right), the setting each
// slider writes from t, and the t a setting puts its thumb back at; both
// directions come from the slider's row of kPanelSliders. Everything is
// single precision.
#pragma once

#include <cstdint>

#include "OptionsPanel.h"
#include "PanelTables.h"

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

// The inverse: t of the slider's current setting, where its thumb stands
// (an integer setting at the lowest t that gives its value). A setting
// beyond the slider's range gives a t beyond 0..1.
float PanelSliderPlace(OptionsPanel& panel, const PanelSliderRow& slider, FullScreenSize full);
// The x of the slider's thumb on a virtual screen `screenWidth` wide.
float PanelThumbX(OptionsPanel& panel, const PanelSliderRow& slider, std::int32_t screenWidth, FullScreenSize full);
