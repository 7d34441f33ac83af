/*
 * Holds the X3DAudio listener, emitter and DSP settings of one pass and recomputes the output
 * matrix from their positions. Init sizes the azimuth and matrix buffers, initialises the handle,
 * and points emitter and dsp at those buffers, at emitterCone and at the shared constant tables.
 * Update then moves both positions to listenerTarget and emitterTarget, which callers set between
 * calls, and runs X3DAudioCalculate. Because raw pointers into its own members are kept, the
 * buffers must not be resized after Init, and a copied Sound3D still points into the object it
 * came from.
 */
#include "Sound3D.h"

#include <cmath>

namespace {
// Each point pairs a normalised distance with a factor. Distances are scaled by
// CurveDistanceScaler, 14, so volume falls linearly from 1 at the emitter to 0 at 14 units, LFE
// reaches 0 at 3.5 units, and reverb rises from 0.5 to 1 at 10.5 units before dropping to 0 at 14.
X3DAUDIO_DISTANCE_CURVE_POINT volumePoints[] = {{0.0f, 1.0f}, {1.0f, 0.0f}};
X3DAUDIO_DISTANCE_CURVE_POINT lfePoints[] = {{0.0f, 1.0f}, {0.25f, 0.0f}, {1.0f, 0.0f}};
X3DAUDIO_DISTANCE_CURVE_POINT reverbPoints[] = {{0.0f, 0.5f}, {0.75f, 1.0f}, {1.0f, 0.0f}};

// X3DAudio takes the tables through non-const pointers but only reads them.
template <class T>
T* Readonly(const T* p) {
  return const_cast<T*>(p);
}
}  // namespace

const X3DAUDIO_CONE ListenerCone = {X3DAUDIO_PI * 5.0f / 6.0f, X3DAUDIO_PI * 11.0f / 6.0f, 1.0f, 0.75f, 0.0f,
                                    0.25f, 0.708f, 1.0f};
const X3DAUDIO_DISTANCE_CURVE VolumeCurve = {volumePoints, 2};
const X3DAUDIO_DISTANCE_CURVE LfeCurve = {lfePoints, 3};
const X3DAUDIO_DISTANCE_CURVE ReverbCurve = {reverbPoints, 3};

void Sound3D::Init(const XAUDIO2_DEVICE_DETAILS& details, UINT32 sourceChannels,
                   const X3DAUDIO_VECTOR& listenerPosition, const X3DAUDIO_VECTOR& emitterPosition) {
  const UINT32 outputChannels = details.OutputFormat.Format.nChannels;
  const DWORD mask = details.OutputFormat.dwChannelMask;
  // For a stereo source and six output channels this gives two azimuths and twelve matrix
  // coefficients, all zero until the first calculation.
  emitterAzimuths.assign(sourceChannels, 0.0f);
  matrixCoefficients.assign(static_cast<std::size_t>(sourceChannels) * outputChannels, 0.0f);

  // 343.5 is the speed of sound used for the Doppler calculation.
  X3DAudioInitialize(mask, 343.5f, handle);

  listenerTarget = listenerPosition;
  emitterTarget = emitterPosition;
  // LFE redirection is requested only when the output mask has a low-frequency speaker.
  redirectToLfe = (mask & SPEAKER_LOW_FREQUENCY) != 0;

  listener.OrientFront = {0.0f, 0.0f, 1.0f};
  listener.OrientTop = {0.0f, 1.0f, 0.0f};
  listener.Position = listenerPosition;
  listener.Velocity = {0.0f, 0.0f, 0.0f};
  listener.pCone = Readonly(&ListenerCone);

  emitterCone = {0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f};

  emitter.pCone = &emitterCone;
  emitter.OrientFront = {0.0f, 0.0f, 1.0f};
  emitter.OrientTop = {0.0f, 1.0f, 0.0f};
  emitter.Position = emitterPosition;
  emitter.Velocity = {0.0f, 0.0f, 0.0f};
  emitter.InnerRadius = 2.0f;
  emitter.InnerRadiusAngle = X3DAUDIO_PI / 4.0f;
  emitter.ChannelCount = sourceChannels;
  emitter.ChannelRadius = 1.0f;
  emitter.pChannelAzimuths = emitterAzimuths.data();
  emitter.pVolumeCurve = Readonly(&VolumeCurve);
  emitter.pLFECurve = Readonly(&LfeCurve);
  emitter.pLPFDirectCurve = nullptr;
  emitter.pLPFReverbCurve = nullptr;
  emitter.pReverbCurve = Readonly(&ReverbCurve);
  emitter.CurveDistanceScaler = 14.0f;
  emitter.DopplerScaler = 1.0f;

  dsp.SrcChannelCount = sourceChannels;
  dsp.DstChannelCount = outputChannels;
  dsp.pMatrixCoefficients = matrixCoefficients.data();
  dsp.pDelayTimes = nullptr;
}

UINT32 Sound3D::CalculateFlags() const {
  UINT32 flags = X3DAUDIO_CALCULATE_MATRIX | X3DAUDIO_CALCULATE_LPF_DIRECT | X3DAUDIO_CALCULATE_LPF_REVERB |
                 X3DAUDIO_CALCULATE_REVERB | X3DAUDIO_CALCULATE_DOPPLER;
  if (redirectToLfe) flags |= X3DAUDIO_CALCULATE_REDIRECT_TO_LFE;
  return flags;
}

void Sound3D::Update() {
  // The listener turns to face its direction of horizontal travel. Height changes and a listener
  // that does not move leave OrientFront as it was.
  if (listenerTarget.x != listener.Position.x || listenerTarget.z != listener.Position.z) {
    const float dx = listenerTarget.x - listener.Position.x;
    const float dz = listenerTarget.z - listener.Position.z;
    const float length = std::sqrt(dx * dx + dz * dz);
    if (length > 0.0f) listener.OrientFront = {dx / length, 0.0f, dz / length};
  }
  listener.pCone = Readonly(&ListenerCone);
  emitter.InnerRadius = 2.0f;
  emitter.InnerRadiusAngle = X3DAUDIO_PI / 4.0f;

  // Velocity is the step since the last Update, so the Doppler shift depends on how often Update
  // runs. Init puts each position at its target, so the first Update sees zero velocity unless a
  // target was changed in between.
  listener.Velocity = {listenerTarget.x - listener.Position.x, listenerTarget.y - listener.Position.y,
                       listenerTarget.z - listener.Position.z};
  listener.Position = listenerTarget;
  emitter.Velocity = {emitterTarget.x - emitter.Position.x, emitterTarget.y - emitter.Position.y,
                      emitterTarget.z - emitter.Position.z};
  emitter.Position = emitterTarget;

  // Writes the matrix into matrixCoefficients and the other results into dsp.
  X3DAudioCalculate(handle, &listener, &emitter, CalculateFlags(), &dsp);
}
