/*
 * Tests the word-wrap check three ways. First, FindBrokenWords runs on raw text against a table of
 * cases. Then CheckBlocks runs on blocks built by ParseScriptLine, with the speaker pattern
 * compiled and the global CharsPerLine set. Last, the built tool is spawned on a packed script
 * archive and its exit status and report are checked. The WrapBlocks fixture changes the global
 * row width and must restore it in TearDown so other tests see the old value.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sstream>
#include <string>
#include <vector>

#include "Config.h"
#include "PacWriter.h"
#include "ScriptParser.h"
#include "Speaker.h"
#include "TempDir.h"
#include "Text.h"
#include "Waits.h"
#include "WrapCheck.h"

// Passed to posix_spawn so the tool runs with the test's own environment.
extern char** environ;

namespace {

using msgwrap::BrokenWord;
using msgwrap::FindBrokenWords;

struct WordCase {
  const char* name;
  std::wstring text;
  // Characters per row; the NoRowWidthIsOneRow case shows that 0 treats the whole text as a single
  // row.
  std::uint32_t perRow;
  std::vector<std::wstring> broken;  // the words split, in row order
};

// gtest prints a failing parameter by its case name instead of dumping the wide string and vector.
void PrintTo(const WordCase& c, std::ostream* os) { *os << c.name; }

class WrapRule : public ::testing::TestWithParam<WordCase> {};

// Only the torn words are compared, in the order they are returned; row indices and the
// surrounding text are checked separately in NamesTheTwoRowsAroundTheBreak.
TEST_P(WrapRule, FindsTheWordsARowEndSplits) {
  const WordCase& c = GetParam();
  std::vector<std::wstring> words;
  for (const BrokenWord& w : FindBrokenWords(c.text, c.perRow)) words.push_back(w.word);
  EXPECT_EQ(words, c.broken);
}

// For example, "SAVE keeps this moment" at 13 gives the first row "SAVE keeps th", so "this" is
// torn. "abcdefgh" at 3 has row ends after 3 and 6, both inside the word, so it is listed twice.
// The lambda names each instantiation after its case.
INSTANTIATE_TEST_SUITE_P(
    Cases, WrapRule,
    ::testing::Values(
        WordCase{"InsideAWord", L"SAVE keeps this moment", 13, {L"this"}},
        WordCase{"RowEndsOnABlank", L"SAVE keeps   this moment", 13, {}},
        WordCase{"NextRowStartsWithABlank", L"SAVE keeps th is", 13, {}},
        WordCase{"PunctuationBelongsToItsWord", L"the diary.", 9, {L"diary."}},
        WordCase{"AWordLongerThanARowIsSplitAtEachEnd", L"abcdefgh", 3, {L"abcdefgh", L"abcdefgh"}},
        WordCase{"IdeographicBlankSeparates", L"ab\x3000" L"cd", 3, {}},
        WordCase{"KanaBreakAnywhere", L"ようこそ", 3, {}},
        WordCase{"FullWidthPunctuationEndsARow", L"ようこそ！Aoi", 5, {}},
        WordCase{"LatinAfterKanaStillCounts", L"こそAB", 3, {L"AB"}},
        WordCase{"ExactlyOneRow", L"abcdef", 6, {}},
        WordCase{"NoRowWidthIsOneRow", L"abcdef", 0, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WrapRule, NamesTheTwoRowsAroundTheBreak) {
  // The rows are "one tw", "o thre" and "e four", so row 0 ends inside "two" and row 1 ends inside
  // "three". before and after are the two whole rows on either side of the break.
  const std::vector<BrokenWord> w = FindBrokenWords(L"one two three four", 6);
  ASSERT_EQ(w.size(), 2u);
  EXPECT_EQ(w[0].word, L"two");
  EXPECT_EQ(w[0].row, 0u);
  EXPECT_EQ(w[0].before, L"one tw");
  EXPECT_EQ(w[0].after, L"o thre");
  EXPECT_EQ(w[1].word, L"three");
  EXPECT_EQ(w[1].row, 1u);
}

// Blocks parsed by the player's own line parser, with the demo's speaker
// pattern: the rows are cut from the speech, after the names are gone.
class WrapBlocks : public ::testing::Test {
 protected:
  // Both the global row width and the speaker pattern must be in place before Block parses
  // anything. The ASSERT stops the test if the pattern does not compile.
  void SetUp() override {
    saved = CharsPerLine;
    CharsPerLine = 12;
    ASSERT_TRUE(CompileSpeakerPattern(L"【(.+?)】(.*)"));
  }
  void TearDown() override { CharsPerLine = saved; }
  // Each message is wrapped as a tab-indented msg line and parsed into one block, with no image
  // sets.
  static ScriptBlock Block(const std::vector<std::wstring>& messages) {
    ScriptBlock b;
    const std::vector<ImageSet> sets;
    for (const std::wstring& m : messages) ParseScriptLine(b, L"\tmsg " + m + L"\n", sets);
    return b;
  }
  std::uint32_t saved = 0;
};

TEST_F(WrapBlocks, TheSpeakerNameShiftsTheRows) {
  // Counted with its name, the line's first row would end after "hill".
  // The name goes to the name box, so the speech's first row runs four
  // characters further, into the second chunk, and tears "glows".
  const ScriptBlock b = Block({L"【Ao】Our hill glows golden"});
  // A single msg line with a speaker name yields three message entries, while ShownText joins only
  // the speech.
  ASSERT_EQ(b.messages.size(), 3u);
  EXPECT_EQ(msgwrap::ShownText(b), L"Our hill glows golden");
  std::ostringstream out;
  EXPECT_FALSE(msgwrap::CheckBlocks({b}, CharsPerLine, out));
  EXPECT_NE(out.str().find("\"glows\""), std::string::npos) << out.str();
  // At 12 per row the speech splits into "Our hill glo" and "ws golden", which gives exactly one
  // torn word.
  EXPECT_EQ(FindBrokenWords(msgwrap::ShownText(b), CharsPerLine).size(), 1u) << out.str();
  EXPECT_NE(out.str().find("block 0"), std::string::npos) << out.str();
}

TEST_F(WrapBlocks, AMessageWrittenForItsRowsPasses) {
  // Eight characters of speech after the name, then rows of twelve.
  const ScriptBlock b = Block({L"【Ao】The hill    is golden   tonight."});
  std::ostringstream out;
  // The speech rows are "The hill    ", "is golden   " and "tonight.", so every row ends on a
  // blank or at the end of the text.
  EXPECT_TRUE(msgwrap::CheckBlocks({b}, CharsPerLine, out)) << out.str();
  // A passing check writes no report at all.
  EXPECT_EQ(out.str(), "");
}

TEST_F(WrapBlocks, MessageLinesRunOnAcrossRows) {
  // Two msg lines join without a separator: the first line's end is no row
  // end, and a word may straddle the join.
  ScriptBlock b = Block({L"Ten chars ", L"and a word across"});
  b.label = L"joined";
  // The rows are "Ten chars an" and "d a word across", so "and" is split exactly at the join of
  // the two msg lines.
  EXPECT_EQ(msgwrap::ShownText(b), L"Ten chars and a word across");
  std::ostringstream out;
  // The empty block in front makes the faulty one block 1, and the report gives its label in
  // quotes.
  EXPECT_FALSE(msgwrap::CheckBlocks({ScriptBlock{}, b}, CharsPerLine, out));
  EXPECT_NE(out.str().find("block 1 'joined': the word \"and\""), std::string::npos) << out.str();
}

TEST_F(WrapBlocks, EveryBlockIsChecked) {
  // "Fine words  " fills a row exactly. In the bad block, "Broken words" is followed by "end", so
  // the tear is reported as the single word "wordsend".
  ScriptBlock good = Block({L"Fine words  end rows."});
  ScriptBlock bad = Block({L"Broken wordsend rows"});
  good.label = L"good";
  bad.label = L"bad";
  std::ostringstream out;
  EXPECT_FALSE(msgwrap::CheckBlocks({good, bad, good}, CharsPerLine, out));
  // The check keeps going past the failing block, yet the good blocks on either side of it are
  // never mentioned in the report.
  EXPECT_EQ(out.str().find("good"), std::string::npos) << out.str();
  EXPECT_NE(out.str().find("'bad': the word \"wordsend\""), std::string::npos) << out.str();
}

// The real tool on a packed script.
std::string ConfigWith(const std::string& charsPerLine) {
  // One value per CRLF-terminated line; the sixth value is the characters per line and the last is
  // the speaker pattern.
  const char* values[] = {"Check", "800", "600", "28", "FFFFFFFF", charsPerLine.c_str(), "60", "466", "44", "432",
                          "500", "5", "window.png", "100", "3000", "start", "【(.+?)】(.*)"};
  std::string text;
  for (const char* v : values) text += std::string(v) + "\r\n";
  return text;
}

std::vector<std::uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

struct ToolRun {
  // Stays -1 when the pipe, the spawn or the wait fails, or when the tool does not exit normally.
  int status = -1;
  std::string err;
};

// The tool's standard output and error together, and its exit code.
ToolRun RunTool(const std::string& pac) {
  ToolRun run;
  int out[2];
  // O_CLOEXEC keeps the raw pipe ends out of the child; the child still gets the write end as
  // stdout and stderr through dup2.
  if (pipe2(out, O_CLOEXEC) != 0) return run;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDERR_FILENO);
  // Copied into strings because posix_spawn's argv takes non-const char pointers.
  std::string exe = ORVO_MSGWRAP_EXE, arg = pac;
  char* argv[] = {exe.data(), arg.data(), nullptr};
  pid_t pid = 0;
  const bool spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv, environ) == 0;
  posix_spawn_file_actions_destroy(&actions);
  // The parent must drop its own write end, otherwise the read would never see end of output after
  // the child exits.
  close(out[1]);
  if (spawned) {
    // A false result fails the test, but the run still goes on to close the pipe and reap the
    // child.
    EXPECT_TRUE(waits::Output(out[0], run.err)) << "the tool's output did not end";
  }
  close(out[0]);
  int status = 0;
  if (spawned && waits::Exit(pid, &status)) run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

struct ToolCase {
  const char* name;
  std::string message;  // the start block's msg text, UTF-8
  int status;
  // An empty text matches any report, so that case checks only the exit status.
  const char* named;  // a text the tool's report holds
};

void PrintTo(const ToolCase& c, std::ostream* os) { *os << c.name; }

class WrapTool : public ::testing::TestWithParam<ToolCase> {};

TEST_P(WrapTool, RefusesAScriptThatBreaksAWord) {
  const ToolCase& c = GetParam();
  TempDir dir;
  const std::string pac = (dir.path() / "Txt.pac").string();
  // A single block labelled start, holding one msg line, in the CRLF layout the tool reads.
  const std::string scene = "{-1 1 0 -1 -1 start 0\r\n\tmsg " + c.message + "\r\n}\r\n";
  // The width of 12 matches WrapBlocks, so the same messages pass or fail as they do there.
  ASSERT_TRUE(WritePacFile(pac, {{"Txt\\config.txt", Bytes(ConfigWith("12"))},
                                 {"Txt\\scene.txt", Bytes("main.txt\r\n")},
                                 {"Txt\\main.txt", Bytes(scene)}}));
  const ToolRun run = RunTool(pac);
  // The table expects 0 when every word is whole, 1 when a word is broken and 2 when the script
  // does not load.
  EXPECT_EQ(run.status, c.status) << run.err;
  EXPECT_NE(run.err.find(c.named), std::string::npos) << run.err;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WrapTool,
    ::testing::Values(ToolCase{"BrokenWord", "【Ao】Our hill glows golden", 1, "block 0 'start': the word \"glows\""},
                      ToolCase{"WordsKeptWhole", "【Ao】The hill    is golden   tonight.", 0, ""},
                      ToolCase{"ScriptThatDoesNotLoad", "x\r\n\teff 0 1 2 3", 2, "the script does not load"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WrapTool, TheDemoPasses) {
  const ToolRun run = RunTool(ORVO_DEMO_TXT_PAC);
  EXPECT_EQ(run.status, 0) << run.err;
}

}  // namespace
