// The message text of a block: one sprite per character, laid out in rows,
// revealed one after another at a fixed delay, each fading in its own
// colour tween from the moment it appears.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Device.h"
#include "DisplayParams.h"
#include "Font.h"
#include "Tween.h"
#include "D3D9.h"

class CDevice;

class CFlowFont {
 public:
  CFlowFont();
  ~CFlowFont();
  CFlowFont(const CFlowFont&) = delete;
  CFlowFont& operator=(const CFlowFont&) = delete;

  // Also forgets what the glyphs were last brought up to date with.
  bool Create(const std::wstring* names, std::size_t n);
  // Glyph j in row j / perRow (all in one row for 0), rows one line height
  // apart; glyphs without a texture take no room and are not placed.
  void Layout(float x0, float y0, unsigned perRow);
  void SetColour(D3DCOLOR colour);
  void StartFade(D3DCOLOR from, D3DCOLOR to, DWORD milliseconds);
  void StartReveal(DWORD delay);
  void Update();
  void SetEffectParams(const DisplayParams& params, const std::vector<CFont*>& list);
  // Every glyph shows these filter and display settings. Settings equal to
  // the last ones given (bit for bit) are already on every glyph and cost
  // nothing per glyph.
  void ApplyDisplaySettings(const DisplayParams& params, D3DCOLOR addColour, float contrast, float saturation,
                            std::int32_t postEffect);
  // Draws the glyphs already shown that have a texture, in glyph order.
  void Draw();
  // Has the next Layout, settings, Update and Draw walk every glyph again:
  // for a caller that changed the glyph list, glyph quads, tweens or flags
  // behind the members' back.
  void Invalidate();
  // Whether the whole text is shown (one delay after the last glyph).
  bool AllShown() const { return !shown.empty() && shown.back() != 0; }

  CDevice* device = nullptr;
  std::vector<CFont*> glyphs;
  std::vector<std::uint32_t> revealStart;
  std::vector<std::int32_t> shown;
  std::vector<Tween> colour;
  std::vector<std::int32_t> fadeDone;
  std::uint32_t revealDelay = 0;

 private:
  void DeleteGlyphs();
  void DrawGlyphs();
  // Something the glyph draws depend on may have changed.
  void Changed() { drawChanged_ = true; }
  // Whether the device's texture tables (the glyph sizes) are the ones the
  // last layout used.
  bool TablesUnchanged();

  // A still screen repeats the layout, the settings, the pulse colour and
  // the update with the same inputs every frame; what they last were lets
  // such a frame leave alone the glyphs that have finished fading, whose
  // quads and draw states it would only write again with the same values.
  // Whatever changes one of them walks every glyph again, as the first
  // frame does.
  struct Settings {
    DisplayParams display;
    D3DCOLOR addColour = 0;
    float contrast = 0;
    float saturation = 0;
    std::int32_t postEffect = 0;
  };
  bool settingsKnown_ = false;
  Settings settings_;
  bool layoutKnown_ = false;
  float layoutX_ = 0, layoutY_ = 0;
  unsigned layoutPerRow_ = 0;
  TextureLookup tablesProbe_;
  // Back-buffer and virtual sizes the glyph draw states were scaled with.
  unsigned screen_[4] = {};
  bool colourKnown_ = false;
  D3DCOLOR colourSet_ = 0;
  // Every entry of `shown` below this is set, none from it on.
  std::size_t firstHidden_ = 0;
  // The glyphs below this are shown, at their end colour and up to date
  // with everything above; a change of any of it sets `stale_`, which
  // brings this back to 0.
  std::size_t firstUnsettled_ = 0;
  bool stale_ = true;

  // A still text draws the same glyphs with the same quads every frame:
  // the device repeats last frame's run of them (BeginDrawRun) while
  // nothing they depend on changed since, which is what these remember.
  // `drawChanged_` is set by every change the font makes or is told of.
  std::uint64_t runKey_;
  std::uint64_t runInputs_ = 0;
  bool drawChanged_ = true;
  IDirect3DDevice9* drawnDevice_ = nullptr;
  std::uint64_t drawnTables_ = 0;
  UINT drawnScreen_[2] = {};
  RenderStateCache cacheBefore_, cacheAfter_;
};

std::shared_ptr<CFlowFont> MakeFlowFont();
