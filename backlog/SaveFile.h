// The save-slot file: the block to return to, the logged blocks and a
// caption (the save's local date and time and the start of the story text),
// all little-endian:
//   int32 block, int32 n, n x int32 logged block, uint32 L,
//   L UTF-16 units of caption, zero-filled (at least one zero unit).
// The file is exactly 12 + 4n + 2L bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

namespace backlog {

// The caption's units for a save at `local`: "HH:MM YYYY/MM/DD", a space,
// then as much of `text` as fits in `length` - 1 units, the rest zero. A
// surrogate pair is never cut in half; a length too short for the date
// cuts the date itself.
std::vector<std::uint16_t> ComposeCaption(const std::tm& local, const std::wstring& text, std::uint32_t length);

// The units up to the first zero unit as text; an unpaired surrogate
// becomes U+FFFD.
std::wstring CaptionText(const std::vector<std::uint16_t>& units);

std::vector<std::uint8_t> EncodeSaveFile(std::int32_t block, const std::vector<std::int32_t>& logged,
                                         const std::vector<std::uint16_t>& caption);

struct SavedPosition {
  std::int32_t block = -1;
  // As stored; entries that name no block are the reader's to skip.
  std::vector<std::int32_t> logged;
};

enum class SaveRead {
  kOk,
  kMissing,   // the file does not open
  kRejected,  // too short for its header or its list, or the block names no block
};

// The position part of a save file's bytes (the caption is not read). The
// list must fit in the bytes, so a hostile count costs nothing.
SaveRead DecodeSavedPosition(const std::uint8_t* data, std::size_t size, std::int32_t blockCount,
                             SavedPosition& out);

// Reads the file at `path` the same way, never more of it than its header
// and list.
SaveRead ReadSavedPosition(const std::wstring& path, std::int32_t blockCount, SavedPosition& out);

}  // namespace backlog
