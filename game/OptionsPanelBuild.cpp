// The options panel's controls, made once at start-up from the panel's
// tables: the background, the 70 slider parts, the 40 labels and the 13
// buttons with their centred captions.
#include "Config.h"
#include "InterfaceTextures.h"
#include "PanelTables.h"
#include "Title.h"

namespace {

// Passed as both colour arguments of CreateTextTexture, so every caption and label is drawn in one
// opaque white.
constexpr D3DCOLOR kTextColour = 0xFFFFFFFFu;

// The quad's top-left goes to (p.x, p.y) and its corners span 0..width by 0..height from there, so
// it covers exactly the placement's rectangle.
void Place(CQuad& quad, const PanelPlacement& p) {
  quad.position[0] = p.x;
  quad.position[1] = p.y;
  quad.SetCorners(0.0f, 0.0f, p.width, p.height);
}

// A caption or label rendered once under its text + "guifont".
void MakeText(CGame& game, CFont& font, const std::wstring& text, LONG height) {
  // The key is the text plus "guifont", so controls that show the same text get the same texture
  // key.
  const std::wstring key = text + L"guifont";
  game.CreateTextTexture(key, text, height, kTextColour, kTextColour, 0);
  font.Create(key, &game.device);
}

}  // namespace

void CTitle::BuildOptionsPanel() {
  CGame& game = GetGame();
  CDevice* device = &game.device;
  OptionsPanel& panel = optionsPanel;
  const std::int32_t W = ScreenWidth;

  // The background is tinted black and translucent and pinned to the right edge: with W = 1280 and
  // a 320-wide panel it starts at x = 960.
  panel.background.Init(kPlainColourSkin, device);
  SetDiffuse(panel.background, 0xAA000000u);
  panel.background.position[0] = static_cast<float>(W) - kPanelWidth;
  panel.background.position[1] = 0.0f;
  panel.background.Update();

  // Clearing first drops any earlier buttons; the resize leaves kPanelButtonCount empty slots that
  // the last loop fills in order.
  panel.buttons.clear();
  panel.buttons.resize(kPanelButtonCount);

  panel.sliderParts.resize(kPanelSliderPartCount);
  for (std::size_t i = 0; i < kPanelSliderPartCount; ++i) {
    auto part = std::make_unique<PanelControl>();
    // The part's index alone decides whether it is a thumb or a track, and that choice picks both
    // its atlas cell and its name.
    const bool thumb = IsPanelThumb(i);
    part->quad.Init(kControlAtlasName, device);
    part->quad.SetSourceRect(thumb ? kPanelThumbCell : kPanelTrackCell);
    Place(part->quad, PanelSliderPartPlacement(i, W));
    part->state = 0;
    part->name = thumb ? L"Slider_Button" : L"Slider_Track";
    part->quad.Update();
    panel.sliderParts[i] = std::move(part);
  }

  panel.labels.resize(kPanelLabelCount);
  for (std::size_t i = 0; i < kPanelLabelCount; ++i) {
    auto label = std::make_unique<PanelLabel>();
    MakeText(game, label->text, kPanelLabels[i].text, PanelLabelTextHeight(i));
    // A label whose text made no quad still takes its slot, only unplaced.
    if (label->text.quad) {
      const PanelPlacement p = PanelLabelPlacement(i, W);
      label->text.quad->position[0] = p.x;
      label->text.quad->position[1] = p.y;
      label->text.quad->Update();
    }
    panel.labels[i] = std::move(label);
  }

  for (std::size_t i = 0; i < kPanelButtonCount; ++i) {
    auto button = std::make_unique<PanelButton>();
    const PanelPlacement p = PanelButtonPlacement(i, W);
    button->background.Init(kControlAtlasName, device);
    button->background.SetSourceRect(kPanelButtonCell);
    Place(button->background, p);
    MakeText(game, button->caption, kPanelButtons[i].caption, kPanelCaptionTextHeight);
    // Centred by the text's own size, so a wide caption reaches past a
    // small button on both sides.
    if (button->caption.quad) {
      // For example, a 100-wide button with a 140-wide caption puts the caption at p.x - 20.
      button->caption.quad->position[0] = p.x + (p.width - button->caption.GetWidth()) / 2.0f;
      button->caption.quad->position[1] = p.y + (p.height - button->caption.GetHeight()) / 2.0f;
      button->caption.quad->Update();
    }
    button->background.Update();
    button->state = 0;
    panel.buttons[i] = std::move(button);
  }
}
