// The sound engine stand-in's guards where FAudio has none: refused effect
// chains, effects that are not there, and voices destroyed in use.
#include <gtest/gtest.h>

#include <functional>

#include "audio/XAPOFX.h"
#include "audio/XAudio2.h"

namespace {

// Each test gets a freshly initialised engine and creates its own mastering voice into master_.
// TearDown destroys that voice before releasing the engine, so a test that destroys the master
// itself must set master_ to null.
class Engine : public testing::Test {
 protected:
  // The audio subsystem comes up before the engine is created and initialised. An assertion
  // failure ends SetUp early, possibly leaving engine_ null, which is why TearDown checks it.
  void SetUp() override {
    ASSERT_TRUE(plat::InitAudioSubsystem());
    ASSERT_EQ(CoCreateInstance(CLSID_XAudio2, nullptr, CLSCTX_INPROC_SERVER, IID_IXAudio2,
                               reinterpret_cast<void**>(&engine_)),
              S_OK);
    ASSERT_EQ(engine_->Initialize(0, XAUDIO2_DEFAULT_PROCESSOR), S_OK);
  }
  void TearDown() override {
    if (master_) master_->DestroyVoice();
    if (engine_) engine_->Release();
  }
  // Returns a new reverb effect reference that the caller must Release. If creation fails, the
  // expectation is recorded and null is returned.
  IUnknown* Reverb() {
    IUnknown* r = nullptr;
    EXPECT_EQ(CoCreateInstance(CLSID_AudioReverb, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                               reinterpret_cast<void**>(&r)),
              S_OK);
    return r;
  }
  IXAudio2* engine_ = nullptr;
  IXAudio2MasteringVoice* master_ = nullptr;
};

TEST_F(Engine, AReverbSubmixOutsideTheReverbsRatesIsRefused) {
  // The mastering voice runs at 96000, yet below a submix with reverb at that same rate is
  // refused.
  ASSERT_EQ(engine_->CreateMasteringVoice(&master_, 2, 96000), S_OK);
  struct Row {
    UINT32 rate;
    bool accepted;
  };
  // Of the three rates, only 48000 is expected to be accepted. Both 96000 and 16000 must fail.
  for (Row row : {Row{96000, false}, Row{48000, true}, Row{16000, false}}) {
    IUnknown* reverb = Reverb();
    XAUDIO2_EFFECT_DESCRIPTOR d{reverb, TRUE, 1};
    XAUDIO2_EFFECT_CHAIN chain{1, &d};
    IXAudio2SubmixVoice* submix = nullptr;
    HRESULT hr = engine_->CreateSubmixVoice(&submix, 1, row.rate, 0, 0, nullptr, &chain);
    // The reverb is released whether or not creation succeeded, before the result is checked.
    reverb->Release();
    EXPECT_EQ(SUCCEEDED(hr), row.accepted) << row.rate;
    // On success, effect 0 takes native reverb parameters converted from an I3DL2 set. On refusal,
    // the out pointer must have stayed null.
    if (submix) {
      XAUDIO2FX_REVERB_PARAMETERS native{};
      XAUDIO2FX_REVERB_I3DL2_PARAMETERS i3dl2{100, -1000, -100, 0, 1.49f, 0.83f, -2602, 0.007f, 200, 0.011f, 100, 100, 5000};
      ReverbConvertI3DL2ToNative(&i3dl2, &native);
      EXPECT_EQ(submix->SetEffectParameters(0, &native, sizeof native), S_OK);
      submix->DestroyVoice();
    } else {
      EXPECT_EQ(submix, nullptr);
    }
  }
}

TEST_F(Engine, EffectsThatAreNotThereAreRefused) {
  ASSERT_EQ(engine_->CreateMasteringVoice(&master_), S_OK);
  WAVEFORMATEX pcm{WAVE_FORMAT_PCM, 1, 44100, 88200, 2, 16, 0};
  // A descriptor with a null effect pointer makes creation fail with XAUDIO2_E_INVALID_CALL and
  // leaves the voice null.
  XAUDIO2_EFFECT_DESCRIPTOR missing{nullptr, TRUE, 1};
  XAUDIO2_EFFECT_CHAIN chain{1, &missing};
  IXAudio2SourceVoice* voice = nullptr;
  EXPECT_EQ(engine_->CreateSourceVoice(&voice, &pcm, 0, 2.0f, nullptr, nullptr, &chain), XAUDIO2_E_INVALID_CALL);
  EXPECT_EQ(voice, nullptr);

  // This voice has no effect chain at all, so parameters for effect 0 are refused.
  ASSERT_EQ(engine_->CreateSourceVoice(&voice, &pcm), S_OK);
  FXECHO_PARAMETERS echo{0.5f, 0.5f, 100.0f};
  EXPECT_EQ(voice->SetEffectParameters(0, &echo, sizeof echo), XAUDIO2_E_INVALID_CALL);
  voice->DestroyVoice();
}

TEST_F(Engine, AVoiceInUseAsAnOutputOutlivesItsSenders) {
  ASSERT_EQ(engine_->CreateMasteringVoice(&master_), S_OK);
  IXAudio2SubmixVoice* submix = nullptr;
  ASSERT_EQ(engine_->CreateSubmixVoice(&submix, 1, 48000), S_OK);
  WAVEFORMATEX pcm{WAVE_FORMAT_PCM, 1, 44100, 88200, 2, 16, 0};
  XAUDIO2_SEND_DESCRIPTOR send{0, submix};
  XAUDIO2_VOICE_SENDS sends{1, &send};
  IXAudio2SourceVoice* voice = nullptr;
  ASSERT_EQ(engine_->CreateSourceVoice(&voice, &pcm, 0, 2.0f, nullptr, &sends), S_OK);
  // The submix is not destroyed here, so it stays usable: the matrix call below on it must still
  // succeed.
  submix->DestroyVoice();  // refused: the source still sends to it
  float level = 1.0f;
  EXPECT_EQ(voice->SetOutputMatrix(submix, 1, 1, &level), S_OK);
  // Destroying in sender-to-receiver order lets each DestroyVoice go through. master_ is then
  // nulled so TearDown does not destroy it a second time.
  voice->DestroyVoice();
  submix->DestroyVoice();
  master_->DestroyVoice();
  master_ = nullptr;
}

TEST_F(Engine, WmaVoicesNeedTheirPacketTable) {
  ASSERT_EQ(engine_->CreateMasteringVoice(&master_), S_OK);
  // Two-channel WMA at 44100 with a block align of 2973, matching the packet size submitted below.
  WAVEFORMATEX wma{WAVE_FORMAT_WMAUDIO2, 2, 44100, 16000, 2973, 16, 6};
  IXAudio2SourceVoice* voice = nullptr;
  ASSERT_EQ(engine_->CreateSourceVoice(&voice, &wma), S_OK);
  XAUDIO2_VOICE_DETAILS details{};
  voice->GetVoiceDetails(&details);
  EXPECT_EQ(details.InputChannels, 2u);
  BYTE packet[2973] = {};
  XAUDIO2_BUFFER buffer{XAUDIO2_END_OF_STREAM, sizeof packet, packet, 0, 0, 0, 0, 0, nullptr};
  // Without an XAUDIO2_BUFFER_WMA packet table, the buffer is refused outright.
  EXPECT_EQ(voice->SubmitSourceBuffer(&buffer, nullptr), XAUDIO2_E_INVALID_CALL);
  UINT32 table[1] = {8192};
  XAUDIO2_BUFFER_WMA wmaBuffer{table, 1, nullptr};
  // With a one-entry table the call passes the table check, but an all-zero packet is still
  // expected to fail.
  EXPECT_TRUE(FAILED(voice->SubmitSourceBuffer(&buffer, &wmaBuffer)));  // zeros do not decode
  voice->DestroyVoice();
}

}  // namespace

namespace {

// The voice thread sends every setting on every poll; the mixer is given a
// setting only when it differs from what it has from the last immediate call.
TEST_F(Engine, ASettingEqualToTheMixersIsNotPassedOn) {
  ASSERT_EQ(engine_->CreateMasteringVoice(&master_, 2, 48000), S_OK);
  IUnknown* echoFx = nullptr;
  ASSERT_EQ(CreateFX(CLSID_FXEcho, &echoFx), S_OK);
  XAUDIO2_EFFECT_DESCRIPTOR d{echoFx, TRUE, 1};
  XAUDIO2_EFFECT_CHAIN chain{1, &d};
  XAUDIO2_SEND_DESCRIPTOR send{XAUDIO2_SEND_USEFILTER, master_};
  XAUDIO2_VOICE_SENDS sends{1, &send};
  WAVEFORMATEX pcm{WAVE_FORMAT_PCM, 1, 48000, 96000, 2, 16, 0};
  IXAudio2SourceVoice* voice = nullptr;
  ASSERT_EQ(engine_->CreateSourceVoice(&voice, &pcm, 0, 2.0f, nullptr, &sends, &chain), S_OK);
  echoFx->Release();

  const FXECHO_PARAMETERS echoA{0.5f, 0.5f, 100.0f}, echoB{0.25f, 0.5f, 100.0f};
  const float left[2] = {1.0f, 0.0f}, right[2] = {0.0f, 1.0f};
  const XAUDIO2_FILTER_PARAMETERS open{LowPassFilter, 1.0f, 1.0f}, dull{LowPassFilter, 0.5f, 1.0f};
  constexpr UINT32 kLater = 7;  // a deferred operation set
  // passedOn is how far plat::VoiceSettingsPassedOn must rise for one call. accepted defaults to
  // true.
  struct Row {
    const char* what;
    std::function<HRESULT()> call;
    std::uint64_t passedOn;
    bool accepted = true;
  };
  // Rows run in order and depend on one another, since each "same" row repeats the row before it.
  // Echo A counts 1, the repeat 0, and echo B 1. Deferred A counts 1. The immediate A after it
  // also counts 1, because the last immediate value was B. Repeating A again then counts 0. The
  // row for effect index 1 fails and passes nothing on.
  const Row rows[] = {
      {"echo", [&] { return voice->SetEffectParameters(0, &echoA, sizeof echoA); }, 1},
      {"the same echo", [&] { return voice->SetEffectParameters(0, &echoA, sizeof echoA); }, 0},
      {"another echo", [&] { return voice->SetEffectParameters(0, &echoB, sizeof echoB); }, 1},
      {"deferred", [&] { return voice->SetEffectParameters(0, &echoA, sizeof echoA, kLater); }, 1},
      {"after a deferred one", [&] { return voice->SetEffectParameters(0, &echoA, sizeof echoA); }, 1},
      {"the same echo again", [&] { return voice->SetEffectParameters(0, &echoA, sizeof echoA); }, 0},
      {"volume", [&] { return voice->SetVolume(0.5f); }, 1},
      {"the same volume", [&] { return voice->SetVolume(0.5f); }, 0},
      {"another volume", [&] { return voice->SetVolume(0.25f); }, 1},
      {"pitch", [&] { return voice->SetFrequencyRatio(1.0f); }, 1},
      {"the same pitch", [&] { return voice->SetFrequencyRatio(1.0f); }, 0},
      {"matrix", [&] { return voice->SetOutputMatrix(master_, 1, 2, left); }, 1},
      {"the same matrix", [&] { return voice->SetOutputMatrix(master_, 1, 2, left); }, 0},
      {"another matrix", [&] { return voice->SetOutputMatrix(master_, 1, 2, right); }, 1},
      {"filter", [&] { return voice->SetOutputFilterParameters(master_, &open); }, 1},
      {"the same filter", [&] { return voice->SetOutputFilterParameters(master_, &open); }, 0},
      {"another filter", [&] { return voice->SetOutputFilterParameters(master_, &dull); }, 1},
      {"a missing effect", [&] { return voice->SetEffectParameters(1, &echoA, sizeof echoA); }, 0, false},
  };
  // Each call is measured as a difference of the counter, so counts from setup or earlier tests do
  // not affect the rows.
  for (const Row& row : rows) {
    const std::uint64_t before = plat::VoiceSettingsPassedOn();
    const HRESULT hr = row.call();
    EXPECT_EQ(plat::VoiceSettingsPassedOn() - before, row.passedOn) << row.what;
    EXPECT_EQ(SUCCEEDED(hr), row.accepted) << row.what;
  }
  // master_ is left for TearDown to destroy.
  voice->DestroyVoice();
}

}  // namespace
