// The X3DAudio state of a pass: how listener and emitter follow their
// targets, and what the output layout decides.
#include <gtest/gtest.h>

#include <cmath>

#include "Sound3D.h"

namespace {

// Only the channel count, the rate and the speaker mask are filled in; the rest of the details
// stay zeroed.
XAUDIO2_DEVICE_DETAILS Output(WORD channels, DWORD mask) {
  XAUDIO2_DEVICE_DETAILS d{};
  d.OutputFormat.Format.nChannels = channels;
  d.OutputFormat.Format.nSamplesPerSec = 48000;
  d.OutputFormat.dwChannelMask = mask;
  return d;
}

constexpr DWORD kStereo = SPEAKER_FRONT_LEFT | SPEAKER_FRONT_RIGHT;
constexpr DWORD k51 = kStereo | SPEAKER_FRONT_CENTER | SPEAKER_LOW_FREQUENCY | SPEAKER_BACK_LEFT | SPEAKER_BACK_RIGHT;

TEST(Sound3D, StartsFacingForwardWithItsTables) {
  Sound3D s;
  // The second argument sets the emitter's channel count. With two channels in and two outputs,
  // the matrix holds 2 × 2 = 4 coefficients.
  s.Init(Output(2, kStereo), 2, {1, 2, 3}, {4, 5, 6});
  EXPECT_EQ(s.listener.OrientFront.z, 1.0f);
  EXPECT_EQ(s.listener.Position.y, 2.0f);
  EXPECT_EQ(s.emitter.Position.x, 4.0f);
  EXPECT_EQ(s.emitter.ChannelCount, 2u);
  EXPECT_EQ(s.matrixCoefficients.size(), 4u);
  EXPECT_EQ(s.dsp.DstChannelCount, 2u);
  EXPECT_EQ(s.emitter.CurveDistanceScaler, 14.0f);
}

TEST(Sound3D, MovingAlongYAloneKeepsTheOrientation) {
  Sound3D s;
  s.Init(Output(2, kStereo), 1, {0, 0, 0}, {0, 0, 1});
  s.listenerTarget = {0, 3, 0};
  // The target differs from the position only in y, so there is no horizontal movement to turn
  // towards. The velocity equals the 3-unit step of this one update.
  s.Update();
  EXPECT_EQ(s.listener.OrientFront.x, 0.0f);
  EXPECT_EQ(s.listener.OrientFront.z, 1.0f);
  EXPECT_EQ(s.listener.Position.y, 3.0f);
  EXPECT_EQ(s.listener.Velocity.y, 3.0f);
}

TEST(Sound3D, MovingInThePlaneTurnsTowardsTheMovement) {
  Sound3D s;
  s.Init(Output(2, kStereo), 1, {0, 0, 0}, {0, 0, 1});
  s.listenerTarget = {3, 7, -4};
  s.Update();
  // The step is (3, 7, −4). Its horizontal part (3, −4) has length 5, so the front becomes (0.6,
  // 0, −0.8) and y is dropped.
  EXPECT_NEAR(s.listener.OrientFront.x, 0.6f, 1e-6);
  EXPECT_EQ(s.listener.OrientFront.y, 0.0f);
  EXPECT_NEAR(s.listener.OrientFront.z, -0.8f, 1e-6);
  EXPECT_EQ(s.listener.Velocity.x, 3.0f);
  // The next update without movement: no velocity, same orientation.
  s.Update();
  // The velocity is the movement since the last update, so a second update at the same position
  // gives 0 while the orientation stays.
  EXPECT_EQ(s.listener.Velocity.x, 0.0f);
  EXPECT_NEAR(s.listener.OrientFront.x, 0.6f, 1e-6);
}

TEST(Sound3D, TheLowFrequencySpeakerDecidesTheRedirect) {
  Sound3D stereo;
  stereo.Init(Output(2, kStereo), 1, {0, 0, 0}, {0, 0, 0});
  EXPECT_EQ(stereo.CalculateFlags(), 0x3Du);
  Sound3D surround;
  surround.Init(Output(6, k51), 1, {0, 0, 0}, {0, 0, 0});
  // Only the 5.1 layout, which has a low-frequency speaker, adds this bit to the flags. Its matrix
  // then has 1 × 6 coefficients.
  EXPECT_EQ(surround.CalculateFlags(), 0x3Du | 0x20000u);
  surround.Update();
  EXPECT_EQ(surround.matrixCoefficients.size(), 6u);
}

TEST(Sound3D, PositionsMoveTheSoundBetweenTheSpeakers) {
  Sound3D s;
  s.Init(Output(2, kStereo), 1, {0, 0, 0}, {4, 0, 0});
  s.Update();
  const float left = s.matrixCoefficients[0], right = s.matrixCoefficients[1];
  EXPECT_GT(right, 2.0f * left);
  s.emitterTarget = {-4, 0, 0};
  s.Update();
  EXPECT_GT(s.matrixCoefficients[0], 2.0f * s.matrixCoefficients[1]);
  // Coincident positions are inside the inner radius: both speakers alike.
  s.emitterTarget = {0, 0, 0};
  s.Update();
  // The first update still carries the velocity of the move to the origin. The second has none, so
  // the Doppler factor can settle at 1.
  s.Update();
  EXPECT_NEAR(s.matrixCoefficients[0], s.matrixCoefficients[1], 1e-4);
  EXPECT_NEAR(s.dsp.DopplerFactor, 1.0f, 1e-4);
}

}  // namespace
