// The options panel, one frame: Tab and the middle button open and close
// it, the click latch keeps the left button from the story while the panel
// has it, and while it is open its controls are enabled, hovered, pressed
// and grabbed, the pending commands run at their pace and every control
// shows its state.
//
// Presses take the left button's press edge, the latch shared with every
// other reader of the key, so a press the panel took is gone for the story.
#include "Config.h"
#include "OptionsPanelCommands.h"
#include "PanelTables.h"
#include "Title.h"
#include "Timer.h"
#include "Window.h"

namespace {

constexpr DWORD kCommandPaceMs = 100;

// The bits of the button commands: they survive the panel's closing.
const std::bitset<kPanelCommandBits>& ButtonBits() {
  static const std::bitset<kPanelCommandBits> bits = [] {
    std::bitset<kPanelCommandBits> b;
    for (std::size_t i = 0; i < kPanelCommandBits; ++i) b.set(i, IsPanelButtonBit(static_cast<int>(i)));
    return b;
  }();
  return bits;
}

void Toggle(CTitle& t) {
  OptionsPanel& panel = t.optionsPanel;
  panel.shown = !panel.shown;
  if (panel.shown) return;
  panel.clickLatch = false;
  // A held slider would otherwise write wherever the cursor happens to be
  // when the panel is opened again.
  panel.commands &= ButtonBits();
}

bool Grabbable(const PanelControl& part, std::size_t index, bool shadersUsable) {
  if (index <= 1 && !shadersUsable) return false;
  if (index >= 40 && index <= 44 && part.state == kControlDisabled) return false;
  return true;
}

void HoverAndPress(CTitle& t, const PanelContext& context, FloatPoint cursor, DWORD now) {
  OptionsPanel& panel = t.optionsPanel;
  bool buttonHovered = false;
  for (std::size_t i = 0; i < panel.buttons.size(); ++i) {
    PanelButton* b = panel.buttons[i].get();
    if (!b || !PanelButtonEnabled(panel, i, context) || !CursorInside(b->background, cursor)) continue;
    b->state = kControlHovered;
    buttonHovered = true;
  }

  bool partHit = false;
  for (std::size_t i = 0; i < panel.sliderParts.size(); ++i) {
    PanelControl* part = panel.sliderParts[i].get();
    if (!part || part->state == kControlDisabled) continue;
    if (i <= 1 && !context.shadersUsable) continue;
    if (!CursorInside(part->quad, cursor)) continue;
    if (IsPanelThumb(i)) part->state = kControlHovered;
    partHit = true;
    break;
  }
  if (partHit || buttonHovered) {
    panel.commandTime = now;
    panel.clickLatch = true;
  } else {
    panel.commandTime = 0;
  }

  CKey& left = t.keys[kKeyLeft];
  for (std::size_t i = 0; i < panel.buttons.size() && i < kPanelButtonCount; ++i) {
    PanelButton* b = panel.buttons[i].get();
    if (!b || !PanelButtonEnabled(panel, i, context) || !CursorInside(b->background, cursor)) continue;
    if (left.IsTriggered()) {
      b->state = kControlPressed;
      panel.commands.set(static_cast<std::size_t>(kPanelButtons[i].bit));
    }
  }

  // A held button that slides onto a thumb grabs it too.
  if (!left.IsDown()) return;
  for (std::size_t i = 0; i < panel.sliderParts.size(); ++i) {
    PanelControl* part = panel.sliderParts[i].get();
    if (!part || !IsPanelThumb(i) || !Grabbable(*part, i, context.shadersUsable)) continue;
    if (!CursorInside(part->quad, cursor)) continue;
    float c[8];
    part->quad.GetScreenCorners(c);
    part->state = kControlPressed;
    panel.grabOffset = static_cast<std::int32_t>(cursor.x - c[0]);
    const int bit = PanelSliderOfPart(i)->bit;
    // The desktop's panels may have changed without telling the window;
    // the drag's range is asked afresh.
    if (bit == kBitWindowWidth || bit == kBitWindowHeight) plat::RefreshUsableArea();
    panel.commands.set(static_cast<std::size_t>(bit));
  }
}

}  // namespace

void CTitle::UpdateOptionsPanel(FloatPoint cursor) {
  if (keys.size() < kKeyCount) return;
  OptionsPanel& panel = optionsPanel;
  const DWORD now = timeGetTime();
  const float scale = static_cast<float>(ClientWidth) / static_cast<float>(ScreenWidth);
  const bool active = IsActive();

  if (active) {
    const bool tabToggled = keys[kKeyTab].IsTriggered();
    if (tabToggled) {
      Toggle(*this);
    } else if (!messageWindow.messageWindowDrag && now - panel.middleButtonGuard >= kCommandPaceMs &&
               keys[kKeyMiddle].IsTriggered()) {
      Toggle(*this);
    }
  }

  if (panel.commands.none() && panel.clickLatch && !keys[kKeyLeft].IsDown() &&
      now - panel.commandTime >= kCommandPaceMs)
    panel.clickLatch = false;

  if (!panel.shown || messageWindow.messageWindowDrag) return;

  const PanelContext context = MakePanelContext(*this);
  ApplyPanelEnabling(panel, context);

  if (panel.commands.none()) {
    ResetSliderStates(panel, context);
    // The quit dialog above the panel takes the cursor and the button.
    if (active && !QuitDialog::Shown()) HoverAndPress(*this, context, cursor, now);
  }

  if (panel.commands.any() && now - panel.commandTime >= kCommandPaceMs)
    RunOptionsPanelCommands(*this, cursor, scale, now);

  ApplyPanelAppearance(panel, ScreenWidth, ScreenHeight);
}
