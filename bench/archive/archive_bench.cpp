// Loading a large resource archive: a few thousand members that inflate to
// 256 MiB in all, against inflating the same streams one after the other on
// one thread into memory that is already in place. "ratio" is the fastest
// load's time over the fastest such run divided among the cores the load uses
// (1.0 would be perfect scaling with nothing else to do); "rss_peak_MiB" is
// the high-water mark of a process that does nothing but the load.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Pac.h"
#include "PacWriter.h"
#include "text.h"

namespace {

constexpr std::size_t kMembers = 3000;
constexpr std::uint64_t kInflatedBytes = 256ull << 20;
constexpr double kMiB = 1024.0 * 1024.0;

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

// Between a quarter and twice the mean, a few ten times larger, 256 MiB in all.
std::vector<std::size_t> MemberSizes() {
  const std::size_t mean = kInflatedBytes / kMembers;
  std::vector<std::size_t> sizes(kMembers);
  double total = 0;
  for (std::size_t i = 0; i < kMembers; ++i) {
    sizes[i] = i % 200 == 7 ? mean * 10 : mean / 4 + (i * 7919 % 1000) * mean * 7 / 4000;
    total += static_cast<double>(sizes[i]);
  }
  std::uint64_t scaled = 0;
  for (std::size_t& s : sizes) {
    s = static_cast<std::size_t>(static_cast<double>(s) * (static_cast<double>(kInflatedBytes) / total));
    scaled += s;
  }
  sizes.back() += kInflatedBytes - scaled;
  return sizes;
}

void Generate(const std::string& path) {
  const std::vector<std::size_t> sizes = MemberSizes();
  PacLayout layout;
  layout.entries.resize(kMembers);
  std::atomic<std::size_t> next{0};
  auto work = [&] {
    for (std::size_t i; (i = next.fetch_add(1)) < kMembers;) {
      char name[64];
      std::snprintf(name, sizeof name, "Res\\bench\\%04zu.dat", i);
      layout.entries[i] = MakePacEntry(name, MemberData(i, sizes[i]));
    }
  };
  std::vector<std::thread> pool;
  for (unsigned t = 1; t < std::max(1u, std::thread::hardware_concurrency()); ++t) pool.emplace_back(work);
  work();
  for (auto& t : pool) t.join();
  if (!WritePacLayout(path, layout)) _exit(1);
  // Written back before anything reads it, so the first load is not slowed
  // by writeback still running.
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0 || fsync(fd) != 0) _exit(1);
  close(fd);
}

// Runs `body` in a child process, so its memory never counts against the
// benchmark's own; returns what the child wrote into its pipe.
template <typename T, typename F>
bool InChild(F body, T& result) {
  int fds[2];
  if (pipe(fds) != 0) return false;
  pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    close(fds[0]);
    T out = body();
    _exit(write(fds[1], &out, sizeof out) == sizeof out ? 0 : 1);
  }
  close(fds[1]);
  bool ok = read(fds[0], &result, sizeof result) == sizeof result;
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  return ok && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

struct Archive {
  std::string path;
  std::uint64_t fileBytes = 0;
  double rssPeakMiB = -1;
  ~Archive() {
    std::error_code ec;
    if (!path.empty()) std::filesystem::remove(path, ec);
  }
};

const Archive& TheArchive() {
  static Archive archive = [] {
    Archive a;
    a.path = (std::filesystem::temp_directory_path() / ("orvo-archive-bench-" + std::to_string(getpid()) + ".pac"))
                 .string();
    int done = 0;
    if (!InChild([&] { Generate(a.path); return 1; }, done)) {
      std::fprintf(stderr, "cannot write %s\n", a.path.c_str());
      std::exit(1);
    }
    a.fileBytes = std::filesystem::file_size(a.path);
    // The benchmark process is still small here, so the child's high-water
    // mark is the load's own plus the program.
    long maxrssKiB = -1;
    InChild([&] {
      CPac pac;
      if (!pac.Load(plat::Utf8ToWide(a.path))) return -1L;
      rusage ru{};
      getrusage(RUSAGE_SELF, &ru);
      return ru.ru_maxrss;
    }, maxrssKiB);
    a.rssPeakMiB = maxrssKiB / 1024.0;
    return a;
  }();
  return archive;
}

unsigned CoresUsed() { return std::min<unsigned>(std::max(1u, std::thread::hardware_concurrency()), kMembers); }

struct Record {
  std::uint32_t offset, comp, raw;
};

// What every load must at least do: inflate each stream, here on one thread
// into one output area that is already paged in.
class Baseline {
 public:
  Baseline() {
    const Archive& a = TheArchive();
    fd_ = open(a.path.c_str(), O_RDONLY | O_CLOEXEC);
    file_ = static_cast<const std::uint8_t*>(mmap(nullptr, a.fileBytes, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd_, 0));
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
    munmap(const_cast<std::uint8_t*>(file_), TheArchive().fileBytes);
    close(fd_);
  }

  double Seconds() {
    auto start = std::chrono::steady_clock::now();
    std::uint8_t* at = out_.data();
    for (const Record& r : records_) {
      uLongf len = r.raw;
      if (uncompress(at, &len, file_ + r.offset, r.comp) != Z_OK) std::abort();
      at += r.raw;
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }

 private:
  int fd_ = -1;
  const std::uint8_t* file_ = nullptr;
  std::vector<Record> records_;
  std::vector<std::uint8_t> out_;
};

double g_baselineSeconds = 0;

void BM_SingleThreadInflate(benchmark::State& state) {
  Baseline baseline;
  double best = 1e9;
  for (auto _ : state) {
    double s = baseline.Seconds();
    best = std::min(best, s);
    state.SetIterationTime(s);
  }
  g_baselineSeconds = best;
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kInflatedBytes));
}
BENCHMARK(BM_SingleThreadInflate)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

void BM_ArchiveLoad(benchmark::State& state) {
  const Archive& a = TheArchive();
  if (g_baselineSeconds == 0) g_baselineSeconds = Baseline().Seconds();
  double best = 1e9;
  for (auto _ : state) {
    auto pac = std::make_unique<CPac>();
    auto start = std::chrono::steady_clock::now();
    bool ok = pac->Load(plat::Utf8ToWide(a.path));
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!ok || pac->MemberCount() != kMembers) {
      state.SkipWithError("the archive did not load");
      return;
    }
    state.SetIterationTime(seconds);
    best = std::min(best, seconds);
    pac.reset();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kInflatedBytes));
  state.counters["cores"] = CoresUsed();
  state.counters["inflate_1t_ms"] = g_baselineSeconds * 1000;
  // Fastest against fastest: other work on the machine only ever slows one down.
  state.counters["ratio"] = best / (g_baselineSeconds / CoresUsed());  // goal: at most 1.3
  state.counters["file_MiB"] = a.fileBytes / kMiB;
  state.counters["inflated_MiB"] = kInflatedBytes / kMiB;
  state.counters["rss_peak_MiB"] = a.rssPeakMiB;
  state.counters["rss_goal_MiB"] = (1.1 * kInflatedBytes + a.fileBytes) / kMiB;  // goal for rss_peak
}
BENCHMARK(BM_ArchiveLoad)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
