// The read-block file as start-up reads it.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <set>
#include <string>

#include "FuzzSupport.h"
#include "SettingsFiles.h"
#include "UserFiles.h"
#include "Text.h"

namespace {
std::string g_path;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::Init();
  std::wstring path;
  if (!UserFilePath(L"FuzzUnlocked.dat", path)) __builtin_trap();
  g_path = plat::WideToUtf8(path);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (!fuzz::WriteFile(g_path, data, size)) return 0;
  std::FILE* f = std::fopen(g_path.c_str(), "rb");
  if (!f) return 0;
  std::set<std::int32_t> blocks;
  ReadUnlockedFile(f, blocks);
  std::fclose(f);
  // Never more blocks than the file has room for, and never the "none" value.
  if (blocks.size() > size / 4 || blocks.count(-1) != 0) __builtin_trap();
  fuzz::AfterInput();
  return 0;
}
