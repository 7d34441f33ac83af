// Writes .pac archives: the packer tool, the demo game's build and the
// tests' fixtures all use it.
//
// Two levels: BuildPac/WritePacFile turn (name, bytes) pairs into a well-formed
// archive; PacLayout exposes every field the reader looks at, so a caller can
// compress the members, change any record and then serialise exactly what it
// asked for, however wrong.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

struct PacSourceMember {
  std::string name;  // narrow bytes as stored, e.g. "Txt\\config.txt"
  std::vector<std::uint8_t> data;
};

// Default zlib level of the writers.
constexpr int kPacDefaultLevel = 6;

// One member as it goes into the file: its name record, its data record and
// the two compressed streams.
struct PacEntry {
  // Name record.
  std::uint32_t nameChars = 0;               // wide units of the name, no terminator
  std::uint32_t nameBytes = 0;               // inflated name length, terminator included
  std::vector<std::uint8_t> nameStream;      // the bytes written after the record's header
  std::optional<std::uint32_t> nameCompSize; // written in the header; default nameStream.size()

  // Data record.
  std::vector<std::uint8_t> stream;          // written in the stream area
  std::optional<std::uint32_t> offset;       // default: where `stream` lands in the file
  std::optional<std::uint32_t> compSize;     // default: stream.size()
  std::uint32_t rawSize = 0;
};

struct PacLayout {
  std::optional<std::uint32_t> count;  // member count written; default entries.size()
  std::vector<PacEntry> entries;       // name and data records in this order
};

// zlib (RFC 1950) stream of `data`. Throws std::length_error for inputs zlib
// cannot take in one call, std::runtime_error when zlib fails.
std::vector<std::uint8_t> PacCompress(std::span<const std::uint8_t> data, int level = kPacDefaultLevel);

// A well-formed entry: the name and its terminating zero compressed, nameChars
// the name's length in wide characters under the current code page (its byte
// length when it does not convert, which is never too small), the data
// compressed with rawSize its exact length. Throws std::length_error for a
// member of 4 GiB or more.
PacEntry MakePacEntry(const std::string& name, std::span<const std::uint8_t> data,
                      int level = kPacDefaultLevel);
PacLayout MakePacLayout(const std::vector<PacSourceMember>& members, int level = kPacDefaultLevel);

// The file's bytes: count, name records, data records, then each entry's
// stream in entry order. Throws std::length_error when a default offset would
// not fit 32 bits.
std::vector<std::uint8_t> SerializePac(const PacLayout& layout);

// A well-formed archive of `members`, in the order given.
std::vector<std::uint8_t> BuildPac(const std::vector<PacSourceMember>& members);

// Write to `path` (UTF-8 on disk). False when the file cannot be written or
// the archive cannot be built; a failed write leaves no file behind.
bool WritePacFile(const std::string& path, const std::vector<PacSourceMember>& members);
bool WritePacLayout(const std::string& path, const PacLayout& layout);
bool WritePacBytes(const std::string& path, std::span<const std::uint8_t> bytes);
