/*
 * Checks SplitLines, which appends the lines of a byte buffer to a list, dropping empty lines and
 * lines that start with a colon. LineText reads a kept line up to its first zero byte, and every
 * expectation is compared through it.
 */
#include <gtest/gtest.h>

#include "TextLines.h"

namespace {

struct SplitCase {
  const char* name;
  std::string text;
  std::vector<std::string> kept;  // as read up to the first zero byte
};

void PrintTo(const SplitCase& c, std::ostream* os) { *os << c.name; }

class SplitLinesTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitLinesTest, KeepsTheExpectedLines) {
  const SplitCase& c = GetParam();
  std::vector<std::string> out;
  SplitLines(reinterpret_cast<const BYTE*>(c.text.data()), c.text.size(), out);
  std::vector<std::string> read;
  for (const auto& line : out) read.push_back(LineText(line));
  EXPECT_EQ(read, c.kept);
}

// With LF alone each line loses the byte before the break. "ab\n" keeps "a", and "a\n" becomes
// empty and is dropped.
INSTANTIATE_TEST_SUITE_P(
    Table, SplitLinesTest,
    ::testing::Values(
        SplitCase{"CrLfWithCommentBlankAndFinalLine", "a\r\n:comment\r\n\r\nbc", {"a", "bc"}},
        SplitCase{"LfOnlyLosesLastCharacter", "ab\ncd\n", {"a", "c"}},
        SplitCase{"Empty", "", {}},
        SplitCase{"OnlyLineBreaks", "\r\n\r\n\n", {}},
        SplitCase{"FinalLineSingleCharacterKept", "x", {"x"}},
        SplitCase{"FinalCommentDropped", "a\r\n:tail", {"a"}},
        SplitCase{"OneCharacterLineBeforeLfDropped", "a\nbb\r\n", {"bb"}},
        SplitCase{"TrailingCrLfAddsNothing", "line\r\n", {"line"}},
        SplitCase{"ColonInsideLineIsNoComment", "a:b\r\n", {"a:b"}},
        SplitCase{"BlanksKept", "  \r\n", {"  "}}),
    [](const auto& info) { return info.param.name; });

// New lines go after what the list already holds.
TEST(SplitLines, AppendsToExistingList) {
  std::vector<std::string> out{"first"};
  std::string text = "x\r\n";
  SplitLines(reinterpret_cast<const BYTE*>(text.data()), text.size(), out);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(LineText(out[1]), "x");
}

TEST(SplitLines, EmbeddedZeroEndsTheReadText) {
  // The whole line is a single entry, and LineText stops at the zero, so only "ab" reads back.
  std::string text("ab\0cd\r\n", 7);
  std::vector<std::string> out;
  SplitLines(reinterpret_cast<const BYTE*>(text.data()), text.size(), out);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(LineText(out[0]), "ab");
}

}  // namespace
