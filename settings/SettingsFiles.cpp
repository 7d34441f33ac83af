/*
 * Writes and reads the settings file and the read-block file as counted lists of little-endian
 * int32 values. Both encoders write a count and then the values through PutInt32. Both readers go
 * through ReadCountedValues, which stops at the stated count or at the end of the file, whichever
 * comes first, and each filters the values with its own lambda. The settings file puts the
 * fixed-size record before its list.
 */
#include "SettingsFiles.h"

namespace {

void PutInt32(std::vector<std::uint8_t>& out, std::int32_t value) {
  const auto v = static_cast<std::uint32_t>(value);
  // Low byte first: 0x01020304 is written as 04 03 02 01.
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// False at the end of the file (a partial value counts as none).
bool ReadInt32(std::FILE* file, std::int32_t& value) {
  std::uint8_t b[4];
  if (std::fread(b, 1, sizeof b, file) != sizeof b) return false;
  // Each byte is widened to uint32 before shifting, so that a top byte of 0x80 or more shifted by
  // 24 cannot overflow a promoted int.
  value = static_cast<std::int32_t>(static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
                                    static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24);
  return true;
}

// Hands each of the up to `count` numbers after the count to `take`.
template <class F>
void ReadCountedValues(std::FILE* file, F&& take) {
  std::int32_t count = 0;
  if (!ReadInt32(file, count)) return;
  std::int32_t value = 0;
  // A zero or negative count reads nothing. A count larger than the file ends at the first short
  // read.
  for (std::int32_t i = 0; i < count && ReadInt32(file, value); ++i) take(value);
}

}  // namespace

std::vector<std::uint8_t> EncodeSettingsFile(const SettingsRecord& record, const std::vector<std::int32_t>& playList) {
  const SettingsRecordBytes head = EncodeSettingsRecord(record);
  std::vector<std::uint8_t> out(head.begin(), head.end());
  out.reserve(out.size() + 4 + 4 * playList.size());
  PutInt32(out, static_cast<std::int32_t>(playList.size()));
  for (std::int32_t block : playList) PutInt32(out, block);
  return out;
}

SettingsFileContents ReadSettingsFile(std::FILE* file, std::int32_t blockCount) {
  SettingsFileContents contents;
  SettingsRecordBytes head{};
  // A null file returns the same empty contents as a short one.
  if (!file || std::fread(head.data(), 1, head.size(), file) != head.size()) return contents;
  contents.hasRecord = true;
  contents.record = DecodeSettingsRecord(head);
  ReadCountedValues(file, [&](std::int32_t block) {
    // The range test also drops -1, since every accepted block is at least 0.
    if (block >= 0 && block < blockCount) contents.playList.push_back(block);
  });
  return contents;
}

std::vector<std::uint8_t> EncodeUnlockedFile(const std::set<std::int32_t>& blocks) {
  std::vector<std::uint8_t> out;
  out.reserve(4 + 4 * blocks.size());
  PutInt32(out, static_cast<std::int32_t>(blocks.size()));
  for (std::int32_t block : blocks) PutInt32(out, block);
  return out;
}

void ReadUnlockedFile(std::FILE* file, std::set<std::int32_t>& blocks) {
  if (!file) return;
  ReadCountedValues(file, [&blocks](std::int32_t block) {
    // Only -1 is dropped; other negative numbers are inserted as stored.
    if (block != -1) blocks.insert(block);
  });
}
