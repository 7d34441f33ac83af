// The settings file and the read-block file through the game scene: what a
// confirmed quit writes, what the next start reads back, and what a damaged
// or hostile file cannot do.
#include <bit>
#include <cmath>
#include <limits>

#include "SettingsFiles.h"
#include "TitleFixture.h"
#include "UserFiles.h"

namespace {

using titletest::TitleFixture;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Block 0 (the start) and three more; block 2 has no text.
const char* const kScript =
    "{-1 1 0 -1 -1 start 0\n\tmsg First block text here\n}\n"
    "{-1 1 0 -1 -1 b1 0\n\tmsg Hi\n\tmsg \xE3\x81\x82\xE3\x81\x84\n}\n"
    "{-1 1 0 -1 -1 b2 0\n}\n"
    "{-1 1 0 -1 -1 b3 0\n\tmsg Last\n}\n";

std::vector<std::uint8_t> FileBytes(const std::filesystem::path& p) {
  const std::string s = TempDir::ReadFile(p);
  return {s.begin(), s.end()};
}

void WriteBytes(const std::filesystem::path& p, const std::vector<std::uint8_t>& bytes) {
  std::filesystem::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void Put(std::vector<std::uint8_t>& out, std::int32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> (8 * i)));
}

class SettingsFiles : public TitleFixture {
 protected:
  void TearDown() override {
    SetAtomicWriteFaultForTest(nullptr);
    // A restored size must not outlive the test: the window is shared.
    if (ClientWidth != titletest::kWidth || ClientHeight != titletest::kHeight) {
      GetGame().ResizeWindow(titletest::kWidth, titletest::kHeight);
    }
    ClientWidth = titletest::kWidth;
    ClientHeight = titletest::kHeight;
    TitleFixture::TearDown();
  }
  static void AddEntry(CTitle& t, std::int32_t block) {
    auto e = std::make_unique<PlayListEntry>();
    e->block = block;
    t.optionsPanel.playList.push_back(std::move(e));
  }
  static std::vector<std::int32_t> ListBlocks(const CTitle& t) {
    std::vector<std::int32_t> out;
    for (const auto& e : t.optionsPanel.playList) out.push_back(e->block);
    return out;
  }
};

// Every word of the file a first run writes on Yes, little-endian.
TEST_F(SettingsFiles, DefaultsWriteTheGoldenFiles) {
  ASSERT_TRUE(Start(kScript));
  title->WriteSettingsFiles();
  const std::uint32_t golden[64] = {
      // Volumes, text delay (100 / 2), auto wait (3000 / 2), the two bools,
      // the window's opacity, five unplaced knobs, the window offsets.
      0x3F800000, 0x3F800000, 0x3F800000, 50, 1500, 0, 0x3F800000, 0xBF800000, 0xBF800000, 0xBF800000, 0xBF800000,
      0xBF800000, 0, 0, 0, 0,
      // Effects: device 0, the I3DL2 default preset.
      0, 0x42C80000, 0xFFFFD8F0, 0, 0, 0x3F800000, 0x3F000000, 0xFFFFD8F0, 0x3CA3D70A, 0xFFFFD8F0, 0x3D23D70A,
      0x42C80000, 0x42C80000, 0x459C4000,
      // Listener and emitter at the origin, a silent echo.
      0, 0, 0, 0, 0, 0, 0, 0x3F000000, 0x43FA0000,
      // The flat equaliser.
      0x42C80000, 0x3F800000, 0x3F800000, 0x44480000, 0x3F800000, 0x3F800000, 0x44FA0000, 0x3F800000, 0x3F800000,
      0x461C4000, 0x3F800000, 0x3F800000,
      // Limiter 6 / 1000, reverb diffusion 0, room size 1.
      6, 1000, 0, 0x3F800000,
      // Contrast, saturation, no added colour, the 800 x 600 window, Mod R G B.
      0x3F800000, 0x3F800000, 0, 800, 600, 0x3F800000, 0x3F800000, 0x3F800000,
      // An empty play list.
      0};
  std::vector<std::uint8_t> expected;
  for (std::uint32_t w : golden) Put(expected, static_cast<std::int32_t>(w));
  EXPECT_EQ(FileBytes(SettingsFile()), expected);
  EXPECT_EQ(FileBytes(UnlockedFile()), (std::vector<std::uint8_t>{0, 0, 0, 0}));
}

TEST_F(SettingsFiles, EverySettingSurvivesARestart) {
  const int fullWidth = GetSystemMetrics(SM_CXFULLSCREEN);
  const int fullHeight = GetSystemMetrics(SM_CYFULLSCREEN);
  ASSERT_GE(fullWidth, 700);
  ASSERT_GE(fullHeight, 520);
  ASSERT_TRUE(Start(kScript));
  CTitle& t = *title;
  t.channelVolume[0] = 0.5f;
  t.channelVolume[1] = 0.25f;
  t.channelVolume[2] = 3.0f;
  t.textDelay = 7;
  t.autoWait = 2222;
  t.modes.noFadeMode = true;
  t.modes.skipUnread = true;
  t.messageWindow.windowOpacity = 0.5f;
  t.blockSliders.volumeKnobX[0] = 300.0f;
  t.blockSliders.volumeKnobX[1] = 301.0f;
  t.blockSliders.volumeKnobX[2] = 302.0f;
  t.blockSliders.textDelayKnobX = 303.0f;
  t.blockSliders.autoWaitKnobX = 304.0f;
  t.messageWindow.windowOffset = FloatPoint{-16.0f, -32.0f};
  t.messageWindow.windowOffsetLive = FloatPoint{-16.0f, -48.0f};
  OptionsPanel& p = t.optionsPanel;
  p.effects.echo = {0.5f, 0.25f, 1000.0f};
  p.effects.eq.Gain2 = 4.0f;
  p.effects.limiter = {10, 900};
  p.effects.fxReverb = {0.5f, 0.5f};
  p.effects.listenerPosition = {1.0f, 2.0f, -3.0f};
  p.effects.i3dl2Reverb.Room = -500;
  p.contrast = 1.25f;
  p.saturation = 0.75f;
  p.addColour = 0x001F0A03u;
  p.display.c28[0] = 0.9f;
  p.display.c28[1] = 1.05f;
  p.display.c28[2] = 1.1f;
  AddEntry(t, 1);
  AddEntry(t, 2);
  AddEntry(t, 1);
  t.unlockedBlocks = {0, 2, 3};
  ClientWidth = 720;
  ClientHeight = 520;
  const AudioEffectParams effects = p.effects;
  t.WriteSettingsFiles();
  ClientWidth = titletest::kWidth;
  ClientHeight = titletest::kHeight;

  // The scene of the first run is gone with this start.
  ASSERT_TRUE(Start(kScript));
  const CTitle& r = *title;
  const float volumes[3] = {0.5f, 0.25f, 3.0f};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(r.channelVolume[i], volumes[i]);
    EXPECT_EQ(r.blockSliders.volumeKnobX[i], 300.0f + static_cast<float>(i));
  }
  EXPECT_EQ(r.textDelay, 7u);
  EXPECT_EQ(r.autoWait, 2222u);
  EXPECT_TRUE(r.modes.noFadeMode);
  EXPECT_TRUE(r.modes.skipUnread);
  EXPECT_EQ(r.messageWindow.windowOpacity, 0.5f);
  EXPECT_EQ(r.blockSliders.textDelayKnobX, 303.0f);
  EXPECT_EQ(r.blockSliders.autoWaitKnobX, 304.0f);
  EXPECT_EQ(r.messageWindow.windowOffset.x, -16.0f);
  EXPECT_EQ(r.messageWindow.windowOffset.y, -32.0f);
  EXPECT_EQ(r.messageWindow.windowOffsetLive.y, -48.0f);
  const OptionsPanel& q = r.optionsPanel;
  EXPECT_TRUE(q.effects == effects);
  EXPECT_EQ(q.contrast, 1.25f);
  EXPECT_EQ(q.saturation, 0.75f);
  EXPECT_EQ(q.addColour, 0x001F0A03u);
  DisplayParams display;
  display.c28[0] = 0.9f;
  display.c28[1] = 1.05f;
  display.c28[2] = 1.1f;
  EXPECT_TRUE(q.display == display);
  EXPECT_EQ(ClientWidth, 720);
  EXPECT_EQ(ClientHeight, 520);
  EXPECT_EQ(q.windowWidth, 720);
  EXPECT_EQ(q.windowHeight, 520);
  EXPECT_EQ(GetGame().device.presentParams.BackBufferWidth, 720u);
  EXPECT_EQ(GetGame().device.presentParams.BackBufferHeight, 520u);
  EXPECT_EQ(r.unlockedBlocks, (UnlockedBlocks{0, 2, 3}));
  // The play list with labels from each block's text (block 2 has none).
  EXPECT_EQ(ListBlocks(r), (std::vector<std::int32_t>{1, 2, 1}));
  EXPECT_EQ(q.lastAddedBlock, 1);
  ASSERT_EQ(q.playList.size(), 3u);
  ASSERT_TRUE(q.playList[0]->label.quad);
  EXPECT_EQ(plat::WideToUtf8(q.playList[0]->label.quad->textureName), "Hi\xE3\x81\x82\xE3\x81\x84" "edit");
  EXPECT_EQ(q.playList[0]->label.quad->diffuse[0], 0xAA000000u);
  EXPECT_EQ(plat::WideToUtf8(q.playList[1]->label.quad->textureName), "edit");
  EXPECT_EQ(plat::WideToUtf8(q.playList[2]->background.textureName), "Default\\color.dds");
  EXPECT_EQ(q.playList[2]->background.diffuse[3], 0xAAFFFFFFu);
  // Written again unchanged, the file is the same.
  const std::vector<std::uint8_t> first = FileBytes(SettingsFile());
  title->WriteSettingsFiles();
  EXPECT_EQ(FileBytes(SettingsFile()), first);
}

TEST_F(SettingsFiles, ALabelTakesTheFirstNineUnitsOfTheJoinedText) {
  SettingsRecord r = DefaultSettingsRecord(100, 3000, 800, 600);
  WriteBytes(SettingsFile(), EncodeSettingsFile(r, {0}));
  ASSERT_TRUE(Start(kScript));
  ASSERT_EQ(title->optionsPanel.playList.size(), 1u);
  EXPECT_EQ(plat::WideToUtf8(title->optionsPanel.playList[0]->label.quad->textureName), "First blo" "edit");
}

// A short record applies nothing, a play list reads as far as the file goes
// and skips blocks the script does not have.
TEST_F(SettingsFiles, DamagedFilesApplyWhatTheyHold) {
  SettingsRecord stored = DefaultSettingsRecord(100, 3000, 800, 600);
  stored.textDelay = 9;
  const SettingsRecordBytes head = EncodeSettingsRecord(stored);
  struct Case {
    const char* name;
    std::size_t recordBytes;
    std::vector<std::int32_t> tail;
    bool applied;
    std::vector<std::int32_t> list;
    std::int32_t lastAdded;
  };
  const Case cases[] = {
      {"251 bytes", 251, {}, false, {}, -1},
      {"252 bytes", 252, {}, true, {}, -1},
      {"count 5 with 3 values", 252, {5, 3, 0, 2}, true, {3, 0, 2}, 2},
      {"blocks the script lacks", 252, {4, 1, 4, -1, 99}, true, {1}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::uint8_t> bytes(head.begin(), head.begin() + static_cast<std::ptrdiff_t>(c.recordBytes));
    for (std::int32_t v : c.tail) Put(bytes, v);
    WriteBytes(SettingsFile(), bytes);
    ASSERT_TRUE(Start(kScript));
    EXPECT_EQ(title->textDelay, c.applied ? 9u : 50u);
    EXPECT_EQ(ListBlocks(*title), c.list);
    EXPECT_EQ(title->optionsPanel.lastAddedBlock, c.lastAdded);
  }
}

TEST_F(SettingsFiles, ReadBlocksAreRestoredOnce) {
  std::vector<std::uint8_t> bytes;
  for (std::int32_t v : {5, 3, -1, 3, 1}) Put(bytes, v);
  WriteBytes(UnlockedFile(), bytes);
  ASSERT_TRUE(Start(kScript));
  EXPECT_EQ(title->unlockedBlocks, (UnlockedBlocks{1, 3}));
}

// Values that would break every later start are replaced: the window keeps
// its size, so the scale never divides by zero.
TEST_F(SettingsFiles, PoisonValuesDoNotReachTheScene) {
  struct Case {
    const char* name;
    std::int32_t width, height;
  };
  const Case cases[] = {{"size 0", 0, 0}, {"size -1", -1, -1}, {"size 10^6", 1000000, 1000000},
                        {"width 0 only", 0, 600}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SettingsRecord r = DefaultSettingsRecord(100, 3000, c.width, c.height);
    r.channelVolume[0] = kNaN;
    r.channelVolume[2] = -kNaN;
    r.windowOpacity = std::numeric_limits<float>::infinity();
    r.effects.echo.Delay = 1.0e7f;
    r.effects.echo.WetDryMix = kNaN;
    r.colourMod[0] = kNaN;
    WriteBytes(SettingsFile(), EncodeSettingsFile(r, {}));
    ASSERT_TRUE(Start(kScript));
    EXPECT_EQ(ClientWidth, titletest::kWidth);
    EXPECT_EQ(ClientHeight, titletest::kHeight);
    EXPECT_EQ(title->optionsPanel.windowWidth, titletest::kWidth);
    EXPECT_EQ(title->channelVolume[0], 1.0f);
    EXPECT_EQ(title->channelVolume[2], 1.0f);
    EXPECT_EQ(title->messageWindow.windowOpacity, 1.0f);
    EXPECT_EQ(title->optionsPanel.effects.echo.Delay, 2000.0f);
    EXPECT_EQ(title->optionsPanel.effects.echo.WetDryMix, 0.0f);
    EXPECT_EQ(title->optionsPanel.display.c28[0], 1.0f);
    Frame();
    EXPECT_TRUE(std::isfinite(CTitle::ClientScale().x));
  }
}

// A game lower than the sliders' smallest window: a size whose width alone
// was moved keeps the game's own height and comes back at the next start;
// a height below both is the window's again, the width still kept.
TEST_F(SettingsFiles, AGameLowerThanTheSlidersKeepsItsSize) {
  ASSERT_GE(GetSystemMetrics(SM_CXFULLSCREEN), 720);
  std::vector<std::string> config = titletest::DemoConfig();
  config[titletest::kScreenHeight] = "450";
  struct Case {
    const char* name;
    std::int32_t height;
    std::int32_t wantHeight;
  };
  for (const Case& c : {Case{"the game's height", 450, 450}, Case{"below it", 449, titletest::kHeight}}) {
    SCOPED_TRACE(c.name);
    WriteBytes(SettingsFile(), EncodeSettingsFile(DefaultSettingsRecord(100, 3000, 720, c.height), {}));
    ASSERT_TRUE(Start(kScript, config));
    EXPECT_EQ(ClientWidth, 720);
    EXPECT_EQ(ClientHeight, c.wantHeight);
    EXPECT_EQ(title->optionsPanel.windowWidth, 720);
    EXPECT_EQ(title->optionsPanel.windowHeight, c.wantHeight);
    EXPECT_EQ(GetGame().device.presentParams.BackBufferWidth, 720u);
    EXPECT_EQ(GetGame().device.presentParams.BackBufferHeight, static_cast<UINT>(c.wantHeight));
  }
  ScreenHeight = titletest::kHeight;
}

// A write that fails keeps the files of the last good quit and says so
// once per file.
TEST_F(SettingsFiles, AFailedWriteKeepsTheOldFiles) {
  ASSERT_TRUE(Start(kScript));
  title->WriteSettingsFiles();
  const std::vector<std::uint8_t> settings = FileBytes(SettingsFile());
  const std::vector<std::uint8_t> unlocked = FileBytes(UnlockedFile());
  const std::string logBefore = Log();
  title->textDelay = 3;
  title->unlockedBlocks.insert(2);
  SetAtomicWriteFaultForTest([](AtomicWriteStep s) { return s == AtomicWriteStep::kWrite; });
  title->WriteSettingsFiles();
  EXPECT_EQ(FileBytes(SettingsFile()), settings);
  EXPECT_EQ(FileBytes(UnlockedFile()), unlocked);
  const std::string added = Log().substr(logBefore.size());
  EXPECT_EQ(std::count(added.begin(), added.end(), '\n'), 2) << added;
  EXPECT_NE(added.find("Config.dat"), std::string::npos) << added;
  EXPECT_NE(added.find("Unlocked.dat"), std::string::npos) << added;
  // With the disk back, the next quit writes the new values.
  SetAtomicWriteFaultForTest(nullptr);
  title->WriteSettingsFiles();
  EXPECT_NE(FileBytes(SettingsFile()), settings);
  EXPECT_EQ(FileBytes(UnlockedFile()), (std::vector<std::uint8_t>{1, 0, 0, 0, 2, 0, 0, 0}));
}

// In full screen the stored size is the virtual one.
TEST_F(SettingsFiles, FullScreenStoresTheVirtualSize) {
  ASSERT_TRUE(Start(kScript));
  GetGame().device.presentParams.Windowed = FALSE;
  ClientWidth = 1024;
  ClientHeight = 768;
  title->WriteSettingsFiles();
  GetGame().device.presentParams.Windowed = TRUE;
  ClientWidth = titletest::kWidth;
  ClientHeight = titletest::kHeight;
  const std::vector<std::uint8_t> bytes = FileBytes(SettingsFile());
  ASSERT_EQ(bytes.size(), 256u);
  EXPECT_EQ(bytes[232] | bytes[233] << 8, 800);
  EXPECT_EQ(bytes[236] | bytes[237] << 8, 600);
}

}  // namespace
