/*
 * Builds .pac archives. Each member's name, with a terminating zero, and its data are compressed
 * into a PacEntry, and the entries are gathered into a PacLayout. Serialize then writes the count,
 * all name records, all data records and finally the streams in entry order. SerializePac and the
 * file writers share Serialize through a sink callback, so memory and disk get the same bytes.
 * Fields left unset in a layout are filled with computed values that are checked to fit 32 bits.
 */
#include "PacWriter.h"

#include <cstdio>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string_view>
#include <zlib.h>

#include "Text.h"

namespace {

constexpr std::uint64_t kMax32 = std::numeric_limits<std::uint32_t>::max();

std::uint32_t Checked32(std::uint64_t v, const char* what) {
  if (v > kMax32) throw std::length_error(std::string(what) + " does not fit a .pac archive");
  return static_cast<std::uint32_t>(v);
}

void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
  out.push_back(static_cast<std::uint8_t>(v >> 16));
  out.push_back(static_cast<std::uint8_t>(v >> 24));
}

using Sink = std::function<void(const std::uint8_t*, std::size_t)>;

// Everything before the streams is small, so it is built in memory; the
// streams go to the sink one by one so a large archive is never copied whole.
void Serialize(const PacLayout& layout, const Sink& sink) {
  std::vector<std::uint8_t> head;
  // value_or evaluates its argument first, so the 32-bit check on the entry count runs even when
  // an explicit count is given.
  Put32(head, layout.count.value_or(Checked32(layout.entries.size(), "member count")));
  for (const PacEntry& e : layout.entries) {
    Put32(head, e.nameChars);
    Put32(head, e.nameBytes);
    Put32(head, e.nameCompSize.value_or(Checked32(e.nameStream.size(), "a compressed name")));
    head.insert(head.end(), e.nameStream.begin(), e.nameStream.end());
  }
  // Each data record is three 32-bit fields (12 bytes), so the first stream begins right after
  // them. For example, one entry with a 10-byte name stream gives a head of 4+12+10 = 26 bytes, so
  // its stream lands at 38.
  std::uint64_t streamPos = head.size() + 12ull * layout.entries.size();
  for (const PacEntry& e : layout.entries) {
    // The conditional, unlike value_or, skips the check when an offset is given, so an explicit
    // offset is still written after streamPos passes 4 GiB.
    Put32(head, e.offset ? *e.offset : Checked32(streamPos, "a member offset"));
    Put32(head, e.compSize.value_or(Checked32(e.stream.size(), "a compressed member")));
    Put32(head, e.rawSize);
    streamPos += e.stream.size();
  }
  sink(head.data(), head.size());
  for (const PacEntry& e : layout.entries) {
    if (!e.stream.empty()) sink(e.stream.data(), e.stream.size());
  }
}

}  // namespace

std::vector<std::uint8_t> PacCompress(std::span<const std::uint8_t> data, int level) {
  if (data.size() > kMax32) throw std::length_error("a member of 4 GiB or more does not fit a .pac archive");
  // compressBound is the worst-case output size, so one compress2 call always has room; the vector
  // is then cut to the real length.
  uLongf len = compressBound(static_cast<uLong>(data.size()));
  std::vector<std::uint8_t> out(len);
  int r = compress2(out.data(), &len, data.data(), static_cast<uLong>(data.size()), level);
  if (r != Z_OK) throw std::runtime_error("zlib compress2 failed");
  out.resize(len);
  out.shrink_to_fit();
  return out;
}

PacEntry MakePacEntry(const std::string& name, std::span<const std::uint8_t> data, int level) {
  PacEntry e;
  std::wstring wide;
  // Units the reader must make room for; a name that does not convert here
  // still gets a bound, since no multibyte text widens to more units than bytes.
  e.nameChars = Checked32(plat::NarrowToWide(name, wide) ? wide.size() : name.size(), "a name");
  std::vector<std::uint8_t> terminated(name.begin(), name.end());
  terminated.push_back(0);
  e.nameBytes = Checked32(terminated.size(), "a name");
  e.nameStream = PacCompress(terminated, level);
  e.stream = PacCompress(data, level);
  // PacCompress has already thrown for data over kMax32, so this cast cannot truncate.
  e.rawSize = static_cast<std::uint32_t>(data.size());
  return e;
}

PacLayout MakePacLayout(const std::vector<PacSourceMember>& members, int level) {
  PacLayout layout;
  layout.entries.reserve(members.size());
  for (const PacSourceMember& m : members) layout.entries.push_back(MakePacEntry(m.name, m.data, level));
  return layout;
}

std::vector<std::uint8_t> SerializePac(const PacLayout& layout) {
  std::vector<std::uint8_t> out;
  Serialize(layout, [&out](const std::uint8_t* p, std::size_t n) { out.insert(out.end(), p, p + n); });
  return out;
}

std::vector<std::uint8_t> BuildPac(const std::vector<PacSourceMember>& members) {
  return SerializePac(MakePacLayout(members));
}

namespace {

// Writes through `fill` into `path`; a failure of any kind removes the file.
bool WriteWith(const std::string& path, const std::function<void(const Sink&)>& fill) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = true;
  try {
    fill([&](const std::uint8_t* p, std::size_t n) {
      // After the first short write, later chunks are skipped; the result is already false.
      if (ok && n != 0 && std::fwrite(p, 1, n, f) != n) ok = false;
    });
  } catch (const std::exception&) {
    ok = false;
  }
  // fclose flushes buffered data, so a failure here also means the file is incomplete.
  if (std::fclose(f) != 0) ok = false;
  if (!ok) std::remove(path.c_str());
  return ok;
}

}  // namespace

bool WritePacLayout(const std::string& path, const PacLayout& layout) {
  return WriteWith(path, [&](const Sink& sink) { Serialize(layout, sink); });
}

bool WritePacFile(const std::string& path, const std::vector<PacSourceMember>& members) {
  try {
    // MakePacLayout runs before WriteWith opens the file, so a compression error leaves no file on
    // disk.
    return WritePacLayout(path, MakePacLayout(members));
  } catch (const std::exception&) {
    return false;
  }
}

bool WritePacBytes(const std::string& path, std::span<const std::uint8_t> bytes) {
  return WriteWith(path, [&](const Sink& sink) { sink(bytes.data(), bytes.size()); });
}
