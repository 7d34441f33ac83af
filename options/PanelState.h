// The options panel's rules that need no game scene: which controls are
// enabled, the colours of each state, the defaults Reset brings back, and
// the play list's labels, rows and clearing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "OptionsPanel.h"
#include "D3D9.h"

// What the enabling depends on besides the panel itself.
struct PanelContext {
  bool shadersUsable = true;
  bool windowed = true;
  std::int32_t clientWidth = 0;
  std::int32_t clientHeight = 0;
  std::int32_t screenWidth = 0;
  std::int32_t screenHeight = 0;
  std::int32_t currentBlock = -1;
  // The current block exists and has at least one message line.
  bool currentBlockHasText = false;
};

// Control states.
constexpr std::int32_t kControlNormal = 0;
constexpr std::int32_t kControlHovered = 1;
constexpr std::int32_t kControlPressed = 2;
constexpr std::int32_t kControlDisabled = 3;

// Vertex shader 1.1 and pixel shader 2.0 at least.
bool ShadersUsable(const D3DCAPS9& caps);

// Every setting Reset brings back already has its default, the window size
// included (a windowed client area of the virtual size).
bool PanelSettingsAtDefaults(const OptionsPanel& panel, const PanelContext& context);

// Whether a button may be hovered and pressed ("→" only needs a list).
bool PanelButtonEnabled(const OptionsPanel& panel, std::size_t button, const PanelContext& context);

// The buttons' states, and without shaders the state of the controls that
// need them: run every frame the panel is open.
void ApplyPanelEnabling(OptionsPanel& panel, const PanelContext& context);

// With no command pending: the window-size thumbs follow the window mode
// (full screen holds the sizes at the virtual size), and every enabled
// slider part returns to normal.
void ResetSliderStates(OptionsPanel& panel, const PanelContext& context);

// Colours by state (buttons, labels, slider parts), the background sized to
// the screen and the play list's rows placed; every quad updated.
void ApplyPanelAppearance(OptionsPanel& panel, std::int32_t screenWidth, std::int32_t screenHeight);

// The ARGB colour of a button background or slider part, and of a button
// caption, in `state`.
D3DCOLOR PanelControlColour(std::int32_t state);
D3DCOLOR PanelCaptionColour(std::int32_t state);

// The filter, the look and the effects back at their defaults (the window
// size is the caller's).
void ResetPanelLook(OptionsPanel& panel);

// ---- Play list -------------------------------------------------------------
constexpr std::size_t kPlayListRowsShown = 10;
constexpr std::size_t kPlayListLabelLength = 9;
constexpr LONG kPlayListTextHeight = -13;

// The first nine UTF-16 units of the texts, joined without separator.
std::wstring PlayListLabel(const std::vector<std::wstring>& texts);
// Row k's y (378 + 18 k).
float PlayListRowY(std::size_t row);
// Empties the list and turns play-list mode and the screen filter off.
void ClearPlayList(OptionsPanel& panel);
