// The save-slot file's bytes, the caption's composition and the reader's
// rejections.
#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

#include "SaveFile.h"
#include "TempDir.h"
#include "Text.h"

namespace {

using backlog::SaveRead;

// Builds a calendar time from plain numbers: tm_year counts from 1900 and tm_mon from 0, and every
// other field stays zero.
std::tm At(int year, int month, int day, int hour, int minute) {
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  return t;
}

// Widens the expected units and pads them with zeros, since the composed caption is compared at
// its full buffer length.
std::vector<std::uint16_t> Units(const std::u16string& s, std::size_t length) {
  std::vector<std::uint16_t> out(s.begin(), s.end());
  out.resize(length, 0);
  return out;
}

// Four bytes, least significant first, as the save file stores each 32-bit field.
std::vector<std::uint8_t> Le32(std::uint32_t v) {
  return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v >> 16),
          static_cast<std::uint8_t>(v >> 24)};
}

std::vector<std::uint8_t> Cat(std::initializer_list<std::vector<std::uint8_t>> parts) {
  std::vector<std::uint8_t> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Each 16-bit unit becomes two bytes, low byte first.
std::vector<std::uint8_t> Utf16Le(const std::vector<std::uint16_t>& units) {
  std::vector<std::uint8_t> out;
  for (std::uint16_t u : units) {
    out.push_back(static_cast<std::uint8_t>(u));
    out.push_back(static_cast<std::uint8_t>(u >> 8));
  }
  return out;
}

struct CaptionCase {
  const char* what;
  std::tm when;
  std::wstring text;
  // The number of units in the caption buffer, the closing zero included.
  std::uint32_t length;
  std::u16string expected;  // the units before the zero fill
};

TEST(SaveCaption, DateSpaceAndAsMuchTextAsFits) {
  const std::tm t = At(2012, 10, 21, 9, 5);
  // The date and its space take 17 units and the zero takes one, so a length of 29 leaves 11 units
  // of text: "Hello, worl". A surrogate pair needs two units. After ten characters only one unit
  // is left, so the pair is dropped whole; after nine characters it fits.
  const CaptionCase cases[] = {
      {"20 characters per line: 11 characters of text", t, L"Hello, world of the story", 29,
       u"09:05 2012/10/21 Hello, worl"},
      {"empty text: the date and a space", t, L"", 29, u"09:05 2012/10/21 "},
      {"text shorter than the room", t, L"Hi", 29, u"09:05 2012/10/21 Hi"},
      {"midnight on new year's day", At(2024, 1, 1, 0, 0), L"x", 29, u"00:00 2024/01/01 x"},
      {"a pair at the cut is left out whole", t, L"1234567890\U0001F600", 29, u"09:05 2012/10/21 1234567890"},
      {"a pair that fits is kept", t, L"123456789\U0001F600", 29, u"09:05 2012/10/21 123456789\U0001F600"},
      {"room for the date only", t, L"abc", 17, u"09:05 2012/10/21"},
      {"too short for the date: the date itself is cut", t, L"abc", 9, u"09:05 20"},
      {"one unit: nothing but the zero", t, L"abc", 1, u""},
  };
  for (const CaptionCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<std::uint16_t> units = backlog::ComposeCaption(c.when, c.text, c.length);
    EXPECT_EQ(units, Units(c.expected, c.length));
    // Whatever the length, the buffer is exactly that many units and ends in the zero, even at
    // length 1.
    ASSERT_EQ(units.size(), c.length);
    EXPECT_EQ(units.back(), 0);
  }
}

TEST(SaveCaption, ReadsBackUpToTheFirstZero) {
  // Reading stops at the first zero, joins a surrogate pair into one character and turns a lone
  // low surrogate into U+FFFD. A buffer with no zero is read to its end.
  EXPECT_EQ(backlog::CaptionText({'a', 'b', 0, 'c'}), L"ab");
  EXPECT_EQ(backlog::CaptionText({0xD83D, 0xDE00, 'x', 0}), L"\U0001F600x");
  EXPECT_EQ(backlog::CaptionText({'a', 0xDC00, 'b'}), L"a\uFFFDb");
  const std::tm t = At(2030, 12, 31, 23, 59);
  EXPECT_EQ(backlog::CaptionText(backlog::ComposeCaption(t, L"夜\U00020000", 40)), L"23:59 2030/12/31 夜\U00020000");
}

TEST(SaveFileBytes, GoldenLayouts) {
  const std::tm t = At(2012, 10, 21, 9, 5);
  {
    // Layout: the block, the count of logged entries, each entry and the caption length, all
    // little-endian 32-bit, followed by the caption's UTF-16LE units.
    SCOPED_TRACE("no logged blocks: 12 + 2L bytes");
    const auto caption = backlog::ComposeCaption(t, L"", 29);
    const auto bytes = backlog::EncodeSaveFile(4, {}, caption);
    EXPECT_EQ(bytes.size(), 12u + 2u * 29u);
    EXPECT_EQ(bytes, Cat({Le32(4), Le32(0), Le32(29), Utf16Le(Units(u"09:05 2012/10/21 ", 29))}));
  }
  {
    SCOPED_TRACE("three logged blocks, one of them above 255");
    // A length of 12 leaves 11 units, not even the whole date, so none of "Hello" is kept.
    const auto caption = backlog::ComposeCaption(t, L"Hello", 12);
    const auto bytes = backlog::EncodeSaveFile(300, {0, 2, 258}, caption);
    // 12 header bytes, 4 per logged entry and 2 per caption unit: 12 + 12 + 24 = 48.
    EXPECT_EQ(bytes.size(), 12u + 4u * 3u + 2u * 12u);
    EXPECT_EQ(bytes, Cat({Le32(300), Le32(3), Le32(0), Le32(2), Le32(258), Le32(12),
                          Utf16Le(Units(u"09:05 2012/", 12))}));
  }
  {
    SCOPED_TRACE("a character outside the basic plane is stored as its pair");
    const auto caption = backlog::ComposeCaption(t, L"\U0001F600", 29);
    const auto bytes = backlog::EncodeSaveFile(0, {1}, caption);
    // With one logged entry, 16 bytes precede the caption. Units 17 to 19 hold the pair D83D DE00
    // and the zero.
    const std::vector<std::uint8_t> text(bytes.begin() + 16 + 2 * 17, bytes.begin() + 16 + 2 * 20);
    EXPECT_EQ(text, (std::vector<std::uint8_t>{0x3D, 0xD8, 0x00, 0xDE, 0x00, 0x00}));
  }
}

struct DecodeCase {
  const char* what;
  std::vector<std::uint8_t> bytes;
  SaveRead expected;
};

TEST(SaveFileRead, RejectsWhatDoesNotFit) {
  // With 5 blocks, a saved block of 5 or −1 is refused while 4 is accepted; the tail is a caption
  // of length 1 holding only its zero.
  const std::int32_t blockCount = 5;
  const auto tail = Cat({Le32(1), Utf16Le({0})});
  // Eight header bytes alone are accepted, so the caption part may be absent. A count is refused
  // when negative or when its entries would run past the bytes given.
  const DecodeCase cases[] = {
      {"seven bytes", {1, 0, 0, 0, 0, 0, 0}, SaveRead::kRejected},
      {"block = count", Cat({Le32(5), Le32(0), tail}), SaveRead::kRejected},
      {"block = -1", Cat({Le32(0xFFFFFFFFu), Le32(0), tail}), SaveRead::kRejected},
      {"a negative count", Cat({Le32(1), Le32(0x80000000u), tail}), SaveRead::kRejected},
      {"a huge count", Cat({Le32(1), Le32(0x7FFFFFFFu), tail}), SaveRead::kRejected},
      {"a list cut short", Cat({Le32(1), Le32(3), Le32(0), Le32(1)}), SaveRead::kRejected},
      {"the header alone", Cat({Le32(4), Le32(0)}), SaveRead::kOk},
      {"a whole file", Cat({Le32(4), Le32(2), Le32(0), Le32(0xFFFFFFFFu), tail}), SaveRead::kOk},
  };
  for (const DecodeCase& c : cases) {
    SCOPED_TRACE(c.what);
    backlog::SavedPosition out;
    EXPECT_EQ(backlog::DecodeSavedPosition(c.bytes.data(), c.bytes.size(), blockCount, out), c.expected);
  }
  backlog::SavedPosition out;
  // Logged entries are not checked against the block count: 0xFFFFFFFF is read back as −1.
  const auto whole = Cat({Le32(4), Le32(2), Le32(0), Le32(0xFFFFFFFFu), tail});
  ASSERT_EQ(backlog::DecodeSavedPosition(whole.data(), whole.size(), blockCount, out), SaveRead::kOk);
  EXPECT_EQ(out.block, 4);
  EXPECT_EQ(out.logged, (std::vector<std::int32_t>{0, -1}));
}

TEST(SaveFileRead, ReadsTheFileItself) {
  TempDir dir;
  const auto path = dir.path() / "Save1.dat";
  backlog::SavedPosition out;
  // A file that does not exist gives kMissing, kept apart from one that is refused.
  EXPECT_EQ(backlog::ReadSavedPosition(plat::Utf8ToWide(path.string()), 5, out), SaveRead::kMissing);
  const auto bytes = backlog::EncodeSaveFile(2, {0, 1, 3}, backlog::ComposeCaption(At(2020, 2, 2, 2, 2), L"t", 20));
  {
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  ASSERT_EQ(backlog::ReadSavedPosition(plat::Utf8ToWide(path.string()), 5, out), SaveRead::kOk);
  EXPECT_EQ(out.block, 2);
  EXPECT_EQ(out.logged, (std::vector<std::int32_t>{0, 1, 3}));
  // With a block count of 2 the same file is refused, since its saved block 2 is not below it.
  EXPECT_EQ(backlog::ReadSavedPosition(plat::Utf8ToWide(path.string()), 2, out), SaveRead::kRejected);
}

}  // namespace
