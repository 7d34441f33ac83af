// The scene fixture with what the exit-animation tests look at: the current
// block's run-time objects, the snapshot draws and the text state.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "TitleFixture.h"

namespace exittest {

// Header of a block with the given transition flag and nothing else set.
inline std::string Block(const std::string& lines, bool transition = true) {
  return std::string("{-1 ") + (transition ? "1" : "0") + " 0 -1 -1 -1 0\n" + lines + "}\n";
}

class ExitFixture : public titletest::TitleFixture {
 protected:
  ScriptBlock& B() { return title->Current(); }
  CQuad& Image(std::size_t i) { return *B().imageQuads.at(i); }

  // Whether the block's text is still appearing (its last glyph has not
  // reached its end colour).
  bool TextStillAppearing() {
    for (const auto& f : B().flowFonts) {
      if (f && !f->fadeDone().empty() && f->fadeDone().back() == 0) return true;
    }
    return false;
  }

  // The textures drawn into the default render target since the trace was
  // switched on, in draw order.
  static std::vector<IDirect3DBaseTexture9*> SnapshotDraws(const std::vector<plat::d3d9::DrawRecord>& trace) {
    IDirect3DTexture9* target = GetGame().device.GetTexture(L"DefaultRenderTargetTex");
    std::vector<IDirect3DBaseTexture9*> out;
    for (const auto& r : trace) {
      if (target && r.targetTexture == target) out.push_back(r.textures[0]);
    }
    return out;
  }
  static std::vector<IDirect3DBaseTexture9*> Textures(const std::vector<std::wstring>& names) {
    std::vector<IDirect3DBaseTexture9*> out;
    for (const auto& n : names) out.push_back(Texture(n));
    return out;
  }

  // Calls HandleAdvance the way the frames would, with the layout refresh
  // (which steps the overlays and the transition fade) and the tweens,
  // `stepMs` apart, until it answers not busy; the number of busy calls.
  int RunUntilIdle(DWORD stepMs, int limit = 1000) {
    int busy = 0;
    while (busy < limit) {
      title->RefreshLayout();
      title->UpdateTweens();
      if (!title->HandleAdvance()) break;
      ++busy;
      Wait(stepMs);
    }
    return busy;
  }
};

}  // namespace exittest
