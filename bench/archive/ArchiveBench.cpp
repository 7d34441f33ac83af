// Loading a large resource archive: members of about 87 KiB on average that
// inflate to 256 MiB and to 1 GiB in all, against inflating the same streams
// with zlib one after the other on one thread into memory that is already in
// place.
// - "ratio": the fastest load's time over the fastest such run divided among
//   the cores the load uses. Below 1.0 the load beats zlib on every core.
// - "cpu_ratio": the load's CPU time on all its threads over zlib's on its
//   one. Below 1.0 the load does less work than zlib would, so on cores left
//   free for it the load beats zlib on every core; unlike "ratio" it holds
//   on a machine busy with other work.
// - "rss_peak_MiB": the high-water mark of a freshly started process that
//   does nothing but the load (the program's own few MiB included), against
//   "rss_goal_MiB", 1.2 x the inflated size.
// BM_AlreadyCompressedLoad loads archives of 80 members that do not
// compress (sounds and movies, stored as they are), of 2.85 MiB and of
// 4.75 MiB each: on either side of the size above which a stream is too
// large for the buffer every inflating thread keeps anyway. The larger
// one's "cpu_per_byte_ratio" and "wall_per_byte_ratio" are its CPU and wall
// time per inflated byte over the smaller one's; goal: at most 1.2 (a large
// member costs per byte what a small one does).
// BM_LargeMemberLoad loads archives made mostly of large members, as games
// with movies or uncompressed pictures are: eight compressible members of
// 30 MiB, one compressible member of 256 MiB and one of 256 MiB that does
// not compress. "cpu_per_byte_ratio" is the load's CPU time per inflated
// byte over that of an archive of small members of the same kind of data
// (BM_ArchiveLoad's 256 MiB archive, or BM_AlreadyCompressedLoad's members
// of 2.85 MiB); goal: at most 1.2. A single member inflates on one thread,
// so only the CPU time compares.
// The archives are written to the temporary folder when the benchmark starts
// and removed at its end.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "PacFileView.h"
#include "Pac.h"
#include "PacWriter.h"
#include "Text.h"

extern char** environ;

namespace {

constexpr std::uint64_t kMeanMemberBytes = (256ull << 20) / 3000;
constexpr double kMiB = 1024.0 * 1024.0;
constexpr const char* kChildFlag = "--load-and-report-peak";

// Text-like data: words from a small vocabulary with numbers in between, so
// it compresses about as well as scripts and uncompressed assets do (~3.5:1).
std::vector<std::uint8_t> MemberData(std::size_t index, std::size_t size) {
  static const char* const kWords[] = {"the", "quad", "texture", "voice", "block", "fade", "<t>", "1200",
                                       "image", "Res\\bg\\", "sound", "0.75", "message", "cut-in", "alpha",
                                       "speaker", "[", "]", "\r\n", "move", "shader", "color", "-1", "loop"};
  std::vector<std::uint8_t> out;
  out.reserve(size + 16);
  std::uint64_t x = index * 0x9E3779B97F4A7C15ull + 1;
  while (out.size() < size) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    if (x % 5 == 0) {
      std::string n = std::to_string(x % 100000);
      out.insert(out.end(), n.begin(), n.end());
    } else {
      const char* w = kWords[(x >> 8) % std::size(kWords)];
      out.insert(out.end(), w, w + std::strlen(w));
    }
    out.push_back(' ');
  }
  out.resize(size);
  return out;
}

// Between a quarter and twice the mean, one in 200 ten times the mean,
// `total` bytes in all.
std::vector<std::size_t> MemberSizes(std::uint64_t total) {
  const std::size_t members = static_cast<std::size_t>(total / kMeanMemberBytes);
  const std::size_t mean = static_cast<std::size_t>(kMeanMemberBytes);
  std::vector<std::size_t> sizes(members);
  double sum = 0;
  for (std::size_t i = 0; i < members; ++i) {
    sizes[i] = i % 200 == 7 ? mean * 10 : mean / 4 + (i * 7919 % 1000) * mean * 7 / 4000;
    sum += static_cast<double>(sizes[i]);
  }
  std::uint64_t scaled = 0;
  for (std::size_t& s : sizes) {
    s = static_cast<std::size_t>(static_cast<double>(s) * (static_cast<double>(total) / sum));
    scaled += s;
  }
  sizes.back() += total - scaled;
  return sizes;
}

// Runs `body` in a child process, so its memory never counts against the
// benchmark's own.
template <typename F>
bool InChild(F body) {
  pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) _exit(body() ? 0 : 1);
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Bytes that do not compress, as already-compressed sounds and movies.
std::vector<std::uint8_t> NoiseData(std::size_t index, std::size_t size) {
  return PacNoise(size, static_cast<unsigned>(index));
}

using MemberDataFn = std::vector<std::uint8_t> (*)(std::size_t index, std::size_t size);

bool Generate(const std::string& path, const std::vector<std::size_t>& sizes, MemberDataFn data) {
  PacLayout layout;
  layout.entries.resize(sizes.size());
  std::atomic<std::size_t> next{0};
  auto work = [&] {
    for (std::size_t i; (i = next.fetch_add(1)) < sizes.size();) {
      char name[64];
      std::snprintf(name, sizeof name, "Res\\bench\\%05zu.dat", i);
      layout.entries[i] = MakePacEntry(name, data(i, sizes[i]));
    }
  };
  std::vector<std::thread> pool;
  for (unsigned t = 1; t < std::max(1u, std::thread::hardware_concurrency()); ++t) pool.emplace_back(work);
  work();
  for (auto& t : pool) t.join();
  if (!WritePacLayout(path, layout)) return false;
  // Written back before anything reads it, so the first load is not slowed
  // by writeback still running.
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0 || fsync(fd) != 0) return false;
  close(fd);
  return true;
}

// The peak of a process started afresh for the load: this program run with
// kChildFlag, which prints its VmHWM in KiB.
double FreshProcessPeakMiB(const std::string& path) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  char* argv[] = {self.data(), const_cast<char*>(kChildFlag), const_cast<char*>(path.c_str()), nullptr};
  pid_t pid = -1;
  int rc = posix_spawn(&pid, self.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  if (rc != 0) {
    close(fds[0]);
    return -1;
  }
  char buf[64] = {};
  ssize_t got = read(fds[0], buf, sizeof buf - 1);
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (got <= 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return std::atof(buf) / 1024.0;
}

long PeakRssKiB() {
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
  return -1;
}

int LoadAndReportPeak(const char* path) {
  CPac pac;
  if (!pac.Load(plat::Utf8ToWide(path))) return 1;
  std::printf("%ld\n", PeakRssKiB());
  return 0;
}

struct Archive {
  std::string path;
  std::uint64_t inflatedBytes = 0;
  std::uint64_t fileBytes = 0;
  std::size_t members = 0;
  double rssPeakMiB = -1;
  Archive() = default;
  Archive(const Archive&) = delete;
  Archive& operator=(const Archive&) = delete;
  ~Archive() {
    std::error_code ec;
    if (!path.empty()) std::filesystem::remove(path, ec);
  }
};

// The counters every load benchmark reports of its archive and its fastest
// load's CPU.
void CountLoad(benchmark::State& state, const Archive& a, double bestCpu) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * a.inflatedBytes));
  state.counters["members"] = static_cast<double>(a.members);
  state.counters["load_cpu_ms"] = bestCpu * 1000;
  state.counters["file_MiB"] = a.fileBytes / kMiB;
  state.counters["inflated_MiB"] = a.inflatedBytes / kMiB;
  state.counters["rss_peak_MiB"] = a.rssPeakMiB;
  state.counters["rss_goal_MiB"] = 1.2 * a.inflatedBytes / kMiB;  // goal for rss_peak
}

// Writes the archive of `sizes` to a file named after `tag`.
void Make(Archive& a, const std::string& tag, const std::vector<std::size_t>& sizes, MemberDataFn data) {
  a.members = sizes.size();
  for (std::size_t s : sizes) a.inflatedBytes += s;
  const std::string file = "orvo-archive-bench-" + std::to_string(getpid()) + "-" + tag + ".pac";
  a.path = (std::filesystem::temp_directory_path() / file).string();
  if (!InChild([&] { return Generate(a.path, sizes, data); })) {
    std::fprintf(stderr, "cannot write %s\n", a.path.c_str());
    std::exit(1);
  }
  a.fileBytes = std::filesystem::file_size(a.path);
  a.rssPeakMiB = FreshProcessPeakMiB(a.path);
}

// One archive per size, made on first use and kept for the run.
const Archive& TheArchive(std::uint64_t inflatedMiB) {
  static std::map<std::uint64_t, std::unique_ptr<Archive>> archives;
  std::unique_ptr<Archive>& slot = archives[inflatedMiB];
  if (slot) return *slot;
  slot = std::make_unique<Archive>();
  Make(*slot, std::to_string(inflatedMiB), MemberSizes(inflatedMiB << 20), MemberData);
  return *slot;
}

constexpr std::size_t kAlreadyCompressedMembers = 80;
// 2.85 MiB and 4.75 MiB.
constexpr std::int64_t kSmallMemberKiB = 2918;
constexpr std::int64_t kLargeMemberKiB = 4864;

// kAlreadyCompressedMembers members of `memberKiB` that do not compress.
const Archive& TheAlreadyCompressedArchive(std::int64_t memberKiB) {
  static std::map<std::int64_t, std::unique_ptr<Archive>> archives;
  std::unique_ptr<Archive>& slot = archives[memberKiB];
  if (slot) return *slot;
  slot = std::make_unique<Archive>();
  const std::vector<std::size_t> sizes(kAlreadyCompressedMembers, static_cast<std::size_t>(memberKiB) << 10);
  Make(*slot, "noise-" + std::to_string(memberKiB), sizes, NoiseData);
  return *slot;
}

unsigned Cores() { return std::max(1u, std::thread::hardware_concurrency()); }

double CpuSeconds(clockid_t clock) {
  timespec t{};
  clock_gettime(clock, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

struct Record {
  std::uint32_t offset, comp, raw;
};

// What every load must at least do: inflate each stream with zlib, here on
// one thread into one output area that is already paged in.
class Baseline {
 public:
  explicit Baseline(const Archive& a) : bytes_(a.fileBytes) {
    fd_ = open(a.path.c_str(), O_RDONLY | O_CLOEXEC);
    file_ = static_cast<const std::uint8_t*>(mmap(nullptr, bytes_, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd_, 0));
    auto u32 = [&](std::uint64_t at) {
      return file_[at] | file_[at + 1] << 8 | file_[at + 2] << 16 | static_cast<std::uint32_t>(file_[at + 3]) << 24;
    };
    std::uint32_t count = u32(0);
    std::uint64_t pos = 4;
    for (std::uint32_t i = 0; i < count; ++i) pos += 12 + u32(pos + 8);
    std::uint64_t total = 0;
    for (std::uint32_t i = 0; i < count; ++i, pos += 12) {
      records_.push_back({u32(pos), u32(pos + 4), u32(pos + 8)});
      total += records_.back().raw;
    }
    out_.assign(total, 1);
  }
  ~Baseline() {
    munmap(const_cast<std::uint8_t*>(file_), bytes_);
    close(fd_);
  }

  // Wall seconds; `cpuSeconds` gets this thread's CPU time.
  double Seconds(double* cpuSeconds = nullptr) {
    const double cpuStart = CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
    auto start = std::chrono::steady_clock::now();
    std::uint8_t* at = out_.data();
    for (const Record& r : records_) {
      uLongf len = r.raw;
      if (uncompress(at, &len, file_ + r.offset, r.comp) != Z_OK) std::abort();
      at += r.raw;
    }
    if (cpuSeconds) *cpuSeconds = CpuSeconds(CLOCK_THREAD_CPUTIME_ID) - cpuStart;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }

 private:
  std::uint64_t bytes_ = 0;
  int fd_ = -1;
  const std::uint8_t* file_ = nullptr;
  std::vector<Record> records_;
  std::vector<std::uint8_t> out_;
};

struct BaselineTimes {
  double wall = 0;
  double cpu = 0;
};
std::map<std::uint64_t, BaselineTimes> g_baseline;

void BM_SingleThreadZlibInflate(benchmark::State& state) {
  const Archive& a = TheArchive(static_cast<std::uint64_t>(state.range(0)));
  Baseline baseline(a);
  BaselineTimes best{1e9, 1e9};
  for (auto _ : state) {
    double cpu = 0;
    double s = baseline.Seconds(&cpu);
    best.wall = std::min(best.wall, s);
    best.cpu = std::min(best.cpu, cpu);
    state.SetIterationTime(s);
  }
  g_baseline[a.inflatedBytes] = best;
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * a.inflatedBytes));
}
BENCHMARK(BM_SingleThreadZlibInflate)
    ->ArgName("inflated_MiB")
    ->Arg(256)
    ->Arg(1024)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);

struct LoadTimes {
  double wall = 0;
  double cpu = 0;  // every thread of the process
};

// One load of `a`, checked, and what it took; the members are freed
// outside the times.
bool TimedLoad(const Archive& a, LoadTimes& t) {
  auto pac = std::make_unique<CPac>();
  const double cpuStart = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
  auto start = std::chrono::steady_clock::now();
  bool ok = pac->Load(plat::Utf8ToWide(a.path));
  t.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  t.cpu = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - cpuStart;
  return ok && pac->MemberCount() == a.members;
}

// Keeps the fastest of each figure: other work on the machine only ever
// slows a load down.
void KeepFastest(LoadTimes& best, const LoadTimes& t) {
  best.wall = std::min(best.wall, t.wall);
  best.cpu = std::min(best.cpu, t.cpu);
}

// The benchmark's timed loads of `a`, and the fastest of them in `best`;
// false, with the benchmark skipped, when a load fails.
bool TimedLoads(benchmark::State& state, const Archive& a, LoadTimes& best) {
  best = {1e9, 1e9};
  for (auto _ : state) {
    LoadTimes t;
    if (!TimedLoad(a, t)) {
      state.SkipWithError("the archive did not load");
      return false;
    }
    state.SetIterationTime(t.wall);
    KeepFastest(best, t);
  }
  return true;
}

void BM_ArchiveLoad(benchmark::State& state) {
  const Archive& a = TheArchive(static_cast<std::uint64_t>(state.range(0)));
  BaselineTimes& baseline = g_baseline[a.inflatedBytes];
  if (baseline.wall == 0) baseline.wall = Baseline(a).Seconds(&baseline.cpu);
  LoadTimes fastest;
  if (!TimedLoads(state, a, fastest)) return;
  const double best = fastest.wall;
  const double bestCpu = fastest.cpu;
  CountLoad(state, a, bestCpu);
  state.counters["cores"] = Cores();
  state.counters["zlib_1t_ms"] = baseline.wall * 1000;
  state.counters["zlib_1t_cpu_ms"] = baseline.cpu * 1000;
  // Fastest against fastest: other work on the machine only ever slows one down.
  state.counters["ratio"] = best / (baseline.wall / Cores());  // goal: at most 1.0
  state.counters["cpu_ratio"] = bestCpu / baseline.cpu;
}
BENCHMARK(BM_ArchiveLoad)
    ->ArgName("inflated_MiB")
    ->Arg(256)
    ->Arg(1024)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5);

// The fastest wall and CPU times of the already-compressed archives' loads,
// by member size.
std::map<std::int64_t, LoadTimes> g_alreadyCompressed;

void BM_AlreadyCompressedLoad(benchmark::State& state) {
  const std::int64_t memberKiB = state.range(0);
  const Archive& a = TheAlreadyCompressedArchive(memberKiB);
  LoadTimes best;
  if (!TimedLoads(state, a, best)) return;
  g_alreadyCompressed[memberKiB] = best;
  CountLoad(state, a, best.cpu);
  state.counters["cores"] = Cores();
  state.counters["member_MiB"] = static_cast<double>(memberKiB) / 1024.0;
  state.counters["cpu_ns_per_byte"] = best.cpu * 1e9 / static_cast<double>(a.inflatedBytes);
  if (memberKiB != kLargeMemberKiB) return;

  // Against the smaller members' fastest loads, measured here when that
  // benchmark was filtered out.
  const Archive& small = TheAlreadyCompressedArchive(kSmallMemberKiB);
  auto found = g_alreadyCompressed.find(kSmallMemberKiB);
  if (found == g_alreadyCompressed.end()) {
    LoadTimes smallBest{1e9, 1e9};
    for (int run = 0; run < 3; ++run) {
      LoadTimes t;
      if (!TimedLoad(small, t)) {
        state.SkipWithError("the smaller members' archive did not load");
        return;
      }
      KeepFastest(smallBest, t);
    }
    found = g_alreadyCompressed.emplace(kSmallMemberKiB, smallBest).first;
  }
  const double bytes = static_cast<double>(a.inflatedBytes);
  const double smallBytes = static_cast<double>(small.inflatedBytes);
  // Goal for both: at most 1.2.
  state.counters["cpu_per_byte_ratio"] = (best.cpu / bytes) / (found->second.cpu / smallBytes);
  state.counters["wall_per_byte_ratio"] = (best.wall / bytes) / (found->second.wall / smallBytes);
}
BENCHMARK(BM_AlreadyCompressedLoad)
    ->ArgName("member_KiB")
    ->Arg(kSmallMemberKiB)
    ->Arg(kLargeMemberKiB)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);


struct LargeShape {
  const char* name;
  std::size_t members;
  std::size_t memberMiB;
  bool noise;
};
constexpr LargeShape kLargeShapes[] = {
    {"8x30MiB_text", 8, 30, false}, {"1x256MiB_text", 1, 256, false}, {"1x256MiB_noise", 1, 256, true}};

const Archive& TheLargeMemberArchive(const LargeShape& shape) {
  static std::map<std::string, std::unique_ptr<Archive>> archives;
  std::unique_ptr<Archive>& slot = archives[shape.name];
  if (slot) return *slot;
  slot = std::make_unique<Archive>();
  const std::vector<std::size_t> sizes(shape.members, shape.memberMiB << 20);
  Make(*slot, shape.name, sizes, shape.noise ? NoiseData : MemberData);
  return *slot;
}

// The fastest of a few untimed loads of `a`, kept for the run.
const LoadTimes* FastestLoad(const Archive& a) {
  static std::map<std::string, LoadTimes> fastest;
  auto found = fastest.find(a.path);
  if (found != fastest.end()) return &found->second;
  LoadTimes best{1e9, 1e9};
  for (int run = 0; run < 3; ++run) {
    LoadTimes t;
    if (!TimedLoad(a, t)) return nullptr;
    KeepFastest(best, t);
  }
  return &fastest.emplace(a.path, best).first->second;
}

void BM_LargeMemberLoad(benchmark::State& state) {
  const LargeShape& shape = kLargeShapes[state.range(0)];
  state.SetLabel(shape.name);
  const Archive& a = TheLargeMemberArchive(shape);
  LoadTimes best;
  if (!TimedLoads(state, a, best)) return;
  const Archive& small = shape.noise ? TheAlreadyCompressedArchive(kSmallMemberKiB) : TheArchive(256);
  const LoadTimes* smallBest = FastestLoad(small);
  if (!smallBest) {
    state.SkipWithError("the small members' archive did not load");
    return;
  }
  const double bytes = static_cast<double>(a.inflatedBytes);
  CountLoad(state, a, best.cpu);
  state.counters["member_MiB"] = static_cast<double>(shape.memberMiB);
  state.counters["cpu_ns_per_byte"] = best.cpu * 1e9 / bytes;
  state.counters["small_cpu_ns_per_byte"] = smallBest->cpu * 1e9 / static_cast<double>(small.inflatedBytes);
  // Goal: at most 1.2.
  state.counters["cpu_per_byte_ratio"] = (best.cpu / bytes) / (smallBest->cpu / static_cast<double>(small.inflatedBytes));
}
BENCHMARK(BM_LargeMemberLoad)
    ->ArgName("shape")
    ->DenseRange(0, static_cast<int>(std::size(kLargeShapes)) - 1)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], kChildFlag) == 0) return LoadAndReportPeak(argv[2]);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
