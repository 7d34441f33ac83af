/*
 * Puts XAudio2-style COM interfaces over FAudio: CoCreateInstance makes an Engine or a wrapped
 * FAudio reverb, and the Engine makes source, submix and mastering voices, each a Voice template
 * over its interface plus a shared VoiceCore. Creation checks formats, sends and effect chains
 * before FAudio sees them, then AttachVoice hands over the FAudio voice and raises each target's
 * sender count, so DestroyVoice refuses a voice others still send to. Settings calls go through
 * PassOnChanged, which drops exact repeats of the value last applied at once. One mutex serialises
 * making FAudio's reverb with attaching effect chains.
 */
#include "XAudio2.h"

#include <FAudio.h>
#include <FAudioFX.h>
#include <FAPO.h>
#include <SDL.h>

#include <atomic>
#include <cstddef>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

#include "FxObject.h"
#include "XwmaDecode.h"

// These layouts must match, because formats and reverb parameters are moved between the two APIs'
// structures by memcpy and by reinterpretation.
static_assert(sizeof(FAudioWaveFormatEx) == sizeof(WAVEFORMATEX));
static_assert(sizeof(FAudioFXReverbParameters) == sizeof(XAUDIO2FX_REVERB_PARAMETERS));
static_assert(sizeof(FAudioFXReverbI3DL2Parameters) == sizeof(XAUDIO2FX_REVERB_I3DL2_PARAMETERS));
static_assert(offsetof(FAudioFXReverbParameters, RoomSize) == offsetof(XAUDIO2FX_REVERB_PARAMETERS, RoomSize));

// Identifiers compared by value with == in CoCreateInstance and QueryInterface.
const CLSID CLSID_XAudio2 = {0x4F52A001, 0x0207, 0x4A75, {0x80, 0x01, 0, 0, 0, 0, 0, 0x01}};
const CLSID CLSID_AudioReverb = {0x4F52A002, 0x0207, 0x4A75, {0x80, 0x01, 0, 0, 0, 0, 0, 0x02}};
const IID IID_IXAudio2 = {0x4F52A003, 0x0207, 0x4A75, {0x80, 0x01, 0, 0, 0, 0, 0, 0x03}};

namespace plat {

// Only IUnknown is offered. On success the caller owns the added reference; on any failure *object
// is left null.
HRESULT FxObject::QueryInterface(REFIID riid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (!(riid == IID_IUnknown)) return E_NOINTERFACE;
  AddRef();
  *object = static_cast<IUnknown*>(this);
  return S_OK;
}

ULONG FxObject::Release() {
  // The returned count comes from fetch_sub's result rather than a second read, so another
  // thread's AddRef or Release cannot change what this call reports or make two calls both delete.
  long left = refs_.fetch_sub(1) - 1;
  if (left == 0) delete this;
  return static_cast<ULONG>(left);
}

FxObject::~FxObject() {
  // The FxObject holds one FAPO reference and gives it up here, so the effect outlives every voice
  // chain that took it only as long as FAudio holds its own references.
  if (fapo_) fapo_->Release(fapo_);
}

FAPO* FapoOf(IUnknown* effect) {
  // Gives null both for a null effect and for any IUnknown that is not an FxObject, such as the
  // engine.
  auto* fx = dynamic_cast<FxObject*>(effect);
  return fx ? fx->fapo() : nullptr;
}

namespace {
std::mutex subsystemMutex;
// The outcome of the first attempt is kept: a failure is never retried, and callers racing on the
// first call see a single attempt under the mutex.
int subsystemState = 0;  // 0 not tried, 1 up, 2 failed
}  // namespace

bool InitAudioSubsystem() {
  std::lock_guard<std::mutex> lock(subsystemMutex);
  if (subsystemState == 0) subsystemState = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0 ? 1 : 2;
  return subsystemState == 1;
}

}  // namespace plat

namespace {

// FAudio's result codes carry the HRESULT bit patterns, so 0 stays S_OK and FAILED sees the high
// bit of an error.
HRESULT FromFAudio(std::uint32_t r) { return static_cast<HRESULT>(r); }

// FAudio rewrites the reverb's shared description each time it makes one,
// and reads it whenever an effect chain is attached: voice threads setting
// up passes at the same time take turns here.
std::mutex& EffectChainMutex() {
  // A function-local static, so it is constructed on first use, safely even when two threads get
  // here first together.
  static std::mutex m;
  return m;
}

// What every voice of ours shares, reachable from any of the interfaces.
class VoiceCore {
 public:
  // The virtual destructor makes VoiceCore polymorphic, which the dynamic_cast in CoreOf needs.
  virtual ~VoiceCore() = default;
  FAudioVoice* fa = nullptr;
  // The number of effects in the chain FAudio accepted; SetEffectParameters rejects any index at
  // or beyond it.
  UINT32 effectCount = 0;
  UINT32 inputChannels = 0;
  // TranslateSends reads the target's rate from here as the rate a sending voice's effects run at.
  UINT32 inputRate = 0;
  // Voices that send to this one; it must outlive them.
  std::atomic<int> senders{0};
  // The voices this one was created to send to; IsOutput checks destinations against them and
  // DestroyVoice lowers their sender counts.
  std::vector<VoiceCore*> outputs;
  // Set only on the mastering voice, to the engine's master_, so destroying it lets a new one be
  // created.
  VoiceCore** slot = nullptr;  // the engine's record of its mastering voice

  // Passes a setting on to FAudio unless it equals what the mixer already
  // has from the last call that took effect at once: the voice thread sends
  // every setting on every poll, and each one passed on locks the voice
  // against the mixer and makes the effect recompute its state. A deferred
  // call (operation set other than 0) forgets the value it replaces.
  template <class Call>
  HRESULT PassOnChanged(std::uint32_t kind, const void* key, const void* value, std::size_t size,
                        UINT32 operationSet, Call call) {
    std::lock_guard<std::mutex> lock(settingsMutex_);
    Applied* known = nullptr;
    // Each kind and key pair has at most one entry, because a new one is added only when none was
    // found.
    for (Applied& a : applied_) {
      if (a.kind == kind && a.key == key) known = &a;
    }
    const auto* bytes = static_cast<const std::uint8_t*>(value);
    // Compares bytes, not values: SetVolume(0.5f) twice with XAUDIO2_COMMIT_NOW passes on the
    // first call, records its 4 bytes and returns S_OK for the second without calling FAudio,
    // while 0.0f followed by -0.0f differs in bytes and is passed on.
    if (operationSet == XAUDIO2_COMMIT_NOW && known && known->value.size() == size &&
        std::memcmp(known->value.data(), bytes, size) == 0) {
      return S_OK;
    }
    const HRESULT hr = call();
    // Counts every call passed on, failed ones included; plat::VoiceSettingsPassedOn reads the
    // total.
    passedOn.fetch_add(1, std::memory_order_relaxed);
    if (SUCCEEDED(hr) && operationSet == XAUDIO2_COMMIT_NOW) {
      if (!known) known = &applied_.emplace_back(Applied{kind, key, {}});
      known->value.assign(bytes, bytes + size);
    } else if (known) {
      // A failed call leaves the mixer's value unknown, and a deferred one may not have taken
      // effect yet, so the next call must be passed on.
      known->value.clear();  // no value is empty, so nothing matches it
    }
    return hr;
  }
  // One counter shared by all voices, relaxed because it is only a tally.
  static inline std::atomic<std::uint64_t> passedOn{0};

 private:
  struct Applied {
    std::uint32_t kind;  // which setting
    const void* key;     // its effect slot or destination
    std::vector<std::uint8_t> value;
  };
  std::mutex settingsMutex_;
  std::vector<Applied> applied_;
};

// What PassOnChanged keys a setting by.
enum SettingKind : std::uint32_t { kEffectParameters, kVolume, kOutputMatrix, kOutputFilter, kFrequencyRatio };

// Turns an effect index into a pointer-sized key. The kind keeps index 0 apart from the null key
// that volume and frequency ratio use.
const void* SlotKey(UINT32 index) { return reinterpret_cast<const void*>(static_cast<std::uintptr_t>(index)); }

// A cross-cast from the interface to the VoiceCore sibling base; null for a null voice or for an
// interface implemented outside this file.
VoiceCore* CoreOf(IXAudio2Voice* voice) { return voice ? dynamic_cast<VoiceCore*>(voice) : nullptr; }

class Engine;

template <class Interface>
class Voice : public Interface, public VoiceCore {
 public:
  void GetVoiceDetails(XAUDIO2_VOICE_DETAILS* details) override {
    if (!details) return;
    FAudioVoiceDetails d{};
    FAudioVoice_GetVoiceDetails(fa, &d);
    details->CreationFlags = d.CreationFlags;
    details->InputChannels = d.InputChannels;
    details->InputSampleRate = d.InputSampleRate;
  }
  HRESULT SetEffectParameters(UINT32 effectIndex, const void* parameters, UINT32 byteSize,
                              UINT32 operationSet) override {
    // The mixer would follow a missing effect's pointer.
    if (effectIndex >= effectCount || !parameters || byteSize == 0) return XAUDIO2_E_INVALID_CALL;
    return PassOnChanged(kEffectParameters, SlotKey(effectIndex), parameters, byteSize, operationSet, [&] {
      return FromFAudio(FAudioVoice_SetEffectParameters(fa, effectIndex, parameters, byteSize, operationSet));
    });
  }
  HRESULT SetVolume(float volume, UINT32 operationSet) override {
    return PassOnChanged(kVolume, nullptr, &volume, sizeof volume, operationSet,
                         [&] { return FromFAudio(FAudioVoice_SetVolume(fa, volume, operationSet)); });
  }
  HRESULT SetOutputMatrix(IXAudio2Voice* destination, UINT32 sourceChannels, UINT32 destinationChannels,
                          const float* levelMatrix, UINT32 operationSet) override {
    VoiceCore* dest = CoreOf(destination);
    if (!levelMatrix || !IsOutput(dest)) return XAUDIO2_E_INVALID_CALL;
    // The shape counts as part of the value.
    std::vector<float> value{static_cast<float>(sourceChannels), static_cast<float>(destinationChannels)};
    value.insert(value.end(), levelMatrix, levelMatrix + std::size_t{sourceChannels} * destinationChannels);
    return PassOnChanged(kOutputMatrix, dest, value.data(), value.size() * sizeof(float), operationSet, [&] {
      // A null destination is allowed only when the voice has at most one output (see IsOutput),
      // and goes to FAudio as null.
      return FromFAudio(FAudioVoice_SetOutputMatrix(fa, dest ? dest->fa : nullptr, sourceChannels,
                                                    destinationChannels, levelMatrix, operationSet));
    });
  }
  HRESULT SetOutputFilterParameters(IXAudio2Voice* destination, const XAUDIO2_FILTER_PARAMETERS* parameters,
                                    UINT32 operationSet) override {
    VoiceCore* dest = CoreOf(destination);
    if (!parameters || !IsOutput(dest)) return XAUDIO2_E_INVALID_CALL;
    // The converted FAudio structure is both what is passed on and the bytes compared next time.
    FAudioFilterParameters p{static_cast<FAudioFilterType>(parameters->Type), parameters->Frequency,
                             parameters->OneOverQ};
    return PassOnChanged(kOutputFilter, dest, &p, sizeof p, operationSet, [&] {
      return FromFAudio(FAudioVoice_SetOutputFilterParameters(fa, dest ? dest->fa : nullptr, &p, operationSet));
    });
  }
  // While any voice still sends here, the call returns without doing anything. Otherwise the
  // FAudio voice goes first and only then are the targets' counts lowered, so no target can be
  // destroyed while this one still sends to it; the object is deleted, and the caller's pointer
  // dangles.
  void DestroyVoice() override {
    if (senders.load() > 0) return;
    FAudioVoice_DestroyVoice(fa);
    for (VoiceCore* out : outputs) out->senders.fetch_sub(1);
    if (slot) *slot = nullptr;
    delete this;
  }

 protected:
  bool IsOutput(VoiceCore* dest) const {
    // With no destination named, the call is valid only when there is no choice to make: at most
    // one output.
    if (!dest) return outputs.size() <= 1;
    for (VoiceCore* out : outputs) {
      if (out == dest) return true;
    }
    return false;
  }
};

class SourceVoice final : public Voice<IXAudio2SourceVoice> {
 public:
  // Start, Stop, flushes and discontinuities are passed straight on, with no repeat filtering.
  HRESULT Start(UINT32 flags, UINT32 operationSet) override {
    return FromFAudio(FAudioSourceVoice_Start(fa, flags, operationSet));
  }
  HRESULT Stop(UINT32 flags, UINT32 operationSet) override {
    return FromFAudio(FAudioSourceVoice_Stop(fa, flags, operationSet));
  }
  HRESULT SubmitSourceBuffer(const XAUDIO2_BUFFER* buffer, const XAUDIO2_BUFFER_WMA* bufferWma) override;
  HRESULT FlushSourceBuffers() override { return FromFAudio(FAudioSourceVoice_FlushSourceBuffers(fa)); }
  HRESULT Discontinuity() override { return FromFAudio(FAudioSourceVoice_Discontinuity(fa)); }
  void GetState(XAUDIO2_VOICE_STATE* state) override {
    if (!state) return;
    FAudioVoiceState s{};
    // Flag 0 has FAudio fill in SamplesPlayed as well.
    FAudioSourceVoice_GetState(fa, &s, 0);
    state->pCurrentBufferContext = s.pCurrentBufferContext;
    state->BuffersQueued = s.BuffersQueued;
    state->SamplesPlayed = s.SamplesPlayed;
  }
  HRESULT SetFrequencyRatio(float ratio, UINT32 operationSet) override {
    // A NaN ratio is refused before FAudio or the byte comparison sees it; NaN is the only value
    // unequal to itself.
    if (!(ratio == ratio)) return XAUDIO2_E_INVALID_CALL;
    return PassOnChanged(kFrequencyRatio, nullptr, &ratio, sizeof ratio, operationSet,
                         [&] { return FromFAudio(FAudioSourceVoice_SetFrequencyRatio(fa, ratio, operationSet)); });
  }
  void GetFrequencyRatio(float* ratio) override {
    if (ratio) FAudioSourceVoice_GetFrequencyRatio(fa, ratio);
  }

  bool wma = false;
  // The xWMA format as given, with cbSize zeroed; decoding uses it, and decoded buffers must match
  // its channels and rate.
  WAVEFORMATEX wmaFormat{};
  std::mutex heldMutex;
  // Decoded samples of submitted buffers; the mixer reads them in place.
  std::vector<std::shared_ptr<const plat::DecodedPcm>> held;
};

// PCM and float buffers go to FAudio as they are. xWMA buffers are turned into 16-bit PCM, taken
// from bufferWma->decoded when present and otherwise decoded here, and the PCM is kept in held
// because FAudio reads it in place.
HRESULT SourceVoice::SubmitSourceBuffer(const XAUDIO2_BUFFER* buffer, const XAUDIO2_BUFFER_WMA* bufferWma) {
  if (!buffer) return XAUDIO2_E_INVALID_CALL;
  FAudioBuffer fb{};
  fb.Flags = buffer->Flags;
  fb.PlayBegin = buffer->PlayBegin;
  fb.PlayLength = buffer->PlayLength;
  fb.LoopBegin = buffer->LoopBegin;
  fb.LoopLength = buffer->LoopLength;
  fb.LoopCount = buffer->LoopCount;
  fb.pContext = buffer->pContext;
  if (!wma) {
    if (!buffer->pAudioData || buffer->AudioBytes == 0) return XAUDIO2_E_INVALID_CALL;
    fb.AudioBytes = buffer->AudioBytes;
    fb.pAudioData = buffer->pAudioData;
    return FromFAudio(FAudioSourceVoice_SubmitSourceBuffer(fa, &fb, nullptr));
  }
  if (!bufferWma || !bufferWma->pDecodedPacketCumulativeBytes || bufferWma->PacketCount == 0) {
    return XAUDIO2_E_INVALID_CALL;
  }
  std::shared_ptr<const plat::DecodedPcm> pcm = bufferWma->decoded;
  if (!pcm) {
    if (!buffer->pAudioData || buffer->AudioBytes == 0) return XAUDIO2_E_INVALID_CALL;
    HRESULT hr = plat::DecodeXwma(wmaFormat, nullptr, 0, buffer->pAudioData, buffer->AudioBytes,
                                  bufferWma->pDecodedPacketCumulativeBytes, bufferWma->PacketCount, &pcm);
    if (FAILED(hr)) return hr;
  }
  // The FAudio voice was made as 16-bit PCM with this format's channels and rate, so decoded data
  // of another shape would be misread.
  if (pcm->channels != wmaFormat.nChannels || pcm->sampleRate != wmaFormat.nSamplesPerSec ||
      pcm->ByteSize() == 0) {
    return XAUDIO2_E_INVALID_CALL;
  }
  fb.AudioBytes = pcm->ByteSize();
  fb.pAudioData = reinterpret_cast<const std::uint8_t*>(pcm->samples.data());
  {
    std::lock_guard<std::mutex> lock(heldMutex);
    FAudioVoiceState s{};
    // The flag skips working out the sample count, which is not needed for this check.
    FAudioSourceVoice_GetState(fa, &s, FAUDIO_VOICE_NOSAMPLESPLAYED);
    // With nothing queued, every earlier buffer has finished, so their PCM can go; while buffers
    // are queued, all held PCM stays.
    if (s.BuffersQueued == 0) held.clear();
    held.push_back(pcm);
  }
  return FromFAudio(FAudioSourceVoice_SubmitSourceBuffer(fa, &fb, nullptr));
}

class SubmixVoice final : public Voice<IXAudio2SubmixVoice> {};

class MasteringVoice final : public Voice<IXAudio2MasteringVoice> {
 public:
  HRESULT GetChannelMask(DWORD* channelMask) override {
    if (!channelMask) return E_INVALIDARG;
    std::uint32_t mask = 0;
    // The mask is written back even when the call fails, and then it stays 0.
    HRESULT hr = FromFAudio(FAudioMasteringVoice_GetChannelMask(fa, &mask));
    *channelMask = mask;
    return hr;
  }
};

// Example: 2 channels at 48000 Hz give nBlockAlign 8 and nAvgBytesPerSec 384000.
FAudioWaveFormatEx FloatFormat(UINT32 channels, UINT32 rate) {
  FAudioWaveFormatEx f{};
  f.wFormatTag = WAVE_FORMAT_IEEE_FLOAT;
  f.nChannels = static_cast<std::uint16_t>(channels);
  f.nSamplesPerSec = rate;
  f.wBitsPerSample = 32;
  f.nBlockAlign = static_cast<std::uint16_t>(channels * 4);
  f.nAvgBytesPerSec = rate * f.nBlockAlign;
  return f;
}

// Checks an effect chain before FAudio sees it: FAudio follows null effect
// pointers, and accepts a chain its effects refused and then crashes on it.
HRESULT TranslateChain(const XAUDIO2_EFFECT_CHAIN* chain, UINT32 channels, UINT32 rate,
                       std::vector<FAudioEffectDescriptor>& out, UINT32 runRate = 0) {
  out.clear();
  if (!chain || chain->EffectCount == 0) return S_OK;
  if (!chain->pEffectDescriptors) return XAUDIO2_E_INVALID_CALL;
  // Each effect's output channel count becomes the next effect's input, so the formats are checked
  // along the chain in order.
  UINT32 in = channels;
  for (UINT32 i = 0; i < chain->EffectCount; ++i) {
    const XAUDIO2_EFFECT_DESCRIPTOR& d = chain->pEffectDescriptors[i];
    auto* fx = dynamic_cast<plat::FxObject*>(d.pEffect);
    FAPO* fapo = fx ? fx->fapo() : nullptr;
    // TakesRate is asked about the rate the effect will actually run at, which can differ from the
    // rate it is locked with.
    if (!fapo || !fx->TakesRate(runRate ? runRate : rate) || d.OutputChannels == 0 ||
        d.OutputChannels > XAUDIO2_MAX_AUDIO_CHANNELS) {
      return XAUDIO2_E_INVALID_CALL;
    }
    FAudioWaveFormatEx inFormat = FloatFormat(in, rate);
    FAudioWaveFormatEx outFormat = FloatFormat(d.OutputChannels, rate);
    if (fapo->IsInputFormatSupported(fapo, &outFormat, &inFormat, nullptr) != 0 ||
        fapo->IsOutputFormatSupported(fapo, &inFormat, &outFormat, nullptr) != 0) {
      return XAUDIO2_E_INVALID_CALL;
    }
    // Only effects from CreateFX accept a run rate; for any other FAPO the call returns false and
    // is ignored.
    if (runRate) plat::SetFxProcessingRate(fapo, runRate);
    out.push_back(FAudioEffectDescriptor{fapo, d.InitialState, d.OutputChannels});
    in = d.OutputChannels;
  }
  return S_OK;
}

class Engine final : public IXAudio2 {
 public:
  Engine() = default;
  // Must succeed before any other call; if it fails fa_ stays null and the destructor skips
  // releasing it.
  HRESULT Construct() { return FromFAudio(FAudioCOMConstructEXT(&fa_, 7)); }

  HRESULT QueryInterface(REFIID riid, void** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    // IXAudio2 and IUnknown give the same pointer; anything else leaves *object null.
    if (!(riid == IID_IUnknown) && !(riid == IID_IXAudio2)) return E_NOINTERFACE;
    AddRef();
    *object = static_cast<IXAudio2*>(this);
    return S_OK;
  }
  ULONG AddRef() override { return static_cast<ULONG>(refs_.fetch_add(1) + 1); }
  ULONG Release() override {
    long left = refs_.fetch_sub(1) - 1;
    if (left == 0) delete this;
    return static_cast<ULONG>(left);
  }

  HRESULT GetDeviceCount(UINT32* count) override {
    if (!count) return E_INVALIDARG;
    std::uint32_t n = 0;
    HRESULT hr = FromFAudio(FAudio_GetDeviceCount(fa_, &n));
    *count = n;
    return hr;
  }

  HRESULT GetDeviceDetails(UINT32 index, XAUDIO2_DEVICE_DETAILS* details) override {
    if (!details) return E_INVALIDARG;
    FAudioDeviceDetails d{};
    HRESULT hr = FromFAudio(FAudio_GetDeviceDetails(fa_, index, &d));
    if (FAILED(hr)) return hr;
    // Zeroed first, so every byte beyond the copied characters and fields is 0.
    std::memset(details, 0, sizeof *details);
    for (int i = 0; i < 255; ++i) {
      // Each wide character is narrowed through 16 bits to the WCHAR.
      details->DeviceID[i] = static_cast<WCHAR>(static_cast<std::uint16_t>(d.DeviceID[i]));
      details->DisplayName[i] = static_cast<WCHAR>(static_cast<std::uint16_t>(d.DisplayName[i]));
    }
    details->Role = static_cast<XAUDIO2_DEVICE_ROLE>(d.Role);
    static_assert(sizeof(d.OutputFormat) == sizeof(details->OutputFormat));
    std::memcpy(&details->OutputFormat, &d.OutputFormat, sizeof details->OutputFormat);
    return S_OK;
  }

  // The mixer renders periods of 21.3 ms (1024 frames at 48 kHz) rather
  // than 10 ms ones. Every period wakes the mixing thread and the sink, and
  // on a still screen with music those wake-ups cost more than the mixing;
  // the game never sees the period, only about 11 ms more latency.
  HRESULT Initialize(UINT32 flags, UINT32 processor) override {
    // The flag is added to whatever the caller asks for.
    return FromFAudio(FAudio_Initialize(fa_, flags | FAUDIO_1024_QUANTUM, processor));
  }

  HRESULT CreateSourceVoice(IXAudio2SourceVoice** voice, const WAVEFORMATEX* format, UINT32 flags,
                            float maxFrequencyRatio, IXAudio2VoiceCallback* callback,
                            const XAUDIO2_VOICE_SENDS* sendList, const XAUDIO2_EFFECT_CHAIN* effectChain) override;
  HRESULT CreateSubmixVoice(IXAudio2SubmixVoice** voice, UINT32 inputChannels, UINT32 inputSampleRate,
                            UINT32 flags, UINT32 processingStage, const XAUDIO2_VOICE_SENDS* sendList,
                            const XAUDIO2_EFFECT_CHAIN* effectChain) override;
  HRESULT CreateMasteringVoice(IXAudio2MasteringVoice** voice, UINT32 inputChannels, UINT32 inputSampleRate,
                               UINT32 flags, UINT32 deviceIndex, const XAUDIO2_EFFECT_CHAIN* effectChain) override;
  HRESULT StartEngine() override { return FromFAudio(FAudio_StartEngine(fa_)); }
  void StopEngine() override { FAudio_StopEngine(fa_); }

 private:
  // Private, so only Release can delete the engine.
  ~Engine() override {
    if (fa_) FAudio_Release(fa_);
  }
  // The send targets, checked; the default is the mastering voice.
  HRESULT TranslateSends(const XAUDIO2_VOICE_SENDS* sendList, std::vector<FAudioSendDescriptor>& sends,
                         std::vector<VoiceCore*>& targets, UINT32& outputRate) {
    // The output rate comes from the first send. A non-null list with SendCount 0 yields no sends,
    // no targets and leaves outputRate at 0, which callers treat as the input rate.
    sends.clear();
    targets.clear();
    if (!sendList) {
      if (!master_) return XAUDIO2_E_INVALID_CALL;
      targets.push_back(master_);
      outputRate = master_->inputRate;
      return S_OK;
    }
    if (sendList->SendCount && !sendList->pSends) return XAUDIO2_E_INVALID_CALL;
    for (UINT32 i = 0; i < sendList->SendCount; ++i) {
      VoiceCore* target = CoreOf(sendList->pSends[i].pOutputVoice);
      // Source voices cannot be send targets.
      if (!target || dynamic_cast<SourceVoice*>(target)) return XAUDIO2_E_INVALID_CALL;
      sends.push_back(FAudioSendDescriptor{sendList->pSends[i].Flags, target->fa});
      targets.push_back(target);
      if (i == 0) outputRate = target->inputRate;
    }
    return S_OK;
  }

  // Makes the FAudio voice behind a source or submix voice of ours with
  // `create`, given the sends (null for the default) and the effect chain
  // (null when empty). Then `v` takes the voice and its outputs, or is
  // deleted when making it failed.
  template <class V, class Interface, class Create>
  static HRESULT AttachVoice(V* v, Interface** voice, const XAUDIO2_VOICE_SENDS* sendList,
                             std::vector<FAudioSendDescriptor>& sends, std::vector<FAudioEffectDescriptor>& effects,
                             const std::vector<VoiceCore*>& targets, Create create) {
    // Built even when the list is default; the create call gets &fs only when sendList is
    // non-null.
    FAudioVoiceSends fs{static_cast<std::uint32_t>(sends.size()), sends.data()};
    FAudioEffectChain fc{static_cast<std::uint32_t>(effects.size()), effects.data()};
    FAudioVoice* fv = nullptr;
    HRESULT hr;
    {
      std::unique_lock<std::mutex> lock(EffectChainMutex(), std::defer_lock);
      // Only attaching a chain reads FAudio's shared reverb description, so voices without effects
      // never wait on this mutex.
      if (!effects.empty()) lock.lock();
      hr = FromFAudio(create(&fv, sendList ? &fs : nullptr, effects.empty() ? nullptr : &fc));
    }
    if (FAILED(hr) || !fv) {
      // v has no FAudio voice and no sender counts yet, so plain deletion undoes everything.
      delete v;
      return FAILED(hr) ? hr : E_FAIL;
    }
    v->fa = fv;
    v->effectCount = static_cast<UINT32>(effects.size());
    v->outputs = targets;
    // Counted only after FAudio accepted the voice, which keeps each count equal to the number of
    // live voices sending there.
    for (VoiceCore* t : targets) t->senders.fetch_add(1);
    *voice = v;
    return S_OK;
  }

  FAudio* fa_ = nullptr;
  std::atomic<long> refs_{1};
  VoiceCore* master_ = nullptr;
};

HRESULT Engine::CreateSourceVoice(IXAudio2SourceVoice** voice, const WAVEFORMATEX* format, UINT32 flags,
                                  float maxFrequencyRatio, IXAudio2VoiceCallback* callback,
                                  const XAUDIO2_VOICE_SENDS* sendList, const XAUDIO2_EFFECT_CHAIN* effectChain) {
  // Voice callbacks are not supported; a non-null one is refused.
  if (!voice || !format || callback) return XAUDIO2_E_INVALID_CALL;
  *voice = nullptr;
  if (format->nChannels == 0 || format->nChannels > XAUDIO2_MAX_AUDIO_CHANNELS ||
      format->nSamplesPerSec < XAUDIO2_MIN_SAMPLE_RATE || format->nSamplesPerSec > XAUDIO2_MAX_SAMPLE_RATE) {
    return XAUDIO2_E_INVALID_CALL;
  }
  FAudioWaveFormatEx f{};
  bool wma = false;
  switch (format->wFormatTag) {
    case WAVE_FORMAT_WMAUDIO2:
    case WAVE_FORMAT_WMAUDIO3:
      // Only the 18 bytes: callers hand over the bare header of an xWMA file.
      wma = true;
      f.wFormatTag = WAVE_FORMAT_PCM;
      f.nChannels = format->nChannels;
      f.nSamplesPerSec = format->nSamplesPerSec;
      f.wBitsPerSample = 16;
      f.nBlockAlign = static_cast<std::uint16_t>(format->nChannels * 2);
      f.nAvgBytesPerSec = f.nSamplesPerSec * f.nBlockAlign;
      break;
    case WAVE_FORMAT_PCM:
      if (format->wBitsPerSample != 8 && format->wBitsPerSample != 16 && format->wBitsPerSample != 24 &&
          format->wBitsPerSample != 32) {
        return XAUDIO2_E_INVALID_CALL;
      }
      [[fallthrough]];
    case WAVE_FORMAT_IEEE_FLOAT:
      if (format->wFormatTag == WAVE_FORMAT_IEEE_FLOAT && format->wBitsPerSample != 32) {
        return XAUDIO2_E_INVALID_CALL;
      }
      // Takes the 18-byte header, then recomputes the derived fields: 2 channels of 24 bits at
      // 44100 Hz give nBlockAlign 6 and nAvgBytesPerSec 264600.
      std::memcpy(&f, format, sizeof f);
      f.cbSize = 0;
      f.nBlockAlign = static_cast<std::uint16_t>(f.nChannels * (f.wBitsPerSample / 8));
      f.nAvgBytesPerSec = f.nSamplesPerSec * f.nBlockAlign;
      break;
    default:
      return XAUDIO2_E_INVALID_CALL;
  }
  std::vector<FAudioSendDescriptor> sends;
  std::vector<VoiceCore*> targets;
  UINT32 outputRate = 0;
  HRESULT hr = TranslateSends(sendList, sends, targets, outputRate);
  if (FAILED(hr)) return hr;
  std::vector<FAudioEffectDescriptor> effects;
  {
    std::lock_guard<std::mutex> lock(EffectChainMutex());
    // The mixer locks a source voice's effects with the source's rate but
    // runs them after converting to the rate of its outputs.
    hr = TranslateChain(effectChain, format->nChannels, format->nSamplesPerSec, effects,
                        outputRate ? outputRate : format->nSamplesPerSec);
  }
  if (FAILED(hr)) return hr;

  // Everything that can fail before FAudio is checked first, so a refused call allocates nothing.
  auto* v = new (std::nothrow) SourceVoice();
  if (!v) return E_OUTOFMEMORY;
  v->wma = wma;
  v->wmaFormat = *format;
  v->wmaFormat.cbSize = 0;
  v->inputChannels = format->nChannels;
  v->inputRate = format->nSamplesPerSec;
  return AttachVoice(v, voice, sendList, sends, effects, targets,
                     [&](FAudioVoice** fv, FAudioVoiceSends* s, FAudioEffectChain* c) {
                       return FAudio_CreateSourceVoice(fa_, fv, &f, flags, maxFrequencyRatio, nullptr, s, c);
                     });
}

HRESULT Engine::CreateSubmixVoice(IXAudio2SubmixVoice** voice, UINT32 inputChannels, UINT32 inputSampleRate,
                                  UINT32 flags, UINT32 processingStage, const XAUDIO2_VOICE_SENDS* sendList,
                                  const XAUDIO2_EFFECT_CHAIN* effectChain) {
  if (!voice) return XAUDIO2_E_INVALID_CALL;
  *voice = nullptr;
  if (inputChannels == 0 || inputChannels > XAUDIO2_MAX_AUDIO_CHANNELS ||
      inputSampleRate < XAUDIO2_MIN_SAMPLE_RATE || inputSampleRate > XAUDIO2_MAX_SAMPLE_RATE) {
    return XAUDIO2_E_INVALID_CALL;
  }
  std::vector<FAudioSendDescriptor> sends;
  std::vector<VoiceCore*> targets;
  UINT32 outputRate = 0;
  HRESULT hr = TranslateSends(sendList, sends, targets, outputRate);
  if (FAILED(hr)) return hr;
  std::vector<FAudioEffectDescriptor> effects;
  {
    std::lock_guard<std::mutex> lock(EffectChainMutex());
    // No run rate is given: a submix voice's effects run at the rate they are locked with.
    hr = TranslateChain(effectChain, inputChannels, inputSampleRate, effects);
  }
  if (FAILED(hr)) return hr;

  auto* v = new (std::nothrow) SubmixVoice();
  if (!v) return E_OUTOFMEMORY;
  v->inputChannels = inputChannels;
  v->inputRate = inputSampleRate;
  return AttachVoice(v, voice, sendList, sends, effects, targets,
                     [&](FAudioVoice** fv, FAudioVoiceSends* s, FAudioEffectChain* c) {
                       return FAudio_CreateSubmixVoice(fa_, fv, inputChannels, inputSampleRate, flags,
                                                       processingStage, s, c);
                     });
}

HRESULT Engine::CreateMasteringVoice(IXAudio2MasteringVoice** voice, UINT32 inputChannels,
                                     UINT32 inputSampleRate, UINT32 flags, UINT32 deviceIndex,
                                     const XAUDIO2_EFFECT_CHAIN* effectChain) {
  if (!voice) return XAUDIO2_E_INVALID_CALL;
  *voice = nullptr;
  // There can be one mastering voice at a time; destroying it clears master_ through its slot.
  if (master_) return XAUDIO2_E_INVALID_CALL;
  // Opening the device must not be the first SDL audio start-up (see
  // plat::InitAudioSubsystem); a failed start-up means no device.
  if (!plat::InitAudioSubsystem()) return XAUDIO2_E_DEVICE_INVALIDATED;
  UINT32 channels = inputChannels;
  std::vector<FAudioEffectDescriptor> effects;
  // Device details are needed only when a chain must be checked, to resolve 0 channels or 0 rate
  // into the device's own format.
  if (effectChain && effectChain->EffectCount) {
    XAUDIO2_DEVICE_DETAILS details{};
    HRESULT hr = GetDeviceDetails(deviceIndex, &details);
    if (FAILED(hr)) return hr;
    if (!channels) channels = details.OutputFormat.Format.nChannels;
    UINT32 rate = inputSampleRate ? inputSampleRate : details.OutputFormat.Format.nSamplesPerSec;
    hr = TranslateChain(effectChain, channels, rate, effects);
    if (FAILED(hr)) return hr;
  }
  auto* v = new (std::nothrow) MasteringVoice();
  if (!v) return E_OUTOFMEMORY;
  FAudioEffectChain fc{static_cast<std::uint32_t>(effects.size()), effects.data()};
  FAudioMasteringVoice* fv = nullptr;
  // The caller's values go to FAudio unchanged, 0 included; the channels and rate it chose are
  // read back afterwards.
  HRESULT hr = FromFAudio(FAudio_CreateMasteringVoice(fa_, &fv, inputChannels, inputSampleRate, flags,
                                                      deviceIndex, effects.empty() ? nullptr : &fc));
  if (FAILED(hr) || !fv) {
    delete v;
    return FAILED(hr) ? hr : E_FAIL;
  }
  v->fa = fv;
  v->effectCount = static_cast<UINT32>(effects.size());
  FAudioVoiceDetails d{};
  FAudioVoice_GetVoiceDetails(fv, &d);
  v->inputChannels = d.InputChannels;
  v->inputRate = d.InputSampleRate;
  // From here on voices created with default sends go to this one.
  v->slot = &master_;
  master_ = v;
  *voice = v;
  return S_OK;
}

}  // namespace

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD, REFIID riid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  // Aggregation is not supported.
  if (outer) return E_INVALIDARG;
  if (clsid == CLSID_XAudio2) {
    if (!(riid == IID_IXAudio2) && !(riid == IID_IUnknown)) return E_NOINTERFACE;
    auto* engine = new (std::nothrow) Engine();
    if (!engine) return E_OUTOFMEMORY;
    HRESULT hr = engine->Construct();
    if (FAILED(hr)) {
      // Release rather than delete, because the destructor is private and Release frees fa_ if it
      // was made.
      engine->Release();
      return hr;
    }
    *object = static_cast<IXAudio2*>(engine);
    return S_OK;
  }
  if (clsid == CLSID_AudioReverb) {
    if (!(riid == IID_IUnknown)) return E_NOINTERFACE;
    FAPO* fapo = nullptr;
    HRESULT hr;
    {
      // Held because FAudio rewrites the reverb's shared description when it makes one (see
      // EffectChainMutex).
      std::lock_guard<std::mutex> lock(EffectChainMutex());
      hr = FromFAudio(FAudioCreateReverb(&fapo, 0));
    }
    if (FAILED(hr) || !fapo) return FAILED(hr) ? hr : E_FAIL;
    // The reverb only runs at 20 to 48 kHz, which FAudio checks only when
    // it locks the effect, after having attached it.
    auto* fx = new (std::nothrow) plat::FxObject(fapo, FAUDIOFX_REVERB_MIN_FRAMERATE, FAUDIOFX_REVERB_MAX_FRAMERATE);
    if (!fx) {
      fapo->Release(fapo);
      return E_OUTOFMEMORY;
    }
    *object = static_cast<IUnknown*>(fx);
    return S_OK;
  }
  return REGDB_E_CLASSNOTREG;
}

// Both structures are copied byte for byte, which the layout assertions above make valid; null
// pointers leave native untouched.
void ReverbConvertI3DL2ToNative(const XAUDIO2FX_REVERB_I3DL2_PARAMETERS* i3dl2,
                                XAUDIO2FX_REVERB_PARAMETERS* native) {
  if (!i3dl2 || !native) return;
  FAudioFXReverbI3DL2Parameters in;
  std::memcpy(&in, i3dl2, sizeof in);
  FAudioFXReverbParameters out{};
  ::ReverbConvertI3DL2ToNative(&in, &out);
  std::memcpy(native, &out, sizeof out);
}

namespace plat {
// The total of settings passed to FAudio by every voice, for measuring how well repeats are
// filtered.
std::uint64_t VoiceSettingsPassedOn() { return VoiceCore::passedOn.load(std::memory_order_relaxed); }
}  // namespace plat
