/*
 * Turns the options panel's settings and a PanelContext into control states, colours and places,
 * and keeps the play list's label, rows and reset. PanelButtonEnabled decides each button, and
 * ApplyPanelEnabling writes the results, greying the shader-driven sliders and labels on devices
 * without shaders. ResetSliderStates settles the window-size thumbs and clears hover and press
 * looks. ApplyPanelAppearance only reads the states, so it has to run after those two to show
 * them. ResetPanelLook restores the values that PanelSettingsAtDefaults checks.
 */
#include "PanelState.h"

#include "PanelTables.h"

namespace {

void SetColour(CQuad& quad, D3DCOLOR colour) {
  for (D3DCOLOR& d : quad.diffuse) d = colour;
}

void SetState(PanelControl* part, std::int32_t state) {
  if (part) part->state = state;
}

// The controls that draw through the quad effects: the Contrast and
// Saturation sliders, the Mod thumbs and their labels.
constexpr std::size_t kShaderParts[] = {0, 1, 2, 3, 42, 43, 44};
constexpr std::size_t kShaderLabels = 5;  // labels 0..4
constexpr std::size_t kWindowWidthThumb = 40;
constexpr std::size_t kWindowHeightThumb = 41;

}  // namespace

// Both the vertex and the pixel shader version must reach their fixed minimum tokens; either one
// short leaves the shader effects unusable.
bool ShadersUsable(const D3DCAPS9& caps) {
  return caps.VertexShaderVersion >= 0xFFFE0101u && caps.PixelShaderVersion >= 0xFFFF0200u;
}

// Default-constructed records are the reference for the effect and display parameters. A windowed
// client whose size differs from the screen counts as changed, while full screen never fails that
// last test.
bool PanelSettingsAtDefaults(const OptionsPanel& panel, const PanelContext& context) {
  static const AudioEffectParams kDefaultEffects;
  static const DisplayParams kDefaultDisplay;
  if (panel.postEffect != 0 || panel.contrast != 1.0f || panel.saturation != 1.0f || panel.addColour != 0)
    return false;
  if (panel.effects != kDefaultEffects || panel.display != kDefaultDisplay) return false;
  return !(context.windowed &&
           (context.clientWidth != context.screenWidth || context.clientHeight != context.screenHeight));
}

bool PanelButtonEnabled(const OptionsPanel& panel, std::size_t button, const PanelContext& context) {
  const std::size_t entries = panel.playList.size();
  switch (button) {
    case kButtonAdd:
      // The block last added is refused, so one block cannot go in twice in a row; ClearPlayList's
      // -1 lets any block in again.
      return context.currentBlockHasText && context.currentBlock != panel.lastAddedBlock;
    case kButtonClear:
    case kButtonPlay:
      return entries != 0;
    case kButtonScrollBack:
      return panel.listScroll > 0;
    case kButtonScrollForward:
      // Widened to 64 bits so a large listScroll plus the shown rows cannot overflow; forward is
      // possible while entries remain past the last shown row.
      return static_cast<std::int64_t>(entries) >
             static_cast<std::int64_t>(panel.listScroll) + static_cast<std::int64_t>(kPlayListRowsShown);
    case kButtonReset:
      return !PanelSettingsAtDefaults(panel, context);
    default:
      // Any other index is a filter button, offered only when shaders work and it is not the
      // filter already chosen.
      if (button >= kPanelButtonCount) return false;
      return context.shadersUsable && panel.postEffect != kPanelButtons[button].filter;
  }
}

void ApplyPanelEnabling(OptionsPanel& panel, const PanelContext& context) {
  for (std::size_t i = 0; i < panel.buttons.size() && i < kPanelButtonCount; ++i) {
    PanelButton* b = panel.buttons[i].get();
    if (!b) continue;
    b->state = PanelButtonEnabled(panel, i, context) ? kControlNormal : kControlDisabled;
    // An enabled Play button looks pressed for as long as the list plays.
    if (i == kButtonPlay && b->state == kControlNormal && panel.listPlay) b->state = kControlPressed;
  }
  // With shaders usable the shader parts keep the states set elsewhere.
  if (context.shadersUsable) return;
  for (std::size_t part : kShaderParts) {
    if (part < panel.sliderParts.size()) SetState(panel.sliderParts[part].get(), kControlDisabled);
  }
  for (std::size_t i = 0; i < kShaderLabels && i < panel.labels.size(); ++i) {
    if (panel.labels[i]) panel.labels[i]->state = kControlDisabled;
  }
}

void ResetSliderStates(OptionsPanel& panel, const PanelContext& context) {
  for (std::size_t thumb : {kWindowWidthThumb, kWindowHeightThumb}) {
    if (thumb < panel.sliderParts.size())
      SetState(panel.sliderParts[thumb].get(), context.windowed ? kControlNormal : kControlDisabled);
  }
  // In full screen the window-size thumbs are disabled and the stored size is pinned to the
  // screen's.
  if (!context.windowed) {
    panel.windowWidth = context.screenWidth;
    panel.windowHeight = context.screenHeight;
  }
  // Drops any hovered or pressed look; disabled parts stay disabled.
  for (auto& part : panel.sliderParts) {
    if (part && part->state != kControlDisabled) part->state = kControlNormal;
  }
}

D3DCOLOR PanelControlColour(std::int32_t state) {
  switch (state) {
    case kControlHovered: return 0xFFC3C3C3u;
    case kControlPressed: return 0xFF7F7F7Fu;
    case kControlDisabled: return 0x40FFFFFFu;
    default: return kWhite;
  }
}

D3DCOLOR PanelCaptionColour(std::int32_t state) { return state == kControlDisabled ? 0x40000000u : 0xFF000000u; }

void ApplyPanelAppearance(OptionsPanel& panel, std::int32_t screenWidth, std::int32_t screenHeight) {
  panel.background.SetCorners(0.0f, 0.0f, kPanelWidth, static_cast<float>(screenHeight));
  panel.background.Update();
  for (auto& button : panel.buttons) {
    if (!button) continue;
    SetColour(button->background, PanelControlColour(button->state));
    if (button->caption.quad) SetColour(*button->caption.quad, PanelCaptionColour(button->state));
    button->background.Update();
    if (button->caption.quad) button->caption.quad->Update();
  }
  for (auto& label : panel.labels) {
    if (!label || !label->text.quad) continue;
    // Hovered or pressed labels keep whatever colour they already have; only disabled and normal
    // ones are recoloured.
    if (label->state == kControlDisabled) {
      SetColour(*label->text.quad, 0x40FFFFFFu);
    } else if (label->state == kControlNormal) {
      SetColour(*label->text.quad, kWhite);
    }
    label->text.quad->Update();
  }
  for (auto& part : panel.sliderParts) {
    if (!part) continue;
    SetColour(part->quad, PanelControlColour(part->state));
    part->quad.Update();
  }
  // Rows while the entry exists, at most ten; the others keep their places.
  const float left = static_cast<float>(screenWidth) - 128.0f;
  // A negative scroll is treated as the top of the list.
  const std::size_t first = panel.listScroll > 0 ? static_cast<std::size_t>(panel.listScroll) : 0;
  for (std::size_t k = 0; k < kPlayListRowsShown && first + k < panel.playList.size(); ++k) {
    PlayListEntry* entry = panel.playList[first + k].get();
    if (!entry) continue;
    const float y = PlayListRowY(k);
    entry->background.SetCorners(0.0f, 0.0f, 128.0f, 16.0f);
    entry->background.position[0] = left;
    entry->background.position[1] = y;
    entry->background.Update();
    if (entry->label.quad) {
      // Centres the label across the 128-pixel row.
      entry->label.quad->position[0] = left + (128.0f - entry->label.GetWidth()) * 0.5f;
      entry->label.quad->position[1] = y;
      entry->label.quad->Update();
    }
  }
}

void ResetPanelLook(OptionsPanel& panel) {
  panel.postEffect = 0;
  panel.contrast = 1.0f;
  panel.saturation = 1.0f;
  panel.addColour = 0;
  panel.effects = AudioEffectParams();
  panel.display = DisplayParams();
}

// Joins the texts with no separator and stops before the first character that would pass
// kPlayListLabelLength units, so a label never runs over by even one unit.
std::wstring PlayListLabel(const std::vector<std::wstring>& texts) {
  // Counted in UTF-16 units, as the games' texts were written: a character
  // beyond the basic plane takes two, and one that would be cut in half is
  // left out.
  std::wstring label;
  std::size_t units = 0;
  for (const std::wstring& text : texts) {
    for (wchar_t c : text) {
      const std::size_t width = static_cast<std::uint32_t>(c) > 0xFFFFu ? 2 : 1;
      if (units + width > kPlayListLabelLength) return label;
      label += c;
      units += width;
    }
  }
  return label;
}

// Rows are 16 pixels tall, spaced 18 apart: row 0 at 378, row 1 at 396, with a 2-pixel gap between
// them.
float PlayListRowY(std::size_t row) { return 378.0f + 18.0f * static_cast<float>(row); }

// Besides emptying the list and its cursor and scroll, also stops playback and returns the post
// effect to none.
void ClearPlayList(OptionsPanel& panel) {
  panel.listCursor = 0;
  panel.listScroll = 0;
  panel.listPlay = false;
  panel.playList.clear();
  panel.lastAddedBlock = -1;
  panel.postEffect = 0;
}
