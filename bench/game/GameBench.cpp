// The game scene's per-frame and per-block costs on the real layer:
// - a frame (Update + Draw) of a typical block: 40 images, 200 glyphs shown;
// - the build of that block with every texture already cached;
// - a frame while an exit animation with 10 fading images and a snapshot
//   runs, and the start of that animation (the one render-target pass);
// - a frame with the options panel open over a short block: 13 buttons, 70
//   slider parts, 40 labels and 10 play-list rows, the cursor on a button.
// "Time" is wall time, "CPU" the whole process's CPU time (the GL driver's
// threads included). The present is left out of the frames; the
// OutsideDriver variants run with the device lost, so the layer returns
// before any GL call: that is the scene's own cost.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "OptionsPanelCommands.h"
#include "TitleFixture.h"

namespace {

// The scene fixture of the tests, driven by hand.
class Harness : public titletest::TitleFixture {
 public:
  void TestBody() override {}
  void Open() { SetUp(); }
  void Close() { TearDown(); }
  using TitleFixture::Frame;
  using TitleFixture::Start;
  using TitleFixture::title;
};

Harness& H() {
  static Harness* h = [] {
    auto* made = new Harness;
    made->Open();
    return made;
  }();
  return *h;
}

// 40 images (a background, two characters, the message window and 36
// buttons and pictures) and 200 glyphs; `extra` goes at the end.
std::string TypicalLines(const std::string& extra = "") {
  std::string s = "\timg 0 0 bg01.png\n\timg 40 60 chara01.png\n\timg 440 60 chara02.png\n\timg 20 420 window.png\n";
  const char* skins[] = {"btn_auto1.png", "btn_skip1.png", "btn_back1.png", "btn_quit1.png",
                         "choiceA1.png",  "choiceB1.png",  "cutin.png",     "Default\\auto.dds"};
  for (int i = 0; i < 36; ++i) {
    s += "\timg " + std::to_string(10 + (i % 9) * 86) + " " + std::to_string(10 + (i / 9) * 30) + " " +
         skins[i % 8] + "\n";
  }
  const std::string words = "The quick brown fox jumps over the lazy dog. ";
  // The speaker's name goes to the name box; 200 characters of speech.
  s += "\tmsg 【Aoi】" + std::string(words + words + words + words + words).substr(0, 200) + "\n";
  return s + extra;
}

// Two copies of a block that lead to each other.
std::string TwoBlocks(const std::string& lines) {
  return "{1 1 0 -1 -1 -1 0\n" + lines + "}\n{0 1 0 -1 -1 -1 0\n" + lines + "}\n";
}

std::string FadingLines() {
  std::string extra;
  for (int i = 0; i < 10; ++i) {
    extra += "\t[o] " + std::to_string(60 * i) + " 200 " + (i % 2 ? "chara01.png" : "chara02.png") + " 600000\n";
  }
  return TypicalLines(extra + "\t[d] 440 60 cutin.png\n");
}

// Shows the block's whole text, as a first click does.
void CompleteText(Harness& h) {
  h.title->HandleAdvance();
  h.title->RefreshLayout();
}

void LoseDevice() { plat::d3d9::LoseDevice(GetGame().device.device, D3DERR_DEVICELOST); }

// The frame function resets a lost device (and makes the render target and
// the text textures again).
void Recover() {
  for (int i = 0; i < 3 && GetGame().device.state != 0; ++i) GetGame().Frame();
  GetGame().Frame();
}

// Every benchmark runs with its switch off and on, in wall time with the
// whole process's CPU time beside it.
void OffAndOn(benchmark::internal::Benchmark* b) {
  b->Arg(0)->Arg(1)->MeasureProcessCPUTime()->UseRealTime()->Unit(benchmark::kMicrosecond);
}

void TimedFrames(benchmark::State& state, Harness& h) {
  CDevice& d = GetGame().device;
  for (int i = 0; i < 3; ++i) h.Frame();
  const bool outside = state.range(0) != 0;
  if (outside) LoseDevice();
  for (auto _ : state) {
    h.title->Update();
    d.BeginFrame();
    h.title->Draw();
    state.PauseTiming();
    d.EndFrame();
    state.ResumeTiming();
  }
  if (outside) Recover();
}

void BM_TypicalBlockFrame(benchmark::State& state) {
  Harness& h = H();
  if (!h.Start(TwoBlocks(TypicalLines()))) return state.SkipWithError("start failed");
  CompleteText(h);
  const auto& font = *h.title->Current().flowFonts.at(0);
  state.counters["glyphs"] = static_cast<double>(font.glyphs().size());
  state.counters["images"] = static_cast<double>(h.title->Current().imageQuads.size());
  TimedFrames(state, h);
}
BENCHMARK(BM_TypicalBlockFrame)
    ->ArgName("OutsideDriver")
    ->Apply(OffAndOn);

// BuildBlock alone (the clear before it is not timed), and the whole block
// change (clear, build, two layout refreshes, button skins).
void BM_TypicalBlockBuild(benchmark::State& state) {
  Harness& h = H();
  if (!h.Start(TwoBlocks(TypicalLines()))) return state.SkipWithError("start failed");
  for (int i = 0; i < 4; ++i) h.title->AdvanceToNextBlock(FloatPoint{0, 0});
  const bool wholeChange = state.range(0) != 0;
  for (auto _ : state) {
    if (wholeChange) {
      h.title->AdvanceToNextBlock(FloatPoint{0, 0});
    } else {
      state.PauseTiming();
      h.title->ClearBlock(h.title->currentBlock);
      state.ResumeTiming();
      h.title->BuildBlock();
    }
  }
  h.title->RefreshLayout();
}
BENCHMARK(BM_TypicalBlockBuild)
    ->ArgName("WholeChange")
    ->Apply(OffAndOn);

// Textures drawn into the default render target by `run`.
template <class F>
int TargetDraws(F run) {
  plat::d3d9::TraceDraws(true);
  run();
  const auto trace = plat::d3d9::TakeDrawTrace();
  plat::d3d9::TraceDraws(false);
  IDirect3DTexture9* target = GetGame().device.GetTexture(L"DefaultRenderTargetTex");
  int n = 0;
  for (const auto& r : trace) n += r.targetTexture && r.targetTexture == target;
  return n;
}

// A frame while the animation runs (the clock stands still, so it never
// ends): the snapshot is drawn from its texture, nothing is rendered into it.
void BM_ExitAnimationFrame(benchmark::State& state) {
  Harness& h = H();
  if (!h.Start(TwoBlocks(FadingLines()))) return state.SkipWithError("start failed");
  CompleteText(h);
  state.counters["targetDrawsAtStart"] = TargetDraws([&] { h.title->HandleAdvance(); });
  if (!h.title->exitAnim.exitAnimation) return state.SkipWithError("no exit animation");
  state.counters["targetDrawsPerFrame"] = TargetDraws([&] { h.Frame(); });
  TimedFrames(state, h);
  if (!h.title->exitAnim.exitAnimation) state.SkipWithError("the animation ended during the run");
}
BENCHMARK(BM_ExitAnimationFrame)
    ->ArgName("OutsideDriver")
    ->Apply(OffAndOn);

// The call that starts the animation: the snapshot pass, the ten fades and
// the layout refresh.
void BM_ExitAnimationStart(benchmark::State& state) {
  Harness& h = H();
  if (!h.Start(TwoBlocks(FadingLines()))) return state.SkipWithError("start failed");
  const bool outside = state.range(0) != 0;
  if (outside) LoseDevice();
  for (auto _ : state) {
    state.PauseTiming();
    h.title->AdvanceToNextBlock(FloatPoint{0, 0});
    CompleteText(h);
    state.ResumeTiming();
    h.title->HandleAdvance();
  }
  if (outside) Recover();
}
BENCHMARK(BM_ExitAnimationStart)
    ->ArgName("OutsideDriver")
    ->Apply(OffAndOn);

// The panel's own frame: its update (enabling, hover, appearance, the row
// placement) and its drawing on top of a block of one short line.
void BM_OptionsPanelFrame(benchmark::State& state) {
  Harness& h = H();
  if (!h.Start("{1 1 0 -1 -1 -1 0\n\tmsg First block text\n}\n{0 1 0 -1 -1 -1 0\n\tmsg Second block\n}\n"))
    return state.SkipWithError("start failed");
  CompleteText(h);
  // Ten rows, alternating between the two blocks' labels.
  for (int i = 0; i < 10; ++i) {
    AddCurrentBlockToPlayList(*h.title);
    h.title->pendingJump = 1 - h.title->currentBlock;
    h.title->AdvanceToNextBlock(FloatPoint{0, 0});
  }
  CompleteText(h);
  h.title->optionsPanel.shown = true;
  // Over "Mono": hovered every frame, never pressed.
  POINT p{736, 80};
  ClientToScreen(GetGame().hwnd, &p);
  SetCursorPos(p.x, p.y);
  const OptionsPanel& panel = h.title->optionsPanel;
  state.counters["buttons"] = static_cast<double>(panel.buttons.size());
  state.counters["parts"] = static_cast<double>(panel.sliderParts.size());
  state.counters["labels"] = static_cast<double>(panel.labels.size());
  state.counters["rows"] = static_cast<double>(panel.playList.size());
  TimedFrames(state, h);
  h.title->optionsPanel.shown = false;
}
BENCHMARK(BM_OptionsPanelFrame)
    ->ArgName("OutsideDriver")
    ->Apply(OffAndOn);

}  // namespace

int main(int argc, char** argv) {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  setenv("LC_ALL", "C.UTF-8", 0);
  // The player's per-user files (error log, settings) go to a scratch folder.
  TempDir home;
  setenv("XDG_DATA_HOME", home.path().c_str(), 1);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  H().Close();
  return 0;
}
