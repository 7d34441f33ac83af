#include "FlowFont.h"

#include <algorithm>
#include <exception>

#include "ErrorLog.h"
#include "Timer.h"

CFlowFont::~CFlowFont() { DeleteGlyphs(); }

void CFlowFont::DeleteGlyphs() {
  for (CFont* g : glyphs) delete g;
  glyphs.clear();
}

bool CFlowFont::Create(const std::wstring* names, std::size_t n) {
  try {
    DeleteGlyphs();
    glyphs.assign(n, nullptr);
    revealStart.assign(n + 1, 0);
    shown.assign(n + 1, 0);
    colour.assign(n, Tween{});
    fadeDone.assign(n, 0);
    for (std::size_t i = 0; i < n; ++i) {
      glyphs[i] = new CFont();
      if (!glyphs[i]->Create(names[i], device)) return false;
    }
    return true;
  } catch (const std::exception& e) {
    WriteErrA(e.what());
    return false;
  }
}

void CFlowFont::Layout(float x0, float y0, unsigned perRow) {
  if (glyphs.empty()) return;
  // Every glyph is rendered with the same font, so rows are one common line
  // height apart; summing each glyph's own height would let a glyph without
  // a texture (height 0) pull the rest of its column up a line.
  // A Create that ran out of memory leaves the glyphs it did not make null;
  // they take no room, like glyphs without a texture.
  float lineHeight = 0.0f;
  for (const CFont* g : glyphs) {
    if (g) lineHeight = std::max(lineHeight, g->GetHeight());
  }
  float s = 0.0f;
  for (std::size_t j = 0; j < glyphs.size(); ++j) {
    const bool rowStart = perRow != 0 && j % perRow == 0;
    if (j > 0) s = rowStart ? 0.0f : s + (glyphs[j - 1] ? glyphs[j - 1]->GetWidth() : 0.0f);
    if (!glyphs[j] || !glyphs[j]->HasTexture()) continue;
    const float row = perRow != 0 ? static_cast<float>(j / perRow) : 0.0f;
    glyphs[j]->quad->position[0] = x0 + s;
    glyphs[j]->quad->position[1] = y0 + row * lineHeight;
  }
}

void CFlowFont::SetColour(D3DCOLOR c) {
  StartFade(c, c, 0);
  std::fill(fadeDone.begin(), fadeDone.end(), 1);
}

void CFlowFont::StartFade(D3DCOLOR from, D3DCOLOR to, DWORD milliseconds) {
  float a[4], b[4];
  ColorChannels(from, a);
  ColorChannels(to, b);
  for (Tween& t : colour) t.Start(milliseconds, a, b);
  std::fill(fadeDone.begin(), fadeDone.end(), 0);
}

void CFlowFont::StartReveal(DWORD delay) {
  revealDelay = delay;
  std::fill(shown.begin(), shown.end(), 0);
  std::fill(revealStart.begin(), revealStart.end(), 0);
  if (!shown.empty()) shown[0] = 1;
}

void CFlowFont::Update() {
  for (std::size_t i = 0; i < shown.size(); ++i) {
    if (shown[i]) continue;
    const DWORD now = timeGetTime();
    if ((i == 0 || shown[i - 1]) && revealStart[i] == 0) revealStart[i] = now;
    if (now - revealStart[i] < revealDelay) break;
    shown[i] = 1;
  }
  for (std::size_t i = 0; i < glyphs.size(); ++i) {
    if (!shown[i]) continue;
    float v[4];
    fadeDone[i] = colour[i].Evaluate(v) ? 1 : 0;
    CQuad* q = glyphs[i] ? glyphs[i]->quad : nullptr;
    if (!q) continue;
    const D3DCOLOR c = ColorArgb(v[0], v[1], v[2], v[3]);
    for (D3DCOLOR& d : q->diffuse) d = c;
    q->Update();
  }
}

void CFlowFont::SetEffectParams(const DisplayParams& params, const std::vector<CFont*>& list) {
  for (CFont* g : list) {
    if (g && g->quad) g->quad->display = params;
  }
}

void CFlowFont::ApplyDisplaySettings(const DisplayParams& params, D3DCOLOR addColour, float contrast,
                                     float saturation, std::int32_t postEffect) {
  SetEffectParams(params, glyphs);
  for (CFont* g : glyphs) {
    if (!g || !g->quad) continue;
    for (D3DCOLOR& s : g->quad->specular) s = addColour;
    g->quad->contrast = contrast;
    g->quad->saturation = saturation;
    g->quad->postEffect = postEffect;
  }
}

void CFlowFont::Draw() {
  for (std::size_t i = 0; i < glyphs.size() && i < shown.size(); ++i) {
    if (shown[i] && glyphs[i] && glyphs[i]->HasTexture()) glyphs[i]->quad->Draw();
  }
}

std::shared_ptr<CFlowFont> MakeFlowFont() { return std::make_shared<CFlowFont>(); }
