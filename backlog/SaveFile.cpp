/*
 * Builds and reads the backlog save file: a little-endian block index, a count with that many
 * logged block numbers, then the caption length and its UTF-16 units. ComposeCaption makes a
 * fixed-length caption from the local time and a text, and CaptionText turns units back into a
 * string. EncodeSaveFile writes all of it. ReadSavedPosition reads back only the block and the
 * logged list, which DecodeSavedPosition checks against the block count.
 */
#include "SaveFile.h"

#include <algorithm>
#include <cstdio>
#include <cwchar>

#include "Holders.h"
#include "InputLimits.h"
#include "Shell.h"
#include "UserFiles.h"

namespace backlog {
namespace {

void PutLE32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
  out.push_back(static_cast<std::uint8_t>(v >> 16));
  out.push_back(static_cast<std::uint8_t>(v >> 24));
}

std::uint32_t GetLE32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// One character as UTF-16 units; what UTF-16 cannot hold becomes U+FFFD.
void AppendUtf16(std::vector<std::uint16_t>& out, std::uint32_t c) {
  // A character above U+FFFF is split into a surrogate pair; for example U+1F600 becomes D83D
  // DE00.
  if (c >= 0x10000 && c <= 0x10FFFF) {
    c -= 0x10000;
    out.push_back(static_cast<std::uint16_t>(0xD800 + (c >> 10)));
    out.push_back(static_cast<std::uint16_t>(0xDC00 + (c & 0x3FF)));
  } else if (c > 0x10FFFF) {
    out.push_back(0xFFFD);
  } else {
    out.push_back(static_cast<std::uint16_t>(c));
  }
}

std::wstring TwoDigits(int v) {
  wchar_t buffer[16];
  // The value is zero-padded to two digits, so 7 gives "07".
  std::swprintf(buffer, 16, L"%02d", v);
  return buffer;
}

}  // namespace

std::vector<std::uint16_t> ComposeCaption(const std::tm& local, const std::wstring& text, std::uint32_t length) {
  std::vector<std::uint16_t> caption(length, 0);
  if (length == 0) return caption;
  // The head is hour:minute, a space, year/month/day and a trailing space, placed before the text.
  const std::wstring head = TwoDigits(local.tm_hour) + L":" + TwoDigits(local.tm_min) + L" " +
                            std::to_wstring(local.tm_year + 1900) + L"/" + TwoDigits(local.tm_mon + 1) + L"/" +
                            TwoDigits(local.tm_mday) + L" ";
  // One unit is kept free for the terminating zero at which CaptionText stops.
  const std::size_t room = length - 1;
  std::size_t used = 0;
  std::vector<std::uint16_t> units;
  for (const std::wstring* part : {&head, &text}) {
    for (wchar_t ch : *part) {
      units.clear();
      AppendUtf16(units, static_cast<std::uint32_t>(ch));
      // A character that does not fit whole ends the caption there, so a surrogate pair is never
      // cut in half and the rest stays zero.
      if (used + units.size() > room) return caption;
      for (std::uint16_t u : units) caption[used++] = u;
    }
  }
  return caption;
}

std::wstring CaptionText(const std::vector<std::uint16_t>& units) {
  std::wstring out;
  for (std::size_t i = 0; i < units.size() && units[i] != 0; ++i) {
    const std::uint32_t u = units[i];
    // A high surrogate followed by a low one is joined into one code point; a lone surrogate
    // becomes U+FFFD.
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
      out += static_cast<wchar_t>(0x10000 + ((u - 0xD800) << 10) + (units[i + 1] - 0xDC00u));
      ++i;
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      out += static_cast<wchar_t>(0xFFFD);
    } else {
      out += static_cast<wchar_t>(u);
    }
  }
  return out;
}

std::vector<std::uint8_t> EncodeSaveFile(std::int32_t block, const std::vector<std::int32_t>& logged,
                                         const std::vector<std::uint16_t>& caption) {
  std::vector<std::uint8_t> out;
  // The 12 fixed bytes are the block, the logged count and the caption length.
  out.reserve(12 + 4 * logged.size() + 2 * caption.size());
  PutLE32(out, static_cast<std::uint32_t>(block));
  PutLE32(out, static_cast<std::uint32_t>(logged.size()));
  for (std::int32_t b : logged) PutLE32(out, static_cast<std::uint32_t>(b));
  PutLE32(out, static_cast<std::uint32_t>(caption.size()));
  for (std::uint16_t u : caption) {
    out.push_back(static_cast<std::uint8_t>(u));
    out.push_back(static_cast<std::uint8_t>(u >> 8));
  }
  return out;
}

SaveRead DecodeSavedPosition(const std::uint8_t* data, std::size_t size, std::int32_t blockCount,
                             SavedPosition& out) {
  if (size < 8) return SaveRead::kRejected;
  const auto block = static_cast<std::int32_t>(GetLE32(data));
  const auto n = static_cast<std::int32_t>(GetLE32(data + 4));
  // Only blocks 0 to blockCount-1 are accepted, so with a block count of 0 every file is rejected.
  if (block < 0 || block >= blockCount) return SaveRead::kRejected;
  // The count may not exceed the number of 4-byte entries left after the header, so decoding never
  // reads past the data; anything after the list is ignored.
  if (n < 0 || static_cast<std::uint64_t>(n) > (size - 8) / 4) return SaveRead::kRejected;
  out.block = block;
  out.logged.resize(static_cast<std::size_t>(n));
  for (std::size_t k = 0; k < out.logged.size(); ++k)
    out.logged[k] = static_cast<std::int32_t>(GetLE32(data + 8 + 4 * k));
  return SaveRead::kOk;
}

SaveRead ReadSavedPosition(const std::wstring& path, std::int32_t blockCount, SavedPosition& out) {
  // FileHolder closes the file on every return.
  FileHolder file(_wfopen(path.c_str(), L"rb"));
  FILE* f = file.get();
  if (!f) return SaveRead::kMissing;
  if (!FileWithinLimit(f, path, limits::kMaxSaveFileBytes)) return SaveRead::kRejected;
  if (std::fseek(f, 0, SEEK_END) != 0) return SaveRead::kRejected;
  const long end = std::ftell(f);
  if (end < 0 || std::fseek(f, 0, SEEK_SET) != 0) return SaveRead::kRejected;
  const auto size = static_cast<std::size_t>(end);
  std::uint8_t header[8];
  if (size < 8 || std::fread(header, 1, 8, f) != 8) return SaveRead::kRejected;
  const auto n = static_cast<std::int32_t>(GetLE32(header + 4));
  if (n < 0 || static_cast<std::uint64_t>(n) > (size - 8) / 4) return SaveRead::kRejected;
  // The buffer holds just the header and the logged list, and n is bounded by the file's size, so
  // the caption is never loaded.
  std::vector<std::uint8_t> bytes(8 + 4 * static_cast<std::size_t>(n));
  std::copy(header, header + 8, bytes.begin());
  if (std::fread(bytes.data() + 8, 1, bytes.size() - 8, f) != bytes.size() - 8) return SaveRead::kRejected;
  // Whether the block is in range is left to DecodeSavedPosition, which gets only the bytes read
  // here.
  return DecodeSavedPosition(bytes.data(), bytes.size(), blockCount, out);
}

}  // namespace backlog
