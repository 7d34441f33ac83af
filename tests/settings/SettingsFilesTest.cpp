/*
 * Tests two file formats. The settings file is a settings record of kSettingsRecordSize bytes,
 * then a little-endian int32 count, then that many int32 block numbers. The unlocked file is a
 * count followed by block numbers in ascending order. Each case writes bytes to a temporary file
 * with FileWith and reads them back through ReadSettingsFile or ReadUnlockedFile. Those readers
 * must keep whatever prefix a short or malformed file holds rather than fail: a count of zero or
 * less gives nothing, reading stops at whichever comes first of the count or the end of the data,
 * and unusable numbers are dropped.
 */
#include "SettingsFiles.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

struct FileCloser {
  // Deleter for std::unique_ptr, so the temporary file is closed when the File goes out of scope.
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// An open file holding `bytes`, positioned at its start.
File FileWith(const Bytes& bytes) {
  File f(std::tmpfile());
  EXPECT_TRUE(f);
  if (!bytes.empty()) {
    EXPECT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f.get()), bytes.size());
  }
  // Writing leaves the position at the end, so the reader would see nothing without this rewind to
  // byte 0.
  std::rewind(f.get());
  return f;
}

void Put(Bytes& out, std::int32_t v) {
  // Writes the low byte first. The uint32 cast gives a negative value its two's-complement bytes,
  // so -1 becomes FF FF FF FF.
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> (8 * i)));
}

Bytes Ints(std::initializer_list<std::int32_t> values) {
  Bytes out;
  for (std::int32_t v : values) Put(out, v);
  return out;
}

// A settings file whose record is recognisable (text delay 7) followed by
// `tail`.
Bytes SettingsWith(const Bytes& tail, std::size_t recordBytes = kSettingsRecordSize) {
  SettingsRecord r;
  r.textDelay = 7;
  const SettingsRecordBytes head = EncodeSettingsRecord(r);
  // A recordBytes below the full size truncates the record. For example, 251 gives a file one byte
  // short of holding one.
  Bytes out(head.begin(), head.begin() + static_cast<std::ptrdiff_t>(recordBytes));
  out.insert(out.end(), tail.begin(), tail.end());
  return out;
}

TEST(SettingsFile, HoldsTheRecordTheCountAndTheBlocks) {
  SettingsRecord r;
  r.textDelay = 9;
  const Bytes file = EncodeSettingsFile(r, {4, 0, 12});
  // 252 record bytes, plus 4 for the count, plus 12 for three values. A block number of 0 still
  // counts, so the count is 3.
  ASSERT_EQ(file.size(), 252u + 4 + 12);
  const SettingsRecordBytes head = EncodeSettingsRecord(r);
  EXPECT_TRUE(std::equal(head.begin(), head.end(), file.begin()));
  EXPECT_EQ(Bytes(file.begin() + 252, file.end()), Ints({3, 4, 0, 12}));
  // An empty list still writes its count: 252 + 4.
  EXPECT_EQ(EncodeSettingsFile(r, {}).size(), 256u);
}

TEST(SettingsFile, ShortAndOddFilesReadAsFarAsTheyGo) {
  struct Case {
    const char* name;
    Bytes bytes;
    bool hasRecord;
    std::vector<std::int32_t> playList;
  };
  const Case cases[] = {
      {"empty", {}, false, {}},
      {"251 bytes", SettingsWith({}, 251), false, {}},
      {"252 bytes: no list", SettingsWith({}), true, {}},
      {"255 bytes: count unreadable", SettingsWith({1, 0, 0}), true, {}},
      {"count 0", SettingsWith(Ints({0, 3})), true, {}},
      {"negative count", SettingsWith(Ints({-2, 3, 4})), true, {}},
      {"count 5 with 3 values", SettingsWith(Ints({5, 3, 1, 2})), true, {3, 1, 2}},
      {"partial trailing value", SettingsWith([] {
         // Two bytes of a fourth value follow three whole ones. Only the whole values after the
         // count, 4 and 5, are expected.
         Bytes b = Ints({3, 4, 5});
         b.push_back(6);
         b.push_back(0);
         return b;
       }()), true, {4, 5}},
      {"count smaller than the values", SettingsWith(Ints({1, 8, 9})), true, {8}},
      {"blocks outside the script skipped", SettingsWith(Ints({5, -1, 10, 9, -7, 0})), true, {9, 0}},
      {"duplicates kept in order", SettingsWith(Ints({3, 2, 2, 1})), true, {2, 2, 1}},
      {"huge count", SettingsWith(Ints({0x7FFFFFFF, 6})), true, {6}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    File f = FileWith(c.bytes);
    // The 10 bounds the block numbers kept to 0 through 9. In the "blocks outside the script"
    // case, -1, 10 and -7 are dropped while 9 and 0 stay.
    const SettingsFileContents got = ReadSettingsFile(f.get(), 10);
    EXPECT_EQ(got.hasRecord, c.hasRecord);
    EXPECT_EQ(got.playList, c.playList);
    if (c.hasRecord) {
      EXPECT_EQ(got.record.textDelay, 7u);
    }
  }
}

TEST(UnlockedFile, HoldsTheCountAndTheBlocksAscending) {
  // The input {9, 2, 40, 0} comes out ascending with its count 4 first. An empty set still writes
  // a count of 0.
  EXPECT_EQ(EncodeUnlockedFile({9, 2, 40, 0}), Ints({4, 0, 2, 9, 40}));
  EXPECT_EQ(EncodeUnlockedFile({}), Ints({0}));
}

TEST(UnlockedFile, ReadsAsFarAsItGoes) {
  struct Case {
    const char* name;
    Bytes bytes;
    std::set<std::int32_t> blocks;
  };
  const Case cases[] = {
      {"empty", {}, {}},
      {"count unreadable", {2, 0}, {}},
      {"count 0", Ints({0, 5}), {}},
      {"negative count", Ints({-1, 5}), {}},
      {"all there", Ints({3, 7, 1, 4}), {1, 4, 7}},
      {"count 5 with 2 values", Ints({5, 7, 1}), {1, 7}},
      {"partial trailing value", [] {
         // One stray byte follows the value 3 and is ignored.
         Bytes b = Ints({2, 3});
         b.push_back(1);
         return b;
       }(), {3}},
      {"-1 skipped", Ints({3, -1, 2, -1}), {2}},
      {"duplicates collapse", Ints({3, 5, 5, 5}), {5}},
      {"other numbers kept", Ints({2, -5, 100000}), {-5, 100000}},
      {"huge count", Ints({0x7FFFFFFF, 11}), {11}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    File f = FileWith(c.bytes);
    std::set<std::int32_t> blocks;
    ReadUnlockedFile(f.get(), blocks);
    EXPECT_EQ(blocks, c.blocks);
  }
  // Reading adds to what is there.
  File f = FileWith(Ints({1, 3}));
  // ReadUnlockedFile inserts into the set it is given, so the existing 1 stays alongside the read
  // 3.
  std::set<std::int32_t> blocks{1};
  ReadUnlockedFile(f.get(), blocks);
  EXPECT_EQ(blocks, (std::set<std::int32_t>{1, 3}));
}

TEST(UnlockedFile, RoundTrip) {
  const std::set<std::int32_t> blocks{0, 3, 17, 2048};
  File f = FileWith(EncodeUnlockedFile(blocks));
  std::set<std::int32_t> back;
  ReadUnlockedFile(f.get(), back);
  EXPECT_EQ(back, blocks);
}

}  // namespace
