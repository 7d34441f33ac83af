// The caption of a save file, as a block with save and load buttons reads
// it from the per-user folder.
#include <cstddef>
#include <cstdint>
#include <string>

#include "Config.h"
#include "FuzzSupport.h"
#include "SaveCaption.h"
#include "UserFiles.h"
#include "Text.h"

namespace {
std::string g_saveFile;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::Init();
  GetTitleName() = L"Fuzz";
  // Where the reader looks for slot 0 of the game "Fuzz".
  std::wstring path;
  if (!UserFilePath(L"FuzzSave0.dat", path)) __builtin_trap();
  g_saveFile = plat::WideToUtf8(path);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (!fuzz::WriteFile(g_saveFile, data, size)) return 0;
  std::wstring caption;
  ReadSaveCaption(L"0", caption);
  fuzz::AfterInput();
  return 0;
}
