// Setting sliders placed in a block: the knob follows the cursor along its
// track image, the setting follows the knob, a volume reaches the sounds
// of its channel on release, and a grab never outlives its block.
#include <cmath>

#include "InputFixture.h"

namespace {

using inputtest::Block;
using inputtest::Header;
using inputtest::InputFixture;

// The demo's track is 240 pixels wide and its knob 24, so the knob's left
// edge travels 216 pixels: 280 .. 496 around its script x of 388.
constexpr int kKnobX = 388;
constexpr int kTravelLo = 280;
constexpr int kTravelHi = 496;
constexpr int kRowY = 150;

// Block 0 holds the slider under test (image 1 is the knob) and sounds on
// channels 0 and 2; block 1 has another on channel 0 and an image at the
// knob's index; no block has a sound on channel 1.
// `extraSound`, when given, is one more sound line of block 0.
std::string SliderScript(const std::string& command, const std::string& track = "slider_track.png",
                         const std::string& arg2 = "0", const std::string& extraSound = "") {
  const std::string knob = "img " + std::to_string(kKnobX) + " " + std::to_string(kRowY) +
                           " slider_knob1.png slider_knob2.png slider_knob3.png " + command + " 0 " + track + " " +
                           arg2;
  std::string first = Block(Header("-2", 0, "start"), {"img 280 150 slider_track.png", knob, "snd bgm01.xwma 1 0",
                                                       "snd voice01.xwma 0 2"});
  if (!extraSound.empty()) first.insert(first.size() - 2, "\t" + extraSound + "\n");
  return first +
         Block(Header("-1", 0, "b1"), {"img 0 0 bg01.png", "img 10 20 chara01.png", "snd bgm02.xwma 1 0"}) +
         Block(Header("-1", 0, "b2"), {"img 0 0 bg02.png"});
}

class BlockSlider : public InputFixture {
 protected:
  void TearDown() override {
    ClientWidth = titletest::kWidth;
    InputFixture::TearDown();
  }
  // Presses the knob at its centre and holds the button until the grab's
  // command has run.
  void Grab(int x = kKnobX + 12) {
    MoveCursor(x, kRowY + 12);
    Step();
    Down(VK_LBUTTON);
    Step();
    Wait(100);
    Frame();
    ASSERT_TRUE(title->blockSliders.sliderGrabbed);
  }
  // One frame of the drag with the cursor at x.
  void DragTo(int x) {
    MoveCursor(x, kRowY + 12);
    Step();
  }
  void Release() {
    Up(VK_LBUTTON);
    Step();
  }
  const QuadCmd& Knob() { return title->Current().images.at(1); }
  std::vector<std::string> VolumeCommands() const {
    std::vector<std::string> out;
    for (const std::string& s : soundLog) {
      if (s.rfind("SetSoundVolume", 0) == 0) out.push_back(s);
    }
    return out;
  }
  float KnobQuadX() { return QuadAt(1).position[0]; }
};

TEST_F(BlockSlider, TheKnobFollowsTheTrackImage) {
  struct Case {
    const char* name;
    int cursor;
    float knobX;
    std::uint32_t textDelay;  // TextDelayMax is 100
  };
  // The grab is at the knob's centre, 12 pixels right of its left edge.
  const Case cases[] = {
      {"far right pins 0 ms", 799, kTravelHi, 0},
      {"far left pins the maximum", 0, kTravelLo, 100},
      {"the middle is half", kKnobX + 12, kKnobX, 50},
      {"a quarter from the left", kTravelLo + 54 + 12, kTravelLo + 54, 75},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(Start(SliderScript("-10")));
    Frame();
    Grab();
    EXPECT_EQ(title->blockSliders.sliderKnobWidth, 24.0f);
    DragTo(c.cursor);
    // The setting follows while the button is held.
    EXPECT_TRUE(title->blockSliders.sliderGrabbed);
    EXPECT_EQ(Knob().x, c.knobX);
    EXPECT_EQ(KnobQuadX(), c.knobX);
    EXPECT_EQ(title->textDelay, c.textDelay);
    EXPECT_EQ(title->blockSliders.textDelayKnobX, c.knobX);
    Release();
    EXPECT_FALSE(title->blockSliders.sliderGrabbed);
  }
}

TEST_F(BlockSlider, AutoWaitRunsBackwardsToo) {
  ASSERT_TRUE(Start(SliderScript("-11")));
  Frame();
  Grab();
  DragTo(0);
  EXPECT_EQ(title->autoWait, 3000u);
  DragTo(799);
  EXPECT_EQ(title->autoWait, 0u);
  EXPECT_EQ(title->blockSliders.autoWaitKnobX, static_cast<float>(kTravelHi));
  Release();
  // The knob stays where it was left when the block is built again.
  title->ClearBlock(title->currentBlock);
  title->BuildBlock();
  EXPECT_EQ(KnobQuadX(), static_cast<float>(kTravelHi));
}

// A volume moves live only in its own member; on release every sound record
// of its channel, in every block, gets it.
TEST_F(BlockSlider, AVolumeReachesItsChannelOnRelease) {
  ASSERT_TRUE(Start(SliderScript("-9")));
  Frame();
  Grab();
  RecordSounds();
  DragTo(799);
  EXPECT_FLOAT_EQ(title->blockSliders.grabbedVolume, static_cast<float>(std::pow(10.0, 0.5)));
  EXPECT_EQ(title->channelVolume[0], 1.0f);
  EXPECT_TRUE(VolumeCommands().empty());
  DragTo(kKnobX + 12);
  Release();
  EXPECT_FLOAT_EQ(title->blockSliders.grabbedVolume, 0.5f * static_cast<float>(std::pow(10.0, 0.5)));
  EXPECT_EQ(title->channelVolume[0], title->blockSliders.grabbedVolume);
  EXPECT_EQ(title->blockSliders.volumeKnobX[0], static_cast<float>(kKnobX));
  EXPECT_EQ(title->channelVolume[2], 1.0f);
  EXPECT_EQ(title->blockSliders.volumeKnobX[2], -1.0f);
  EXPECT_EQ(VolumeCommands(),
            (std::vector<std::string>{"SetSoundVolume bgm01.xwma 1.58", "SetSoundVolume bgm02.xwma 1.58"}));
}

TEST_F(BlockSlider, AChannelWithoutSoundsStoresNothing) {
  ASSERT_TRUE(Start(SliderScript("-9", "slider_track.png", "1")));
  Frame();
  Grab();
  DragTo(0);
  Release();
  EXPECT_EQ(title->blockSliders.grabbedVolume, 0.0f);
  EXPECT_EQ(title->channelVolume[1], 1.0f);
  EXPECT_EQ(title->blockSliders.volumeKnobX[1], -1.0f);
  // The voice channel has block 0's voice.
  ASSERT_TRUE(Start(SliderScript("-9", "slider_track.png", "2")));
  Frame();
  Grab();
  DragTo(0);
  Release();
  EXPECT_EQ(title->channelVolume[2], 0.0f);
  EXPECT_EQ(title->blockSliders.volumeKnobX[2], static_cast<float>(kTravelLo));
}

// A knob of a channel beyond the three moves like any other and its volume
// reaches that channel's sounds; only no channel's stored volume or knob
// changes.
TEST_F(BlockSlider, AChannelBeyondTheThreeSetsItsSoundsOnly) {
  for (const char* channel : {"3", "7"}) {
    SCOPED_TRACE(channel);
    ASSERT_TRUE(Start(SliderScript("-9", "slider_track.png", channel, std::string("snd far01.xwma 1 ") + channel)));
    Frame();
    Grab();
    RecordSounds();
    DragTo(kTravelLo + 54 + 12);
    EXPECT_EQ(Knob().x, static_cast<float>(kTravelLo + 54));
    EXPECT_EQ(KnobQuadX(), static_cast<float>(kTravelLo + 54));
    Release();
    EXPECT_FALSE(title->blockSliders.sliderGrabbed);
    EXPECT_FLOAT_EQ(title->blockSliders.grabbedVolume, 0.25f * static_cast<float>(std::pow(10.0, 0.5)));
    EXPECT_EQ(VolumeCommands(), (std::vector<std::string>{"SetSoundVolume far01.xwma 0.79"}));
    for (int c = 0; c < 3; ++c) {
      EXPECT_EQ(title->channelVolume[c], 1.0f) << c;
      EXPECT_EQ(title->blockSliders.volumeKnobX[c], -1.0f) << c;
    }
  }
}

// At twice the virtual size the same travel in client pixels moves the
// knob half as far.
TEST_F(BlockSlider, ClientPixelsAreScaledBack) {
  ASSERT_TRUE(Start(SliderScript("-10")));
  Frame();
  Grab();
  ClientWidth = 2 * titletest::kWidth;
  title->blockSliders.sliderGrabOffset = 24.0f;  // the grab at the centre, in client pixels
  title->blockSliders.sliderKnobWidth = 48.0f;
  title->DragSettingSlider(FloatPoint{2.0f * (kKnobX + 54) + 24.0f, 0.0f});
  EXPECT_EQ(Knob().x, static_cast<float>(kKnobX + 54));
  EXPECT_EQ(title->textDelay, 25u);
}

// A track without travel (no wider than the knob) or without texture
// information moves nothing and writes no setting; the release still ends
// the grab.
TEST_F(BlockSlider, ATrackWithoutTravelMovesNothing) {
  for (const char* track : {"slider_knob1.png", "no_such_track.png"}) {
    SCOPED_TRACE(track);
    ASSERT_TRUE(Start(SliderScript("-10", track)));
    Frame();
    Grab();
    DragTo(799);
    EXPECT_EQ(Knob().x, static_cast<float>(kKnobX));
    EXPECT_EQ(KnobQuadX(), static_cast<float>(kKnobX));
    EXPECT_EQ(title->textDelay, 50u);
    EXPECT_EQ(title->blockSliders.textDelayKnobX, -1.0f);
    Release();
    EXPECT_FALSE(title->blockSliders.sliderGrabbed);
  }
}

// The block changes while the knob is held: the grab ends with it and the
// next block's records at the knob's index stay where the script put them.
TEST_F(BlockSlider, AGrabEndsWhenTheBlockChanges) {
  ASSERT_TRUE(Start(SliderScript("-10")));
  Frame();
  Grab();
  DragTo(300);
  const std::uint32_t delay = title->textDelay;
  title->pendingJump = 1;
  title->AdvanceToNextBlock(FloatPoint{});
  ASSERT_EQ(title->currentBlock, 1);
  EXPECT_FALSE(title->blockSliders.sliderGrabbed);
  DragTo(700);
  DragTo(100);
  EXPECT_EQ(title->Current().images.at(1).x, 10.0f);
  EXPECT_EQ(QuadAt(1).position[0], 10.0f);
  EXPECT_EQ(title->textDelay, delay);
  Release();
}

// A grab whose index names no knob of the current block (set by a path that
// did not end it) is dropped without touching anything.
TEST_F(BlockSlider, AGrabOfNoKnobIsDropped) {
  ASSERT_TRUE(Start(SliderScript("-10")));
  Frame();
  for (std::int32_t index : {0, 2, 99, -1}) {
    SCOPED_TRACE(index);
    title->blockSliders.sliderGrabbed = true;
    title->blockSliders.sliderKind = kSliderTextDelay;
    title->blockSliders.grabbedSlider = index;
    title->blockSliders.sliderTrackTexture = L"slider_track.png";
    title->blockSliders.sliderTrackCentre = 0.0f;
    title->blockSliders.sliderGrabOffset = 0.0f;
    title->blockSliders.sliderKnobWidth = 24.0f;
    Down(VK_LBUTTON);
    title->DragSettingSlider(FloatPoint{700.0f, 0.0f});
    EXPECT_FALSE(title->blockSliders.sliderGrabbed);
    EXPECT_EQ(title->Current().images.at(0).x, 280.0f);
    EXPECT_EQ(title->textDelay, 50u);
    Up(VK_LBUTTON);
  }
  // A knob of another kind is no knob of the grab either.
  title->blockSliders.sliderGrabbed = true;
  title->blockSliders.grabbedSlider = 1;
  title->blockSliders.sliderKind = kSliderVolume;
  title->DragSettingSlider(FloatPoint{700.0f, 0.0f});
  EXPECT_FALSE(title->blockSliders.sliderGrabbed);
  EXPECT_EQ(Knob().x, static_cast<float>(kKnobX));
}

}  // namespace
