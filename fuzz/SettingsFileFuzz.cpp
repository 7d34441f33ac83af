// The settings file as start-up reads it (the record and the play list for
// a script of 1,000 blocks), then the checks its values pass before use.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "FuzzSupport.h"
#include "SettingsFiles.h"
#include "SettingsRecord.h"
#include "UserFiles.h"
#include "Text.h"

namespace {
constexpr std::int32_t kBlocks = 1000;
std::string g_path;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::Init();
  std::wstring path;
  if (!UserFilePath(L"FuzzConfig.dat", path)) __builtin_trap();
  g_path = plat::WideToUtf8(path);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (!fuzz::WriteFile(g_path, data, size)) return 0;
  std::FILE* f = std::fopen(g_path.c_str(), "rb");
  if (!f) return 0;
  SettingsFileContents contents = ReadSettingsFile(f, kBlocks);
  std::fclose(f);
  for (std::int32_t block : contents.playList) {
    if (block < 0 || block >= kBlocks) __builtin_trap();
  }
  if (contents.hasRecord) {
    const SettingsRecord defaults = DefaultSettingsRecord(400, 6000, 800, 600);
    // A game of 800 x 450: its height may stay below the sliders' 480.
    ValidateSettingsRecord(contents.record, defaults, SettingsLimits{1920, 1080, 800, 600, 800, 450});
    const SettingsRecord& r = contents.record;
    // A size that start-up would divide by, or that no window can have.
    if ((r.windowWidth < 640 || r.windowWidth > 1920) && r.windowWidth != 800) __builtin_trap();
    if ((r.windowHeight < 450 || r.windowHeight > 1080) && r.windowHeight != 600) __builtin_trap();
    if (!std::isfinite(r.contrast) || !std::isfinite(r.saturation) || !std::isfinite(r.windowOpacity)) __builtin_trap();
  }
  fuzz::AfterInput();
  return 0;
}
