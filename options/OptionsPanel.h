// The in-game options panel's record and the records of its controls. The
// game scene copies its display settings into every quad, hands its effect
// parameters to every sound each frame and draws its controls.
#pragma once

#include <bitset>
#include <cstdint>
#include <memory>
#include <vector>

#include "AudioEffectParams.h"
#include "DisplayParams.h"
#include "Font.h"
#include "Quad.h"
#include "SettingsRecord.h"

struct PanelButton {
  CFont caption;
  CQuad background;
  std::int32_t state = 0;  // 0 normal, 1 hovered, 2 pressed, 3 disabled
};

struct PanelControl {
  CQuad quad;
  std::int32_t state = 0;
  std::wstring name;  // "Slider_Button" (thumb) or "Slider_Track"
};

struct PanelLabel {
  CFont text;
  std::int32_t state = 0;
};

struct PlayListEntry {
  std::int32_t block = 0;
  CFont label;
  CQuad background;
};

struct OptionsPanel {
  OptionsPanel();
  OptionsPanel(const OptionsPanel&) = delete;
  OptionsPanel& operator=(const OptionsPanel&) = delete;

  // Destroyed in reverse: labels, slider parts, buttons, the background,
  // the play list, then the display settings' texture names.
  DisplayParams display;
  AudioEffectParams effects;
  std::vector<std::unique_ptr<PlayListEntry>> playList;
  CQuad background;
  std::vector<std::unique_ptr<PanelButton>> buttons;
  std::vector<std::unique_ptr<PanelControl>> sliderParts;
  std::vector<std::unique_ptr<PanelLabel>> labels;
  std::bitset<48> commands;
  std::int32_t postEffect = 0;
  std::uint32_t commandTime = 0;
  std::uint32_t middleButtonGuard = 0;
  std::int32_t listScroll = 0;
  std::int32_t grabOffset = 0;
  // The panel has taken the left button: the story ignores it meanwhile.
  bool clickLatch = false;
  std::int32_t lastAddedBlock = -1;
  bool listPlay = false;
  std::int32_t listCursor = 0;
  float contrast = kDefaultContrast;
  float saturation = kDefaultSaturation;
  std::uint32_t addColour = kDefaultAddColour;  // byte 0 blue, 1 green, 2 red
  std::int32_t windowWidth = 0;
  std::int32_t windowHeight = 0;
  // Tab or the middle button shows and hides the panel.
  bool shown = false;
};
