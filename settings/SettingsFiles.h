// The two per-user files of a game: the settings file (the settings record,
// then the play list's block numbers) and the read-block file (the blocks
// already shown). Both hold raw little-endian values without a header.
#pragma once

#include <cstdint>
#include <cstdio>
#include <set>
#include <vector>

#include "SettingsRecord.h"

// The settings file: the record, an int32 count, then one int32 block
// number per play-list entry, in play-list order.
std::vector<std::uint8_t> EncodeSettingsFile(const SettingsRecord& record, const std::vector<std::int32_t>& playList);

struct SettingsFileContents {
  // False when the file held fewer bytes than a record: then nothing of it
  // applies, not even the play list.
  bool hasRecord = false;
  SettingsRecord record;
  // The stored blocks that name a block of the script, in file order.
  std::vector<std::int32_t> playList;
};

// Reads from the start of an open file. The play list's count is read as
// int32 (none when it cannot be read); up to that many numbers follow,
// stopping at the end of the file; -1 and numbers outside 0..blockCount-1
// are skipped. Nothing is sized from the count, so a huge one costs only
// the file's length.
SettingsFileContents ReadSettingsFile(std::FILE* file, std::int32_t blockCount);

// The read-block file: an int32 count, then the blocks in ascending order.
std::vector<std::uint8_t> EncodeUnlockedFile(const std::set<std::int32_t>& blocks);
// Inserts every stored number other than -1 into `blocks` (duplicates
// collapse), reading up to the stored count and stopping at the end of the
// file.
void ReadUnlockedFile(std::FILE* file, std::set<std::int32_t>& blocks);
