// X3DAudio 1.7: the gains, filters and Doppler shift of one emitter as one
// listener hears it.
#pragma once

#include "WinTypes.h"

using FLOAT32 = float;

constexpr float X3DAUDIO_PI = 3.141592654f;
constexpr float X3DAUDIO_2PI = 6.283185307f;

// The flags combine bitwise; each selects which parts of the DSP settings X3DAudioCalculate fills
// in.
constexpr UINT32 X3DAUDIO_CALCULATE_MATRIX = 0x00000001;
constexpr UINT32 X3DAUDIO_CALCULATE_DELAY = 0x00000002;
constexpr UINT32 X3DAUDIO_CALCULATE_LPF_DIRECT = 0x00000004;
constexpr UINT32 X3DAUDIO_CALCULATE_LPF_REVERB = 0x00000008;
constexpr UINT32 X3DAUDIO_CALCULATE_REVERB = 0x00000010;
constexpr UINT32 X3DAUDIO_CALCULATE_DOPPLER = 0x00000020;
constexpr UINT32 X3DAUDIO_CALCULATE_EMITTER_ANGLE = 0x00000040;
constexpr UINT32 X3DAUDIO_CALCULATE_ZEROCENTER = 0x00010000;
constexpr UINT32 X3DAUDIO_CALCULATE_REDIRECT_TO_LFE = 0x00020000;

// An opaque state block filled by X3DAudioInitialize and only read by X3DAudioCalculate; its size
// must equal F3DAudio's.
constexpr int X3DAUDIO_HANDLE_BYTESIZE = 20;
using X3DAUDIO_HANDLE = BYTE[X3DAUDIO_HANDLE_BYTESIZE];

#pragma pack(push, 1)
// Packed with no padding so every struct matches its F3DAudio counterpart byte for byte, as
// X3DAudio.cpp asserts.
struct X3DAUDIO_VECTOR {
  float x;
  float y;
  float z;
};

struct X3DAUDIO_DISTANCE_CURVE_POINT {
  FLOAT32 Distance;
  FLOAT32 DSPSetting;
};

struct X3DAUDIO_DISTANCE_CURVE {
  X3DAUDIO_DISTANCE_CURVE_POINT* pPoints;
  UINT32 PointCount;
};

struct X3DAUDIO_CONE {
  FLOAT32 InnerAngle;
  FLOAT32 OuterAngle;
  FLOAT32 InnerVolume;
  FLOAT32 OuterVolume;
  FLOAT32 InnerLPF;
  FLOAT32 OuterLPF;
  FLOAT32 InnerReverb;
  FLOAT32 OuterReverb;
};

struct X3DAUDIO_LISTENER {
  X3DAUDIO_VECTOR OrientFront;
  X3DAUDIO_VECTOR OrientTop;
  X3DAUDIO_VECTOR Position;
  X3DAUDIO_VECTOR Velocity;
  X3DAUDIO_CONE* pCone;
};

struct X3DAUDIO_EMITTER {
  X3DAUDIO_CONE* pCone;
  X3DAUDIO_VECTOR OrientFront;
  X3DAUDIO_VECTOR OrientTop;
  X3DAUDIO_VECTOR Position;
  X3DAUDIO_VECTOR Velocity;
  FLOAT32 InnerRadius;
  FLOAT32 InnerRadiusAngle;
  // pChannelAzimuths holds one azimuth per channel, ChannelCount in all.
  UINT32 ChannelCount;
  FLOAT32 ChannelRadius;
  FLOAT32* pChannelAzimuths;
  X3DAUDIO_DISTANCE_CURVE* pVolumeCurve;
  X3DAUDIO_DISTANCE_CURVE* pLFECurve;
  X3DAUDIO_DISTANCE_CURVE* pLPFDirectCurve;
  X3DAUDIO_DISTANCE_CURVE* pLPFReverbCurve;
  X3DAUDIO_DISTANCE_CURVE* pReverbCurve;
  FLOAT32 CurveDistanceScaler;
  FLOAT32 DopplerScaler;
};

struct X3DAUDIO_DSP_SETTINGS {
  // Both arrays belong to the caller and the calculation writes into them; SrcChannelCount and
  // DstChannelCount give their dimensions, the matrix holding one coefficient per
  // source-destination channel pair.
  FLOAT32* pMatrixCoefficients;
  FLOAT32* pDelayTimes;
  UINT32 SrcChannelCount;
  UINT32 DstChannelCount;
  FLOAT32 LPFDirectCoefficient;
  FLOAT32 LPFReverbCoefficient;
  FLOAT32 ReverbLevel;
  FLOAT32 DopplerFactor;
  FLOAT32 EmitterToListenerAngle;
  FLOAT32 EmitterToListenerDistance;
  FLOAT32 EmitterVelocityComponent;
  FLOAT32 ListenerVelocityComponent;
};
#pragma pack(pop)

// The speaker mask and speed of sound are fixed into the instance here, and every later
// X3DAudioCalculate on it uses them.
void X3DAudioInitialize(UINT32 speakerChannelMask, FLOAT32 speedOfSound, X3DAUDIO_HANDLE instance);
void X3DAudioCalculate(const X3DAUDIO_HANDLE instance, const X3DAUDIO_LISTENER* listener,
                       const X3DAUDIO_EMITTER* emitter, UINT32 flags, X3DAUDIO_DSP_SETTINGS* dspSettings);
