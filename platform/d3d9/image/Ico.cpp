/*
 * Picks and decodes one picture from an icon file. It reads the 6-byte header and 16-byte
 * directory entries, corrects entry sizes from embedded PNG headers, and sorts the candidates. It
 * then tries DecodePng or DecodeIconDib on each candidate in that order until one succeeds.
 */
#include <algorithm>

#include "Image.h"
#include "Reader.h"

namespace plat::image {

namespace {
struct Entry {
  std::uint32_t width, height, bits;
  std::size_t offset, size;
};
}  // namespace

bool DecodeIco(const std::uint8_t* data, std::size_t size, Image& out) {
  Reader r(data, size);
  // The reserved field must be 0 and the type must be 1.
  if (size < 6 || r.U16(0) != 0 || r.U16(2) != 1) return false;
  unsigned count = r.U16(4);
  std::vector<Entry> entries;
  for (unsigned i = 0; i < count; ++i) {
    std::size_t at = 6 + 16 * std::size_t(i);
    Entry e;
    // A stored 0 means 256.
    e.width = r.U8(at) ? r.U8(at) : 256;
    e.height = r.U8(at + 1) ? r.U8(at + 1) : 256;
    e.bits = r.U16(at + 6);
    e.size = r.U32(at + 8);
    e.offset = r.U32(at + 12);
    if (!r.ok) return false;
    // Entries whose data lies outside the file are skipped, not fatal.
    if (e.offset >= size || e.size > size - e.offset) continue;
    const std::uint8_t* p = data + e.offset;
    // The directory may understate what the picture itself says.
    Info info;
    if (IsPng(p, e.size) && ReadPngInfo(p, e.size, info)) {
      e.width = info.width;
      e.height = info.height;
      e.bits = 32;
    } else if (e.size >= 16) {
      Reader h(p, e.size);
      // A directory depth of 0 is taken from the bitmap header's bit count at 14.
      if (e.bits == 0) e.bits = h.U16(14);
    }
    entries.push_back(e);
  }
  // Larger area first, then more bits; the stable sort keeps file order for ties.
  std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    std::uint64_t areaA = std::uint64_t(a.width) * a.height, areaB = std::uint64_t(b.width) * b.height;
    if (areaA != areaB) return areaA > areaB;
    return a.bits > b.bits;
  });
  for (const Entry& e : entries) {
    const std::uint8_t* p = data + e.offset;
    bool ok = IsPng(p, e.size) ? DecodePng(p, e.size, out) : DecodeIconDib(p, e.size, out);
    if (ok) return true;
  }
  return false;
}

}  // namespace plat::image
