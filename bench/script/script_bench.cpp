// Loading a large generated script from a Txt.pac: time per load, the heap
// the loaded script holds and the peak resident size, against the text size.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Config.h"
#include "Pac.h"
#include "PacWriter.h"
#include "SceneLoader.h"
#include "text.h"

namespace {

// The lines are split evenly over the files: file f ends at kLines * (f + 1) / kFiles lines in
// total, e.g. 10000 for f = 0 and 20000 for f = 1.
constexpr std::size_t kLines = 1000000;
constexpr std::size_t kFiles = 100;

std::vector<std::uint8_t> Bytes(const std::string& s) { return std::vector<std::uint8_t>(s.begin(), s.end()); }

// A mix close to what games ship: blocks with a header, background and
// character images, music and voices, two message lines and now and then an
// effect, fading images or a button; an image set every so often.
struct Script {
  std::vector<PacSourceMember> members;
  std::size_t textBytes = 0;
};

// Besides the scene files, it adds Txt\scene.txt, which names each scene on its own CRLF line;
// textBytes sums the sizes of all members and is the base of every per-text ratio.
Script Generate() {
  Script s;
  std::string list;
  std::size_t lines = 0;
  std::size_t block = 0;
  for (std::size_t f = 0; f < kFiles; ++f) {
    std::string name = "scene" + std::to_string(f) + ".txt";
    list += name + "\r\n";
    std::string text;
    // Reserves an estimate of 40 bytes for each of the file's 10000 lines.
    text.reserve(kLines / kFiles * 40);
    auto line = [&](const std::string& l) {
      text += l;
      text += "\r\n";
      ++lines;
    };
    line(":" + name);
    line("[");
    line("\timg 0 0 ui/window.png");
    line("\timg 980 620 ui/auto1.png ui/auto2.png ui/auto3.png -9 0");
    line("]");
    const std::size_t target = kLines * (f + 1) / kFiles;
    // Starts a block only while at least 10 more lines fit, then fills the rest of the file's
    // share with ":pad" lines.
    while (lines + 10 <= target) {
      const std::size_t b = block++;
      // The block number b keeps counting across files, so the modulo patterns carry on from file
      // to file; every third block gets numbers, e.g. b = 3 gives "{4 1 0 -1 -1 s3 0".
      if (b % 3 == 0) line("{" + std::to_string(b + 1) + " 1 0 -1 -1 s" + std::to_string(b) + " 0");
      else line("{");
      line("\timg 0 0 bg/bg" + std::to_string(b % 97) + ".png");
      line("\tcom " + std::to_string(f));
      if (b % 4 == 0) line("\t[o] 320 40 ch/girl" + std::to_string(b % 13) + "a.png 400");
      line("\timg 320 40 ch/girl" + std::to_string(b % 13) + ".png");
      if (b % 5 == 0) line("\tsnd bgm/bgm" + std::to_string(b % 20) + ".ogg 1 0");
      line("\tsnd voice/v" + std::to_string(100000 + b) + ".ogg 0 2");
      line("\tmsg \xe3\x80\x8cThe rain had not stopped since morning, and the");
      line("\tmsg station lights flickered over the empty platform.\xe3\x80\x8d");
      if (b % 6 == 0) line("\teff FF000000 500");
      line("}");
    }
    while (lines < target) line(":pad");
    s.textBytes += text.size();
    s.members.push_back({"Txt\\" + name, Bytes(text)});
  }
  s.textBytes += list.size();
  s.members.push_back({"Txt\\scene.txt", Bytes(list)});
  return s;
}

// VmHWM is the process's peak resident size in kB, a high-water mark that never falls; the rest of
// each non-matching line is skipped, and 0 means the key was not found.
long PeakRssKb() {
  std::ifstream status("/proc/self/status");
  std::string key;
  while (status >> key) {
    if (key == "VmHWM:") {
      long kb = 0;
      status >> kb;
      return kb;
    }
    status.ignore(1 << 20, '\n');
  }
  return 0;
}

void BM_LoadMillionLineScript(benchmark::State& state) {
  plat::SetCodePage(plat::CodePage::Utf8);
  CharsPerLine = 30;
  DefaultTransitionMs = 500;
  FontHeight = 24;
  TextColor = 0xFFFFFFFF;

  const std::filesystem::path path = std::filesystem::temp_directory_path() / "orvo-script-bench-Txt.pac";
  std::size_t textBytes = 0;
  {
    // The scope frees the generated copy of the script before any load is measured.
    Script s = Generate();
    textBytes = s.textBytes;
    if (!WritePacFile(path.string(), s.members)) {
      state.SkipWithError("could not write the archive");
      return;
    }
  }
  CPac pac;
  const bool loaded = pac.Load(plat::Utf8ToWide(path.string()));
  std::filesystem::remove(path);
  if (!loaded) {
    state.SkipWithError("could not load the archive");
    return;
  }

  std::size_t blockCount = 0;
  double heapRatio = 0;
  // Because the peak never falls, this already includes the memory used to generate and write the
  // archive; peak_growth_x_text counts only growth above that.
  long peakBeforeKb = PeakRssKb();
  long peakAfterKb = 0;
  double firstLoadMs = -1;
  for (auto _ : state) {
    // Making the empty lists and reading the heap stay outside the timed part.
    state.PauseTiming();
    std::vector<ScriptBlock> blocks;
    std::vector<ImageSet> sets;
    const std::size_t heapBefore = mallinfo2().uordblks;
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    if (!LoadScenes(blocks, sets, pac, nullptr)) {
      state.SkipWithError("load failed");
      return;
    }
    const auto end = std::chrono::steady_clock::now();
    state.PauseTiming();
    // The game loads once, into a heap that has not yet freed a script.
    if (firstLoadMs < 0) firstLoadMs = std::chrono::duration<double, std::milli>(end - start).count();
    // uordblks counts malloc's in-use bytes outside mmapped blocks; it is overwritten on each
    // iteration, so the last load's figure is reported.
    heapRatio = static_cast<double>(mallinfo2().uordblks - heapBefore) / static_cast<double>(textBytes);
    blockCount = blocks.size();
    if (peakAfterKb == 0) peakAfterKb = PeakRssKb();
    benchmark::DoNotOptimize(blocks.data());
    // Freeing the script is not part of loading it.
    blocks = {};
    sets = {};
    state.ResumeTiming();
  }
  state.counters["first_load_ms"] = firstLoadMs;
  state.counters["blocks"] = static_cast<double>(blockCount);
  state.counters["text_MB"] = static_cast<double>(textBytes) / 1e6;
  state.counters["held_x_text"] = heapRatio;
  state.counters["peak_growth_x_text"] =
      static_cast<double>(peakAfterKb - peakBeforeKb) * 1024.0 / static_cast<double>(textBytes);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kLines));
}

}  // namespace

// Three iterations, each loading the whole million-line script.
BENCHMARK(BM_LoadMillionLineScript)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
