// The voice thread of a started sound: one pass per play of the file, each
// with its own reader, voice graph and buffer, polled every 30 ms.
#include <cmath>
#include <exception>
#include <memory>
#include <vector>

#include "AudioEngine.h"
#include "ErrorLog.h"
#include "Sound3D.h"
#include "XwmaFile.h"
#include "Timer.h"
#include "audio/X3DAudio.h"
#include "audio/XAPOFX.h"

namespace {

constexpr DWORD kPollMs = 30;

// The record's lock, released on every way out of a pass.
class SoundLock {
 public:
  explicit SoundLock(CRITICAL_SECTION* cs) : cs_(cs) { Take(); }
  ~SoundLock() {
    if (held_) LeaveCriticalSection(cs_);
  }
  SoundLock(const SoundLock&) = delete;
  SoundLock& operator=(const SoundLock&) = delete;
  void Take() {
    EnterCriticalSection(cs_);
    held_ = true;
  }
  void Release() {
    held_ = false;
    LeaveCriticalSection(cs_);
  }

 private:
  CRITICAL_SECTION* cs_;
  bool held_ = false;
};

struct Pass {
  CXwmaFile file;
  WAVEFORMATEX format{};
  XAUDIO2_DEVICE_DETAILS details{};
  std::unique_ptr<Sound3D> sound3D;  // set: the 3D graph is used
  IXAudio2SubmixVoice* submix = nullptr;
  std::vector<float> reverbLevels;
  std::vector<BYTE> buffer;
  bool submitted = false;

  // Runs after the record's voice, which sends to the submix, is gone.
  ~Pass() {
    if (submix) submix->DestroyVoice();
  }
};

DWORD DefaultMask(UINT32 channels) {
  switch (channels) {
    case 1: return SPEAKER_FRONT_CENTER;
    case 2: return SPEAKER_FRONT_LEFT | SPEAKER_FRONT_RIGHT;
    case 3: return SPEAKER_FRONT_LEFT | SPEAKER_FRONT_RIGHT | SPEAKER_LOW_FREQUENCY;
    case 4: return SPEAKER_FRONT_LEFT | SPEAKER_FRONT_RIGHT | SPEAKER_BACK_LEFT | SPEAKER_BACK_RIGHT;
    case 5:
      return SPEAKER_FRONT_LEFT | SPEAKER_FRONT_RIGHT | SPEAKER_LOW_FREQUENCY | SPEAKER_BACK_LEFT |
             SPEAKER_BACK_RIGHT;
    case 6:
      return SPEAKER_FRONT_LEFT | SPEAKER_FRONT_RIGHT | SPEAKER_FRONT_CENTER | SPEAKER_LOW_FREQUENCY |
             SPEAKER_BACK_LEFT | SPEAKER_BACK_RIGHT;
    case 8:
      return SPEAKER_FRONT_LEFT | SPEAKER_FRONT_RIGHT | SPEAKER_FRONT_CENTER | SPEAKER_LOW_FREQUENCY |
             SPEAKER_BACK_LEFT | SPEAKER_BACK_RIGHT | SPEAKER_FRONT_LEFT_OF_CENTER | SPEAKER_FRONT_RIGHT_OF_CENTER;
    default: return 0;
  }
}

int Bits(DWORD mask) {
  int n = 0;
  for (; mask; mask &= mask - 1) ++n;
  return n;
}

void ReleaseAll(IUnknown** effects, int count) {
  for (int i = 0; i < count; ++i) {
    if (effects[i]) effects[i]->Release();
    effects[i] = nullptr;
  }
}

// The 3D graph: a reverb submix, the four effects on the source voice and
// sends to the mastering voice and the submix. False (and nothing left
// behind) when any part of it cannot be made.
bool Build3D(const AudioEffectParams& params, Pass& pass, IXAudio2SourceVoice** voice) {
  // The mix runs in the mastering voice's layout; the device only decides
  // whether there is a 3D graph at all.
  XAUDIO2_VOICE_DETAILS master{};
  MasteringVoice->GetVoiceDetails(&master);
  DWORD mask = 0;
  if (FAILED(MasteringVoice->GetChannelMask(&mask)) || Bits(mask) != static_cast<int>(master.InputChannels)) {
    mask = DefaultMask(master.InputChannels);
  }
  if (!mask || master.InputChannels == 0) return false;
  pass.details.OutputFormat.Format.nChannels = static_cast<WORD>(master.InputChannels);
  pass.details.OutputFormat.Format.nSamplesPerSec = master.InputSampleRate;
  pass.details.OutputFormat.dwChannelMask = mask;

  auto sound3D = std::make_unique<Sound3D>();
  const AudioEffectParams usable = ClampToRanges(params);
  sound3D->Init(pass.details, pass.format.nChannels, usable.listenerPosition, usable.emitterPosition);

  IUnknown* reverb = nullptr;
  if (FAILED(CoCreateInstance(CLSID_AudioReverb, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                              reinterpret_cast<void**>(&reverb)))) {
    return false;
  }
  XAUDIO2_EFFECT_DESCRIPTOR reverbDescriptor{reverb, TRUE, 1};
  XAUDIO2_EFFECT_CHAIN reverbChain{1, &reverbDescriptor};
  IXAudio2SubmixVoice* submix = nullptr;
  HRESULT hr = XAudio2Engine->CreateSubmixVoice(&submix, 1, master.InputSampleRate, 0, 0, nullptr, &reverbChain);
  reverb->Release();
  if (FAILED(hr) || !submix) return false;

  IUnknown* effects[4] = {};
  const CLSID* kinds[4] = {&CLSID_FXMasteringLimiter, &CLSID_FXEQ, &CLSID_FXEcho, &CLSID_FXReverb};
  for (int i = 0; i < 4; ++i) {
    if (FAILED(CreateFX(*kinds[i], &effects[i])) || !effects[i]) {
      ReleaseAll(effects, 4);
      submix->DestroyVoice();
      return false;
    }
  }
  XAUDIO2_SEND_DESCRIPTOR sends[2] = {{XAUDIO2_SEND_USEFILTER, MasteringVoice},
                                      {XAUDIO2_SEND_USEFILTER, submix}};
  XAUDIO2_VOICE_SENDS sendList{2, sends};
  XAUDIO2_EFFECT_DESCRIPTOR descriptors[4];
  for (int i = 0; i < 4; ++i) descriptors[i] = {effects[i], TRUE, pass.format.nChannels};
  XAUDIO2_EFFECT_CHAIN chain{4, descriptors};
  IXAudio2SourceVoice* created = nullptr;
  hr = XAudio2Engine->CreateSourceVoice(&created, &pass.format, 0, 2.0f, nullptr, &sendList, &chain);
  ReleaseAll(effects, 4);
  if (FAILED(hr) || !created) {
    submix->DestroyVoice();
    return false;
  }
  pass.submix = submix;
  pass.sound3D = std::move(sound3D);
  pass.reverbLevels.assign(pass.format.nChannels, 0.0f);
  *voice = created;
  return true;
}

// The pass's voice: the 3D graph when the device named by the parameters
// can be described and the graph can be built, else a plain voice into the
// mastering voice. Null when neither can be made.
IXAudio2SourceVoice* CreatePassVoice(const AudioEffectParams& params, Pass& pass) {
  IXAudio2SourceVoice* voice = nullptr;
  if (SUCCEEDED(XAudio2Engine->GetDeviceDetails(static_cast<UINT32>(params.deviceIndex), &pass.details)) &&
      Build3D(params, pass, &voice)) {
    return voice;
  }
  if (FAILED(XAudio2Engine->CreateSourceVoice(&voice, &pass.format, 0, 2.0f, nullptr, nullptr, nullptr))) {
    return nullptr;
  }
  return voice;
}

// Every poll of a 3D pass: the effect parameters (in their ranges), the
// reverb, and what X3DAudio makes of the positions.
void Apply3D(const AudioEffectParams& stored, Pass& pass, IXAudio2SourceVoice* voice) {
  const AudioEffectParams p = ClampToRanges(stored);
  voice->SetEffectParameters(3, &p.fxReverb, sizeof p.fxReverb, XAUDIO2_COMMIT_NOW);
  voice->SetEffectParameters(2, &p.echo, sizeof p.echo, XAUDIO2_COMMIT_NOW);
  voice->SetEffectParameters(1, &p.eq, sizeof p.eq, XAUDIO2_COMMIT_NOW);
  voice->SetEffectParameters(0, &p.limiter, sizeof p.limiter, XAUDIO2_COMMIT_NOW);

  XAUDIO2FX_REVERB_PARAMETERS native{};
  ReverbConvertI3DL2ToNative(&p.i3dl2Reverb, &native);
  ClampNativeReverb(native);
  pass.submix->SetEffectParameters(0, &native, sizeof native, XAUDIO2_COMMIT_NOW);

  Sound3D& s = *pass.sound3D;
  s.listenerTarget = p.listenerPosition;
  s.emitterTarget = p.emitterPosition;
  s.Update();

  const UINT32 source = pass.format.nChannels;
  voice->SetFrequencyRatio(s.dsp.DopplerFactor, XAUDIO2_COMMIT_NOW);
  voice->SetOutputMatrix(MasteringVoice, source, s.dsp.DstChannelCount, s.matrixCoefficients.data(),
                         XAUDIO2_COMMIT_NOW);
  std::fill(pass.reverbLevels.begin(), pass.reverbLevels.end(), s.dsp.ReverbLevel);
  voice->SetOutputMatrix(pass.submix, source, 1, pass.reverbLevels.data(), XAUDIO2_COMMIT_NOW);
  XAUDIO2_FILTER_PARAMETERS direct{LowPassFilter, 2.0f * std::sin(X3DAUDIO_PI / 6.0f * s.dsp.LPFDirectCoefficient),
                                   1.0f};
  voice->SetOutputFilterParameters(MasteringVoice, &direct, XAUDIO2_COMMIT_NOW);
  XAUDIO2_FILTER_PARAMETERS reverb{LowPassFilter, 2.0f * std::sin(X3DAUDIO_PI / 6.0f * s.dsp.LPFReverbCoefficient),
                                   1.0f};
  voice->SetOutputFilterParameters(pass.submix, &reverb, XAUDIO2_COMMIT_NOW);
}

// Ends the sound with nothing left playing: its voice is destroyed and it
// counts as stopped.
void GiveUp(CXAudio2::Info& info) {
  if (info.voice) {
    info.voice->DestroyVoice();
    info.voice = nullptr;
  }
  info.stopped = true;
}

// One pass. True when the next pass should start (a looping sound that
// reached its end).
bool RunPassBody(CXAudio2::Info& info, Pass& pass) {
  SoundLock lock(info.lock.get());

  // Set-up. A file that does not open, or a voice that cannot be made,
  // ends the sound here: a looping sound would otherwise retry at once,
  // over and over, while counting as playing.
  if (FAILED(pass.file.Open(info.data, info.size)) || !pass.file.GetFormat()) {
    GiveUp(info);
    return false;
  }
  pass.format = *pass.file.GetFormat();
  IXAudio2SourceVoice* voice = CreatePassVoice(info.params, pass);
  if (voice != info.voice) {
    if (info.voice) info.voice->DestroyVoice();
    info.voice = voice;
  }
  if (!info.voice) {
    GiveUp(info);
    return false;
  }
  info.voice->Start(0, 0);
  pass.submitted = false;
  pass.buffer.assign(pass.file.GetDataSize(), 0);
  lock.Release();

  // Poll loop.
  for (;;) {
    WaitForSingleObject(info.gate, INFINITE);
    lock.Take();
    if (!info.voice) break;
    if (info.stopped) {
      info.voice->Stop(0, 0);
      info.voice->Discontinuity();
      info.voice->FlushSourceBuffers();
      break;
    }
    XAUDIO2_VOICE_STATE state{};
    info.voice->GetState(&state);
    if (pass.submitted && state.BuffersQueued == 0) {
      info.voice->DestroyVoice();
      info.voice = nullptr;
      break;
    }
    info.voice->SetVolume(info.volume, 0);
    if (pass.sound3D) {
      Apply3D(info.params, pass, info.voice);
    } else {
      info.voice->SetFrequencyRatio(1.0f, 0);
    }
    if (!pass.submitted && state.BuffersQueued < 1) {
      std::fill(pass.buffer.begin(), pass.buffer.end(), 0);
      DWORD read = 0;
      if (!pass.buffer.empty()) pass.file.Read(pass.buffer.data(), static_cast<DWORD>(pass.buffer.size()), &read);
      XAUDIO2_BUFFER buffer{};
      buffer.Flags = XAUDIO2_END_OF_STREAM;
      buffer.AudioBytes = read;
      buffer.pAudioData = pass.buffer.data();
      XAUDIO2_BUFFER_WMA wma{};
      wma.pDecodedPacketCumulativeBytes = pass.file.GetPacketTable();
      wma.PacketCount = pass.file.GetPacketCount();
      wma.decoded = info.pcm;
      const bool isWma = pass.format.wFormatTag == WAVE_FORMAT_WMAUDIO2 ||
                         pass.format.wFormatTag == WAVE_FORMAT_WMAUDIO3;
      HRESULT hr = info.voice->SubmitSourceBuffer(&buffer, isWma ? &wma : nullptr);
      if (FAILED(hr)) {
        // Nothing will ever play in this pass, nor in the next one.
        GiveUp(info);
        return false;
      }
      pass.submitted = true;
    }
    ++info.polls;
    lock.Release();
    Sleep(kPollMs);
  }

  // End of the pass (the lock is held).
  if (info.stopped) {
    if (info.voice) {
      // Let the flush go through, but not for ever.
      for (DWORD waited = 0; waited < kStopDrainMs; ++waited) {
        XAUDIO2_VOICE_STATE state{};
        info.voice->GetState(&state);
        if (state.BuffersQueued == 0) break;
        Sleep(1);
      }
      info.voice->DestroyVoice();
      info.voice = nullptr;
    }
    return false;
  }
  const bool again = info.loop;
  if (!again) info.stopped = true;
  return again;
}

bool RunPass(CXAudio2::Info& info) {
  Pass pass;
  try {
    return RunPassBody(info, pass);
  } catch (const std::exception& e) {
    WriteErrA(e.what());
    EnterCriticalSection(info.lock.get());
    GiveUp(info);
    LeaveCriticalSection(info.lock.get());
    return false;
  }
}

}  // namespace

unsigned VoiceThreadMain(void* argument) {
  std::unique_ptr<std::shared_ptr<CXAudio2::Info>> record(static_cast<std::shared_ptr<CXAudio2::Info>*>(argument));
  CXAudio2::Info& info = **record;
  if (SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED | COINIT_DISABLE_OLE1DDE))) {
    while (RunPass(info)) {
    }
    CoUninitialize();
  } else {
    EnterCriticalSection(info.lock.get());
    GiveUp(info);
    LeaveCriticalSection(info.lock.get());
  }
  record.reset();
  LiveVoiceThreads.fetch_sub(1);
  return 0;
}
