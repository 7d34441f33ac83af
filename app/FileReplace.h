// Writing a per-user file whole or not at all: the bytes go to a temporary
// file beside it, which then takes the file's place in one step, so a full
// disk or a crash in the middle leaves the old file as it was.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// False, with one error-log line, when any step failed; the file at `path`
// is then unchanged and no temporary file is left behind.
bool ReplaceFileAtomically(const std::wstring& path, const std::vector<std::uint8_t>& bytes);

// Test seam: while set, every write stops after that many bytes in all and
// reports a failure, as a full disk would.
void FailFileWritesAfterForTest(std::optional<std::size_t> bytes);
