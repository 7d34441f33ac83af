// Brings every object of the scene up to date for the next draw: the
// options panel's display settings into each quad, the objects that follow
// the message window placed by its offset, the glyph reveal, the overlays,
// the transition fade and the group moves stepped, the backlog's fixed quads
// sized and the panel's slider thumbs placed from their values.
#include "Config.h"
#include "OptionsPanelCommands.h"
#include "PanelSliders.h"
#include "Title.h"
#include "Timer.h"
#include "Window.h"

namespace {

// Every quad shows the panel's filter and display settings; none keeps its
// own.
void ApplyPanelSettings(CQuad& quad, const OptionsPanel& panel) {
  quad.display = panel.display;
  for (D3DCOLOR& s : quad.specular) s = panel.addColour;
  quad.contrast = panel.contrast;
  quad.saturation = panel.saturation;
  quad.postEffect = panel.postEffect;
}

void StartMove(GlobalMoveCmd& g, float fromX, float fromY) { g.move = MoveTween(fromX, fromY, g.x, g.y, g.time); }

// The display's usable size, asked at most once per millisecond of the
// timer: on some systems the question is a round trip to the display
// server, and the layout runs several times a frame.
FullScreenSize CachedFullScreen() {
  static DWORD askedAt = 0;
  static FullScreenSize full;
  const DWORD now = timeGetTime();
  if (now != askedAt) {
    full = AskFullScreenSize();
    askedAt = now;
  }
  return full;
}

void PlaceThumbs(OptionsPanel& panel) {
  // Without thumbs there is nothing to place, and the window-size places
  // would ask the display for its usable area every frame.
  if (panel.sliderParts.empty()) return;
  const FullScreenSize full = CachedFullScreen();
  for (const PanelSliderRow& s : kPanelSliders) {
    if (s.thumb >= panel.sliderParts.size() || !panel.sliderParts[s.thumb]) continue;
    CQuad& thumb = panel.sliderParts[s.thumb]->quad;
    thumb.position[0] = PanelThumbX(panel, s, ScreenWidth, full);
    thumb.Update();
  }
}

// The quit dialog and the mode indicator.
void RefreshInterfaceQuads(CTitle& t) {
  for (CQuad* q : t.quit.Quads()) {
    ApplyPanelSettings(*q, t.optionsPanel);
    q->Update();
  }
  ApplyPanelSettings(t.modeIndicator, t.optionsPanel);
  t.modeIndicator.Update();
}

void PlaceNameBox(CTitle& t, FloatPoint off) {
  if (!t.nameBox.quad || t.nameBox.quad->textureName.empty()) return;
  CQuad& q = *t.nameBox.quad;
  q.position[0] = off.x + NameOffsetX;
  q.position[1] = off.y + NameOffsetY;
  ApplyPanelSettings(q, t.optionsPanel);
  q.Update();
}

// Right of a full text line, below the last line; drawn from the next
// refresh on, as the quad was updated before.
void PlaceModeIndicator(CTitle& t, const ScriptBlock& b, FloatPoint off) {
  const std::uint32_t lineWidth = FontHeight * CharsPerLine;
  const std::uint32_t lines = static_cast<std::uint32_t>(b.messages.size());
  t.modeIndicator.position[0] = static_cast<float>(lineWidth) + TextOffsetX + off.x;
  t.modeIndicator.position[1] = static_cast<float>(lines * FontHeight) + TextOffsetY + off.y;
}

// Group images follow their moves one after another, each from the
// previous target: a move is evaluated only once every move before it has
// finished, and its clock starts at that first evaluation.
void StepGroupMoves(ScriptBlock& b) {
  std::vector<GlobalMoveCmd>& moves = GetGlobalMoveCmds();
  for (std::size_t i = 0; i < b.images.size(); ++i) {
    const QuadCmd& cmd = b.images[i];
    if (cmd.groupName.empty() || i >= b.imageQuads.size() || !b.imageQuads[i]) continue;
    CQuad& quad = *b.imageQuads[i];
    float px = cmd.x;
    float py = cmd.y;
    for (GlobalMoveCmd& g : moves) {
      if (g.name != cmd.groupName) continue;
      float v[4];
      const bool finished = g.move.Evaluate(v);
      if (!finished) {
        quad.position[0] = v[0];
        quad.position[1] = v[1];
        break;
      }
      if (g.started == 0) {
        g.started = 1;
        StartMove(g, px, py);
      } else if (g.repeat != 0) {
        StartMove(g, px, py);
      }
      quad.position[0] = v[0];
      quad.position[1] = v[1];
      px = g.x;
      py = g.y;
    }
  }
}

// The images that follow the message window move with its offset; every
// image and position image shows the panel's settings.
void PlaceBlockImages(ScriptBlock& b, const OptionsPanel& panel, FloatPoint off) {
  const std::wstring& windowImage = GetMessageWindowImage();
  for (std::size_t i = 0; i < b.imageQuads.size(); ++i) {
    if (!b.imageQuads[i]) continue;
    CQuad& quad = *b.imageQuads[i];
    if (i < b.images.size()) {
      const QuadCmd& cmd = b.images[i];
      if (cmd.conditionKind == kConditionMessageWindow || quad.textureName == windowImage) {
        quad.position[0] = cmd.x + off.x;
        quad.position[1] = cmd.y + off.y;
      }
    }
    ApplyPanelSettings(quad, panel);
    quad.Update();
  }
  for (const auto& q : b.posImageQuads) {
    if (!q) continue;
    ApplyPanelSettings(*q, panel);
    q->Update();
  }
}

void RefreshSaveCaptions(CTitle& t) {
  for (const auto& caption : t.saveCaptions) {
    if (!caption || !caption->quad) continue;
    CQuad& q = *caption->quad;
    SetDiffuse(q, TextColor);
    ApplyPanelSettings(q, t.optionsPanel);
    q.Update();
  }
}

// The message text follows the window offset and reveals its glyphs.
void LayoutMessageText(ScriptBlock& b, const OptionsPanel& panel, FloatPoint off) {
  for (const auto& font : b.flowFonts) {
    if (!font) continue;
    font->ApplyDisplaySettings(panel.display, panel.addColour, panel.contrast, panel.saturation, panel.postEffect);
    font->Layout(off.x + TextOffsetX, off.y + TextOffsetY, CharsPerLine);
    font->Update();
  }
}

void StepOverlays(CTitle& t, ScriptBlock& b) {
  const OptionsPanel& panel = t.optionsPanel;
  for (std::size_t p = 0; p < b.effects.size(); ++p) {
    const int n = t.OverlayIndex(b, p);
    if (n < 0) continue;
    const auto idx = static_cast<std::size_t>(n);
    switch (b.effects[p].kind) {
      case kEffectFade: {
        CFade* fade = b.fades[idx].get();
        if (!fade) break;
        ApplyPanelSettings(fade->quad, panel);
        StepFade(*fade);
        break;
      }
      case kEffectPeephole:
        if (b.peepholes[idx]) {
          ApplyPanelSettings(b.peepholes[idx]->quad, panel);
          b.peepholes[idx]->Step();
        }
        break;
      case kEffectCutIn:
        if (b.cutIns[idx]) {
          ApplyPanelSettings(b.cutIns[idx]->quad, panel);
          b.cutIns[idx]->Step();
        }
        break;
      default:
        break;
    }
  }
}

}  // namespace

void CTitle::RefreshLayout() {
  const FloatPoint off = messageWindow.windowOffsetLive;
  // A scene without a valid current block still keeps its interface quads
  // current; the block's own objects are simply absent.
  ScriptBlock noBlock;
  ScriptBlock& b = IsBlockIndex(currentBlock) ? Current() : noBlock;

  RefreshInterfaceQuads(*this);
  PlaceNameBox(*this, off);
  PlaceModeIndicator(*this, b, off);
  StepGroupMoves(b);
  PlaceBlockImages(b, optionsPanel, off);
  RefreshSaveCaptions(*this);
  backlog.view.SizeQuads();
  LayoutMessageText(b, optionsPanel, off);
  StepFade(exitAnim.transitionFade);
  StepOverlays(*this, b);
  PlaceThumbs(optionsPanel);
}
