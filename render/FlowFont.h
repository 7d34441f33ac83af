// The message text of a block: one sprite per character, laid out in rows,
// revealed one after another at a fixed delay, each fading in its own
// colour tween from the moment it appears.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "DisplayParams.h"
#include "Font.h"
#include "Tween.h"
#include "D3D9.h"

class CDevice;

class CFlowFont {
 public:
  CFlowFont() = default;
  ~CFlowFont();
  CFlowFont(const CFlowFont&) = delete;
  CFlowFont& operator=(const CFlowFont&) = delete;

  bool Create(const std::wstring* names, std::size_t n);
  // Glyph j in row j / perRow (all in one row for 0), rows one line height
  // apart; glyphs without a texture take no room and are not placed.
  void Layout(float x0, float y0, unsigned perRow);
  void SetColour(D3DCOLOR colour);
  void StartFade(D3DCOLOR from, D3DCOLOR to, DWORD milliseconds);
  void StartReveal(DWORD delay);
  void Update();
  void SetEffectParams(const DisplayParams& params, const std::vector<CFont*>& list);
  // Every glyph shows these filter and display settings.
  void ApplyDisplaySettings(const DisplayParams& params, D3DCOLOR addColour, float contrast, float saturation,
                            std::int32_t postEffect);
  // Draws the glyphs already shown that have a texture, in glyph order.
  void Draw();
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
};

std::shared_ptr<CFlowFont> MakeFlowFont();
