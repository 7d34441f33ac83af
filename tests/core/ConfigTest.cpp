/*
 * Checks how the startup configuration is read from text lines into global settings, each of 17
 * values taken by its position among the lines that are neither comments nor blank. BaseValues
 * gives one valid line per position, and Join ends each line with CRLF. Lines splits the text with
 * SplitLines, so a test changes one position and sees whether the read succeeds. The fixture
 * clears the settings before and after each test and selects UTF-8 as the code page.
 * ScopedDataHome gives the error log a folder of its own.
 */
#include <gtest/gtest.h>

#include "Config.h"
#include "TempDir.h"
#include "TextLines.h"
#include "Text.h"

namespace {

// The text goes through SplitLines, so comment and blank lines are gone before positions are
// counted.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  SplitLines(reinterpret_cast<const BYTE*>(text.data()), text.size(), out);
  return out;
}

// A well-formed configuration; tests replace single lines.
std::vector<std::string> BaseValues() {
  // Positions: 0 title, 1 and 2 screen size, 3 font height, 4 colour in hex, 5 characters per
  // line, 6 to 9 float offsets ("1e1" reads as 10), 10 transition time, 11 backlog page blocks, 12
  // window image, 13 and 14 delays, 15 start label, 16 speaker pattern.
  return {"My Game", "800", "600", "28", "FFFFFFFF", "24", "40", "48.5", "-3", "1e1",
          "500", "5", "window.png", "100", "3000", "start", "(.+?):(.*)"};
}

std::string Join(const std::vector<std::string>& values) {
  std::string text;
  // CRLF endings matter: a line ending in LF alone loses its last character in SplitLines.
  for (const auto& v : values) text += v + "\r\n";
  return text;
}

class ConfigTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The settings are globals, so values from an earlier test would otherwise linger.
    ResetStartupConfig();
    plat::SetCodePage(plat::CodePage::Utf8);
  }
  void TearDown() override { ResetStartupConfig(); }
  ScopedDataHome home_;
};

TEST_F(ConfigTest, ReadsEveryValueByPosition) {
  ASSERT_TRUE(ReadStartupConfig(Lines(Join(BaseValues()))));
  EXPECT_EQ(GetTitleName(), L"My Game");
  EXPECT_EQ(ScreenWidth, 800);
  EXPECT_EQ(ScreenHeight, 600);
  EXPECT_EQ(FontHeight, 28u);
  EXPECT_EQ(TextColor, 0xFFFFFFFFu);
  EXPECT_EQ(CharsPerLine, 24u);
  EXPECT_EQ(TextOffsetX, 40.0f);
  EXPECT_EQ(TextOffsetY, 48.5f);
  EXPECT_EQ(NameOffsetX, -3.0f);
  EXPECT_EQ(NameOffsetY, 10.0f);
  EXPECT_EQ(DefaultTransitionMs, 500u);
  EXPECT_EQ(BacklogPageBlocks, 5u);
  EXPECT_EQ(GetMessageWindowImage(), L"window.png");
  EXPECT_EQ(TextDelayMax, 100u);
  EXPECT_EQ(AutoWaitMax, 3000u);
  EXPECT_EQ(GetStartLabel(), L"start");
  EXPECT_EQ(GetSpeakerPattern(), L"(.+?):(.*)");
}

TEST_F(ConfigTest, CommentsAndBlankLinesAreNoPositions) {
  std::string text = ":comment\r\n\r\n" + Join(BaseValues()) + "ignored extra line\r\n";
  // The first "600" is the height line, so the inserted comment and blank sit between positions 1
  // and 2 without shifting them.
  text.insert(text.find("600"), ":inner comment\r\n\r\n");
  ASSERT_TRUE(ReadStartupConfig(Lines(text)));
  EXPECT_EQ(GetTitleName(), L"My Game");
  EXPECT_EQ(ScreenHeight, 600);
  EXPECT_EQ(GetSpeakerPattern(), L"(.+?):(.*)");
}

struct ValueCase {
  const char* name;
  std::size_t position;
  std::string line;
  bool loads;
};

void PrintTo(const ValueCase& c, std::ostream* os) { *os << c.name; }

class ConfigValueTest : public ConfigTest, public ::testing::WithParamInterface<ValueCase> {};

TEST_P(ConfigValueTest, LineReadsAsExpected) {
  auto values = BaseValues();
  values[GetParam().position] = GetParam().line;
  EXPECT_EQ(ReadStartupConfig(Lines(Join(values))), GetParam().loads);
}

// Font height may run from 1 to the screen height of 600, and characters per line from 1 to 4096.
// A zero width or a negative height fails the read, while a unit after a number is ignored.
INSTANTIATE_TEST_SUITE_P(
    Table, ConfigValueTest,
    ::testing::Values(ValueCase{"HeightWithUnit", 2, "600px", true},
                      ValueCase{"WidthZero", 1, "0", false},
                      ValueCase{"WidthNotANumber", 1, "x", false},
                      ValueCase{"HeightNegative", 2, "-600", false},
                      ValueCase{"FontHeightNotANumber", 3, "x", false},
                      ValueCase{"FontHeightOne", 3, "1", true},
                      ValueCase{"FontHeightScreenHeight", 3, "600", true},
                      ValueCase{"FontHeightOverScreenHeight", 3, "601", false},
                      ValueCase{"FontHeightHuge", 3, "999", false},
                      ValueCase{"CharsPerLineZero", 5, "0", false},
                      ValueCase{"CharsPerLineHuge", 5, "4097", false},
                      ValueCase{"CharsPerLineLimit", 5, "4096", true},
                      ValueCase{"TransitionNotANumber", 10, "soon", true}),
    [](const auto& info) { return info.param.name; });

TEST_F(ConfigTest, UnreadableValueStaysZero) {
  auto values = BaseValues();
  // An unreadable transition time or colour leaves that setting at 0 without failing the read.
  values[10] = "soon";
  values[4] = "zz";
  ASSERT_TRUE(ReadStartupConfig(Lines(Join(values))));
  EXPECT_EQ(DefaultTransitionMs, 0u);
  EXPECT_EQ(TextColor, 0u);
}

TEST_F(ConfigTest, ColourSpellingsGiveOpaqueBlack) {
  for (const char* colour : {"FF000000", "ff000000", "0xFF000000"}) {
    // Resetting each round keeps a value left by the previous spelling from passing for this one.
    ResetStartupConfig();
    auto values = BaseValues();
    values[4] = colour;
    ASSERT_TRUE(ReadStartupConfig(Lines(Join(values))));
    EXPECT_EQ(TextColor, 0xFF000000u) << colour;
  }
}

// The title keeps its whole line, while the start label and the image take only the first word,
// leading blanks skipped.
TEST_F(ConfigTest, WordValuesTakeTheFirstWordTextValuesTheWholeLine) {
  auto values = BaseValues();
  values[0] = "Two Words";
  values[15] = "label other";
  values[12] = "  win.png trailing";
  ASSERT_TRUE(ReadStartupConfig(Lines(Join(values))));
  EXPECT_EQ(GetTitleName(), L"Two Words");
  EXPECT_EQ(GetStartLabel(), L"label");
  EXPECT_EQ(GetMessageWindowImage(), L"win.png");
}

TEST_F(ConfigTest, FewerThanSeventeenLinesFailsWithALogLine) {
  auto values = BaseValues();
  // Dropping the last value leaves 16 lines, which fails and logs a line naming config.txt.
  values.pop_back();
  EXPECT_FALSE(ReadStartupConfig(Lines(Join(values))));
  std::string log = TempDir::ReadFile(home_.path() / "_MyErr" / "Err.txt");
  EXPECT_NE(log.find("config.txt"), std::string::npos) << log;
}

TEST_F(ConfigTest, TextThatDoesNotConvertIsEmpty) {
  auto values = BaseValues();
  // The byte 0xFF is not valid UTF-8, so the title converts to empty, yet the read still succeeds.
  values[0] = "bad\xff";
  ASSERT_TRUE(ReadStartupConfig(Lines(Join(values))));
  EXPECT_EQ(GetTitleName(), L"");
}

}  // namespace
