/*
 * Builds and checks paths of per-user files and writes them through a temporary file. UserFilePath
 * rejects unsafe names before joining them to the folder that GetUserFolder makes.
 * WriteFileAtomically goes through open, write, flush, commit, close and rename, and the test hook
 * can fail each step.
 */
#include "UserFiles.h"

#include <cerrno>
#include <cstdio>

#include "ErrorLog.h"
#include "Shell.h"

bool IsSafeUserFileName(std::wstring_view name) {
  if (name.empty() || name == L"." || name == L"..") return false;
  for (wchar_t c : name) {
    // Any separator or drive colon could leave the folder; codes below 0x20 include NUL.
    if (c == L'/' || c == L'\\' || c == L':' || c < 0x20 || c == 0x7F) return false;
  }
  return true;
}

bool GetUserFolder(std::wstring& folder) {
  wchar_t buffer[MAX_PATH];
  if (FAILED(SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, buffer))) return false;
  folder = std::wstring(buffer) + kDirSep + LogFolderName();
  // True once the application-data folder is found; creating the subfolder does not change the
  // answer.
  if (!PathIsDirectoryW(folder.c_str())) CreateDirectoryW(folder.c_str(), nullptr);
  return true;
}

bool UserFilePath(std::wstring_view fileName, std::wstring& path) {
  if (!IsSafeUserFileName(fileName)) return false;
  std::wstring folder;
  if (!GetUserFolder(folder)) return false;
  path = folder + kDirSep + std::wstring(fileName);
  return true;
}

namespace {
std::function<bool(AtomicWriteStep)>& FaultHook() {
  static std::function<bool(AtomicWriteStep)> hook;
  return hook;
}

// An injected failure reports what a refusing disk would.
bool Faulted(AtomicWriteStep step) {
  if (!FaultHook() || !FaultHook()(step)) return false;
  // EIO becomes the last error, so callers take the same path as for a real failed write.
  plat::SetLastErrorFromErrno(EIO);
  return true;
}
}  // namespace

void SetAtomicWriteFaultForTest(std::function<bool(AtomicWriteStep)> hook) { FaultHook() = std::move(hook); }

bool WriteFileAtomically(const std::wstring& path, const void* data, std::size_t size) {
  const std::wstring temp = path + L".tmp";
  FILE* file = Faulted(AtomicWriteStep::kOpen) ? nullptr : _wfopen(temp.c_str(), L"wb");
  if (!file) return false;
  // Keeps the failed step's error while the leftovers go.
  auto fail = [&temp](FILE* open) {
    // The code and text are read before fclose and DeleteFileW, which can replace the last error.
    const DWORD code = GetLastError();
    const std::wstring text = plat::LastErrorText();
    if (open) std::fclose(open);
    DeleteFileW(temp.c_str());
    plat::SetLastErrorText(code, text);
    return false;
  };
  if (Faulted(AtomicWriteStep::kWrite)) return fail(file);
  if (size > 0 && std::fwrite(data, 1, size, file) != size) {
    plat::SetLastErrorFromErrno(errno);
    return fail(file);
  }
  if (Faulted(AtomicWriteStep::kFlush)) return fail(file);
  if (std::fflush(file) != 0) {
    plat::SetLastErrorFromErrno(errno);
    return fail(file);
  }
  // _commit asks the system to put the bytes on the disk before the new file takes the old one's
  // place.
  if (_commit(_fileno(file)) != 0) return fail(file);
  const bool closeFaulted = Faulted(AtomicWriteStep::kClose);
  // The file is closed even when the close step is faulted, so the handle is released; fail then
  // gets null.
  const int closed = std::fclose(file);
  if (closeFaulted) return fail(nullptr);
  if (closed != 0) {
    plat::SetLastErrorFromErrno(errno);
    return fail(nullptr);
  }
  if (Faulted(AtomicWriteStep::kRename)) return fail(nullptr);
  if (!MoveFileExW(temp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return fail(nullptr);
  return true;
}

bool FileWithinLimit(std::FILE* file, const std::wstring& path, std::uint64_t limit) {
  if (!file || std::fseek(file, 0, SEEK_END) != 0) return false;
  const long size = std::ftell(file);
  if (size < 0 || std::fseek(file, 0, SEEK_SET) != 0) return false;
  // For example, with a limit of 1024, a 2000-byte file logs "(2000 bytes)" and gives false.
  if (static_cast<std::uint64_t>(size) <= limit) return true;
  WriteErr(path + L": larger than the player accepts (" + std::to_wstring(size) + L" bytes)");
  return false;
}
