#include "FlowFont.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <exception>

#include "D3D9Ext.h"
#include "ErrorLog.h"
#include "Timer.h"

namespace {

// Bit for bit, so that a setting is skipped only when writing it again
// would change nothing (a NaN equals itself, -0 differs from 0).
bool SameBits(const float* a, const float* b, std::size_t n) { return std::memcmp(a, b, n * sizeof(float)) == 0; }

bool SameDisplay(const DisplayParams& a, const DisplayParams& b) {
  return SameBits(a.c28, b.c28, 4) && SameBits(a.c27, b.c27, 4) && a.texture1 == b.texture1 &&
         a.texture2 == b.texture2;
}

// Bit for bit, so that quads drawn from either cache make the same calls.
bool SameCache(const RenderStateCache& a, const RenderStateCache& b) {
  for (int i = 0; i < 3; ++i) {
    if (a.stageTexture[i] != b.stageTexture[i] || a.stageTextureName[i] != b.stageTextureName[i]) return false;
  }
  return a.fvf == b.fvf && a.vertexShaderName == b.vertexShaderName && a.pixelShaderName == b.pixelShaderName &&
         SameBits(&a.c30x, &b.c30x, 1) && SameBits(&a.c31x, &b.c31x, 1) && SameBits(&a.c29x, &b.c29x, 1) &&
         SameBits(&a.c29y, &b.c29y, 1) && SameBits(a.c28, b.c28, 4) && SameBits(a.c27, b.c27, 4);
}

// Run keys and inputs no font had before.
std::uint64_t NextRunSerial() {
  static std::atomic<std::uint64_t> last{0};
  return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

}  // namespace

CFlowFont::CFlowFont() : runKey_(NextRunSerial()) {}

CFlowFont::~CFlowFont() { DeleteGlyphs(); }

void CFlowFont::Invalidate() {
  Changed();
  settingsKnown_ = false;
  layoutKnown_ = false;
  colourKnown_ = false;
  stale_ = true;
  // Recounted from the flags by the next reveal pass.
  firstHidden_ = 0;
}

bool CFlowFont::TablesUnchanged() {
  if (!device) return true;  // no sizes to change: every glyph is 0 by 0
  static const std::wstring kProbe;
  const std::uint64_t before = tablesProbe_.generation;
  device->Lookup(tablesProbe_, kProbe);
  // Generation 0 is a device whose tables were never filled; it tells
  // nothing, so such a device is laid out every time.
  return before != 0 && before == tablesProbe_.generation;
}

void CFlowFont::DeleteGlyphs() {
  Changed();
  for (CFont* g : glyphs_) delete g;
  glyphs_.clear();
}

bool CFlowFont::Create(const std::wstring* names, std::size_t n) {
  Invalidate();
  try {
    DeleteGlyphs();
    glyphs_.assign(n, nullptr);
    revealStart_.assign(n + 1, 0);
    shown_.assign(n + 1, 0);
    colour_.assign(n, Tween{});
    fadeDone_.assign(n, 0);
    for (std::size_t i = 0; i < n; ++i) {
      glyphs_[i] = new CFont();
      if (!glyphs_[i]->Create(names[i], device)) return false;
    }
    return true;
  } catch (const std::exception& e) {
    WriteErrA(e.what());
    return false;
  }
}

void CFlowFont::Layout(float x0, float y0, unsigned perRow) {
  if (glyphs_.empty()) return;
  const bool tables = TablesUnchanged();
  if (layoutKnown_ && tables && SameBits(&x0, &layoutX_, 1) && SameBits(&y0, &layoutY_, 1) && perRow == layoutPerRow_)
    return;
  layoutKnown_ = true;
  layoutX_ = x0;
  layoutY_ = y0;
  layoutPerRow_ = perRow;
  stale_ = true;
  Changed();
  // Every glyph is rendered with the same font, so rows are one common line
  // height apart; summing each glyph's own height would let a glyph without
  // a texture (height 0) pull the rest of its column up a line.
  // A Create that ran out of memory leaves the glyphs it did not make null;
  // they take no room, like glyphs without a texture.
  float lineHeight = 0.0f;
  for (const CFont* g : glyphs_) {
    if (g) lineHeight = std::max(lineHeight, g->GetHeight());
  }
  float s = 0.0f;
  for (std::size_t j = 0; j < glyphs_.size(); ++j) {
    const bool rowStart = perRow != 0 && j % perRow == 0;
    if (j > 0) s = rowStart ? 0.0f : s + (glyphs_[j - 1] ? glyphs_[j - 1]->GetWidth() : 0.0f);
    if (!glyphs_[j] || !glyphs_[j]->HasTexture()) continue;
    const float row = perRow != 0 ? static_cast<float>(j / perRow) : 0.0f;
    glyphs_[j]->quad->position[0] = x0 + s;
    glyphs_[j]->quad->position[1] = y0 + row * lineHeight;
  }
}

void CFlowFont::SetColour(D3DCOLOR c) {
  // Every tween already holds c over 0 ms and every flag is 1: a tween of
  // 0 ms answers its end whether or not it runs, so starting them again
  // would change no value.
  if (colourKnown_ && c == colourSet_) return;
  StartFade(c, c, 0);
  std::fill(fadeDone_.begin(), fadeDone_.end(), 1);
  colourKnown_ = true;
  colourSet_ = c;
}

void CFlowFont::StartFade(D3DCOLOR from, D3DCOLOR to, DWORD milliseconds) {
  float a[4], b[4];
  ColorChannels(from, a);
  ColorChannels(to, b);
  for (Tween& t : colour_) t.Start(milliseconds, a, b);
  std::fill(fadeDone_.begin(), fadeDone_.end(), 0);
  colourKnown_ = false;
  stale_ = true;
  Changed();
}

void CFlowFont::StartReveal(DWORD delay) {
  revealDelay_ = delay;
  std::fill(shown_.begin(), shown_.end(), 0);
  std::fill(revealStart_.begin(), revealStart_.end(), 0);
  if (!shown_.empty()) shown_[0] = 1;
  firstHidden_ = 0;
  stale_ = true;
  Changed();
}

void CFlowFont::Update() {
  // The entries before firstHidden_ are set, so the pass starts where the
  // last one stopped.
  std::size_t i = std::min(firstHidden_, shown_.size());
  for (; i < shown_.size(); ++i) {
    if (shown_[i]) continue;
    const DWORD now = timeGetTime();
    if ((i == 0 || shown_[i - 1]) && revealStart_[i] == 0) revealStart_[i] = now;
    if (now - revealStart_[i] < revealDelay_) break;
    shown_[i] = 1;
    Changed();
  }
  firstHidden_ = i;

  // A resized, zoomed or reset screen scales every draw state anew.
  if (device) {
    const unsigned screen[4] = {device->presentParams.BackBufferWidth, device->presentParams.BackBufferHeight,
                                device->baseWidth, device->baseHeight};
    if (std::memcmp(screen, screen_, sizeof(screen)) != 0) {
      std::memcpy(screen_, screen, sizeof(screen));
      stale_ = true;
      Changed();
    }
  }
  if (stale_) {
    firstUnsettled_ = 0;
    stale_ = false;
  }

  // The glyphs before firstUnsettled_ would get the same colour and the
  // same draw state again; the rest are still fading in, have just
  // appeared, or everything changed.
  const std::size_t end = std::min(glyphs_.size(), firstHidden_);
  bool settledSoFar = true;
  for (std::size_t g = firstUnsettled_; g < end; ++g) {
    if (!shown_[g]) continue;
    // A tween that no longer runs (or lasts 0 ms) answers its end colour
    // now and on every later call. One that reaches its end in this call
    // answers its value at t = 1, which can differ from the end colour in
    // the last bit, so its glyph settles on the next frame.
    Tween& t = colour_[g];
    const bool settles = !t.running || t.duration == 0;
    float v[4];
    fadeDone_[g] = t.Evaluate(v) ? 1 : 0;
    settledSoFar = settledSoFar && settles;
    if (settledSoFar) firstUnsettled_ = g + 1;
    CQuad* q = glyphs_[g] ? glyphs_[g]->quad : nullptr;
    if (!q) continue;
    const D3DCOLOR c = ColorArgb(v[0], v[1], v[2], v[3]);
    for (D3DCOLOR& d : q->diffuse) d = c;
    q->Update();
    Changed();
  }
}

void CFlowFont::SetEffectParams(const DisplayParams& params, const std::vector<CFont*>& list) {
  for (CFont* g : list) {
    if (g && g->quad) g->quad->display = params;
  }
  // The list may hold glyphs of this text: the settings on them are no
  // longer the ones last applied.
  settingsKnown_ = false;
  stale_ = true;
  Changed();
}

void CFlowFont::ApplyDisplaySettings(const DisplayParams& params, D3DCOLOR addColour, float contrast,
                                     float saturation, std::int32_t postEffect) {
  if (settingsKnown_ && settings_.addColour == addColour && SameBits(&settings_.contrast, &contrast, 1) &&
      SameBits(&settings_.saturation, &saturation, 1) && settings_.postEffect == postEffect &&
      SameDisplay(settings_.display, params))
    return;
  SetEffectParams(params, glyphs_);
  for (CFont* g : glyphs_) {
    if (!g || !g->quad) continue;
    for (D3DCOLOR& s : g->quad->specular) s = addColour;
    g->quad->contrast = contrast;
    g->quad->saturation = saturation;
    g->quad->postEffect = postEffect;
  }
  settings_.display = params;
  settings_.addColour = addColour;
  settings_.contrast = contrast;
  settings_.saturation = saturation;
  settings_.postEffect = postEffect;
  settingsKnown_ = true;
}

void CFlowFont::DrawGlyphs() {
  for (std::size_t i = 0; i < glyphs_.size() && i < shown_.size(); ++i) {
    if (shown_[i] && glyphs_[i] && glyphs_[i]->HasTexture()) glyphs_[i]->quad->Draw();
  }
}

void CFlowFont::Draw() {
  IDirect3DDevice9* dev = device ? device->device : nullptr;
  if (!dev) {
    DrawGlyphs();
    return;
  }
  RenderStateCache& cache = device->renderStateCache;
  const std::uint64_t tables = device->TablesGeneration();
  const UINT screen[2] = {device->presentParams.BackBufferWidth, device->presentParams.BackBufferHeight};
  // Every change of the glyph list or the shown flags goes through a member
  // that notes it (or Invalidate), so they need no compare of their own.
  const bool same = !drawChanged_ && dev == drawnDevice_ && tables != 0 && tables == drawnTables_ &&
                    std::memcmp(screen, drawnScreen_, sizeof screen) == 0 && SameCache(cache, cacheBefore_);
  if (!same) runInputs_ = NextRunSerial();
  if (plat::d3d9::BeginDrawRun(dev, runKey_, runInputs_)) {
    // The quads' draws would have left the cache as they did last frame.
    try {
      cache = cacheAfter_;
      return;
    } catch (const std::exception&) {
      // Names the cache could not hold: the cache starts again.
      cache = RenderStateCache{};
      Changed();
      return;
    }
  }
  bool remembered = true;
  try {
    cacheBefore_ = cache;
  } catch (const std::exception&) {
    remembered = false;
  }
  DrawGlyphs();
  plat::d3d9::EndDrawRun(dev);
  try {
    cacheAfter_ = cache;
  } catch (const std::exception&) {
    remembered = false;
  }
  drawnDevice_ = dev;
  drawnTables_ = tables;
  std::memcpy(drawnScreen_, screen, sizeof screen);
  drawChanged_ = !remembered;
}

std::shared_ptr<CFlowFont> MakeFlowFont() { return std::make_shared<CFlowFont>(); }
