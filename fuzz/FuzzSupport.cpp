/*
 * Sets up a throwaway per-user folder for fuzzing targets and handles the chores each input needs.
 * Init runs once, and later calls return at once; AfterInput and ChooseCodePage run for each
 * input.
 */
#include "FuzzSupport.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <unistd.h>

#include "ErrorLog.h"
#include "Text.h"

namespace fuzz {
namespace {

std::string g_home;
std::string g_scratch;
unsigned g_inputs = 0;
// How many inputs pass between two clean-ups of the log.
constexpr unsigned kLogSweep = 512;

void RemoveHome() {
  std::error_code ec;
  if (!g_home.empty()) std::filesystem::remove_all(g_home, ec);
}

}  // namespace

void Init() {
  if (!g_home.empty()) return;
  std::string base = "/dev/shm";
  std::error_code ec;
  if (!std::filesystem::is_directory(base, ec)) {
    // Falls back to TMPDIR when it is set and non-empty, else to /tmp.
    const char* tmp = std::getenv("TMPDIR");
    base = tmp && *tmp ? tmp : "/tmp";
  }
  std::string pattern = base + "/orvo-fuzz-XXXXXX";
  // mkdtemp replaces the six X characters in place, so pattern then holds the created folder's
  // path.
  if (!mkdtemp(pattern.data())) {
    std::perror("orvo fuzz: mkdtemp");
    std::abort();
  }
  g_home = pattern;
  g_scratch = g_home + "/scratch";
  setenv("XDG_DATA_HOME", g_home.c_str(), 1);
  std::atexit(RemoveHome);
}

const std::string& DataHome() { return g_home; }
const std::string& ScratchFile() { return g_scratch; }

bool WriteFile(const std::string& path, const std::uint8_t* data, std::size_t size) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = (size == 0 || std::fwrite(data, 1, size, f) == size);
  return std::fclose(f) == 0 && ok;
}

void AfterInput() {
  // With kLogSweep at 512, inputs 512, 1024 and so on remove the log; the others return here.
  if (++g_inputs % kLogSweep != 0) return;
  std::error_code ec;
  std::filesystem::remove(std::filesystem::path(g_home) / plat::WideToUtf8(LogFolderName()) / "Err.txt", ec);
}

void ChooseCodePage(const std::uint8_t*& data, std::size_t& size) {
  plat::CodePage cp = plat::CodePage::Utf8;
  if (size > 0) {
    // An odd first byte picks CP932 and an even one UTF-8; an empty input keeps UTF-8 and consumes
    // nothing.
    if (data[0] & 1) cp = plat::CodePage::Cp932;
    ++data;
    --size;
  }
  if (plat::CurrentCodePage() != cp) plat::SetCodePage(cp);
}

}  // namespace fuzz
