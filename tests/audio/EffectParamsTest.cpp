// The effect-parameter block: its bytes, its comparison and the clamping that
// is applied when a voice uses it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "AudioEffectParams.h"

namespace {

// One 4-byte field of the block at a byte offset, read as an int32 when isInt and as a float
// otherwise. value is what a default-constructed block holds there.
struct Slot {
  std::size_t offset;
  bool isInt;
  double value;
};

// Every field of the default block, by offset.
const std::vector<Slot> kDefaults = {
    {0, true, 0},         {4, false, 100.0},    {8, true, -10000},    {12, true, 0},       {16, false, 0.0},
    {20, false, 1.0},     {24, false, 0.5},     {28, true, -10000},   {32, false, 0.02},   {36, true, -10000},
    {40, false, 0.04},    {44, false, 100.0},   {48, false, 100.0},   {52, false, 5000.0}, {56, false, 0},
    {60, false, 0},       {64, false, 0},       {68, false, 0},       {72, false, 0},      {76, false, 0},
    {80, false, 0.0},     {84, false, 0.5},     {88, false, 500.0},   {92, false, 100.0},  {96, false, 1.0},
    {100, false, 1.0},    {104, false, 800.0},  {108, false, 1.0},    {112, false, 1.0},   {116, false, 2000.0},
    {120, false, 1.0},    {124, false, 1.0},    {128, false, 10000.0}, {132, false, 1.0},  {136, false, 1.0},
    {140, true, 6},       {144, true, 1000},    {148, false, 0.0},    {152, false, 1.0},
};

// The four bytes are copied with memcpy instead of read through a cast pointer, so the read stays
// defined for either type. Both kinds come back as double so one comparison serves int and float
// slots.
double ReadSlot(const AudioEffectParams& p, const Slot& s) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(&p);
  if (s.isInt) {
    std::int32_t v;
    std::memcpy(&v, bytes + s.offset, 4);
    return v;
  }
  float f;
  std::memcpy(&f, bytes + s.offset, 4);
  return f;
}

// The value is narrowed to the slot's type before it is copied in. For example, the int slot
// default -10000 plus 1.0 is stored as -9999.
void WriteSlot(AudioEffectParams& p, const Slot& s, double value) {
  auto* bytes = reinterpret_cast<unsigned char*>(&p);
  if (s.isInt) {
    std::int32_t v = static_cast<std::int32_t>(value);
    std::memcpy(bytes + s.offset, &v, 4);
  } else {
    float f = static_cast<float>(value);
    std::memcpy(bytes + s.offset, &f, 4);
  }
}

// The count pins the table: 39 slots of 4 bytes cover offsets 0 through 152. EXPECT_FLOAT_EQ
// allows for the rounding of values such as 0.02 stored as a float.
TEST(AudioEffectParamsBlock, DefaultsSitAtTheirOffsets) {
  const AudioEffectParams p;
  ASSERT_EQ(kDefaults.size(), 39u);
  for (const Slot& s : kDefaults) {
    EXPECT_FLOAT_EQ(ReadSlot(p, s), s.value) << "offset " << s.offset;
  }
}

// The target block has deviceIndex changed first, so equality with a default block afterwards
// shows that the copy overwrote that field along with the rest.
TEST(AudioEffectParamsBlock, BytesReadBackEqual) {
  const AudioEffectParams written;
  unsigned char file[sizeof(AudioEffectParams)];
  std::memcpy(file, &written, sizeof file);
  AudioEffectParams read;
  read.deviceIndex = 7;
  std::memcpy(&read, file, sizeof file);
  EXPECT_TRUE(read == AudioEffectParams());
}

// Raising any single field by 1 must make == false and != true, so neither operator may skip a
// field.
TEST(AudioEffectParamsBlock, EveryFieldTakesPartInTheComparison) {
  for (const Slot& s : kDefaults) {
    AudioEffectParams changed;
    WriteSlot(changed, s, s.value + 1.0);
    EXPECT_FALSE(changed == AudioEffectParams()) << "offset " << s.offset;
    EXPECT_TRUE(changed != AudioEffectParams()) << "offset " << s.offset;
  }
}

// Equality goes by float value, not bytes: -0.0 equals 0.0, while a NaN field leaves a block
// unequal to its own copy and to itself.
TEST(AudioEffectParamsBlock, FloatsCompareAsFloats) {
  AudioEffectParams negativeZero;
  negativeZero.echo.WetDryMix = -0.0f;  // other bytes than 0.0, same value
  EXPECT_TRUE(negativeZero == AudioEffectParams());

  AudioEffectParams nan;
  nan.fxReverb.Diffusion = std::numeric_limits<float>::quiet_NaN();
  AudioEffectParams copy = nan;
  EXPECT_FALSE(nan == copy);
  EXPECT_FALSE(nan == nan);
}

// change puts out-of-range values into a default block; expect checks the copy that clamping
// returns.
struct ClampCase {
  const char* name;
  void (*change)(AudioEffectParams&);
  void (*expect)(const AudioEffectParams&);
};

const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

// Values are pulled to the nearest bound (echo Delay 5000 becomes 2000, 0 becomes 1). A NaN
// instead takes the value expected in its own case, here 0.0, 0.5 and 500, not a bound.
const ClampCase kClampCases[] = {
    {"echo above its ranges", [](AudioEffectParams& p) { p.echo = {3.0f, 9.0f, 5000.0f}; },
     [](const AudioEffectParams& p) {
       EXPECT_EQ(p.echo.WetDryMix, 1.0f);
       EXPECT_EQ(p.echo.Feedback, 1.0f);
       EXPECT_EQ(p.echo.Delay, 2000.0f);
     }},
    {"echo below its ranges", [](AudioEffectParams& p) { p.echo = {-1.0f, -1.0f, 0.0f}; },
     [](const AudioEffectParams& p) {
       EXPECT_EQ(p.echo.WetDryMix, 0.0f);
       EXPECT_EQ(p.echo.Feedback, 0.0f);
       EXPECT_EQ(p.echo.Delay, 1.0f);
     }},
    {"NaN takes the default", [](AudioEffectParams& p) { p.echo = {kNaN, kNaN, kNaN}; },
     [](const AudioEffectParams& p) {
       EXPECT_EQ(p.echo.WetDryMix, 0.0f);
       EXPECT_EQ(p.echo.Feedback, 0.5f);
       EXPECT_EQ(p.echo.Delay, 500.0f);
     }},
    {"equaliser bands", [](AudioEffectParams& p) {
       p.eq.FrequencyCenter0 = 5.0f;
       p.eq.Gain1 = 100.0f;
       p.eq.Bandwidth2 = 0.0f;
       p.eq.FrequencyCenter3 = kNaN;
     },
     [](const AudioEffectParams& p) {
       EXPECT_EQ(p.eq.FrequencyCenter0, 20.0f);
       // Compared exactly, so the clamp must produce this float bound itself, not a value near it.
       EXPECT_EQ(p.eq.Gain1, 7.94f);
       EXPECT_EQ(p.eq.Bandwidth2, 0.1f);
       EXPECT_EQ(p.eq.FrequencyCenter3, 10000.0f);
     }},
    {"limiter", [](AudioEffectParams& p) { p.limiter = {0, 999999}; },
     [](const AudioEffectParams& p) {
       EXPECT_EQ(p.limiter.Release, 1u);
       EXPECT_EQ(p.limiter.Loudness, 1800u);
     }},
    {"room reverb", [](AudioEffectParams& p) { p.fxReverb = {2.0f, 0.0f}; },
     [](const AudioEffectParams& p) {
       EXPECT_EQ(p.fxReverb.Diffusion, 1.0f);
       EXPECT_EQ(p.fxReverb.RoomSize, 0.0001f);
     }},
    {"I3DL2 reverb", [](AudioEffectParams& p) {
       p.i3dl2Reverb.Room = 500;
       p.i3dl2Reverb.DecayTime = 0.0f;
       p.i3dl2Reverb.ReverbDelay = 1.0f;
       p.i3dl2Reverb.HFReference = kNaN;
     },
     [](const AudioEffectParams& p) {
       EXPECT_EQ(p.i3dl2Reverb.Room, 0);
       EXPECT_EQ(p.i3dl2Reverb.DecayTime, 0.1f);
       EXPECT_EQ(p.i3dl2Reverb.ReverbDelay, 0.1f);
       EXPECT_EQ(p.i3dl2Reverb.HFReference, 5000.0f);
     }},
    {"positions that are not finite", [](AudioEffectParams& p) {
       // Each non-finite coordinate is set to 0 on its own; finite coordinates in the same vector
       // are kept.
       p.listenerPosition = {kNaN, 2.0f, kInf};
       p.emitterPosition = {-kInf, 3.0f, 4.0f};
     },
     [](const AudioEffectParams& p) {
       EXPECT_EQ(p.listenerPosition.x, 0.0f);
       EXPECT_EQ(p.listenerPosition.y, 2.0f);
       EXPECT_EQ(p.listenerPosition.z, 0.0f);
       EXPECT_EQ(p.emitterPosition.x, 0.0f);
       EXPECT_EQ(p.emitterPosition.z, 4.0f);
     }},
};

// ClampToRanges returns a clamped copy. The stored block's bytes are compared before and after the
// call to show it is left unchanged.
TEST(AudioEffectParamsBlock, ClampingFixesTheCopyNotTheStoredBlock) {
  for (const ClampCase& c : kClampCases) {
    SCOPED_TRACE(c.name);
    AudioEffectParams stored;
    c.change(stored);
    unsigned char before[sizeof stored];
    std::memcpy(before, &stored, sizeof before);
    const AudioEffectParams used = ClampToRanges(stored);
    c.expect(used);
    EXPECT_EQ(std::memcmp(before, &stored, sizeof before), 0);
  }
}

// In-range values come back unchanged, including a negative deviceIndex and limiter {20, 1]. The
// default block is its own clamp.
TEST(AudioEffectParamsBlock, ValuesInRangeAreLeftAlone) {
  AudioEffectParams p;
  p.deviceIndex = -3;
  p.echo = {0.25f, 0.75f, 1234.0f};
  p.eq.Gain2 = 0.5f;
  p.limiter = {20, 1};
  p.listenerPosition = {-5.0f, 0.5f, 5.0f};
  const AudioEffectParams used = ClampToRanges(p);
  EXPECT_TRUE(used == p);
  EXPECT_TRUE(ClampToRanges(AudioEffectParams()) == AudioEffectParams());
}

// Fields that pass ClampToRanges can still convert to native values outside the native ranges,
// such as a ReverbDelay of 0.1 s. ClampNativeReverb must therefore run after the conversion.
TEST(AudioEffectParamsBlock, ConvertedReverbIsBroughtIntoTheNativeRanges) {
  AudioEffectParams p;
  p.i3dl2Reverb.ReverbDelay = 0.1f;  // 100 ms: beyond the native 85
  p.i3dl2Reverb.DecayTime = 20.0f;
  const AudioEffectParams used = ClampToRanges(p);
  XAUDIO2FX_REVERB_PARAMETERS native{};
  ReverbConvertI3DL2ToNative(&used.i3dl2Reverb, &native);
  ClampNativeReverb(native);
  EXPECT_LE(native.ReverbDelay, XAUDIO2FX_REVERB_MAX_REVERB_DELAY);
  EXPECT_GE(native.DecayTime, XAUDIO2FX_REVERB_MIN_DECAY_TIME);
  EXPECT_LE(native.WetDryMix, 100.0f);
}

}  // namespace
