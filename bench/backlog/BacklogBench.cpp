// The backlog's costs on the real scene:
// - appending a block (two message lines, a voice) to a backlog of 100
//   blocks a page that already holds N adds: the time per add must not grow
//   with N (the benchmark's argument);
// - 10,000 adds in a row, per add;
// - opening the view on a page of 200 lines, scrolling it up a screen, and
//   turning the page, each a whole frame (Update + Draw) with the device
//   lost, so the layer returns before any GL call: the scene's own cost.
// "Time" is wall time, "CPU" the whole process's CPU time.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "BacklogGeometry.h"
#include "TitleFixture.h"

namespace {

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

constexpr int kBlocks = 200;

// kBlocks voiced blocks of two lines each, every text distinct, the last
// one leading back to the first.
std::string Script() {
  std::string s;
  for (int i = 0; i < kBlocks; ++i) {
    const std::string n = std::to_string(i);
    s += "{" + std::string(i + 1 == kBlocks ? "0" : "-1") + " 1 0 -1 -1 b" + n + " 0\n\timg 20 424 window.png\n" +
         "\tmsg Line one of block " + n + "\n\tmsg and its second line\n\tsnd voice01.xwma 0 2\n}\n";
  }
  return s;
}

bool StartBacklog(Harness& h) {
  auto config = titletest::DemoConfig();
  config[titletest::kBacklogBlocks] = "100";
  config[titletest::kStartLabel] = "b0";
  if (!h.Start(Script(), config)) return false;
  // Every line's texture made once, so the adds below render nothing new.
  for (int b = 0; b < kBlocks; ++b) h.title->AddToBacklog(b);
  h.title->ResetBacklog();
  for (int b = 0; b < kBlocks; ++b) h.title->AddToBacklog(b);
  return true;
}

void LoseDevice() { plat::d3d9::LoseDevice(GetGame().device.device, D3DERR_DEVICELOST); }
void Recover() {
  for (int i = 0; i < 3 && GetGame().device.state != 0; ++i) GetGame().Frame();
  GetGame().Frame();
}

// One add after `state.range(0)` adds.
void BM_AddAfter(benchmark::State& state) {
  Harness& h = H();
  if (!StartBacklog(h)) return state.SkipWithError("start failed");
  const auto before = static_cast<int>(state.range(0));
  for (int i = kBlocks; i < before; ++i) h.title->AddToBacklog(i % kBlocks);
  int next = before;
  for (auto _ : state) h.title->AddToBacklog(next++ % kBlocks);
  state.counters["pages"] = static_cast<double>(h.title->backlog.pages.size());
}
BENCHMARK(BM_AddAfter)
    ->ArgName("adds")
    ->Arg(200)
    ->Arg(2000)
    ->Arg(5000)
    ->Arg(9000)
    ->Iterations(1000)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

void BM_TenThousandAdds(benchmark::State& state) {
  Harness& h = H();
  if (!StartBacklog(h)) return state.SkipWithError("start failed");
  for (auto _ : state) {
    state.PauseTiming();
    h.title->loggedBlocks.clear();
    h.title->ResetBacklog();
    for (int b = 0; b < kBlocks; ++b) h.title->AddToBacklog(b);
    state.ResumeTiming();
    for (int i = 0; i < 10000; ++i) h.title->AddToBacklog(i % kBlocks);
  }
  state.counters["perAdd"] =
      benchmark::Counter(10000.0 * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["lines"] = 0;
  for (const BacklogPage& p : h.title->backlog.pages) state.counters["lines"] += static_cast<double>(p.lines.size());
}
BENCHMARK(BM_TenThousandAdds)->Iterations(3)->MeasureProcessCPUTime()->UseRealTime()->Unit(benchmark::kMillisecond);

// A whole frame of the open view with the device lost. The argument picks
// what the frame does: 0 opens the view, 1 scrolls it up a screen (21 lines,
// one frame each, timed together), 2 turns to the older page, 3 is a frame
// of the same block with the view closed, for comparison.
void BM_ViewFrame(benchmark::State& state) {
  Harness& h = H();
  if (!StartBacklog(h)) return state.SkipWithError("start failed");
  const int what = static_cast<int>(state.range(0));
  CDevice& d = GetGame().device;
  auto frame = [&] {
    h.title->Update();
    d.BeginFrame();
    h.title->Draw();
    d.EndFrame();
  };
  LoseDevice();
  for (auto _ : state) {
    state.PauseTiming();
    h.title->backlog.view.backlogOpen = what == 1 || what == 2;
    h.title->backlog.view.viewedBacklogPage = h.title->backlog.newestPage;
    BacklogPage& page = h.title->backlog.pages[static_cast<std::size_t>(h.title->backlog.view.viewedBacklogPage)];
    page.scroll = backlog::ScrollToEnd(page.lines.size(), 21);
    h.title->backlog.LayoutLines();
    h.title->backlog.UpdateThumb();
    plat::ReleaseAllKeys();
    state.ResumeTiming();
    if (what == 0) {
      MouseWheelDelta = 120;
      frame();
    } else if (what == 1) {
      for (int i = 0; i < 21; ++i) {
        MouseWheelDelta = 120;
        frame();
      }
    } else if (what == 2) {
      plat::SetKeyDown(VK_LEFT, true);
      frame();
    } else {
      frame();
    }
  }
  plat::ReleaseAllKeys();
  if (h.title->backlog.view.backlogOpen != (what != 3)) state.SkipWithError("the view is not as it should be");
  Recover();
}
BENCHMARK(BM_ViewFrame)
    ->ArgName("what")
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Arg(3)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  setenv("LC_ALL", "C.UTF-8", 0);
  TempDir home;
  setenv("XDG_DATA_HOME", home.path().c_str(), 1);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  H().Close();
  return 0;
}
