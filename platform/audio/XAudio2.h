// The XAudio2 2.7 sound engine, its voices and the built-in reverb, as the
// player uses them. Runs over FAudio; xWMA data is decoded with libavcodec
// and played as 16-bit PCM.
#pragma once

#include <memory>

#include "Kernel.h"
#include "WinTypes.h"

using UINT64 = std::uint64_t;

#pragma pack(push, 1)
// Packed so the struct is exactly the 18 bytes of the wave format header (2+2+4+4+2+2+2). cbSize
// counts any extra format bytes that follow these 18.
struct WAVEFORMATEX {
  WORD wFormatTag;
  WORD nChannels;
  DWORD nSamplesPerSec;
  DWORD nAvgBytesPerSec;
  WORD nBlockAlign;
  WORD wBitsPerSample;
  WORD cbSize;
};

// Extends WAVEFORMATEX with a channel layout and a sub-format GUID. Which member of the Samples
// union is meaningful depends on the format. dwChannelMask is an OR of the SPEAKER_ bits below.
struct WAVEFORMATEXTENSIBLE {
  WAVEFORMATEX Format;
  union {
    WORD wValidBitsPerSample;
    WORD wSamplesPerBlock;
    WORD wReserved;
  } Samples;
  DWORD dwChannelMask;
  GUID SubFormat;
};
#pragma pack(pop)
// Pins the packed layouts: 40 is the 18-byte header plus 2 for Samples, 4 for dwChannelMask and 16
// for the GUID.
static_assert(sizeof(WAVEFORMATEX) == 18);
static_assert(sizeof(WAVEFORMATEXTENSIBLE) == 40);

// Values for WAVEFORMATEX::wFormatTag. The two WMA tags mark streams whose buffers come with an
// XAUDIO2_BUFFER_WMA packet table.
constexpr WORD WAVE_FORMAT_PCM = 0x0001;
constexpr WORD WAVE_FORMAT_IEEE_FLOAT = 0x0003;
constexpr WORD WAVE_FORMAT_WMAUDIO2 = 0x0161;
constexpr WORD WAVE_FORMAT_WMAUDIO3 = 0x0162;

// Bits OR'd into dwChannelMask, one per speaker position. Stereo is FRONT_LEFT|FRONT_RIGHT = 0x3.
// A 5.1 layout (front left, right and centre, low frequency, back left and right) is
// 0x1+0x2+0x4+0x8+0x10+0x20 = 0x3F.
constexpr DWORD SPEAKER_FRONT_LEFT = 0x1;
constexpr DWORD SPEAKER_FRONT_RIGHT = 0x2;
constexpr DWORD SPEAKER_FRONT_CENTER = 0x4;
constexpr DWORD SPEAKER_LOW_FREQUENCY = 0x8;
constexpr DWORD SPEAKER_BACK_LEFT = 0x10;
constexpr DWORD SPEAKER_BACK_RIGHT = 0x20;
constexpr DWORD SPEAKER_FRONT_LEFT_OF_CENTER = 0x40;
constexpr DWORD SPEAKER_FRONT_RIGHT_OF_CENTER = 0x80;
constexpr DWORD SPEAKER_BACK_CENTER = 0x100;
constexpr DWORD SPEAKER_SIDE_LEFT = 0x200;
constexpr DWORD SPEAKER_SIDE_RIGHT = 0x400;

constexpr UINT32 XAUDIO2_DEFAULT_PROCESSOR = 0xFFFFFFFFu;
// Passing 0 as operationSet applies a setting at once instead of holding it for a later batched
// commit.
constexpr UINT32 XAUDIO2_COMMIT_NOW = 0;
// Zero for channels or sample rate lets CreateMasteringVoice pick the value itself.
constexpr UINT32 XAUDIO2_DEFAULT_CHANNELS = 0;
constexpr UINT32 XAUDIO2_DEFAULT_SAMPLERATE = 0;
// END_OF_STREAM goes in XAUDIO2_BUFFER::Flags. SEND_USEFILTER goes in
// XAUDIO2_SEND_DESCRIPTOR::Flags, to turn on the per-send filter that SetOutputFilterParameters
// sets.
constexpr UINT32 XAUDIO2_END_OF_STREAM = 0x0040;
constexpr UINT32 XAUDIO2_SEND_USEFILTER = 0x0080;
// Default upper bound on a source voice's frequency ratio, given at creation; with 2.0, pitch can
// be raised by at most one octave.
constexpr float XAUDIO2_DEFAULT_FREQ_RATIO = 2.0f;
// Upper limits for XAUDIO2_FILTER_PARAMETERS::Frequency and OneOverQ.
constexpr float XAUDIO2_MAX_FILTER_FREQUENCY = 1.0f;
constexpr float XAUDIO2_MAX_FILTER_ONEOVERQ = 1.5f;
constexpr UINT32 XAUDIO2_MAX_AUDIO_CHANNELS = 8;  // what the mixer supports
// Accepted sample-rate range in Hz, inclusive.
constexpr UINT32 XAUDIO2_MIN_SAMPLE_RATE = 1000;
constexpr UINT32 XAUDIO2_MAX_SAMPLE_RATE = 200000;

constexpr HRESULT XAUDIO2_E_INVALID_CALL = MakeHr(0x88960001u);
constexpr HRESULT XAUDIO2_E_XMA_DECODER_ERROR = MakeHr(0x88960002u);
constexpr HRESULT XAUDIO2_E_DEVICE_INVALIDATED = MakeHr(0x88960004u);

// Roles are single bits, so a device may hold several. GlobalDefaultDevice is 1|2|4|8 = 0xF, and
// InvalidDeviceRole is its complement, meaning any bit outside those four.
enum XAUDIO2_DEVICE_ROLE {
  NotDefaultDevice = 0x0,
  DefaultConsoleDevice = 0x1,
  DefaultMultimediaDevice = 0x2,
  DefaultCommunicationsDevice = 0x4,
  DefaultGameDevice = 0x8,
  GlobalDefaultDevice = 0xF,
  InvalidDeviceRole = ~GlobalDefaultDevice,
};

// Names are fixed 256-character wide strings; OutputFormat describes the device's mix format.
struct XAUDIO2_DEVICE_DETAILS {
  WCHAR DeviceID[256];
  WCHAR DisplayName[256];
  XAUDIO2_DEVICE_ROLE Role;
  WAVEFORMATEXTENSIBLE OutputFormat;
};

struct XAUDIO2_VOICE_DETAILS {
  UINT32 CreationFlags;
  UINT32 InputChannels;
  UINT32 InputSampleRate;
};

class IXAudio2Voice;

// One output route of a voice: where its mix goes, with Flags either 0 or XAUDIO2_SEND_USEFILTER.
struct XAUDIO2_SEND_DESCRIPTOR {
  UINT32 Flags;
  IXAudio2Voice* pOutputVoice;
};

// Points at SendCount descriptors.
struct XAUDIO2_VOICE_SENDS {
  UINT32 SendCount;
  XAUDIO2_SEND_DESCRIPTOR* pSends;
};

// pEffect is the effect object, such as one made from CLSID_AudioReverb. InitialState says whether
// it runs from creation. An effect's position in the chain is the effectIndex that
// SetEffectParameters takes.
struct XAUDIO2_EFFECT_DESCRIPTOR {
  IUnknown* pEffect;
  BOOL InitialState;
  UINT32 OutputChannels;
};

struct XAUDIO2_EFFECT_CHAIN {
  UINT32 EffectCount;
  XAUDIO2_EFFECT_DESCRIPTOR* pEffectDescriptors;
};

enum XAUDIO2_FILTER_TYPE { LowPassFilter, BandPassFilter, HighPassFilter, NotchFilter };

// Frequency and OneOverQ stay within XAUDIO2_MAX_FILTER_FREQUENCY and XAUDIO2_MAX_FILTER_ONEOVERQ.
struct XAUDIO2_FILTER_PARAMETERS {
  XAUDIO2_FILTER_TYPE Type;
  float Frequency;
  float OneOverQ;
};

// Describes AudioBytes bytes at pAudioData in the voice's format. PlayBegin/PlayLength and
// LoopBegin/LoopLength select sample ranges within it, and LoopCount sets how often the loop
// repeats. pContext is handed back through XAUDIO2_VOICE_STATE::pCurrentBufferContext.
struct XAUDIO2_BUFFER {
  UINT32 Flags;
  UINT32 AudioBytes;
  const BYTE* pAudioData;
  UINT32 PlayBegin;
  UINT32 PlayLength;
  UINT32 LoopBegin;
  UINT32 LoopLength;
  UINT32 LoopCount;
  void* pContext;
};

namespace plat {
struct DecodedPcm;
}

struct XAUDIO2_BUFFER_WMA {
  // Holds PacketCount entries: for each packet, the total decoded bytes up to and including it.
  const UINT32* pDecodedPacketCumulativeBytes;
  UINT32 PacketCount;
  // Our addition: the same stream decoded beforehand (plat::DecodeXwma).
  // When set, the voice plays these samples instead of decoding the
  // packets on submission.
  std::shared_ptr<const plat::DecodedPcm> decoded;
};

// BuffersQueued counts submitted buffers not yet finished. SamplesPlayed is 64-bit so it does not
// wrap during long playback.
struct XAUDIO2_VOICE_STATE {
  void* pCurrentBufferContext;
  UINT32 BuffersQueued;
  UINT64 SamplesPlayed;
};

class IXAudio2Voice {
 public:
  virtual void GetVoiceDetails(XAUDIO2_VOICE_DETAILS* details) = 0;
  virtual HRESULT SetEffectParameters(UINT32 effectIndex, const void* parameters, UINT32 byteSize,
                                      UINT32 operationSet = XAUDIO2_COMMIT_NOW) = 0;
  virtual HRESULT SetVolume(float volume, UINT32 operationSet = XAUDIO2_COMMIT_NOW) = 0;
  // levelMatrix holds sourceChannels × destinationChannels gains; mono into stereo takes 1 × 2 = 2
  // floats.
  virtual HRESULT SetOutputMatrix(IXAudio2Voice* destination, UINT32 sourceChannels,
                                  UINT32 destinationChannels, const float* levelMatrix,
                                  UINT32 operationSet = XAUDIO2_COMMIT_NOW) = 0;
  virtual HRESULT SetOutputFilterParameters(IXAudio2Voice* destination,
                                            const XAUDIO2_FILTER_PARAMETERS* parameters,
                                            UINT32 operationSet = XAUDIO2_COMMIT_NOW) = 0;
  // A voice that is still the output of another voice is not destroyed
  // (the mixer would read freed memory); destroy the senders first.
  virtual void DestroyVoice() = 0;

 protected:
  // Protected, so a voice cannot be deleted through its interface pointer; DestroyVoice is the
  // only release path.
  virtual ~IXAudio2Voice() = default;
};

class IXAudio2SourceVoice : public IXAudio2Voice {
 public:
  virtual HRESULT Start(UINT32 flags = 0, UINT32 operationSet = XAUDIO2_COMMIT_NOW) = 0;
  virtual HRESULT Stop(UINT32 flags = 0, UINT32 operationSet = XAUDIO2_COMMIT_NOW) = 0;
  // For the WMA format tags, bufferWma supplies the packet table (or the pre-decoded samples) for
  // the same data that buffer points to.
  virtual HRESULT SubmitSourceBuffer(const XAUDIO2_BUFFER* buffer,
                                     const XAUDIO2_BUFFER_WMA* bufferWma = nullptr) = 0;
  // Discards queued buffers that have not started playing.
  virtual HRESULT FlushSourceBuffers() = 0;
  virtual HRESULT Discontinuity() = 0;
  virtual void GetState(XAUDIO2_VOICE_STATE* state) = 0;
  virtual HRESULT SetFrequencyRatio(float ratio, UINT32 operationSet = XAUDIO2_COMMIT_NOW) = 0;
  virtual void GetFrequencyRatio(float* ratio) = 0;
};

// Adds nothing to IXAudio2Voice; a submix voice mixes its inputs and forwards the result through
// its sends.
class IXAudio2SubmixVoice : public IXAudio2Voice {};

class IXAudio2MasteringVoice : public IXAudio2Voice {
 public:
  // The speaker layout the mix is written in (from later XAudio2 versions).
  virtual HRESULT GetChannelMask(DWORD* channelMask) = 0;
};

class IXAudio2VoiceCallback;

// Calls go in this order: Initialize, then CreateMasteringVoice, then source and submix voices
// whose sends target it. Voices are destroyed before the engine is released.
class IXAudio2 : public IUnknown {
 public:
  virtual HRESULT GetDeviceCount(UINT32* count) = 0;
  virtual HRESULT GetDeviceDetails(UINT32 index, XAUDIO2_DEVICE_DETAILS* details) = 0;
  virtual HRESULT Initialize(UINT32 flags = 0, UINT32 processor = XAUDIO2_DEFAULT_PROCESSOR) = 0;
  virtual HRESULT CreateSourceVoice(IXAudio2SourceVoice** voice, const WAVEFORMATEX* format,
                                    UINT32 flags = 0, float maxFrequencyRatio = XAUDIO2_DEFAULT_FREQ_RATIO,
                                    IXAudio2VoiceCallback* callback = nullptr,
                                    const XAUDIO2_VOICE_SENDS* sendList = nullptr,
                                    const XAUDIO2_EFFECT_CHAIN* effectChain = nullptr) = 0;
  virtual HRESULT CreateSubmixVoice(IXAudio2SubmixVoice** voice, UINT32 inputChannels,
                                    UINT32 inputSampleRate, UINT32 flags = 0, UINT32 processingStage = 0,
                                    const XAUDIO2_VOICE_SENDS* sendList = nullptr,
                                    const XAUDIO2_EFFECT_CHAIN* effectChain = nullptr) = 0;
  // deviceIndex selects among the devices counted by GetDeviceCount and described by
  // GetDeviceDetails.
  virtual HRESULT CreateMasteringVoice(IXAudio2MasteringVoice** voice,
                                       UINT32 inputChannels = XAUDIO2_DEFAULT_CHANNELS,
                                       UINT32 inputSampleRate = XAUDIO2_DEFAULT_SAMPLERATE,
                                       UINT32 flags = 0, UINT32 deviceIndex = 0,
                                       const XAUDIO2_EFFECT_CHAIN* effectChain = nullptr) = 0;
  virtual HRESULT StartEngine() = 0;
  virtual void StopEngine() = 0;
};

// Class and interface identifiers for creating the engine and the reverb effect.
extern const CLSID CLSID_XAudio2;
extern const CLSID CLSID_AudioReverb;
extern const IID IID_IXAudio2;

namespace plat {
// The sound device needs SDL's audio subsystem, whose start-up is not safe
// to run beside other SDL start-up: call this on the game thread before the
// audio thread starts. False when no audio device driver can be opened (the
// engine's Initialize then fails too).
bool InitAudioSubsystem();
// Test seam: how many voice settings (effect parameters, volume, output
// matrix and filter, frequency ratio) have been passed on to the mixer
// since the program started. A setting equal to the one the mixer has is
// not passed on.
std::uint64_t VoiceSettingsPassedOn();
}  // namespace plat

// The native reverb parameters and the I3DL2 description they are made from.
#pragma pack(push, 1)
struct XAUDIO2FX_REVERB_PARAMETERS {
  // Native reverb settings. Each BYTE field is bounded by its XAUDIO2FX_REVERB_MAX_ constant
  // below. WetDryMix runs from 0 to 100.
  float WetDryMix;
  UINT32 ReflectionsDelay;
  BYTE ReverbDelay;
  BYTE RearDelay;
  BYTE PositionLeft;
  BYTE PositionRight;
  BYTE PositionMatrixLeft;
  BYTE PositionMatrixRight;
  BYTE EarlyDiffusion;
  BYTE LateDiffusion;
  BYTE LowEQGain;
  BYTE LowEQCutoff;
  BYTE HighEQGain;
  BYTE HighEQCutoff;
  float RoomFilterFreq;
  float RoomFilterMain;
  float RoomFilterHF;
  float ReflectionsGain;
  float ReverbGain;
  float DecayTime;
  float Density;
  float RoomSize;
};

// Room, RoomHF, Reflections and Reverb are integer levels; the rest are floats. All 13 fields are
// 4 bytes each.
struct XAUDIO2FX_REVERB_I3DL2_PARAMETERS {
  float WetDryMix;
  INT Room;
  INT RoomHF;
  float RoomRolloffFactor;
  float DecayTime;
  float DecayHFRatio;
  INT Reflections;
  float ReflectionsDelay;
  INT Reverb;
  float ReverbDelay;
  float Diffusion;
  float Density;
  float HFReference;
};
#pragma pack(pop)
// Both layouts are 52 bytes. The native one is 4+4 for the first two fields, plus 12 one-byte
// fields, plus 8 floats of 4 bytes (8+12+32). The I3DL2 one is 13 × 4.
static_assert(sizeof(XAUDIO2FX_REVERB_PARAMETERS) == 52);
static_assert(sizeof(XAUDIO2FX_REVERB_I3DL2_PARAMETERS) == 52);

// Fills *native from *i3dl2.
void ReverbConvertI3DL2ToNative(const XAUDIO2FX_REVERB_I3DL2_PARAMETERS* i3dl2,
                                XAUDIO2FX_REVERB_PARAMETERS* native);

// The published ranges of the native reverb parameters.
constexpr float XAUDIO2FX_REVERB_MIN_WET_DRY_MIX = 0.0f;
// The BYTE fields have only maximums here; as unsigned bytes their floor is 0.
constexpr float XAUDIO2FX_REVERB_MAX_WET_DRY_MIX = 100.0f;
constexpr UINT32 XAUDIO2FX_REVERB_MAX_REFLECTIONS_DELAY = 300;
constexpr BYTE XAUDIO2FX_REVERB_MAX_REVERB_DELAY = 85;
constexpr BYTE XAUDIO2FX_REVERB_MAX_REAR_DELAY = 5;
constexpr BYTE XAUDIO2FX_REVERB_MAX_POSITION = 30;
constexpr BYTE XAUDIO2FX_REVERB_MAX_DIFFUSION = 15;
constexpr BYTE XAUDIO2FX_REVERB_MAX_LOW_EQ_GAIN = 12;
constexpr BYTE XAUDIO2FX_REVERB_MAX_LOW_EQ_CUTOFF = 9;
constexpr BYTE XAUDIO2FX_REVERB_MAX_HIGH_EQ_GAIN = 8;
constexpr BYTE XAUDIO2FX_REVERB_MAX_HIGH_EQ_CUTOFF = 14;
constexpr float XAUDIO2FX_REVERB_MIN_ROOM_FILTER_FREQ = 20.0f;
constexpr float XAUDIO2FX_REVERB_MAX_ROOM_FILTER_FREQ = 20000.0f;
constexpr float XAUDIO2FX_REVERB_MIN_ROOM_FILTER_MAIN = -100.0f;
constexpr float XAUDIO2FX_REVERB_MAX_ROOM_FILTER_MAIN = 0.0f;
constexpr float XAUDIO2FX_REVERB_MIN_ROOM_FILTER_HF = -100.0f;
constexpr float XAUDIO2FX_REVERB_MAX_ROOM_FILTER_HF = 0.0f;
constexpr float XAUDIO2FX_REVERB_MIN_REFLECTIONS_GAIN = -100.0f;
constexpr float XAUDIO2FX_REVERB_MAX_REFLECTIONS_GAIN = 20.0f;
constexpr float XAUDIO2FX_REVERB_MIN_REVERB_GAIN = -100.0f;
constexpr float XAUDIO2FX_REVERB_MAX_REVERB_GAIN = 20.0f;
// DecayTime has a minimum and no maximum.
constexpr float XAUDIO2FX_REVERB_MIN_DECAY_TIME = 0.1f;
constexpr float XAUDIO2FX_REVERB_MIN_DENSITY = 0.0f;
constexpr float XAUDIO2FX_REVERB_MAX_DENSITY = 100.0f;
constexpr float XAUDIO2FX_REVERB_MIN_ROOM_SIZE = 0.0f;
constexpr float XAUDIO2FX_REVERB_MAX_ROOM_SIZE = 100.0f;
