// What the message text costs: rendering the glyph textures of a 200
// character Japanese message the first time, and drawing it once cached.
// Run with SDL_VIDEODRIVER=offscreen.
#include <benchmark/benchmark.h>

#include <set>
#include <string>
#include <vector>

#include "FlowFont.h"
#include "TexString.h"
#include "TextTestSupport.h"

namespace {

// Repeats the passage until it holds at least 200 characters, then cuts it to exactly 200, one
// wchar_t each.
std::wstring Message() {
  const std::wstring part =
      L"今日は朝から雨が降っていたので、私は傘を持って駅まで歩いた。途中で古い友人に会い、"
      L"昔の話をしながら喫茶店に入った。窓の外では桜の花びらが風に舞い、街灯が静かに点り始める。"
      L"彼女は少し笑って「また会えるとは思わなかった」と言い、温かい紅茶を両手で包んだ。"
      L"私達は時間を忘れて、学校や先生、夏祭りの夜に見た花火のことを語り合った。";
  std::wstring m;
  while (m.size() < 200) m += part;
  return m.substr(0, 200);
}

// The set sorts the characters and drops duplicates; each character becomes a one-character string
// that serves as both the text and the texture name in Create.
std::vector<std::wstring> DistinctGlyphs(const std::wstring& m) {
  std::set<wchar_t> seen(m.begin(), m.end());
  std::vector<std::wstring> out;
  for (wchar_t c : seen) out.emplace_back(1, c);
  return out;
}

LOGFONTW GlyphFont() { return texttest::MeiryoFont(-28); }

// First use: one texture per distinct character.
void BM_GlyphTexturesFirstUse(benchmark::State& state) {
  texttest::DeviceFixture f(800, 600);
  const std::vector<std::wstring> glyphs = DistinctGlyphs(Message());
  const LOGFONTW lf = GlyphFont();
  const D3DCOLOR white = 0xFFFFFFFF, zero = 0;
  for (auto _ : state) {
    // Textures are unloaded by the names they were created under, with timing paused, before the
    // next iteration creates them again.
    std::vector<CTexString> made(glyphs.size());
    for (std::size_t i = 0; i < glyphs.size(); ++i)
      made[i].Create(glyphs[i], lf, f.device.get(), glyphs[i], &white, &white, &zero);
    state.PauseTiming();
    for (const auto& g : glyphs) f.device->UnloadTexture(g);
    state.ResumeTiming();
  }
  state.counters["glyphs"] = double(glyphs.size());
}
BENCHMARK(BM_GlyphTexturesFirstUse)->Unit(benchmark::kMillisecond);

// Cached: the frame's layout and update of all 200 glyphs (argument 0), or
// also their draw calls (argument 1).
void BM_CachedMessageFrame(benchmark::State& state) {
  const bool draw = state.range(0) != 0;
  texttest::DeviceFixture f(800, 600);
  const std::wstring m = Message();
  const LOGFONTW lf = GlyphFont();
  const D3DCOLOR white = 0xFFFFFFFF, zero = 0;
  const std::vector<std::wstring> glyphs = DistinctGlyphs(m);
  // Created once, before the timed loop, so the frames only use textures that already exist.
  std::vector<CTexString> made(glyphs.size());
  for (std::size_t i = 0; i < glyphs.size(); ++i)
    made[i].Create(glyphs[i], lf, f.device.get(), glyphs[i], &white, &white, &zero);
  std::vector<std::wstring> names;
  // One name per character, duplicates included, so the flow holds 200 glyphs that share the
  // distinct textures.
  for (wchar_t c : m) names.emplace_back(1, c);
  CFlowFont flow;
  flow.device = f.device.get();
  flow.Create(names.data(), names.size());
  flow.StartFade(0xFFFFFFFF, 0xFFFFFFFF, 0);
  flow.StartReveal(0);
  for (CFont* g : flow.glyphs()) g->quad->shadersUsable = false;
  IDirect3DDevice9* d = f.device->device;
  DisplayParams display;
  // Argument 0 skips Draw, so the difference between the two runs is the cost of the draw calls.
  for (auto _ : state) {
    d->BeginScene();
    flow.SetEffectParams(display, flow.glyphs());
    flow.Layout(40, 400, 30);
    flow.Update();
    if (draw) flow.Draw();
    d->EndScene();
  }
}
BENCHMARK(BM_CachedMessageFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
