// Brings every object of the scene up to date for the next draw: the
// options panel's display settings into each quad, the objects that follow
// the message window placed by its offset, the glyph reveal, the overlays,
// the transition fade and the group moves stepped, the backlog's fixed quads
// sized and the panel's slider thumbs placed from their values.
#include "Config.h"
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

void SetCornersDirect(CQuad& quad, float width, float height) {
  quad.SetCorners(0.0f, 0.0f, width, height);
  quad.Update();
}

void StartMove(GlobalMoveCmd& g, float fromX, float fromY) { g.move = MoveTween(fromX, fromY, g.x, g.y, g.time); }

// Where a thumb stands on its slider, 0..1, from the value it shows.
struct ThumbPlace {
  std::size_t index;
  int column;  // 0: W - 256, 1: W - 384, 2: W - 512
  float t;
};

// a - b in 32 bits, wrapping: the window size comes from the settings file
// and may be any int32.
std::int32_t WrappingDifference(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}

// The display's usable size, asked at most once per millisecond of the
// timer: on some systems the question is a round trip to the display
// server, and the layout runs several times a frame.
int FullScreenMetric(int metric) {
  static DWORD askedAt = 0;
  static int width = 0, height = 0;
  const DWORD now = timeGetTime();
  if (now != askedAt) {
    width = GetSystemMetrics(SM_CXFULLSCREEN);
    height = GetSystemMetrics(SM_CYFULLSCREEN);
    askedAt = now;
  }
  return metric == SM_CXFULLSCREEN ? width : height;
}

float WindowSizePlace(std::int32_t value, std::int32_t least, int metric) {
  const std::int32_t range = WrappingDifference(FullScreenMetric(metric), least);
  // A desktop no larger than the smallest window leaves the slider no
  // travel: the thumb stays at its left end.
  if (range == 0) return 0.0f;
  return static_cast<float>(WrappingDifference(value, least)) / static_cast<float>(range);
}

void PlaceThumbs(OptionsPanel& panel) {
  // Without thumbs there is nothing to place, and the window-size places
  // would ask the display for its usable area every frame.
  if (panel.sliderParts.empty()) return;
  const AudioEffectParams& fx = panel.effects;
  const float addRed = static_cast<float>((panel.addColour >> 16) & 0xFFu);
  const float addGreen = static_cast<float>((panel.addColour >> 8) & 0xFFu);
  const float addBlue = static_cast<float>(panel.addColour & 0xFFu);
  auto colourPlace = [](float v) { return v * (1.0f / 255.0f) * 8.0f; };
  auto modPlace = [](float v) { return (v - 0.9f) * 5.0f; };
  auto positionPlace = [](float v) { return (v + 5.0f) * 0.1f; };
  auto centrePlace = [](float v) { return (v - 20.0f) * (1.0f / 19980.0f); };
  auto gainPlace = [](float v) { return (v - 0.126f) * 0.12797542f; };
  auto bandwidthPlace = [](float v) { return (v - 0.1f) * (1.0f / 1.9f); };
  const ThumbPlace places[] = {
      {0, 0, panel.contrast - 0.5f},
      {1, 0, panel.saturation - 0.5f},
      {4, 0, colourPlace(addRed)},
      {5, 0, colourPlace(addGreen)},
      {6, 0, colourPlace(addBlue)},
      {42, 0, modPlace(panel.display.c28[0])},
      {43, 0, modPlace(panel.display.c28[1])},
      {44, 0, modPlace(panel.display.c28[2])},
      {10, 1, fx.fxReverb.Diffusion},
      {11, 1, (fx.fxReverb.RoomSize - 0.0001f) * (1.0f / 0.9999f)},
      {12, 1, positionPlace(fx.listenerPosition.x)},
      {13, 1, positionPlace(fx.listenerPosition.y)},
      {14, 1, positionPlace(fx.listenerPosition.z)},
      {20, 1, positionPlace(fx.emitterPosition.x)},
      {21, 1, positionPlace(fx.emitterPosition.y)},
      {22, 1, positionPlace(fx.emitterPosition.z)},
      {40, 1, WindowSizePlace(panel.windowWidth, 640, SM_CXFULLSCREEN)},
      {41, 1, WindowSizePlace(panel.windowHeight, 480, SM_CYFULLSCREEN)},
      {23, 2, fx.echo.WetDryMix},
      {24, 2, fx.echo.Feedback},
      {25, 2, (fx.echo.Delay - 1.0f) * (1.0f / 1999.0f)},
      {26, 2, centrePlace(fx.eq.FrequencyCenter0)},
      {29, 2, centrePlace(fx.eq.FrequencyCenter1)},
      {32, 2, centrePlace(fx.eq.FrequencyCenter2)},
      {35, 2, centrePlace(fx.eq.FrequencyCenter3)},
      {27, 2, gainPlace(fx.eq.Gain0)},
      {30, 2, gainPlace(fx.eq.Gain1)},
      {33, 2, gainPlace(fx.eq.Gain2)},
      {36, 2, gainPlace(fx.eq.Gain3)},
      {28, 2, bandwidthPlace(fx.eq.Bandwidth0)},
      {31, 2, bandwidthPlace(fx.eq.Bandwidth1)},
      {34, 2, bandwidthPlace(fx.eq.Bandwidth2)},
      {37, 2, bandwidthPlace(fx.eq.Bandwidth3)},
      {38, 2, (static_cast<float>(fx.limiter.Release) - 1.0f) * (1.0f / 19.0f)},
      {39, 2, (static_cast<float>(fx.limiter.Loudness) - 1.0f) * (1.0f / 1799.0f)},
  };
  const std::int32_t w0 = ScreenWidth;
  const float columnX[3] = {static_cast<float>(w0 - 256), static_cast<float>(w0 - 384), static_cast<float>(w0 - 512)};
  const float travel[3] = {96.0f, 112.0f, 112.0f};
  for (const ThumbPlace& p : places) {
    if (p.index >= panel.sliderParts.size() || !panel.sliderParts[p.index]) continue;
    CQuad& thumb = panel.sliderParts[p.index]->quad;
    thumb.position[0] = columnX[p.column] + travel[p.column] * p.t;
    thumb.Update();
  }
}

// The quit dialog and the mode indicator.
void RefreshInterfaceQuads(CTitle& t) {
  for (CQuad* q : {&t.quit.quitDialog, &t.quit.yesButton, &t.quit.noButton}) {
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

// The backlog view keeps its own look whatever the panel says.
void SizeBacklogQuads(CTitle& t) {
  SetCornersDirect(t.backlogView.backlogTrack, 16.0f, 568.0f);
  SetCornersDirect(t.backlogView.backlogUp, 16.0f, 16.0f);
  SetCornersDirect(t.backlogView.backlogDown, 16.0f, 16.0f);
  t.backlogView.backlogThumb.Update();
  SetCornersDirect(t.backlogView.olderPageButton, 16.0f, 16.0f);
  SetCornersDirect(t.backlogView.newerPageButton, 16.0f, 16.0f);
  SetCornersDirect(t.backlogView.backlogBackground, static_cast<float>(ScreenWidth), static_cast<float>(ScreenHeight));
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
  SizeBacklogQuads(*this);
  LayoutMessageText(b, optionsPanel, off);
  StepFade(exitAnim.transitionFade);
  StepOverlays(*this, b);
  PlaceThumbs(optionsPanel);
}
