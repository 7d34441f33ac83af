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
  // for a caller that changed the glyph quads behind the members' back.
  void Invalidate();
  // Whether the whole text is shown (one delay after the last glyph).
  bool AllShown() const { return !shown_.empty() && shown_.back() != 0; }

  // The glyphs, one per character; null where a Create cut short made none.
  const std::vector<CFont*>& glyphs() const { return glyphs_; }
  // When each entry's reveal delay started (0: not yet); one entry per
  // glyph and the end mark.
  const std::vector<std::uint32_t>& revealStart() const { return revealStart_; }
  // Whether each glyph is shown; the last entry, one past the glyphs, is
  // set one delay after the last glyph appeared.
  const std::vector<std::int32_t>& shown() const { return shown_; }
  // Each glyph's colour tween.
  const std::vector<Tween>& colour() const { return colour_; }
  // Whether each glyph's colour fade has reached its end colour.
  const std::vector<std::int32_t>& fadeDone() const { return fadeDone_; }
  std::uint32_t revealDelay() const { return revealDelay_; }

  CDevice* device = nullptr;

 private:
  // Tests write the glyph state behind the members' back through this
  // (tests/support/FlowFontTestAccess.h), which invalidates after every
  // edit; a write that skipped the members would leave a still frame
  // showing the picture from before it.
  friend struct CFlowFontTestAccess;

  std::vector<CFont*> glyphs_;
  std::vector<std::uint32_t> revealStart_;
  std::vector<std::int32_t> shown_;
  std::vector<Tween> colour_;
  std::vector<std::int32_t> fadeDone_;
  std::uint32_t revealDelay_ = 0;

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
  // Every entry of `shown_` below this is set, none from it on.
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
