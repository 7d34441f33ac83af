/*
 * Implements ReadOnlyFile on a plain descriptor. Open accepts only a non-empty regular file,
 * records its size and hints read-ahead. ReadAt fills ranges with pread, which takes its own
 * offset, so threads can share the descriptor without a shared file position. Failures are
 * recorded through the last-error services of Shell.h.
 */
#include "ReadOnlyFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <limits>
#include <utility>

#include "Shell.h"
#include "Text.h"

namespace plat {

namespace {
// Set only by SetFileSizedHook and called only from Open, after sizing and before any read.
std::function<void(const std::wstring&)> g_sizedHook;
}

void SetFileSizedHook(std::function<void(const std::wstring& path)> hook) { g_sizedHook = std::move(hook); }

ReadOnlyFile::~ReadOnlyFile() {
  if (fd_ >= 0) close(fd_);
}

ReadOnlyFile::Result ReadOnlyFile::Open(const std::wstring& path) {
  std::string file = WideToUtf8(path);
  // Non-blocking so a named pipe cannot hang start-up; it fails below.
  fd_ = open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd_ < 0) {
    SetLastErrorFromErrno(errno);
    return Result::OpenFailed;
  }
  struct stat st {};
  if (fstat(fd_, &st) != 0) {
    SetLastErrorFromErrno(errno);
    return Result::NotReadable;
  }
  if (S_ISDIR(st.st_mode)) {
    SetLastErrorFromErrno(EISDIR);
    return Result::OpenFailed;
  }
  if (!S_ISREG(st.st_mode)) {
    SetLastErrorFromErrno(ENODEV);
    return Result::NotReadable;
  }
  if (st.st_size <= 0) {
    SetLastErrorFromErrno(EINVAL);
    return Result::NotReadable;
  }
  // Can only happen where size_t is narrower than a file size; no last error is set.
  if (static_cast<std::uint64_t>(st.st_size) > std::numeric_limits<std::size_t>::max()) return Result::TooLarge;
  size_ = static_cast<std::uint64_t>(st.st_size);
  // Only a hint: every byte is about to be read, by several threads at once
  // and not in file order.
  posix_fadvise(fd_, 0, 0, POSIX_FADV_WILLNEED);
  if (g_sizedHook) g_sizedHook(path);
  return Result::Ok;
}

bool ReadOnlyFile::ReadAt(std::uint64_t offset, std::size_t len, void* to) const {
  auto* at = static_cast<unsigned char*>(to);
  while (len > 0) {
    // pread takes a signed off_t, so larger offsets fail rather than wrap negative.
    if (offset > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) return false;
    ssize_t got = pread(fd_, at, len, static_cast<off_t>(offset));
    if (got < 0 && errno == EINTR) continue;
    // Zero means end of file, i.e. the file shrank; short positive reads loop for the rest.
    if (got <= 0) return false;
    at += got;
    len -= static_cast<std::size_t>(got);
    offset += static_cast<std::uint64_t>(got);
  }
  return true;
}

}  // namespace plat
