// Save slots on the real scene: the file's bytes, its caption sprite, the
// atomic replace, the load with its checks, its window titles and its jump.
#include <filesystem>
#include <fstream>

#include "BacklogFixture.h"
#include "SaveFile.h"
#include "UserFiles.h"

namespace {

using backlogtest::BacklogFixture;
using backlogtest::Block;

namespace fs = std::filesystem;

// A fixed local time for every caption in these tests: tm_year counts from 1900 and tm_mon from 0,
// so 2012 - 1900 and 9 give the "09:05 2012/10/21" prefix the captions below expect.
std::tm Oct21At0905() {
  std::tm t{};
  t.tm_year = 2012 - 1900;
  t.tm_mon = 9;
  t.tm_mday = 21;
  t.tm_hour = 9;
  t.tm_min = 5;
  return t;
}

// Blocks 0..4 of text, block 5 the diary with save and load buttons for
// slot 1, block 6 without text.
std::string DiaryStory() {
  std::string s;
  for (int i = 0; i < 5; ++i) s += Block(i, {"line " + std::to_string(i)});
  // The tests press the button at (100, 200), which has command -14 and slot text 1, to save. They
  // press the one at (100, 300), which has command -15, to load.
  s += "{-2 1 0 -1 -1 b5 0\n"
       "\timg 100 200 btn_auto1.png btn_auto2.png btn_auto3.png -14 0 1\n"
       "\timg 100 300 btn_skip1.png btn_skip2.png btn_skip3.png -15 0 1\n"
       "\tmsg diary\n}\n";
  s += "{-1 1 0 -1 -1 b6 0\n\timg 0 0 bg01.png\n}\n";
  return s;
}

class SaveSlots : public BacklogFixture {
 protected:
  // Every slot file from an earlier run is removed before each test, so a load or a golden
  // comparison only ever sees bytes this test wrote. The error code keeps a missing folder from
  // throwing.
  void SetUp() override {
    BacklogFixture::SetUp();
    plat::SetTestLocalTime(Oct21At0905());
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(Folder(), ec)) {
      if (entry.path().filename().string().find("Save") != std::string::npos) fs::remove(entry.path(), ec);
    }
  }
  // The clock, the write-fault hook and the window-text hook are all reset here, even when a test
  // failed before resetting them itself, so none of them carries into the next test.
  void TearDown() override {
    plat::SetTestLocalTime(std::nullopt);
    SetAtomicWriteFaultForTest(nullptr);
    plat::SetWindowTextHook(nullptr);
    BacklogFixture::TearDown();
  }
  static fs::path Folder() {
    const char* home = std::getenv("XDG_DATA_HOME");
    return fs::path(home ? home : "") / "OrvoEngine";
  }
  // The slot text goes into the file name as written, so "01" and "1" name two different files.
  static fs::path SlotFile(const std::string& slot) { return Folder() / ("OrvoTitleTestSave" + slot + ".dat"); }
  static std::vector<std::uint8_t> Read(const fs::path& p) {
    const std::string s = TempDir::ReadFile(p);
    return {s.begin(), s.end()};
  }
  static void Write(const fs::path& p, const std::vector<std::uint8_t>& bytes) {
    fs::create_directories(p.parent_path());
    std::ofstream f(p, std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  // The expected bytes come from the same encoder and caption composer the game uses, at the fixed
  // clock. `length` is the caption's size in UTF-16 units.
  static std::vector<std::uint8_t> Expected(std::int32_t block, const std::vector<std::int32_t>& logged,
                                            const std::wstring& text, std::uint32_t length) {
    return backlog::EncodeSaveFile(block, logged, backlog::ComposeCaption(Oct21At0905(), text, length));
  }
  // Counting newlines lets a test check that a failure added exactly one log line.
  std::size_t LogLines() {
    const std::string log = Log();
    return static_cast<std::size_t>(std::count(log.begin(), log.end(), '\n'));
  }
  // The backlog is flattened to the block of every jump icon, page by page, in order.
  std::vector<std::int32_t> BacklogBlocks() {
    std::vector<std::int32_t> out;
    for (const BacklogPage& p : title->backlog.pages)
      out.insert(out.end(), p.jumpIconBlock.begin(), p.jumpIconBlock.end());
    return out;
  }
  // Presses the button at (x, y) and lets its command run.
  void Press(int x, int y) {
    Click(x, y);
    Settle();
  }
};

TEST_F(SaveSlots, GoldenFiles) {
  {
    SCOPED_TRACE("at the start: nothing logged, no text yet");
    ASSERT_TRUE(StartPassed(DiaryStory(), 0));
    title->SaveToSlot(L"1", FloatPoint{100, 200});
    // At the start the file names block 0, no logged blocks and an empty text, padded to the same
    // 33 units as every other caption here.
    EXPECT_EQ(Read(SlotFile("1")), Expected(0, {}, L"", 24 + 9));
    // This is 12 bytes for the block, count and length fields with an empty list, plus 2 bytes for
    // each of the 33 caption units: 78 in all.
    EXPECT_EQ(Read(SlotFile("1")).size(), 12u + 2u * 33u);
  }
  {
    SCOPED_TRACE("three blocks passed");
    ASSERT_TRUE(StartPassed(DiaryStory(), 3));
    title->SaveToSlot(L"1", FloatPoint{100, 200});
    // With three blocks passed, the file names block 2, the logged list 0..2, and a caption taken
    // from block 2's line.
    EXPECT_EQ(Read(SlotFile("1")), Expected(2, {0, 1, 2}, L"line 2", 33));
  }
  {
    SCOPED_TRACE("20 characters per line: 11 characters of a long text");
    auto config = Config(100);
    config[titletest::kCharsPerLine] = "20";
    ASSERT_TRUE(StartBuilt(Block(0, {"A long line of story text"}) + Block(1, {"x"}), config));
    title->AdvanceToNextBlock(FloatPoint{});
    title->SaveToSlot(L"1", FloatPoint{100, 200});
    const std::vector<std::uint8_t> bytes = Read(SlotFile("1"));
    // This is the 12-byte header, one 4-byte logged entry, and 29 units. Those units are the
    // 17-character timestamp and space, 11 characters of text, and one zero unit.
    ASSERT_EQ(bytes.size(), 12u + 4u + 2u * 29u);
    const std::string caption(bytes.begin() + 16, bytes.end());
    std::string narrow;
    // Only the low byte of each unit is kept, which is enough for this ASCII text, and the zero
    // unit shows as '.'.
    for (std::size_t i = 0; i < caption.size(); i += 2) narrow += caption[i] ? caption[i] : '.';
    EXPECT_EQ(narrow, "09:05 2012/10/21 A long line.");
  }
}

TEST_F(SaveSlots, TheSaveButtonWritesAndShowsItsCaptionAndTheStoryStays) {
  ASSERT_TRUE(StartPassed(DiaryStory(), 5));
  ASSERT_EQ(title->saveCaptions.size(), 2u);
  // The click lands inside the save button placed at (100, 200). Saving leaves the scene on block
  // 5 and stores the block before it, 4.
  Press(110, 210);
  EXPECT_EQ(title->currentBlock, 5);
  EXPECT_EQ(title->saveSlot, 1);
  EXPECT_EQ(Read(SlotFile("1")), Expected(4, {0, 1, 2, 3, 4}, L"line 4", 33));
  ASSERT_TRUE(title->saveCaptions[1] && title->saveCaptions[1]->quad);
  CQuad& q = *title->saveCaptions[1]->quad;
  EXPECT_EQ(q.textureName, L"09:05 2012/10/21 line 4");
  // The caption sprite sits 4 pixels right of and below its button: 100 + 4, 200 + 4.
  EXPECT_EQ(q.position[0], 104.0f);
  EXPECT_EQ(q.position[1], 204.0f);
  EXPECT_NE(Texture(q.textureName), nullptr);
  EXPECT_EQ(plat::CurrentCursorId(), static_cast<int>(reinterpret_cast<std::uintptr_t>(IDC_ARROW)));
  // Saved again later: the same sprite takes the new caption in its place.
  CFont* sprite = title->saveCaptions[1].get();
  std::tm later = Oct21At0905();
  later.tm_hour = 21;
  plat::SetTestLocalTime(later);
  // At 21:05 a second press reuses the sprite, so only its texture name changes.
  Press(110, 210);
  EXPECT_EQ(title->saveCaptions[1].get(), sprite);
  EXPECT_EQ(q.textureName, L"21:05 2012/10/21 line 4");
  EXPECT_EQ(q.position[0], 104.0f);
  // A fresh build of the block reads the caption back from the file.
  title->pendingJump = 5;
  title->AdvanceToNextBlock(FloatPoint{});
  ASSERT_TRUE(title->saveCaptions[1] && title->saveCaptions[1]->quad);
  EXPECT_EQ(title->saveCaptions[1]->quad->textureName, L"21:05 2012/10/21 line 4");
}

TEST_F(SaveSlots, SlotTextsNameFilesAndNumbersNameCaptions) {
  ASSERT_TRUE(StartPassed(DiaryStory(), 5));
  title->SaveToSlot(L"01", FloatPoint{100, 200});
  title->SaveToSlot(L"1", FloatPoint{100, 240});
  EXPECT_TRUE(fs::exists(SlotFile("01")));
  EXPECT_TRUE(fs::exists(SlotFile("1")));
  // "01" and "1" both number slot 1, so the later save at y 240 moved entry 1's caption to 244.
  EXPECT_EQ(title->saveCaptions[1]->quad->position[1], 244.0f);
  // A slot that is no number uses caption entry 0, as the block build does:
  // it never takes over another slot's caption.
  title->saveCaptions[0].reset();
  title->SaveToSlot(L"extra", FloatPoint{300, 400});
  EXPECT_TRUE(fs::exists(SlotFile("extra")));
  EXPECT_EQ(title->saveSlot, 0);
  ASSERT_TRUE(title->saveCaptions[0]);
  EXPECT_EQ(title->saveCaptions[0]->quad->position[0], 304.0f);
  EXPECT_EQ(title->saveCaptions[1]->quad->position[1], 244.0f);
  // A slot text that would leave the per-user folder writes nothing.
  const std::size_t lines = LogLines();
  // A slot text with path parts writes no file, adds one log line, and also makes a load fail.
  title->SaveToSlot(L"/../../escape", FloatPoint{});
  EXPECT_FALSE(fs::exists(Folder().parent_path().parent_path() / "escape.dat"));
  EXPECT_EQ(LogLines(), lines + 1);
  EXPECT_FALSE(title->LoadFromSlot(L"/../../escape"));
}

TEST_F(SaveSlots, AFailedWriteKeepsTheOldSaveAndItsCaption) {
  ASSERT_TRUE(StartPassed(DiaryStory(), 5));
  Press(110, 210);
  const std::vector<std::uint8_t> before = Read(SlotFile("1"));
  ASSERT_FALSE(before.empty());
  const std::wstring caption = title->saveCaptions[1]->quad->textureName;
  title->pendingJump = 1;
  title->AdvanceToNextBlock(FloatPoint{});
  title->pendingJump = 5;
  title->AdvanceToNextBlock(FloatPoint{});
  std::tm later = Oct21At0905();
  later.tm_min = 6;
  plat::SetTestLocalTime(later);
  const std::size_t lines = LogLines();
  // Only the write step of the atomic replace fails. The old file, the absence of a ".tmp" file,
  // and the caption are checked afterwards.
  SetAtomicWriteFaultForTest([](AtomicWriteStep s) { return s == AtomicWriteStep::kWrite; });
  Press(110, 210);
  SetAtomicWriteFaultForTest(nullptr);
  EXPECT_EQ(Read(SlotFile("1")), before) << "the old save is kept byte for byte";
  EXPECT_FALSE(fs::exists(fs::path(SlotFile("1").string() + ".tmp")));
  EXPECT_EQ(title->saveCaptions[1]->quad->textureName, caption);
  EXPECT_EQ(LogLines(), lines + 1);
  EXPECT_NE(Log().find("Could not write"), std::string::npos);
  // The next save that can write replaces it.
  Press(110, 210);
  EXPECT_NE(Read(SlotFile("1")), before);
  // With the fault gone and the clock at 09:06, the replacement goes through and the caption
  // follows it.
  EXPECT_EQ(title->saveCaptions[1]->quad->textureName, L"09:06 2012/10/21 line 1");
}

TEST_F(SaveSlots, SaveThenLoadRestoresThePositionAndTheBacklog) {
  ASSERT_TRUE(StartPassed(DiaryStory(), 5));
  Press(110, 210);  // block 4, logged 0..4
  // Elsewhere in the story, with a replay running, back at the diary.
  title->pendingJump = 0;
  title->AdvanceToNextBlock(FloatPoint{});
  title->AdvanceToNextBlock(FloatPoint{});
  title->pendingJump = 5;
  title->AdvanceToNextBlock(FloatPoint{});
  title->replayEndBlock = 3;
  title->replayReturnBlock = 0;
  ASSERT_EQ(BacklogBlocks(), (std::vector<std::int32_t>{0, 1, 2, 3, 4, 5}));
  // The load button restores block 4 as the current block and block 5 as the previous one. The
  // list becomes the saved 0..4, with the diary logged when it is left.
  Press(110, 310);
  EXPECT_EQ(title->currentBlock, 4) << "the saved block";
  EXPECT_EQ(title->previousBlock, 5);
  EXPECT_EQ(title->replayEndBlock, -1);
  // The saved list, then the diary, left the ordinary way.
  EXPECT_EQ(title->loggedBlocks, (std::vector<std::int32_t>{0, 1, 2, 3, 4, 5}));
  EXPECT_EQ(BacklogBlocks(), (std::vector<std::int32_t>{0, 1, 2, 3, 4, 5}));
  EXPECT_EQ(title->backlog.view.viewedBacklogPage, title->backlog.newestPage);
  EXPECT_EQ(plat::WindowTitle(GetGame().hwnd), plat::WideToUtf8(GetGameId()));
}

TEST_F(SaveSlots, TheLoadTitlesCountTheEntriesAndSkipWhatIsNoTextBlock) {
  ASSERT_TRUE(StartPassed(DiaryStory(), 5));
  // Of the saved entries, 6 has no text, and -1 and 99 name no block. Only 0 and 3 stay.
  Write(SlotFile("1"), Expected(2, {0, 6, -1, 99, 3}, L"x", 33));
  std::vector<std::string> titles;
  plat::SetWindowTextHook([&titles](HWND, const std::wstring& t) { titles.push_back(plat::WideToUtf8(t)); });
  ASSERT_TRUE(title->LoadFromSlot(L"1"));
  plat::SetWindowTextHook(nullptr);
  // One title is set before the entries, then one after each of the five entries, each a step of
  // 20%. The last title restores the game id.
  EXPECT_EQ(titles, (std::vector<std::string>{"Now Loading .", "Now Loading .20%", "Now Loading .40%",
                                              "Now Loading .60%", "Now Loading .80%", "Now Loading .100%",
                                              plat::WideToUtf8(GetGameId())}));
  EXPECT_EQ(title->loggedBlocks, (std::vector<std::int32_t>{0, 3}));
  EXPECT_EQ(BacklogBlocks(), (std::vector<std::int32_t>{0, 3}));
  EXPECT_EQ(title->pendingJump, 2);
  // Loading only records the jump in pendingJump; the caller performs the jump.
  EXPECT_EQ(title->currentBlock, 5) << "the jump is the caller's";
}

TEST_F(SaveSlots, LoadRejectionsChangeNothing) {
  // le32 writes a value as four little-endian bytes. cat joins the parts into the block, count,
  // entries, length and caption layout.
  auto le32 = [](std::uint32_t v) {
    return std::vector<std::uint8_t>{static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                                     static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)};
  };
  auto cat = [](std::initializer_list<std::vector<std::uint8_t>> parts) {
    std::vector<std::uint8_t> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
  };
  struct Case {
    const char* what;
    bool present;
    std::vector<std::uint8_t> bytes;
  };
  // The rejected files are: none at all; one shorter than a header; block 7, one past the diary
  // story's last block; block -1; a count far past the file's end; and a count of 3 with only two
  // entries.
  const Case cases[] = {
      {"missing", false, {}},
      {"7 bytes", true, {1, 0, 0, 0, 0, 0, 0}},
      {"block = count", true, cat({le32(7), le32(0), le32(1), {0, 0}})},
      {"block = -1", true, cat({le32(0xFFFFFFFFu), le32(0), le32(1), {0, 0}})},
      {"huge n", true, cat({le32(1), le32(0x7FFFFFFFu), le32(1), {0, 0}})},
      {"truncated list", true, cat({le32(1), le32(3), le32(0), le32(1)})},
  };
  ASSERT_TRUE(StartPassed(DiaryStory(), 5));
  const std::vector<std::int32_t> logged = title->loggedBlocks;
  const std::string windowTitle = plat::WindowTitle(GetGame().hwnd);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::error_code ec;
    // The file is removed first so the "missing" case really has none, and no case sees the bytes
    // of the previous one.
    fs::remove(SlotFile("1"), ec);
    if (c.present) Write(SlotFile("1"), c.bytes);
    Press(110, 310);
    EXPECT_EQ(title->currentBlock, 5);
    EXPECT_EQ(title->pendingJump, -1);
    EXPECT_EQ(title->loggedBlocks, logged);
    EXPECT_EQ(BacklogBlocks(), logged);
    EXPECT_EQ(plat::WindowTitle(GetGame().hwnd), windowTitle);
  }
}

}  // namespace
