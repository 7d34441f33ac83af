// The title fixture with what the drawing and layout tests share: one
// traced draw of the scene, read by texture name or by place, in draw order.
#pragma once

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "FlowFont.h"
#include "Overlays.h"
#include "TitleFixture.h"

namespace drawtest {

using plat::d3d9::DrawRecord;

class DrawFixture : public titletest::TitleFixture {
 protected:
  // Starts the script; the start block is built and laid out once by the
  // scene's initialisation.
  bool StartBuilt(const std::string& script, std::vector<std::string> config = titletest::DemoConfig()) {
    if (!Start(script, std::move(config))) return false;
    const ScriptBlock& b = title->Current();
    EXPECT_EQ(b.imageQuads.size(), b.images.size());
    return true;
  }

  // One draw of the scene inside a frame, without the frame update (whose
  // input handling is not under test here), with every draw call recorded.
  std::vector<DrawRecord> DrawTraced() {
    CDevice& d = GetGame().device;
    d.BeginFrame();
    plat::d3d9::TraceDraws(true);
    plat::d3d9::TakeDrawTrace();
    title->Draw();
    std::vector<DrawRecord> trace = plat::d3d9::TakeDrawTrace();
    plat::d3d9::TraceDraws(false);
    d.EndFrame();
    return trace;
  }

  // The name under which the device holds a texture; "-" for none.
  static std::string NameOf(const IDirect3DBaseTexture9* texture) {
    if (!texture) return "-";
    for (const auto& [name, tex] : GetGame().device.Textures()) {
      if (tex.get() == texture) return plat::WideToUtf8(name);
    }
    return "?";
  }
  // The stage-0 texture name of every draw, in draw order.
  static std::vector<std::string> Names(const std::vector<DrawRecord>& trace) {
    std::vector<std::string> out;
    for (const DrawRecord& r : trace) out.push_back(NameOf(r.textures[0]));
    return out;
  }
  std::vector<std::string> DrawnNames() { return Names(DrawTraced()); }

  // The back-buffer pixel of a draw's first vertex (the top-left corner of a
  // quad), back from the clip space the shader path hands over, rounded.
  static std::pair<int, int> DrawnAt(const DrawRecord& r) {
    const D3DPRESENT_PARAMETERS& pp = GetGame().device.presentParams;
    const float x = (r.firstVertex[0] + 1.0f) * static_cast<float>(pp.BackBufferWidth) * 0.5f + 0.5f;
    const float y = (1.0f - r.firstVertex[1]) * static_cast<float>(pp.BackBufferHeight) * 0.5f + 0.5f;
    return {static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y))};
  }
  static std::vector<std::pair<int, int>> Places(const std::vector<DrawRecord>& trace) {
    std::vector<std::pair<int, int>> out;
    for (const DrawRecord& r : trace) out.push_back(DrawnAt(r));
    return out;
  }

  CQuad& Image(std::size_t i) { return *title->Current().imageQuads.at(i); }
};

// How often `name` occurs in `names`.
inline int Count(const std::vector<std::string>& names, const std::string& name) {
  int n = 0;
  for (const std::string& s : names) n += s == name ? 1 : 0;
  return n;
}
// The position of the first `name`; -1 when absent.
inline int IndexOf(const std::vector<std::string>& names, const std::string& name) {
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (names[i] == name) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace drawtest
