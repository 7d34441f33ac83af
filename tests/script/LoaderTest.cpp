/*
 * Drives LoadScenes end to end. Each test packs scene texts into a temporary Txt.pac, loads it
 * with CPac and runs the loader against a fake window handle. The fixture pins the configuration,
 * the log folder and the log clock, and it records the window titles set through the hook, so
 * progress titles and log text can be compared exactly. The cases cover how scene.txt lists files
 * and how { } blocks and [ ] image sets are found across files. They also cover header fields,
 * code-page widening, exact list capacity, and what a failing line leaves in the log.
 */
#include <gtest/gtest.h>

#include <ctime>
#include <map>
#include <string>
#include <vector>

#include "Config.h"
#include "ErrorLog.h"
#include "Pac.h"
#include "PacWriter.h"
#include "SceneLoader.h"
#include "TempDir.h"
#include "Text.h"
#include "Window.h"

namespace {

// Scene texts are written with LF here and stored with CR LF, as games ship them.
std::vector<std::uint8_t> CrLf(const std::string& text) {
  // Every LF is preceded by a CR, so "a\nb" becomes a, CR, LF, b. A text that already held CR LF
  // would gain a second CR, so the scene texts here use bare LF only.
  std::vector<std::uint8_t> out;
  for (char c : text) {
    if (c == '\n') out.push_back('\r');
    out.push_back(static_cast<std::uint8_t>(c));
  }
  return out;
}

// A handle value that is only compared, never used as a real window. The loader receives it so
// that the title hook can pick out its title updates.
HWND FakeWindow() { return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(0x5C3E)); }

class LoaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // UTF-8 by default; a test may switch to another code page before packing.
    plat::SetCodePage(plat::CodePage::Utf8);
    ResetStartupConfig();
    // 40 characters a chunk keeps the short messages whole. The 300 ms here is the time the gtr
    // record in ScriptOverSeveralFiles must carry.
    CharsPerLine = 40;
    DefaultTransitionMs = 300;
    // The log goes into a folder of its own under the scoped data home, which is where Log() reads
    // it.
    LogFolderName() = L"LoaderLog";
    std::tm t{};
    t.tm_year = 126;
    t.tm_mon = 10;
    t.tm_mday = 2;
    t.tm_hour = 12;
    t.tm_isdst = -1;
    // A fixed log time makes each log entry start with a known date prefix. A tm_isdst of -1 lets
    // mktime decide daylight saving.
    SetLogTimeForTest(std::mktime(&t));
    // Only titles set on the fake handle are kept, in call order.
    plat::SetWindowTextHook([this](HWND w, const std::wstring& title) {
      if (w == FakeWindow()) titles_.push_back(title);
    });
  }
  void TearDown() override {
    // Restores every global the SetUp changed, so that later tests start from the defaults.
    plat::SetWindowTextHook(nullptr);
    SetLogTimeForTest(std::nullopt);
    LogFolderName() = L"_MyErr";
    ResetStartupConfig();
  }

  // Packs the files (member name below Txt\ -> text) into a Txt.pac and loads it.
  void Pack(const std::map<std::string, std::string>& files) {
    std::vector<PacSourceMember> members;
    // Each member is stored under Txt\, the folder the loader looks in. The map hands the files
    // over sorted by name.
    for (const auto& [name, text] : files) members.push_back({"Txt\\" + name, CrLf(text)});
    const std::string path = (dir_.path() / "Txt.pac").string();
    ASSERT_TRUE(WritePacFile(path, members));
    ASSERT_TRUE(pac_.Load(plat::Utf8ToWide(path)));
  }

  // Appends to blocks_ and sets_; FileStructure clears both between its cases.
  bool Load() { return LoadScenes(blocks_, sets_, pac_, FakeWindow()); }

  std::string Log() const {
    auto p = home_.path() / "LoaderLog" / "Err.txt";
    // "<no log>" marks that nothing was logged; tests compare against it to prove a clean load.
    return std::filesystem::exists(p) ? TempDir::ReadFile(p) : std::string("<no log>");
  }

  ScopedDataHome home_;
  TempDir dir_;
  CPac pac_;
  std::vector<ScriptBlock> blocks_;
  std::vector<ImageSet> sets_;
  std::vector<std::wstring> titles_;
};

// Reduces images to their normal skins, in order, for compact comparisons.
std::vector<std::wstring> Skins(const std::vector<QuadCmd>& images) {
  std::vector<std::wstring> out;
  for (const QuadCmd& q : images) out.push_back(q.normalSkin);
  return out;
}

TEST_F(LoaderTest, ScriptOverSeveralFiles) {
  // scene.txt names three files, skipping its comment line and its blank line. a.txt mixes closed,
  // empty, header-rich and unclosed blocks with sets both outside and inside a block; b.txt and
  // c.txt check that nothing leaks across file ends.
  Pack({
      {"scene.txt", ":the story\na.txt\n\nb.txt\nc.txt\n"},
      {"a.txt",
       ":first file\n"
       "[\n"
       "\timg 1 1 set0.png\n"
       "]\n"
       "{12 1 0 -1 -1 opening 0\n"
       "\tmsg hello\n"
       "\tcom 2\n"  // a set written further down in this file
       "}\n"
       "{\n"
       "}\n"
       "{ -1 0 1 back alt lbl 1 extra\n"
       "\timg 0 0 own.png\n"
       "[\n"  // a set inside a block belongs to both
       "\timg 5 5 inner.png\n"
       "\tgtr fly 1 2\n"
       "\tmsg only the block keeps this\n"
       "]\n"
       "}\n"
       "\timg 9 9 outside.png\n"
       "[\n"
       "\tsid 0 0 later.png walker\n"
       "]\n"
       "{\n"  // never closed: dropped
       "\tmsg lost\n"},
      {"b.txt",
       "{-1\n"  // the unclosed block of a.txt does not reach here
       "\tcom 0\n"
       "\tmsg second file\n"
       "}\n"},
      {"c.txt",
       "{0 2 0\n"
       "}\n"
       "[\n"},  // an opener on the last line opens nothing
  });
  // gtr records go to a process-wide list that grows across tests, so only the growth is checked.
  const std::size_t gtrBefore = GetGlobalMoveCmds().size();
  ASSERT_TRUE(Load());

  // One title per loaded file out of three, truncated to whole percent: 1/3 gives 33, 2/3 gives
  // 66, 3/3 gives 100.
  EXPECT_EQ(titles_, (std::vector<std::wstring>{L"Now Loading .33%", L"Now Loading .66%", L"Now Loading .100%"}));

  // Sets are numbered in the order they appear across all files. The [ on c.txt's last line opens
  // nothing, so there are three.
  ASSERT_EQ(sets_.size(), 3u);
  EXPECT_EQ(Skins(sets_[0]), std::vector<std::wstring>{L"set0.png"});
  EXPECT_EQ(Skins(sets_[1]), std::vector<std::wstring>{L"inner.png"});
  EXPECT_EQ(Skins(sets_[2]), std::vector<std::wstring>{L"later.png"});
  // The sid line's move name is kept on the set's image.
  EXPECT_EQ(sets_[2][0].moveName, L"walker");

  // a.txt gives three blocks, while its unclosed fourth is dropped; b.txt and c.txt give one each.
  ASSERT_EQ(blocks_.size(), 5u);
  const ScriptBlock& opening = blocks_[0];
  EXPECT_EQ(opening.next, L"12");
  EXPECT_TRUE(opening.transition);
  EXPECT_FALSE(opening.rightClickBack);
  EXPECT_EQ(opening.backTarget, L"");
  EXPECT_EQ(opening.altNext, L"");
  EXPECT_EQ(opening.label, L"opening");
  EXPECT_FALSE(opening.stopSkip);
  ASSERT_EQ(opening.messages.size(), 1u);
  EXPECT_EQ(opening.messages[0].text, L"hello");
  // com 2 names a set written further down the same file yet resolves to it. So sets are gathered
  // before block lines are parsed.
  EXPECT_EQ(Skins(opening.images), std::vector<std::wstring>{L"later.png"});

  // An empty block still takes a number, and starts from a clean scratch.
  const ScriptBlock& empty = blocks_[1];
  EXPECT_EQ(empty.next, L"");
  EXPECT_EQ(empty.label, L"");
  EXPECT_TRUE(empty.transition);
  EXPECT_TRUE(empty.messages.empty());
  EXPECT_TRUE(empty.images.empty());

  const ScriptBlock& third = blocks_[2];
  EXPECT_EQ(third.next, L"-1");  // a blank before -1 makes it a word
  EXPECT_FALSE(third.transition);
  // Header tokens after the label: 1 sets rightClickBack, "back" and "alt" fill the targets, "lbl"
  // is the label and 1 sets stopSkip. The token "extra" is ignored.
  EXPECT_TRUE(third.rightClickBack);
  EXPECT_EQ(third.backTarget, L"back");
  EXPECT_EQ(third.altNext, L"alt");
  EXPECT_EQ(third.label, L"lbl");
  EXPECT_TRUE(third.stopSkip);
  // The block's own img comes first, then the img of the set nested inside it, in line order.
  EXPECT_EQ(Skins(third.images), (std::vector<std::wstring>{L"own.png", L"inner.png"}));
  // The message inside the nested set is kept by the block only; sets hold images.
  ASSERT_EQ(third.messages.size(), 1u);

  const ScriptBlock& second = blocks_[3];
  EXPECT_EQ(second.next, L"");  // -1: not given
  // com 0 copies set 0, which was defined in another file.
  EXPECT_EQ(Skins(second.images), std::vector<std::wstring>{L"set0.png"});
  ASSERT_EQ(second.messages.size(), 1u);
  EXPECT_EQ(second.messages[0].text, L"second file");

  const ScriptBlock& last = blocks_[4];
  EXPECT_EQ(last.next, L"0");
  EXPECT_TRUE(last.transition);  // 2 is neither 0 nor 1

  // The gtr line lies in a set and in a block, so both passes add it.
  ASSERT_EQ(GetGlobalMoveCmds().size(), gtrBefore + 2);
  // The recorded time is DefaultTransitionMs from SetUp, as the gtr line gives none.
  EXPECT_EQ(GetGlobalMoveCmds().back().name, L"fly");
  EXPECT_EQ(GetGlobalMoveCmds().back().time, 300u);

  // A load in which every line succeeds writes nothing to the log.
  EXPECT_EQ(Log(), "<no log>");
}

TEST_F(LoaderTest, SingleFileShowsHundredAtOnce) {
  Pack({{"scene.txt", "only.txt\n"}, {"only.txt", "{\n}\n"}});
  ASSERT_TRUE(Load());
  // With one file the first and only title is already 100%.
  EXPECT_EQ(titles_, std::vector<std::wstring>{L"Now Loading .100%"});
}

TEST_F(LoaderTest, LinesAreWidenedInTheGamesCodePage) {
  // Switching the code page after SetUp makes the loader widen the scene bytes as Cp932 rather
  // than UTF-8.
  plat::SetCodePage(plat::CodePage::Cp932);
  // "\tmsg " and the Shift-JIS bytes of a greeting in Japanese.
  Pack({{"scene.txt", "s.txt\n"}, {"s.txt", "{\n\tmsg \x82\xb1\x82\xf1\x82\xc9\x82\xbf\x82\xcd\n}\n"}});
  ASSERT_TRUE(Load());
  ASSERT_EQ(blocks_.size(), 1u);
  ASSERT_EQ(blocks_[0].messages.size(), 1u);
  EXPECT_EQ(blocks_[0].messages[0].text, L"\u3053\u3093\u306b\u3061\u306f");
}

// UTF-8 lines are decoded as strictly as the platform's own conversion: the
// text of each msg line is exactly what it makes of the bytes, and a line it
// refuses loads as an empty line (so it adds nothing).
TEST_F(LoaderTest, Utf8LinesWidenAsThePlatformDoes) {
  // 100 characters a chunk keeps each decoded text in a single message.
  CharsPerLine = 100;
  const std::string texts[] = {
      "plain ASCII",
      "\xc3\xa9t\xc3\xa9",                // two-byte forms
      "\xe3\x80\x8c\xe9\x9b\xa8\xe3\x80\x8d",  // three-byte forms
      "\xf0\x9f\x8c\xa7 rain",            // four bytes, past the basic plane
      "\xf4\x8f\xbf\xbf",                 // U+10FFFF, the last scalar
      "\xc2\x80 \xdf\xbf \xe0\xa0\x80 \xef\xbf\xbf",  // the edges of each length
      "\xc1\xbf",                         // overlong two-byte form
      "\xe0\x9f\xbf",                     // overlong three-byte form
      "\xf0\x8f\xbf\xbf",                 // overlong four-byte form
      "\xed\xa0\x80",                     // a surrogate
      "\xf4\x90\x80\x80",                 // past U+10FFFF
      "\xf8\x88\x80\x80\x80",             // five-byte lead
      "\x80 stray continuation",
      "truncated \xe3\x80",
      "bad continuation \xe3\x28\x80",
  };
  std::string scene;
  // One block per text, so blocks_[i] belongs to texts[i].
  for (const std::string& t : texts) scene += "{\n\tmsg " + t + "\n}\n";
  Pack({{"scene.txt", "s.txt\n"}, {"s.txt", scene}});
  ASSERT_TRUE(Load());
  ASSERT_EQ(blocks_.size(), std::size(texts));
  for (std::size_t i = 0; i < std::size(texts); ++i) {
    SCOPED_TRACE(i);
    std::wstring expected;
    // The expectation comes from the platform's own conversion of the whole line. substr(5) drops
    // "\tmsg ", which is five characters: tab, m, s, g and a blank.
    if (plat::NarrowToWide("\tmsg " + texts[i], expected)) {
      ASSERT_EQ(blocks_[i].messages.size(), 1u);
      EXPECT_EQ(blocks_[i].messages[0].text, expected.substr(5));
    } else {
      // A line the conversion refuses loads empty, and an empty line makes no message.
      EXPECT_TRUE(blocks_[i].messages.empty());
    }
  }
}

// Each list of a loaded block holds exactly its records, copies from image
// sets and chunks of message text included: a long script keeps no spare room.
TEST_F(LoaderTest, LoadedListsHoldNoSpareRoom) {
  // With 4 characters a chunk, "0123456789" gives three messages and "ab" one, which is the four
  // expected below.
  CharsPerLine = 4;
  Pack({{"scene.txt", "s.txt\n"},
        {"s.txt",
         "[\n\timg 0 0 a\n\timg 0 0 b\n\timg 0 0 c\n]\n"
         "{\n"
         "\timg 0 0 bg\n\tcom 0\n\t[o] 1 1 o\n\t[i] 1 1 i\n\tsid 0 0 s walk\n\tgid 0 0 g grp\n"
         "\tmsg 0123456789\n\tmsg ab\n\tsnd a\n\tsnd b 1 2\n\teff FF\n\tefp FF 1 2\n\tefc FF 1 2 3 4\n"
         "\t[d] 0 0 d\n\t<t> walk 1 2\n\t<c> walk FF\n\tgtr grp 1 2\n"
         "} img 5 5 closing\n"}});
  ASSERT_TRUE(Load());
  ASSERT_EQ(blocks_.size(), 1u);
  const ScriptBlock& b = blocks_[0];
  // 9 images: bg, three copied by com 0, [o], [i], sid and gid, plus the img text on the closing
  // "}" line, which is still parsed. [d] goes to posImages instead.
  EXPECT_EQ(b.images.size(), 9u);
  EXPECT_EQ(b.messages.size(), 4u);
  // Capacity equal to size shows that each list was sized once, before parsing, from the line
  // counts.
  EXPECT_EQ(b.images.capacity(), b.images.size());
  EXPECT_EQ(b.messages.capacity(), b.messages.size());
  EXPECT_EQ(b.posImages.capacity(), b.posImages.size());
  EXPECT_EQ(b.sounds.capacity(), b.sounds.size());
  EXPECT_EQ(b.effects.capacity(), b.effects.size());
  EXPECT_EQ(b.moves.capacity(), b.moves.size());
  EXPECT_EQ(b.colourChanges.capacity(), b.colourChanges.size());
  EXPECT_EQ(b.groupNames.capacity(), b.groupNames.size());
  EXPECT_EQ(b.sounds.size(), 2u);
  // eff, efp and efc each add one effect; the gtr line goes to the global list, not the block.
  EXPECT_EQ(b.effects.size(), 3u);
  EXPECT_EQ(b.groupNames.size(), 1u);
}

// A script large enough that the loader prepares the heap for it (large
// steps, huge pages, a helper thread faulting memory in) loads exactly as a
// small one does.
TEST_F(LoaderTest, LargeScriptLoadsAsASmallOne) {
  const std::string block =
      "{\n\timg 0 0 bg/background.png\n\tcom 0\n\tsnd voice/v0001.ogg 0 2\n"
      "\tmsg The rain had not stopped since morning, and the station lights flickered.\n"
      "\t[o] 1 2 ch/character.png 300\n}\n";
  const std::string set = "[\n\timg 980 620 ui/auto1.png ui/auto2.png ui/auto3.png -9 0\n]\n";
  // Enough copies of the block to make large.txt just under 3 MiB, large enough that the loader
  // takes its large-script path.
  const std::size_t copies = 3 * 1024 * 1024 / block.size();
  std::string large = set;
  large.reserve(set.size() + copies * block.size());
  for (std::size_t i = 0; i < copies; ++i) large += block;
  // small.txt comes first in scene.txt, so blocks_[0] is the small script's block.
  Pack({{"scene.txt", "small.txt\nlarge.txt\n"}, {"small.txt", set + block}, {"large.txt", large}});
  ASSERT_TRUE(Load());
  ASSERT_EQ(blocks_.size(), copies + 1);
  const ScriptBlock& small = blocks_[0];
  ASSERT_EQ(small.images.size(), 3u);
  // The message is 73 characters, so with 40 a chunk it splits into 40 and 33.
  ASSERT_EQ(small.messages.size(), 2u);
  // Every 997th block is sampled, to spread checks across the whole large file cheaply.
  for (std::size_t i = 1; i < blocks_.size(); i += 997) {
    SCOPED_TRACE(i);
    const ScriptBlock& b = blocks_[i];
    EXPECT_EQ(Skins(b.images), Skins(small.images));
    // images[1] is the set's image copied by com 0 (hover skin and command from its tokens).
    // images[2] is the [o] image with its 300 fade.
    EXPECT_EQ(b.images[1].hoverSkin, L"ui/auto2.png");
    EXPECT_EQ(b.images[1].command, L"-9");
    EXPECT_EQ(b.images[2].fadeTime, 300u);
    ASSERT_EQ(b.messages.size(), small.messages.size());
    EXPECT_EQ(b.messages[1].text, small.messages[1].text);
    ASSERT_EQ(b.sounds.size(), 1u);
    EXPECT_EQ(b.sounds[0].name, L"voice/v0001.ogg");
    // "snd voice/v0001.ogg 0 2" gives loop 0 and channel 2.
    EXPECT_EQ(b.sounds[0].channel, 2);
  }
  EXPECT_EQ(Skins(blocks_.back().images), Skins(small.images));
  EXPECT_EQ(Log(), "<no log>");
}

TEST_F(LoaderTest, BadLineLogsTheLineThenTheFile) {
  // bad.txt's second block holds an eff line with three tokens, which fails. never.txt is listed
  // after it and must not be reached.
  Pack({{"scene.txt", "good.txt\nbad.txt\nnever.txt\n"},
        {"good.txt", "{\n}\n"},
        {"bad.txt", "{\n\tmsg fine\n}\n{\n\teff FF000000 100 7\n}\n"},
        {"never.txt", "{\n}\n"}});
  EXPECT_FALSE(Load());
  // The title stops at the last file that loaded.
  EXPECT_EQ(titles_, std::vector<std::wstring>{L"Now Loading .33%"});
  // Blocks closed before the failure stay.
  EXPECT_EQ(blocks_.size(), 2u);
  const std::string log = Log();
  // The failing line is logged first with its tab and a blank line after it, then the file's name.
  const std::string first = "2026/11/02 Line: \teff FF000000 100 7\r\n\r\n2026/11/02 File: bad.txt\r\n";
  ASSERT_EQ(log.substr(0, first.size()), first);
  const std::string rest = log.substr(first.size());
  ASSERT_GE(rest.size(), 2u);
  EXPECT_EQ(rest.substr(rest.size() - 2), "\r\n");
  // Whatever follows the two entries is a single line ending in CR LF.
  EXPECT_EQ(rest.find("\r\n"), rest.size() - 2) << "the exception's text is one line: " << rest;
}

TEST_F(LoaderTest, ComNamingAMissingSetFailsTheLoad) {
  // com 1 names a set that does not exist (only set 0 does), which fails like any out-of-range
  // line.
  Pack({{"scene.txt", "s.txt\n"}, {"s.txt", "[\n\timg 0 0 a\n]\n{\n\tcom 1\n}\n"}});
  EXPECT_FALSE(Load());
  const std::string log = Log();
  EXPECT_EQ(log.rfind("2026/11/02 Line: \tcom 1\r\n\r\n2026/11/02 File: s.txt\r\n", 0), 0u) << log;
}

// Loads that fail or succeed without a failing line; `logged` says whether
// the load leaves a line in the log.
struct LoadCase {
  const char* what;
  std::map<std::string, std::string> files;
  bool result;
  std::size_t blocks;
  std::size_t sets;
  // Whether the log file exists after the load; Log() returns "<no log>" when it does not.
  bool logged;
};

TEST_F(LoaderTest, FileStructure) {
  // Each case packs its own files; result, blocks, sets and logged give the expected load result,
  // the number of blocks and sets kept, and whether the log exists afterwards.
  const LoadCase cases[] = {
      {"a second { inside an open block", {{"scene.txt", "s.txt\n"}, {"s.txt", "{\n\tmsg a\n{\n}\n"}}, false, 0, 0,
       false},
      {"a second [ inside an open set", {{"scene.txt", "s.txt\n"}, {"s.txt", "{\n}\n[\n\tmsg a\n[\n]\n"}}, false, 0,
       0, false},
      {"the line after an opener is its first line, even an opener",
       {{"scene.txt", "s.txt\n"}, {"s.txt", "[\n[\n]\n{\n{\n}\n"}}, true, 1, 1, false},
      {"a missing scene file", {{"scene.txt", "s.txt\nnone.txt\n"}, {"s.txt", "{\n}\n"}}, false, 1, 0, false},
      {"a missing scene list", {{"s.txt", "{\n}\n"}}, false, 0, 0, false},
      {"an empty scene list", {{"scene.txt", ":nothing\n"}}, false, 0, 0, true},
      {"only an unclosed block", {{"scene.txt", "s.txt\n"}, {"s.txt", "{\n\tmsg hi\n"}}, false, 0, 0, true},
      {"a header on the last line", {{"scene.txt", "s.txt\n"}, {"s.txt", "{\n}\n{1 0\n"}}, true, 1, 0, false},
      {"a set opener on the last line", {{"scene.txt", "s.txt\n"}, {"s.txt", "{\n}\n[\n"}}, true, 1, 0, false},
      {"an empty set still takes a number",
       {{"scene.txt", "s.txt\n"}, {"s.txt", "[\n]\n[\n\timg 0 0 a\n]\n{\n\tcom 1\n}\n"}}, true, 1, 2, false},
      {"a set whose first line closes it", {{"scene.txt", "s.txt\n"}, {"s.txt", "[\n]img 0 0 a\n{\n}\n"}}, true, 1, 1,
       false},
      {"lines outside blocks and sets are not parsed",
       {{"scene.txt", "s.txt\n"}, {"s.txt", "\teff 1 2 3 4\n{\n}\n\timg 0 0 a 1 2 3 4 5 6 7 8 9 10\n"}}, true, 1, 0,
       false},
  };
  for (const LoadCase& c : cases) {
    SCOPED_TRACE(c.what);
    // The pac, the lists and the log folder are reset so that each case sees only its own load and
    // its own log.
    pac_ = CPac();
    blocks_.clear();
    sets_.clear();
    std::filesystem::remove_all(home_.path() / "LoaderLog");
    Pack(c.files);
    EXPECT_EQ(Load(), c.result);
    EXPECT_EQ(blocks_.size(), c.blocks);
    EXPECT_EQ(sets_.size(), c.sets);
    EXPECT_EQ(Log() != "<no log>", c.logged) << Log();
  }
}

TEST_F(LoaderTest, SetClosedByItsFirstLineKeepsThatLinesImage) {
  // The closing "]" shares its line with an img, which still enters the set; com 0 then copies it
  // into the block.
  Pack({{"scene.txt", "s.txt\n"}, {"s.txt", "[\n]img 3 4 a.png\n{\n\tcom 0\n}\n"}});
  ASSERT_TRUE(Load());
  ASSERT_EQ(sets_.size(), 1u);
  EXPECT_EQ(Skins(sets_[0]), std::vector<std::wstring>{L"a.png"});
  EXPECT_EQ(Skins(blocks_[0].images), std::vector<std::wstring>{L"a.png"});
}

// ReadBlockHeader fills next, transition, rightClickBack, backTarget, altNext, label and stopSkip
// from the tokens after "{". Tokens past the seventh are ignored. An exact "-1" leaves a field
// unset, while " -1" (after a double blank) is a value. transition reads false only for 0, as "{a
// 0" shows, and rightClickBack and stopSkip read true for 1.
TEST(BlockHeaderTest, TokensFillTheHeaderFields) {
  struct {
    const wchar_t* line;
    const wchar_t* next;
    bool transition;
    bool rightClickBack;
    const wchar_t* backTarget;
    const wchar_t* altNext;
    const wchar_t* label;
    bool stopSkip;
  } cases[] = {
      {L"{\n", L"", true, false, L"", L"", L"", false},
      {L"{12 1 0 -1 -1 opening 0\n", L"12", true, false, L"", L"", L"opening", false},
      {L"{-4 0 1 7 8 end 1 more tokens\n", L"-4", false, true, L"7", L"8", L"end", true},
      {L"{ -1\n", L"-1", true, false, L"", L"", L"", false},
      {L"{-1 \n", L"", true, false, L"", L"", L"", false},
      {L"{x 5 yes -1 -1 -1 -1\n", L"x", true, false, L"", L"", L"", false},
      {L"{a  0\n", L"a", false, false, L"", L"", L"", false},  // " 0" still reads as 0
      {L"{-1 -1 -1 -1 -1 -1 -1\n", L"", true, false, L"", L"", L"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(plat::WideToUtf8(c.line));
    ScriptBlock b;
    // The header line is passed whole, with its "{" and its line break.
    ReadBlockHeader(b, c.line);
    EXPECT_EQ(b.next, c.next);
    EXPECT_EQ(b.transition, c.transition);
    EXPECT_EQ(b.rightClickBack, c.rightClickBack);
    EXPECT_EQ(b.backTarget, c.backTarget);
    EXPECT_EQ(b.altNext, c.altNext);
    EXPECT_EQ(b.label, c.label);
    EXPECT_EQ(b.stopSkip, c.stopSkip);
  }
}

}  // namespace
