// Reads an archive's records back in file order, independently of CPac, so
// the writer and the packer tool can be checked against the file format
// itself rather than against the reader.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>
#include <zlib.h>

struct PacFileRecord {
  std::uint32_t nameChars = 0, nameBytes = 0, nameCompSize = 0;
  std::uint64_t nameRecordAt = 0;
  std::string name;  // inflated bytes, terminator included
  std::uint32_t offset = 0, compSize = 0, rawSize = 0;
  std::vector<std::uint8_t> data;  // inflated member
};

inline std::uint32_t PacU32(const std::vector<std::uint8_t>& b, std::uint64_t at) {
  if (at + 4 > b.size()) throw std::out_of_range("record past the end");
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

inline std::vector<std::uint8_t> PacInflate(const std::vector<std::uint8_t>& b, std::uint64_t at,
                                            std::uint32_t compSize, std::uint32_t rawSize) {
  if (at + compSize > b.size()) throw std::out_of_range("stream past the end");
  std::vector<std::uint8_t> out(rawSize + 1);
  uLongf len = rawSize;
  if (uncompress(out.data(), &len, b.data() + at, compSize) != Z_OK) throw std::runtime_error("bad stream");
  out.resize(len);
  return out;
}

// The count and every record; throws when the file is not well formed.
inline std::vector<PacFileRecord> ReadPacRecords(const std::vector<std::uint8_t>& b) {
  std::uint32_t count = PacU32(b, 0);
  std::vector<PacFileRecord> records(count);
  std::uint64_t pos = 4;
  for (PacFileRecord& r : records) {
    r.nameRecordAt = pos;
    r.nameChars = PacU32(b, pos);
    r.nameBytes = PacU32(b, pos + 4);
    r.nameCompSize = PacU32(b, pos + 8);
    std::vector<std::uint8_t> name = PacInflate(b, pos + 12, r.nameCompSize, r.nameBytes);
    r.name.assign(name.begin(), name.end());
    pos += 12 + r.nameCompSize;
  }
  for (PacFileRecord& r : records) {
    r.offset = PacU32(b, pos);
    r.compSize = PacU32(b, pos + 4);
    r.rawSize = PacU32(b, pos + 8);
    r.data = PacInflate(b, r.offset, r.compSize, r.rawSize);
    pos += 12;
  }
  return records;
}

// Bytes that do not compress, so a stream is as large as its member.
inline std::vector<std::uint8_t> PacNoise(std::size_t n, unsigned seed) {
  std::vector<std::uint8_t> out(n);
  std::uint64_t x = seed * 0x9E3779B97F4A7C15ull + 1;
  for (std::uint8_t& b : out) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    b = static_cast<std::uint8_t>(x >> 24);
  }
  return out;
}
