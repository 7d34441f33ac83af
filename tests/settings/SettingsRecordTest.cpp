/*
 * Tests the fixed-size settings record. EncodeSettingsRecord lays each field at a fixed
 * little-endian offset, DecodeSettingsRecord reads it back, and ValidateSettingsRecord replaces
 * values from a file that cannot be used. EveryFieldSet gives each field a distinct value, so the
 * offset tables and the round trip catch a field written in another's place. The poison cases send
 * bad values through encode and decode before validating, so they arrive as a file would bring
 * them. Non-finite values fall back to defaults, out-of-range ones are clamped to the nearest end,
 * and each window side is checked alone against the desktop and the sliders' least.
 */
#include "SettingsRecord.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

// Values a file can hold that validation must replace.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

std::uint32_t U32At(const SettingsRecordBytes& b, std::size_t at) {
  // Assembles four bytes with the low byte first, matching the encoder's little-endian layout.
  return static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8 |
         static_cast<std::uint32_t>(b[at + 2]) << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}
// Reinterprets the stored bits as a float, so the tables below can compare exactly.
float FloatAt(const SettingsRecordBytes& b, std::size_t at) { return std::bit_cast<float>(U32At(b, at)); }

// A record in which every field differs from its default and from every
// other field, so a field stored at another's place shows.
SettingsRecord EveryFieldSet() {
  SettingsRecord r;
  r.channelVolume[0] = 0.25f;
  r.channelVolume[1] = 0.5f;
  r.channelVolume[2] = 2.5f;
  r.textDelay = 17;
  r.autoWait = 2900;
  r.noFadeMode = true;
  r.skipUnread = true;
  r.windowOpacity = 0.75f;
  r.volumeKnobX[0] = 101.0f;
  r.volumeKnobX[1] = 102.0f;
  r.volumeKnobX[2] = 103.0f;
  r.textDelayKnobX = 104.0f;
  r.autoWaitKnobX = 105.0f;
  r.windowOffset[0] = -16.0f;
  r.windowOffset[1] = 32.0f;
  r.windowOffsetLive[0] = -48.0f;
  r.windowOffsetLive[1] = 64.0f;
  AudioEffectParams& e = r.effects;
  e.deviceIndex = 1;
  e.i3dl2Reverb.WetDryMix = 90.0f;
  e.i3dl2Reverb.Room = -1000;
  e.i3dl2Reverb.RoomHF = -100;
  e.i3dl2Reverb.RoomRolloffFactor = 1.5f;
  e.i3dl2Reverb.DecayTime = 2.5f;
  e.i3dl2Reverb.DecayHFRatio = 0.75f;
  e.i3dl2Reverb.Reflections = -2000;
  e.i3dl2Reverb.ReflectionsDelay = 0.05f;
  e.i3dl2Reverb.Reverb = 500;
  e.i3dl2Reverb.ReverbDelay = 0.06f;
  e.i3dl2Reverb.Diffusion = 80.0f;
  e.i3dl2Reverb.Density = 70.0f;
  e.i3dl2Reverb.HFReference = 4000.0f;
  e.listenerPosition = {1.0f, -2.0f, 3.0f};
  e.emitterPosition = {-4.0f, 4.5f, -0.5f};
  e.echo = {0.25f, 0.75f, 1234.0f};
  // Twelve floats, which the offset table places from effect offset 92 through 136, just before
  // the limiter at 140.
  e.eq = {150.0f, 2.0f, 0.5f, 900.0f, 3.0f, 0.6f, 2500.0f, 4.0f, 0.7f, 12000.0f, 5.0f, 0.8f};
  e.limiter = {12, 1500};
  e.fxReverb = {0.5f, 0.25f};
  r.contrast = 1.25f;
  r.saturation = 0.625f;
  // Each byte differs, so a byte-order mistake changes the value read.
  r.addColour = 0x00110A05u;
  r.windowWidth = 1024;
  r.windowHeight = 700;
  r.colourMod[0] = 0.95f;
  r.colourMod[1] = 1.05f;
  r.colourMod[2] = 1.1f;
  return r;
}

TEST(SettingsRecord, FieldsLieAtTheirOffsetsLittleEndian) {
  const SettingsRecordBytes b = EncodeSettingsRecord(EveryFieldSet());
  struct Float { std::size_t at; float value; };
  const Float floats[] = {
      {0, 0.25f},    {4, 0.5f},      {8, 2.5f},      {24, 0.75f},    {28, 101.0f},   {32, 102.0f},
      {36, 103.0f},  {40, 104.0f},   {44, 105.0f},   {48, -16.0f},   {52, 32.0f},    {56, -48.0f},
      {60, 64.0f},   {220, 1.25f},   {224, 0.625f},  {240, 0.95f},   {244, 1.05f},   {248, 1.1f},
      // The effect block from 64: reverb preset, positions, echo, eq, reverb.
      {64 + 4, 90.0f}, {64 + 16, 1.5f}, {64 + 20, 2.5f}, {64 + 24, 0.75f}, {64 + 32, 0.05f}, {64 + 40, 0.06f},
      {64 + 44, 80.0f}, {64 + 48, 70.0f}, {64 + 52, 4000.0f}, {64 + 56, 1.0f}, {64 + 60, -2.0f}, {64 + 64, 3.0f},
      {64 + 68, -4.0f}, {64 + 72, 4.5f}, {64 + 76, -0.5f}, {64 + 80, 0.25f}, {64 + 84, 0.75f}, {64 + 88, 1234.0f},
      {64 + 92, 150.0f}, {64 + 96, 2.0f}, {64 + 100, 0.5f}, {64 + 128, 12000.0f}, {64 + 136, 0.8f},
      {64 + 148, 0.5f}, {64 + 152, 0.25f},
  };
  // An exact float comparison is valid here because encoding stores the bits unchanged.
  for (const Float& f : floats) EXPECT_EQ(FloatAt(b, f.at), f.value) << "offset " << f.at;
  struct Int { std::size_t at; std::uint32_t value; };
  // Negative integers are compared as their uint32 bit patterns, e.g. Room -1000 at effect offset
  // 8.
  const Int ints[] = {
      {12, 17},          {16, 2900},        {64, 1},           {64 + 8, static_cast<std::uint32_t>(-1000)},
      {64 + 12, static_cast<std::uint32_t>(-100)}, {64 + 28, static_cast<std::uint32_t>(-2000)}, {64 + 36, 500},
      {64 + 140, 12},    {64 + 144, 1500},  {228, 0x00110A05u}, {232, 1024}, {236, 700},
  };
  for (const Int& i : ints) EXPECT_EQ(U32At(b, i.at), i.value) << "offset " << i.at;
  // The two bools are one byte each, at 20 and 21, written as 1. Bytes 22 and 23 are left zero.
  EXPECT_EQ(b[20], 1);
  EXPECT_EQ(b[21], 1);
  EXPECT_EQ(b[22], 0) << "reserved";
  EXPECT_EQ(b[23], 0) << "reserved";
  // Little-endian: the low byte first.
  EXPECT_EQ(b[16], 0x54);
  EXPECT_EQ(b[17], 0x0B);
}

TEST(SettingsRecord, EveryFieldSurvivesTheRoundTrip) {
  const SettingsRecord r = EveryFieldSet();
  const SettingsRecord back = DecodeSettingsRecord(EncodeSettingsRecord(r));
  EXPECT_TRUE(back == r);
  // The effect block is compared on its own too, so a fault in its own equality cannot hide behind
  // the record's.
  EXPECT_TRUE(back.effects == r.effects);
  // The equality looks at every member: each change alone is seen.
  SettingsRecord changed = r;
  changed.colourMod[2] = 1.0f;
  EXPECT_FALSE(changed == r);
  changed = r;
  changed.effects.fxReverb.RoomSize = 1.0f;
  EXPECT_FALSE(changed == r);
  changed = r;
  changed.skipUnread = false;
  EXPECT_FALSE(changed == r);
}

TEST(SettingsRecord, ReservedBytesAreIgnoredAndAnyNonZeroBoolByteIsTrue) {
  SettingsRecordBytes b = EncodeSettingsRecord(SettingsRecord());
  // 0x80 and 0xFF are both nonzero, so both decode as true. The garbage in 22 and 23 must not leak
  // into any field.
  b[20] = 0x80;
  b[21] = 0xFF;
  b[22] = 0xAB;
  b[23] = 0xCD;
  const SettingsRecord r = DecodeSettingsRecord(b);
  EXPECT_TRUE(r.noFadeMode);
  EXPECT_TRUE(r.skipUnread);
  // Stored again, a bool is one byte of 1 and the reserved pair is zero.
  const SettingsRecordBytes again = EncodeSettingsRecord(r);
  EXPECT_EQ(again[20], 1);
  EXPECT_EQ(again[21], 1);
  EXPECT_EQ(again[22], 0);
  EXPECT_EQ(again[23], 0);
}

TEST(SettingsRecord, DefaultsFollowTheConfiguredLimits) {
  const SettingsRecord d = DefaultSettingsRecord(101, 3001, 800, 600);
  // Each value is expected to be half its argument rounded down: 101 gives 50, and 3001 gives
  // 1500.
  EXPECT_EQ(d.textDelay, 50u);
  EXPECT_EQ(d.autoWait, 1500u);
  EXPECT_EQ(d.windowWidth, 800);
  EXPECT_EQ(d.windowHeight, 600);
  for (float v : d.channelVolume) EXPECT_EQ(v, 1.0f);
  for (float v : d.volumeKnobX) EXPECT_EQ(v, -1.0f);
  for (float v : d.colourMod) EXPECT_EQ(v, 1.0f);
  EXPECT_EQ(d.contrast, 1.0f);
  EXPECT_EQ(d.saturation, 1.0f);
  EXPECT_EQ(d.addColour, 0u);
  EXPECT_TRUE(d.effects == AudioEffectParams());
}

// ---- Values read back from a file ------------------------------------------

const SettingsLimits kLimits{1920, 1040, 800, 600, 800, 600};

// A bad value to plant, and a check that receives the validated record and the defaults it was
// validated against.
struct Poison {
  const char* name;
  void (*poison)(SettingsRecord&);
  void (*expect)(const SettingsRecord& read, const SettingsRecord& defaults);
};

const Poison kPoisons[] = {
    {"width 0", [](SettingsRecord& r) { r.windowWidth = 0; },
     [](const SettingsRecord& r, const SettingsRecord&) {
       // The bad width falls back to 800 while the valid height 768 is kept, showing each side is
       // judged separately.
       EXPECT_EQ(r.windowWidth, 800);
       EXPECT_EQ(r.windowHeight, 768);
     }},
    {"height -1", [](SettingsRecord& r) { r.windowHeight = -1; },
     [](const SettingsRecord& r, const SettingsRecord&) {
       EXPECT_EQ(r.windowWidth, 1024);
       EXPECT_EQ(r.windowHeight, 600);
     }},
    {"size 10^6", [](SettingsRecord& r) { r.windowWidth = r.windowHeight = 1000000; },
     [](const SettingsRecord& r, const SettingsRecord&) {
       EXPECT_EQ(r.windowWidth, 800);
       EXPECT_EQ(r.windowHeight, 600);
     }},
    {"width one past the desktop", [](SettingsRecord& r) { r.windowWidth = 1921; },
     [](const SettingsRecord& r, const SettingsRecord&) { EXPECT_EQ(r.windowWidth, 800); }},
    {"smallest and largest sizes fit", [](SettingsRecord& r) {
       // 640 is the sliders' least width and 1040 the desktop's height. Both ends are accepted
       // inclusively.
       r.windowWidth = 640;
       r.windowHeight = 1040;
     },
     [](const SettingsRecord& r, const SettingsRecord&) {
       EXPECT_EQ(r.windowWidth, 640);
       EXPECT_EQ(r.windowHeight, 1040);
     }},
    {"NaN volumes", [](SettingsRecord& r) { r.channelVolume[0] = r.channelVolume[2] = kNaN; },
     [](const SettingsRecord& r, const SettingsRecord&) {
       // A NaN volume becomes 1.0, while the untouched channel keeps its 0.25.
       EXPECT_EQ(r.channelVolume[0], 1.0f);
       EXPECT_EQ(r.channelVolume[1], 0.25f);
       EXPECT_EQ(r.channelVolume[2], 1.0f);
     }},
    {"infinite offsets and knobs", [](SettingsRecord& r) {
       r.windowOffset[0] = kInf;
       r.windowOffsetLive[1] = -kInf;
       r.textDelayKnobX = kNaN;
       r.colourMod[1] = kNaN;
       r.contrast = kInf;
     },
     [](const SettingsRecord& r, const SettingsRecord&) {
       // Non-finite values take the field's default rather than a clamp: 0 for offsets, -1 for the
       // knob, 1 for colour and contrast.
       EXPECT_EQ(r.windowOffset[0], 0.0f);
       EXPECT_EQ(r.windowOffsetLive[1], 0.0f);
       EXPECT_EQ(r.textDelayKnobX, -1.0f);
       EXPECT_EQ(r.colourMod[1], 1.0f);
       EXPECT_EQ(r.contrast, 1.0f);
     }},
    {"echo delay beyond both ends", [](SettingsRecord& r) {
       r.effects.echo.Delay = 1.0e9f;
       r.effects.eq.Gain2 = -3.0f;
     },
     [](const SettingsRecord& r, const SettingsRecord&) {
       // Finite but out-of-range values clamp instead. 1e9 goes to the top, 2000, and -3 goes to
       // the bottom, 0.126.
       EXPECT_EQ(r.effects.echo.Delay, 2000.0f);
       EXPECT_EQ(r.effects.eq.Gain2, 0.126f);
     }},
    {"echo delay 0", [](SettingsRecord& r) { r.effects.echo.Delay = 0.0f; },
     [](const SettingsRecord& r, const SettingsRecord&) { EXPECT_EQ(r.effects.echo.Delay, 1.0f); }},
    {"NaN echo and reverb", [](SettingsRecord& r) {
       r.effects.echo.Feedback = kNaN;
       r.effects.fxReverb.RoomSize = kNaN;
       r.effects.i3dl2Reverb.DecayTime = kInf;
     },
     [](const SettingsRecord& r, const SettingsRecord& d) {
       // Compared with the defaults record rather than literals, so the test follows whatever
       // defaults DefaultSettingsRecord gives.
       EXPECT_EQ(r.effects.echo.Feedback, d.effects.echo.Feedback);
       EXPECT_EQ(r.effects.fxReverb.RoomSize, d.effects.fxReverb.RoomSize);
       EXPECT_EQ(r.effects.i3dl2Reverb.DecayTime, d.effects.i3dl2Reverb.DecayTime);
     }},
    {"limiter and positions beyond the sliders", [](SettingsRecord& r) {
       r.effects.limiter = {0, 0xFFFFFFFFu};
       r.effects.listenerPosition.x = 100.0f;
       r.effects.emitterPosition.z = -7.0f;
       r.effects.eq.FrequencyCenter3 = 48000.0f;
       r.effects.eq.Bandwidth0 = 0.0f;
     },
     [](const SettingsRecord& r, const SettingsRecord&) {
       // Release 0 rises to 1 and Loudness 0xFFFFFFFF falls to 1800. Positions clamp to the range
       // -5 to 5, the centre frequency to 20000 and the bandwidth to 0.1.
       EXPECT_EQ(r.effects.limiter.Release, 1u);
       EXPECT_EQ(r.effects.limiter.Loudness, 1800u);
       EXPECT_EQ(r.effects.listenerPosition.x, 5.0f);
       EXPECT_EQ(r.effects.emitterPosition.z, -5.0f);
       EXPECT_EQ(r.effects.eq.FrequencyCenter3, 20000.0f);
       EXPECT_EQ(r.effects.eq.Bandwidth0, 0.1f);
     }},
};

TEST(SettingsRecord, PoisonValuesBecomeSafeOnes) {
  const SettingsRecord defaults = DefaultSettingsRecord(100, 3000, 800, 600);
  for (const Poison& p : kPoisons) {
    SCOPED_TRACE(p.name);
    SettingsRecord r;
    // The baseline differs from the defaults, so a field the poison leaves alone must keep a
    // visible value, e.g. volume 0.25 and height 768.
    r.channelVolume[1] = 0.25f;
    r.windowWidth = 1024;
    r.windowHeight = 768;
    p.poison(r);
    // Through the bytes, as a file would bring it.
    SettingsRecord read = DecodeSettingsRecord(EncodeSettingsRecord(r));
    ValidateSettingsRecord(read, defaults, kLimits);
    p.expect(read, defaults);
  }
}

TEST(SettingsRecord, ValuesTheSlidersProduceAreKeptExactly) {
  SettingsRecord r = EveryFieldSet();
  AudioEffectParams& e = r.effects;
  // Both ends of every slider, in single precision as the panel maps them.
  e.eq.Gain0 = 0.126f + 7.814f * 1.0f;
  e.eq.Gain1 = 0.126f;
  e.eq.Bandwidth1 = 0.1f + 1.9f * 1.0f;
  e.fxReverb.RoomSize = 0.0001f + 0.9999f * 1.0f;
  e.echo.Delay = 1.0f + 1999.0f * 1.0f;
  e.limiter = {20, 1800};
  // 10 * 1 - 5 = 5, the top of the position range.
  e.listenerPosition.y = 10.0f * 1.0f - 5.0f;
  const SettingsRecord before = r;
  ValidateSettingsRecord(r, DefaultSettingsRecord(100, 3000, 800, 600), kLimits);
  EXPECT_TRUE(r == before);
  EXPECT_TRUE(r.effects == before.effects);
}

// Each stored side is checked on its own, from the smaller of the sliders'
// least and the virtual screen's side: a game lower than 480 (or narrower
// than 640) keeps a size whose other side the slider moved.
TEST(SettingsRecord, EachWindowSideFitsOnItsOwn) {
  struct Case {
    const char* name;
    std::int32_t screenWidth, screenHeight;
    std::int32_t width, height;
    std::int32_t wantWidth, wantHeight;
  };
  // The current window is the virtual size.
  const Case cases[] = {
      {"800 x 450 game, width moved", 800, 450, 1000, 450, 1000, 450},
      {"800 x 450 game, below its height", 800, 450, 1000, 449, 1000, 450},
      {"800 x 450 game, the sliders' least", 800, 450, 640, 480, 640, 480},
      {"560 x 600 game, height moved", 560, 600, 560, 900, 560, 900},
      {"560 x 600 game, below its width", 560, 600, 559, 900, 560, 900},
      {"800 x 600 game, below the least", 800, 600, 639, 479, 800, 600},
      {"800 x 600 game, only the height too large", 800, 600, 1024, 1041, 1024, 600},
      {"800 x 600 game, only the width too large", 800, 600, 1921, 700, 800, 700},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SettingsRecord r;
    r.windowWidth = c.width;
    r.windowHeight = c.height;
    // The screen size fills both pairs of limits. A default record supplies the defaults argument.
    ValidateSettingsRecord(r, SettingsRecord(),
                           SettingsLimits{1920, 1040, c.screenWidth, c.screenHeight, c.screenWidth, c.screenHeight});
    // For example, the 800 x 450 game with height 449 is under min(480, 450) = 450 and takes 450.
    // Its width 1000 stays because it fits the desktop.
    EXPECT_EQ(r.windowWidth, c.wantWidth);
    EXPECT_EQ(r.windowHeight, c.wantHeight);
  }
}

// A desktop smaller than the smallest window offers no size: the current
// one stays.
TEST(SettingsRecord, NoSizeFitsATinyDesktop) {
  SettingsRecord r;
  r.windowWidth = 640;
  r.windowHeight = 480;
  // The two limits left out are zero-initialized. A 0 x 0 desktop is below 640 x 480, so neither
  // stored side can fit.
  ValidateSettingsRecord(r, SettingsRecord(), SettingsLimits{0, 0, 800, 600});
  EXPECT_EQ(r.windowWidth, 800);
  EXPECT_EQ(r.windowHeight, 600);
}

}  // namespace
