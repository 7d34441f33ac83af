// Names of the per-user files (settings, read blocks, save slots), which are
// built from game text and must stay inside the per-user folder, and the
// one safe way to replace such a file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

// A file name is safe when it is not empty, not "." or "..", and has no
// '/', '\\', ':', NUL or control character.
bool IsSafeUserFileName(std::wstring_view name);

// The per-user folder (application-data folder + LogFolderName), created
// when missing. False when there is no application-data folder.
bool GetUserFolder(std::wstring& folder);

// Full path of a per-user file; false when the name is unsafe or there is
// no per-user folder.
bool UserFilePath(std::wstring_view fileName, std::wstring& path);

// Replaces the file at `path` with `size` bytes: they go to a temporary file
// in the same folder, which takes the file's place only once every byte was
// written, flushed to the disk and the file closed. On any failure the old
// file is untouched, the temporary file is removed, the failed step's error
// is left in GetLastError and the answer is false.
bool WriteFileAtomically(const std::wstring& path, const void* data, std::size_t size);

// Whether the open file `file` (read from the start afterwards) is at most
// `limit` bytes; a larger one, or one whose size cannot be told, is refused
// with one log line naming `path`.
bool FileWithinLimit(std::FILE* file, const std::wstring& path, std::uint64_t limit);

// The steps of WriteFileAtomically, for the test seam.
enum class AtomicWriteStep { kOpen, kWrite, kFlush, kClose, kRename };
// Test seam: while set, a step for which the hook answers true fails as if
// the system had refused it.
void SetAtomicWriteFaultForTest(std::function<bool(AtomicWriteStep)> hook);
