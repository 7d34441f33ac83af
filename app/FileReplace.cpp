/*
 * Writes a file by way of its path plus ".tmp": the bytes are written, flushed to disk and closed,
 * and only then moved over the target with MoveFileExW. Any failed step logs one line and deletes
 * the temporary file. The two atomics are the test seam that WriteAll reads on each call.
 */
#include "FileReplace.h"

#include <atomic>
#include <cerrno>
#include <cstdio>

#include "ErrorLog.h"
#include "shell.h"
#include "text.h"

namespace {

std::atomic<bool> g_failWrites{false};
std::atomic<std::size_t> g_writeBudget{0};

bool WriteAll(FILE* f, const std::vector<std::uint8_t>& bytes) {
  std::size_t size = bytes.size();
  bool cut = false;
  // With the seam set, a buffer larger than the budget is cut to it: a budget of 10 and 25 bytes
  // writes 10 and reports ENOSPC, while a buffer within the budget is written whole.
  if (g_failWrites.load() && size > g_writeBudget.load()) {
    size = g_writeBudget.load();
    cut = true;
  }
  if (size > 0 && std::fwrite(bytes.data(), 1, size, f) != size) return false;
  if (cut) errno = ENOSPC;
  return !cut;
}

}  // namespace

void FailFileWritesAfterForTest(std::optional<std::size_t> bytes) {
  g_writeBudget.store(bytes.value_or(0));
  g_failWrites.store(bytes.has_value());
}

bool ReplaceFileAtomically(const std::wstring& path, const std::vector<std::uint8_t>& bytes) {
  const std::wstring temp = path + L".tmp";
  FILE* f = _wfopen(temp.c_str(), L"wb");
  if (!f) {
    WriteErr(L"Could not create " + temp + L": " + plat::LastErrorText());
    return false;
  }
  const bool written = WriteAll(f, bytes);
  // errno is kept after each step because the next call may overwrite it; the first failing step's
  // value is the one reported.
  const int writeErr = errno;
  const bool synced = written && FlushFileToDisk(f);
  const int syncErr = errno;
  const bool closed = std::fclose(f) == 0;
  const int closeErr = errno;
  if (!written || !synced || !closed) {
    const int err = !written ? writeErr : !synced ? syncErr : closeErr;
    plat::SetLastErrorFromErrno(err);
    WriteErr(L"Could not write " + path + L": " + plat::LastErrorText());
    DeleteFileW(temp.c_str());
    return false;
  }
  if (!MoveFileExW(temp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING)) {
    WriteErr(L"Could not replace " + path + L": " + plat::LastErrorText());
    DeleteFileW(temp.c_str());
    return false;
  }
  return true;
}
