// A regular file open for reading in ranges, by several threads at once.
// Its bytes are always copied out, never mapped: a file that shrinks while it
// is read (a game updated while it runs) then gives a short read to fail
// on, where a mapping would end the process with SIGBUS.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace plat {

class ReadOnlyFile {
 public:
  ReadOnlyFile() = default;
  ReadOnlyFile(const ReadOnlyFile&) = delete;
  ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;
  ~ReadOnlyFile();

  // OpenFailed and NotReadable have set the last error; TooLarge has not.
  // A folder fails to open; an empty file, or anything that is not a
  // regular file (a named pipe cannot hang the caller), cannot be read.
  enum class Result { Ok, OpenFailed, NotReadable, TooLarge };
  // Once, before anything else. Tells the system every byte will be read
  // soon, in no particular order.
  Result Open(const std::wstring& path);

  // The size the file had when it was opened.
  std::uint64_t Size() const { return size_; }

  // All of [offset, offset + len) into `to`; false when the file gives less
  // (it shrank since it was opened) or cannot be read.
  bool ReadAt(std::uint64_t offset, std::size_t len, void* to) const;

 private:
  int fd_ = -1;
  std::uint64_t size_ = 0;
};

// Test seam: called with the path once Open has sized a file, before any
// of it is read (a test can shrink the file there).
void SetFileSizedHook(std::function<void(const std::wstring& path)> hook);

}  // namespace plat
