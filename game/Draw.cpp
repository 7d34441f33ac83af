// One frame of the game scene's picture, back to front: the block's images
// with the message text, indicator and speaker name above the message
// window, the save captions, the backlog view, the running effect overlays,
// the quit dialog and the options panel. Placement happened in the layout
// refresh; here only the order and the visibility are decided.
#include "Config.h"
#include "Title.h"
#include "SoundCommands.h"
#include "Window.h"

namespace {

// The cursor in client pixels, read now and not clamped: a cursor outside
// the window must not count as being over an anchor at the edge.
bool CursorOver(const CQuad& quad) {
  POINT p{};
  GetCursorPos(&p);
  ScreenToClient(GetGame().hwnd, &p);
  return CursorInside(quad, FloatPoint{static_cast<float>(p.x), static_cast<float>(p.y)});
}

void DrawFont(const CFont& font) {
  if (font.quad) font.quad->Draw();
}

}  // namespace

void CTitle::Draw() {
  if (IsBlockIndex(currentBlock)) {
    ScriptBlock& b = Current();
    const int windowIndex = WindowImageIndex();
    const bool cutAtWindow = StoryCovered();

    for (std::size_t i = 0; i < b.imageQuads.size(); ++i) {
      CQuad* quad = b.imageQuads[i].get();
      if (!quad) continue;
      const QuadCmd* cmd = i < b.images.size() ? &b.images[i] : nullptr;
      const bool isWindow = static_cast<int>(i) == windowIndex;

      // The snapshot of the next picture lies right above the image that
      // marks its last layer.
      const bool atLayer = exitAnim.FadeAbove(*quad);

      const std::int32_t condition = cmd ? cmd->conditionKind : kConditionAlways;
      bool visible = true;
      if (condition == kConditionBlockRead) {
        visible = BlockRead(cmd->conditionRef);
        if (visible && cutAtWindow && isWindow) break;
      } else if (condition == kConditionHoverAnchor) {
        visible = false;
        if (IsActive() && StoryTakesInput()) {
          const int anchor = FirstImageShowing(b, cmd->conditionRef);
          if (anchor >= 0) {
            const auto a = static_cast<std::size_t>(anchor);
            visible = ReadConditionMet(b, a) && CursorOver(*b.imageQuads[a]);
          }
        }
      } else if (cutAtWindow && isWindow) {
        break;
      }
      if (visible) quad->Draw();

      if (exitAnim.exitAnimation && atLayer) exitAnim.transitionFade.quad.Draw();

      if (isWindow && !StoryCovered() && !b.messages.empty()) {
        for (const auto& font : b.flowFonts) {
          if (font) font->Draw();
        }
        if (modes.autoMode || modes.skipMode || optionsPanel.listPlay) modeIndicator.Draw();
        if (nameBox.quad && !nameBox.quad->textureName.empty()) nameBox.quad->Draw();
      }
    }
  }

  for (const auto& caption : saveCaptions) {
    if (caption) DrawFont(*caption);
  }

  if (backlog.view.backlogOpen) backlog.Draw();

  if (exitAnim.exitAnimation && IsBlockIndex(currentBlock)) {
    ScriptBlock& b = Current();
    for (std::size_t p = 0; p < b.effects.size(); ++p) {
      const int n = OverlayIndex(b, p);
      if (n < 0) continue;
      const auto idx = static_cast<std::size_t>(n);
      switch (b.effects[p].kind) {
        case kEffectFade:
          if (b.fades[idx]) b.fades[idx]->quad.Draw();
          break;
        case kEffectPeephole:
          if (b.peepholes[idx]) b.peepholes[idx]->Draw();
          break;
        case kEffectCutIn:
          if (b.cutIns[idx]) b.cutIns[idx]->quad.Draw();
          break;
        default:
          break;
      }
    }
  }

  if (quit.Shown()) quit.Draw();

  if (optionsPanel.shown) DrawOptionsPanel();

  // The panel's audio sliders reach every sound within a frame, whether or
  // not the panel is open.
  SetAllSoundParams(optionsPanel.effects);
}

void CTitle::DrawOptionsPanel() {
  OptionsPanel& panel = optionsPanel;
  panel.background.Draw();
  for (const auto& button : panel.buttons) {
    if (!button) continue;
    button->background.Draw();
    DrawFont(button->caption);
  }
  for (const auto& label : panel.labels) {
    if (label) DrawFont(label->text);
  }
  for (auto it = panel.sliderParts.rbegin(); it != panel.sliderParts.rend(); ++it) {
    if (*it) (*it)->quad.Draw();
  }
  constexpr std::size_t kRowsShown = 10;
  const std::size_t first = panel.listScroll > 0 ? static_cast<std::size_t>(panel.listScroll) : 0;
  for (std::size_t i = first; i < panel.playList.size() && i < first + kRowsShown; ++i) {
    PlayListEntry* entry = panel.playList[i].get();
    if (!entry) continue;
    entry->background.Draw();
    DrawFont(entry->label);
  }
}
