// A save slot's file as loading it reads it: the block to return to and the
// logged blocks, checked against a script of 1,000 blocks, then its caption.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "SaveFile.h"
#include "UserFiles.h"
#include "Text.h"

namespace {
constexpr std::int32_t kBlocks = 1000;
std::wstring g_path;
std::string g_pathUtf8;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::Init();
  if (!UserFilePath(L"FuzzSave1.dat", g_path)) __builtin_trap();
  g_pathUtf8 = plat::WideToUtf8(g_path);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  backlog::SavedPosition fromBytes;
  const backlog::SaveRead inMemory = backlog::DecodeSavedPosition(data, size, kBlocks, fromBytes);
  if (inMemory == backlog::SaveRead::kOk && (fromBytes.block < 0 || fromBytes.block >= kBlocks)) __builtin_trap();
  // The list can never hold more entries than the bytes could store.
  if (fromBytes.logged.size() > size / 4) __builtin_trap();
  if (!fuzz::WriteFile(g_pathUtf8, data, size)) return 0;
  backlog::SavedPosition fromFile;
  const backlog::SaveRead read = backlog::ReadSavedPosition(g_path, kBlocks, fromFile);
  // The file and the bytes are one save: both readers must agree.
  if (read != inMemory || fromFile.block != fromBytes.block || fromFile.logged != fromBytes.logged) __builtin_trap();
  fuzz::AfterInput();
  return 0;
}
