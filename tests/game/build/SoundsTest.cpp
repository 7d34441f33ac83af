// The block sound channels: what a block build stops, keeps, carries over
// and starts, and what leaving a block after its exit animation unloads.
#include "BuildFixture.h"

namespace {

using buildtest::BuildFixture;
using buildtest::Header;
using buildtest::StartHeader;

using Lines = std::vector<std::string>;

struct ChannelCase {
  const char* label;
  // Sound lines of blocks 1, 2, ...; the story starts in an empty block 0
  // and visits them in order. Only the last visit is recorded.
  std::vector<std::string> blocks;
  Lines expected;
};
void PrintTo(const ChannelCase& c, std::ostream* os) { *os << c.label; }

class SoundChannels : public BuildFixture, public ::testing::WithParamInterface<ChannelCase> {};

TEST_P(SoundChannels, TheBuildIssuesTheseCommands) {
  const ChannelCase& c = GetParam();
  std::string script = StartHeader() + "}\n";
  for (const std::string& sounds : c.blocks) script += Header() + sounds + "}\n";
  ASSERT_TRUE(Start(script));
  title->channelVolume[0] = 0.25f;
  title->channelVolume[1] = 0.5f;
  title->channelVolume[2] = 0.75f;
  for (std::size_t i = 1; i < c.blocks.size(); ++i) Go(static_cast<std::int32_t>(i));
  RecordSounds();
  Go(static_cast<std::int32_t>(c.blocks.size()));
  EXPECT_EQ(Sounds(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SoundChannels,
    ::testing::Values(
        ChannelCase{"NewSoundPlaysAtItsChannelVolume",
                    {"\tsnd bgm01.xwma\n"},
                    {"LoadSoundFile bgm01.xwma loop", "SetSoundVolume bgm01.xwma 0.25", "StartSound bgm01.xwma"}},
        // Loaded already, the sound goes on without a break.
        ChannelCase{"SameSoundOnChannel0GoesOn",
                    {"\tsnd bgm01.xwma\n", "\tsnd bgm01.xwma\n"},
                    {"LoadSoundFile bgm01.xwma loop", "SetSoundVolume bgm01.xwma 0.25", "StartSound bgm01.xwma"}},
        ChannelCase{"DifferentSoundUnloadsTheOldFirst",
                    {"\tsnd bgm01.xwma\n", "\tsnd bgm02.xwma\n"},
                    {"UnloadSound bgm01.xwma", "LoadSoundFile bgm02.xwma loop", "SetSoundVolume bgm02.xwma 0.25",
                     "StartSound bgm02.xwma"}},
        ChannelCase{"ChannelWithoutRecordFallsSilent",
                    {"\tsnd bgm01.xwma\n\tsnd bgm02.xwma 1 1\n\tsnd voice01.xwma 0 2\n", "\tsnd bgm01.xwma\n"},
                    {"UnloadSound bgm02.xwma", "UnloadSound voice01.xwma", "LoadSoundFile bgm01.xwma loop",
                     "SetSoundVolume bgm01.xwma 0.25", "StartSound bgm01.xwma"}},
        // "-1" names no sound: the previous block's voice is carried, under
        // the carrying record's loop flag.
        ChannelCase{"CarriedVoice",
                    {"\tsnd voice01.xwma 1 2\n", "\tsnd -1 0 2 -1\n"},
                    {"LoadSoundFile voice01.xwma once", "SetSoundVolume voice01.xwma 0.75",
                     "StartSound voice01.xwma"}},
        // Carried once, the voice's block names nothing to carry on.
        ChannelCase{"CarryingACarrierCarriesNothing",
                    {"\tsnd voice01.xwma 0 2\n", "\tsnd -1 0 2 -1\n", "\tsnd -1 0 2 -1\n"},
                    {}},
        ChannelCase{"CarryBesideTheSameSound",
                    {"\tsnd bgm01.xwma\n\tsnd bgm02.xwma 1 1\n", "\tsnd -1 1 0\n\tsnd bgm02.xwma 1 1\n"},
                    {"LoadSoundFile bgm02.xwma loop", "SetSoundVolume bgm02.xwma 0.50", "StartSound bgm02.xwma",
                     "LoadSoundFile bgm01.xwma loop", "SetSoundVolume bgm01.xwma 0.25", "StartSound bgm01.xwma"}},
        // The block names a new sound on channel 0 and then carries the old
        // one: the carrying record unloads the new sound again, and the
        // carried one is loaded and started in its place.
        ChannelCase{"CarryAfterANewSoundGivesWayToTheCarried",
                    {"\tsnd bgm01.xwma\n", "\tsnd bgm02.xwma\n\tsnd -1 1 0\n"},
                    {"UnloadSound bgm01.xwma", "LoadSoundFile bgm02.xwma loop", "SetSoundVolume bgm02.xwma 0.25",
                     "StartSound bgm02.xwma", "UnloadSound bgm02.xwma", "LoadSoundFile bgm01.xwma loop",
                     "SetSoundVolume bgm01.xwma 0.25", "StartSound bgm01.xwma"}},
        ChannelCase{"LastRecordOfTheChannelIsCarried",
                    {"\tsnd bgm01.xwma 1 1\n\tsnd bgm02.xwma 1 1\n", "\tsnd -1 1 1 1\n"},
                    {"LoadSoundFile bgm02.xwma loop", "SetSoundVolume bgm02.xwma 0.50", "StartSound bgm02.xwma"}},
        ChannelCase{"CarriedForAFadeInStaysSilent",
                    {"\tsnd bgm01.xwma\n", "\tsnd -1 1 0 0\n"},
                    {"LoadSoundFile bgm01.xwma loop", "SetSoundVolume bgm01.xwma 0.00"}},
        ChannelCase{"FadeInLoadsAtVolumeZeroWithoutStart",
                    {"\tsnd bgm02.xwma 1 1 0\n"},
                    {"LoadSoundFile bgm02.xwma loop", "SetSoundVolume bgm02.xwma 0.00"}},
        ChannelCase{"FadeOutPlaysLikePlain",
                    {"\tsnd se01.xwma 0 1 1\n"},
                    {"LoadSoundFile se01.xwma once", "SetSoundVolume se01.xwma 0.50", "StartSound se01.xwma"}},
        ChannelCase{"OtherModesOnlyLoad", {"\tsnd se01.xwma 0 1 5\n"}, {"LoadSoundFile se01.xwma once"}},
        // Channel 3 has no volume and no bookkeeping: channel 0 still falls
        // silent, since the block has no record on it.
        ChannelCase{"Channel3HasNoVolumeCall",
                    {"\tsnd bgm01.xwma\n", "\tsnd se01.xwma 0 3\n"},
                    {"UnloadSound bgm01.xwma", "LoadSoundFile se01.xwma once", "StartSound se01.xwma"}}),
    [](const ::testing::TestParamInfo<ChannelCase>& info) { return std::string(info.param.label); });

TEST_F(BuildFixture, ChannelBookkeeping) {
  ASSERT_TRUE(Start(StartHeader() + "}\n" + Header() + "\tsnd voice01.xwma 0 2\n\tsnd se01.xwma 0 3\n}\n" +
                    Header() + "\tsnd -1 0 2 1\n}\n" + Header() + "\tsnd -1 0 2\n}\n" + Header() + "}\n"));
  Go(1);
  EXPECT_EQ(title->channelSound[2], L"voice01.xwma");
  EXPECT_TRUE(title->channelSound[0].empty());
  for (int c = 0; c < 3; ++c) {
    EXPECT_TRUE(title->carriedSound[c].empty());
    EXPECT_EQ(title->carriedSoundMode[c], -1);
  }
  Go(2);
  EXPECT_EQ(title->carriedSound[2], L"voice01.xwma");
  EXPECT_EQ(title->carriedSoundMode[2], 1);
  EXPECT_EQ(title->channelSound[2], L"voice01.xwma");
  Go(3);
  EXPECT_TRUE(title->carriedSound[2].empty());
  EXPECT_EQ(title->carriedSoundMode[2], -1);
  EXPECT_EQ(title->channelSound[2], L"voice01.xwma");
  // A block without sounds unloads the voice and forgets it.
  RecordSounds();
  Go(4);
  EXPECT_EQ(Sounds(), Lines{"UnloadSound voice01.xwma"});
  EXPECT_TRUE(title->channelSound[2].empty());
}

TEST_F(BuildFixture, SoundsStartedWhileAnotherWindowIsActiveArePaused) {
  ASSERT_TRUE(Start(StartHeader() + "}\n" + Header() + "\tsnd bgm01.xwma\n\tsnd bgm02.xwma 1 1 0\n}\n"));
  Focus(false);
  ASSERT_FALSE(CTitle::IsActive());
  RecordSounds();
  Go(1);
  EXPECT_EQ(Sounds(), (Lines{"LoadSoundFile bgm01.xwma loop", "SetSoundVolume bgm01.xwma 1.00",
                             "StartSound bgm01.xwma", "PauseSound bgm01.xwma", "LoadSoundFile bgm02.xwma loop",
                             "SetSoundVolume bgm02.xwma 0.00"}));
}

TEST_F(BuildFixture, CarriedSoundIsPausedWhileAnotherWindowIsActive) {
  ASSERT_TRUE(Start(StartHeader() + "}\n" + Header() + "\tsnd voice01.xwma 0 2\n}\n" + Header() +
                    "\tsnd -1 0 2\n}\n"));
  Go(1);
  Focus(false);
  RecordSounds();
  Go(2);
  EXPECT_EQ(Sounds(), (Lines{"LoadSoundFile voice01.xwma once", "SetSoundVolume voice01.xwma 1.00",
                             "StartSound voice01.xwma", "PauseSound voice01.xwma"}));
}

// ---- Leaving a block after its exit animation ------------------------------

struct ExitCase {
  const char* label;
  const char* sounds;  // of the block left; the block before it plays bgm01 (0), bgm02 (1), voice01 (2)
  Lines expected;
};
void PrintTo(const ExitCase& c, std::ostream* os) { *os << c.label; }

class ExitSounds : public BuildFixture, public ::testing::WithParamInterface<ExitCase> {};

TEST_P(ExitSounds, LeavingAfterTheExitAnimationUnloads) {
  ASSERT_TRUE(Start(StartHeader() + "}\n" + Header() +
                    "\tsnd bgm01.xwma\n\tsnd bgm02.xwma 1 1\n\tsnd voice01.xwma 0 2\n}\n" + Header() +
                    GetParam().sounds + "}\n"));
  Go(1);
  Go(2);
  std::wstring channels[3];
  for (int c = 0; c < 3; ++c) channels[c] = title->channelSound[c];
  RecordSounds();
  title->exitAnim.exitAnimation = true;
  title->ClearBlock(2);
  EXPECT_EQ(Sounds(), GetParam().expected);
  for (int c = 0; c < 3; ++c) EXPECT_EQ(title->channelSound[c], channels[c]) << c;
}

INSTANTIATE_TEST_SUITE_P(
    Table, ExitSounds,
    ::testing::Values(
        ExitCase{"NamedFadeOutSoundsAndCarriedChannel0FadingOut",
                 "\tsnd -1 1 0 1\n\tsnd -1 1 1 1\n\tsnd -1 0 2 -1\n\tsnd se01.xwma 0 3 1\n",
                 {"UnloadSound se01.xwma", "UnloadSound bgm01.xwma", "UnloadSound voice01.xwma"}},
        // A channel-1 sound carried with mode 1 stays loaded after its fade.
        ExitCase{"PlainCarriedChannels1And2",
                 "\tsnd -1 1 0 -1\n\tsnd -1 1 1 -1\n\tsnd -1 0 2 1\n",
                 {"UnloadSound bgm02.xwma"}},
        ExitCase{"NamedPlainAndFadeInSoundsStay", "\tsnd bgm01.xwma 1 0 -1\n\tsnd bgm02.xwma 1 1 0\n", {}},
        ExitCase{"FadeOutOnChannel2",
                 "\tsnd bgm01.xwma 1 0 1\n\tsnd voice02.xwma 0 2 1\n",
                 {"UnloadSound bgm01.xwma", "UnloadSound voice02.xwma"}}),
    [](const ::testing::TestParamInfo<ExitCase>& info) { return std::string(info.param.label); });

TEST_F(BuildFixture, LeavingWithoutExitAnimationIssuesNoSoundCommand) {
  ASSERT_TRUE(Start(StartHeader() + "}\n" + Header() + "\tsnd bgm01.xwma 1 0 1\n\tsnd -1 1 1 -1\n}\n"));
  Go(1);
  RecordSounds();
  title->exitAnim.exitAnimation = false;
  title->ClearBlock(1);
  EXPECT_EQ(Sounds(), Lines{});
}

}  // namespace
