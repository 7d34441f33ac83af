// Loading a generated 1 M-line script the way the player does it: the first
// load of a freshly started process (a fresh heap), from a Txt.pac it has just
// opened, into the game scene's two lists, with the progress shown in a real
// window's title, timed from "Now Loading .0%" to "Now Loading .100%".
// - "first_load_ms" is that wall time, "first_load_cpu_ms" the process's CPU
//   time over it, "first_load_main_thread_cpu_ms" the loading thread's alone
//   (on a shared machine the CPU times are the steadier figures);
// - "held_x_text" is the heap the loaded script holds (malloc's in-use bytes,
//   large blocks included) over the size of the script's text;
// - "minor_faults" the page faults the load took.
// Each iteration runs this program again with kChildFlag and reads the
// child's figures from its standard output. SDL_VIDEODRIVER picks the window
// driver (offscreen when unset).
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "Config.h"
#include "Pac.h"
#include "PacWriter.h"
#include "SceneLoader.h"
#include "Text.h"
#include "Window.h"

extern char** environ;

namespace {

constexpr std::size_t kLines = 1000000;
constexpr std::size_t kFiles = 100;
constexpr const char* kChildFlag = "--first-load";

std::vector<std::uint8_t> Bytes(const std::string& s) { return std::vector<std::uint8_t>(s.begin(), s.end()); }

// A mix close to what games ship: blocks with a header, background and
// character images, music and voices, two message lines and now and then an
// effect, fading images or a button; an image set every so often.
struct Script {
  std::vector<PacSourceMember> members;
  std::size_t textBytes = 0;
};

Script Generate() {
  Script s;
  std::string list;
  std::size_t lines = 0;
  std::size_t block = 0;
  for (std::size_t f = 0; f < kFiles; ++f) {
    std::string name = "scene" + std::to_string(f) + ".txt";
    list += name + "\r\n";
    std::string text;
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
    while (lines + 10 <= target) {
      const std::size_t b = block++;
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

// What one fresh process measured.
struct Figures {
  double wallMs = -1;
  double cpuMs = -1;
  double mainCpuMs = -1;
  double heldBytes = -1;
  double textBytes = -1;
  double blocks = -1;
  double minorFaults = -1;
};

double CpuMs(clockid_t clock = CLOCK_PROCESS_CPUTIME_ID) {
  timespec t{};
  clock_gettime(clock, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

std::size_t HeapInUse() {
  struct mallinfo2 m = mallinfo2();
  return m.uordblks + m.hblkhd;
}

long MinorFaults() {
  rusage ru{};
  getrusage(RUSAGE_SELF, &ru);
  return ru.ru_minflt;
}

// The child: what the player does from opening Txt.pac to the last title.
int FirstLoad(const char* pacPath, const char* textBytes) {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  plat::SetCodePage(plat::CodePage::Utf8);
  CharsPerLine = 30;
  DefaultTransitionMs = 500;
  FontHeight = 24;
  TextColor = 0xFFFFFFFF;

  CPac& txt = GetTxtPac();
  if (!txt.Load(plat::Utf8ToWide(pacPath))) return 1;
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = DefWindowProcW;
  wc.lpszClassName = L"OrvoScriptBench";
  if (!RegisterClassExW(&wc)) return 1;
  HWND hwnd = CreateWindowExW(0, L"OrvoScriptBench", L"bench", 0, 0, 0, 64, 64, nullptr, nullptr, nullptr, nullptr);
  if (!hwnd) return 1;

  std::chrono::steady_clock::time_point done{};
  double doneCpu = -1;
  double doneMainCpu = -1;
  plat::SetWindowTextHook([&](HWND, const std::wstring& title) {
    if (title == L"Now Loading .100%") {
      done = std::chrono::steady_clock::now();
      doneCpu = CpuMs();
      doneMainCpu = CpuMs(CLOCK_THREAD_CPUTIME_ID);
    }
  });
  // The game scene's own lists: they live as long as the scene.
  auto* blocks = new std::vector<ScriptBlock>;
  auto* sets = new std::vector<ImageSet>;
  const std::size_t heapBefore = HeapInUse();
  const long faultsBefore = MinorFaults();
  SetWindowTextW(hwnd, L"Now Loading .0%");
  const auto start = std::chrono::steady_clock::now();
  const double startCpu = CpuMs();
  const double startMainCpu = CpuMs(CLOCK_THREAD_CPUTIME_ID);
  if (!LoadScenes(*blocks, *sets, txt, hwnd) || doneCpu < 0) return 1;

  Figures f;
  f.wallMs = std::chrono::duration<double, std::milli>(done - start).count();
  f.cpuMs = doneCpu - startCpu;
  f.mainCpuMs = doneMainCpu - startMainCpu;
  f.heldBytes = static_cast<double>(HeapInUse() - heapBefore);
  f.textBytes = std::atof(textBytes);
  f.blocks = static_cast<double>(blocks->size());
  f.minorFaults = static_cast<double>(MinorFaults() - faultsBefore);
  std::printf("%.3f %.3f %.3f %.0f %.0f %.0f %.0f\n", f.wallMs, f.cpuMs, f.mainCpuMs, f.heldBytes, f.textBytes,
              f.blocks, f.minorFaults);
  std::fflush(stdout);
  // Exit without tearing the script down, as the measurement is done.
  _exit(0);
}

Figures RunFresh(const std::string& pacPath, std::size_t textBytes) {
  Figures f;
  int fds[2];
  if (pipe(fds) != 0) return f;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  std::string text = std::to_string(textBytes);
  char* argv[] = {self.data(), const_cast<char*>(kChildFlag), const_cast<char*>(pacPath.c_str()), text.data(),
                  nullptr};
  pid_t pid = -1;
  int rc = posix_spawn(&pid, self.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  if (rc != 0) {
    close(fds[0]);
    return f;
  }
  std::string out;
  char buf[256];
  for (ssize_t got; (got = read(fds[0], buf, sizeof buf)) > 0;) out.append(buf, static_cast<std::size_t>(got));
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return f;
  std::sscanf(out.c_str(), "%lf %lf %lf %lf %lf %lf %lf", &f.wallMs, &f.cpuMs, &f.mainCpuMs, &f.heldBytes,
              &f.textBytes, &f.blocks, &f.minorFaults);
  return f;
}

void BM_FirstLoadMillionLineScript(benchmark::State& state) {
  plat::SetCodePage(plat::CodePage::Utf8);
  const std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("orvo-script-bench-" + std::to_string(getpid()) + "-Txt.pac");
  std::size_t textBytes = 0;
  {
    Script s = Generate();
    textBytes = s.textBytes;
    if (!WritePacFile(path.string(), s.members)) {
      state.SkipWithError("could not write the archive");
      return;
    }
  }
  Figures best;
  for (auto _ : state) {
    Figures f = RunFresh(path.string(), textBytes);
    if (f.wallMs < 0) {
      state.SkipWithError("the fresh process did not load the script");
      break;
    }
    state.SetIterationTime(f.wallMs / 1e3);
    // Fastest against fastest: other work on the machine only ever slows one down.
    if (best.wallMs < 0 || f.wallMs < best.wallMs) best.wallMs = f.wallMs;
    if (best.cpuMs < 0 || f.cpuMs < best.cpuMs) best.cpuMs = f.cpuMs;
    if (best.mainCpuMs < 0 || f.mainCpuMs < best.mainCpuMs) best.mainCpuMs = f.mainCpuMs;
    best.heldBytes = f.heldBytes;
    best.blocks = f.blocks;
    best.minorFaults = f.minorFaults;
  }
  std::filesystem::remove(path);
  state.counters["first_load_ms"] = best.wallMs;  // goal: under 1000
  state.counters["first_load_cpu_ms"] = best.cpuMs;
  state.counters["first_load_main_thread_cpu_ms"] = best.mainCpuMs;
  state.counters["blocks"] = best.blocks;
  state.counters["lines"] = static_cast<double>(kLines);
  state.counters["text_MB"] = static_cast<double>(textBytes) / 1e6;
  state.counters["held_x_text"] = best.heldBytes / static_cast<double>(textBytes);  // goal: at most 4
  state.counters["minor_faults"] = best.minorFaults;
}

}  // namespace

BENCHMARK(BM_FirstLoadMillionLineScript)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], kChildFlag) == 0) return FirstLoad(argv[2], argv[3]);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
