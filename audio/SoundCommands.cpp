// The audio thread, its one-slot command channel and the sound table.
#include "SoundCommands.h"

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <exception>
#include <functional>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "AudioEngine.h"
#include "ErrorLog.h"
#include "Pac.h"
#include "SoundDecode.h"
#include "XwmaFile.h"
#include "Timer.h"

namespace {

// Holds one handle; closes it when it ends.
class HandleHolder {
 public:
  HandleHolder() = default;
  ~HandleHolder() {
    if (handle_) CloseHandle(handle_);
  }
  HandleHolder(const HandleHolder&) = delete;
  HandleHolder& operator=(const HandleHolder&) = delete;
  HANDLE get() const { return handle_; }
  // Closes the held handle before taking the new one; reset(nullptr) only closes.
  void reset(HANDLE h) {
    if (handle_) CloseHandle(handle_);
    handle_ = h;
  }

 private:
  HANDLE handle_ = nullptr;
};

using Handler = std::function<bool(const CXAudio2::ArgList&)>;

}  // namespace

// Process-wide state, in the order it is created; released in reverse at
// exit, after StopAudioAtExit has run.
IXAudio2* XAudio2Engine = nullptr;
IXAudio2MasteringVoice* MasteringVoice = nullptr;
std::atomic<int> LiveVoiceThreads{0};

namespace {

// Read and changed only inside handlers run on the audio thread. Records are shared pointers so a
// voice thread can keep one alive after its entry is erased.
std::unordered_map<std::wstring, std::shared_ptr<CXAudio2::Info>> SoundTable;
HandleHolder AudioThread;
HandleHolder CommandDoneEvent;
HandleHolder CommandReadyEvent;
// The one-slot command: PendingHandler, PendingArgs, CommandResult and AudioQuit are read and
// written under AudioLock.
Handler PendingHandler;
CXAudio2::ArgList PendingArgs;
std::unique_ptr<CRITICAL_SECTION> AudioLock;
bool AudioQuit = false;
bool CommandResult = false;

// Whether the channel is up. Written by the audio thread once its lock and
// events exist (or for good when the set-up failed); commands issued while
// it sets up wait for the outcome instead of being dropped.
enum class Setup { NotStarted, Starting, Up, Down };
std::atomic<Setup> SetupState{Setup::NotStarted};
std::mutex SetupMutex;
std::condition_variable SetupChanged;
constexpr auto kSetupWait = std::chrono::milliseconds(2000);

// The store is made under the mutex so a thread inside ChannelUp cannot test the state and then
// sleep past the notification.
void PublishSetup(Setup state) {
  {
    std::lock_guard<std::mutex> lock(SetupMutex);
    SetupState.store(state, std::memory_order_release);
  }
  SetupChanged.notify_all();
}

// NotStarted, Down and Up answer at once. Only Starting waits, for at most kSetupWait (2 s), and a
// set-up still running after that counts as down.
bool ChannelUp() {
  if (SetupState.load(std::memory_order_acquire) == Setup::Starting) {
    std::unique_lock<std::mutex> lock(SetupMutex);
    SetupChanged.wait_for(lock, kSetupWait,
                          [] { return SetupState.load(std::memory_order_acquire) != Setup::Starting; });
  }
  return SetupState.load(std::memory_order_acquire) == Setup::Up;
}

// One synchronous exchange with the audio thread.
bool RunCommand(Handler handler, CXAudio2::ArgList args) {
  // The caller writes the slot under AudioLock, wakes the audio thread, then blocks with no
  // timeout until the handler has run, so a handler that never returns holds the caller forever.
  if (!ChannelUp()) return false;
  EnterCriticalSection(AudioLock.get());
  PendingArgs = std::move(args);
  PendingHandler = std::move(handler);
  LeaveCriticalSection(AudioLock.get());

  SetEvent(CommandReadyEvent.get());
  WaitForSingleObject(CommandDoneEvent.get(), INFINITE);

  EnterCriticalSection(AudioLock.get());
  bool result = CommandResult;
  LeaveCriticalSection(AudioLock.get());
  // Both events are manual-reset: the audio thread resets CommandReadyEvent, and the caller resets
  // CommandDoneEvent once it has read the result.
  ResetEvent(CommandDoneEvent.get());
  return result;
}

CXAudio2::ArgList Args(const std::wstring& name) {
  CXAudio2::ArgList a;
  a.name = name;
  return a;
}

// ---- Table operations (audio thread) ----

bool AudioDown() { return MasteringVoice == nullptr; }

// The pointer stays valid only while the entry remains in SoundTable.
CXAudio2::Info* Find(const std::wstring& key) {
  auto it = SoundTable.find(key);
  return it == SoundTable.end() ? nullptr : it->second.get();
}

bool IsStopped(CXAudio2::Info& info) {
  EnterCriticalSection(info.lock.get());
  bool stopped = info.stopped;
  LeaveCriticalSection(info.lock.get());
  return stopped;
}

// Waits (bounded) for the record's last voice thread to end. A thread that
// already set `stopped` may still be releasing its pass.
bool JoinVoiceThread(CXAudio2::Info& info) {
  // A timeout or failure is logged and returned as false. info.thread keeps the handle either way,
  // to be closed by the next start or by the record's destructor.
  if (!info.thread) return true;
  DWORD r = WaitForSingleObject(info.thread, kVoiceThreadJoinMs);
  if (r == WAIT_OBJECT_0) return true;
  if (r == WAIT_FAILED) WriteLastErr();
  else WriteErr(L"A voice thread did not end in time");
  return false;
}

// A duplicate key or a missing mastering voice is refused and the existing record is kept. On any
// later failure the half-built record is dropped with its shared pointer.
bool AddSound(const std::wstring& key, const BYTE* data, UINT32 size, bool loop) {
  try {
    if (SoundTable.count(key) || !MasteringVoice) return false;
    auto info = std::make_shared<CXAudio2::Info>();
    info->lock = std::make_unique<CRITICAL_SECTION>();
    if (!InitializeCriticalSectionAndSpinCount(info->lock.get(), 4000)) {
      WriteLastErr();
      return false;
    }
    info->stopped = true;
    info->volume = 1.0f;
    info->loop = loop;
    info->params = AudioEffectParams();
    info->data = data;
    info->size = size;
    // Manual-reset and created signalled, so a voice thread passes the gate until a pause resets
    // it.
    info->gate = CreateEventW(nullptr, TRUE, TRUE, nullptr);
    if (!info->gate) {
      WriteLastErr();
      return false;
    }
    // Decoded once here, where no sound's lock is held; the voices of
    // every later start play these samples.
    info->pcm = DecodeSound(data, size);
    // The record is added even when DecodeSound returned null.
    return SoundTable.emplace(key, std::move(info)).second;
  } catch (const std::exception& e) {
    WriteErrA(e.what());
    return false;
  }
}

// Stops or starts a sound's voice under its lock; the gate follows, so a
// paused voice thread blocks before its next poll and a resumed one goes on.
bool SwitchVoice(const std::wstring& key, bool start) {
  if (AudioDown()) return false;
  CXAudio2::Info* info = Find(key);
  if (!info) return false;
  EnterCriticalSection(info->lock.get());
  // A stopped sound is not an error: the call succeeds and the gate is left as it is.
  if (info->stopped) {
    LeaveCriticalSection(info->lock.get());
    return true;
  }
  // The voice may not exist yet if its thread has not created it; then only the gate changes.
  if (info->voice) {
    HRESULT hr = start ? info->voice->Start(0, 0) : info->voice->Stop(0, 0);
    if (FAILED(hr)) {
      WriteHrErr(hr, start ? L"Start" : L"Stop");
      LeaveCriticalSection(info->lock.get());
      return false;
    }
  }
  LeaveCriticalSection(info->lock.get());
  if (start) SetEvent(info->gate);
  else ResetEvent(info->gate);
  return true;
}

bool PauseVoice(const std::wstring& key) { return SwitchVoice(key, false); }

bool ResumeVoice(const std::wstring& key) { return SwitchVoice(key, true); }

bool StopSound(const std::wstring& key) {
  if (AudioDown()) return false;
  CXAudio2::Info* info = Find(key);
  if (!info) return false;
  // An already stopped sound is still joined, so the caller knows its thread has ended before, for
  // example, the record is erased.
  if (IsStopped(*info)) return JoinVoiceThread(*info);
  SetEvent(info->gate);  // a paused thread wakes and sees the stop
  EnterCriticalSection(info->lock.get());
  info->stopped = true;
  LeaveCriticalSection(info->lock.get());
  return JoinVoiceThread(*info);
}

// Stops at the first sound that fails to stop and leaves the table intact; the table is cleared
// only once every thread has been joined.
bool StopAllSounds() {
  if (AudioDown()) return false;
  for (auto& entry : SoundTable) {
    if (!StopSound(entry.first)) return false;
  }
  SoundTable.clear();
  return true;
}

// The block is stored as given, unclamped.
bool CopyParamsToAllSounds(const AudioEffectParams& params) {
  if (AudioDown()) return false;
  for (auto& entry : SoundTable) {
    CXAudio2::Info& info = *entry.second;
    EnterCriticalSection(info.lock.get());
    info.params = params;
    LeaveCriticalSection(info.lock.get());
  }
  return true;
}

// ---- Handlers ----

bool DoLoadSound(const CXAudio2::ArgList& a) { return AddSound(a.name, a.data, a.size, a.loop); }

// Stopping comes first; if the thread cannot be joined, the entry is kept and false is returned.
bool DoUnloadSound(const CXAudio2::ArgList& a) {
  if (AudioDown()) return false;
  auto it = SoundTable.find(a.name);
  if (it == SoundTable.end()) return false;
  if (!StopSound(a.name)) return false;
  SoundTable.erase(it);
  return true;
}

bool DoStartSound(const CXAudio2::ArgList& a) {
  if (AudioDown()) return false;
  auto it = SoundTable.find(a.name);
  if (it == SoundTable.end()) return false;
  std::shared_ptr<CXAudio2::Info> record = it->second;
  CXAudio2::Info& info = *record;
  // A sound already playing is left as it is and the call succeeds; it does not restart.
  if (!IsStopped(info)) return true;
  // The thread of the previous start may still be releasing its pass.
  if (!JoinVoiceThread(info)) return false;
  EnterCriticalSection(info.lock.get());
  info.stopped = false;
  LeaveCriticalSection(info.lock.get());
  // A fresh start plays even when a pause raced the end of the last one.
  SetEvent(info.gate);

  // The heap copy is the thread's reference to the record. LiveVoiceThreads rises before the
  // thread exists, so ReleaseEngine never sees zero while it runs. A failed start undoes both and
  // marks the sound stopped again.
  auto* argument = new std::shared_ptr<CXAudio2::Info>(record);
  LiveVoiceThreads.fetch_add(1);
  std::uintptr_t thread = _beginthreadex(nullptr, 0, VoiceThreadMain, argument, 0, nullptr);
  if (!thread) {
    WriteErrnoErr();
    LiveVoiceThreads.fetch_sub(1);
    delete argument;
    EnterCriticalSection(info.lock.get());
    info.stopped = true;
    LeaveCriticalSection(info.lock.get());
    return false;
  }
  // The previous thread's handle is closed only here, after the join above showed that thread had
  // ended.
  if (info.thread) CloseHandle(info.thread);
  info.thread = reinterpret_cast<HANDLE>(thread);
  return true;
}

bool DoPauseAllSounds(const CXAudio2::ArgList&) {
  if (AudioDown()) return false;
  for (auto& entry : SoundTable) {
    if (!PauseVoice(entry.first)) return false;
  }
  return true;
}

bool DoPauseSound(const CXAudio2::ArgList& a) { return PauseVoice(a.name); }

bool DoResumeAllSounds(const CXAudio2::ArgList&) {
  if (AudioDown()) return false;
  for (auto& entry : SoundTable) {
    if (!ResumeVoice(entry.first)) return false;
  }
  return true;
}

bool DoSetSoundVolume(const CXAudio2::ArgList& a) {
  if (AudioDown()) return false;
  CXAudio2::Info* info = Find(a.name);
  if (!info) return false;
  EnterCriticalSection(info->lock.get());
  info->volume = a.volume;
  LeaveCriticalSection(info->lock.get());
  return true;
}

// An unknown key counts as stopped, and no AudioDown check is made.
bool DoIsSoundStopped(const CXAudio2::ArgList& a) {
  CXAudio2::Info* info = Find(a.name);
  if (!info) return true;
  return IsStopped(*info);
}

bool DoSetAllSoundParams(const CXAudio2::ArgList& a) { return CopyParamsToAllSounds(a.params); }

// ---- The audio thread ----

bool CreateXAudio2() {
  HRESULT hr = CoCreateInstance(CLSID_XAudio2, nullptr, CLSCTX_INPROC_SERVER, IID_IXAudio2,
                                reinterpret_cast<void**>(&XAudio2Engine));
  if (SUCCEEDED(hr)) {
    hr = XAudio2Engine->Initialize(0, XAUDIO2_DEFAULT_PROCESSOR);
    if (FAILED(hr)) {
      XAudio2Engine->Release();
      XAudio2Engine = nullptr;
    }
  }
  if (FAILED(hr)) {
    WriteHrErr(hr, L"Failed to init XAudio2 engine");
    return false;
  }
  return true;
}

bool CreateMaster() {
  HRESULT hr = XAudio2Engine->CreateMasteringVoice(&MasteringVoice, XAUDIO2_DEFAULT_CHANNELS,
                                                   XAUDIO2_DEFAULT_SAMPLERATE, 0, 0, nullptr);
  if (FAILED(hr)) {
    MasteringVoice = nullptr;
    WriteHrErr(hr, L"Failed creating mastering voice");
    return false;
  }
  return true;
}

// On a failure, the objects already made stay in place; AudioThreadMain then publishes Down.
bool CreateChannel() {
  AudioLock = std::make_unique<CRITICAL_SECTION>();
  if (!InitializeCriticalSectionAndSpinCount(AudioLock.get(), 4000)) {
    AudioLock.reset();
    return false;
  }
  CommandDoneEvent.reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  if (!CommandDoneEvent.get()) return false;
  CommandReadyEvent.reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  return CommandReadyEvent.get() != nullptr;
}

// When CommandReadyEvent is set with no handler pending, as StopAudioAtExit does before it sets
// AudioQuit, the event stays set and the loop comes round again until AudioQuit is seen.
void ServeCommands() {
  for (;;) {
    WaitForSingleObject(CommandReadyEvent.get(), INFINITE);
    EnterCriticalSection(AudioLock.get());
    // Every sound is stopped, and on success the table is cleared, while AudioLock is held, before
    // the thread leaves to release the engine.
    if (AudioQuit) {
      StopAllSounds();
      LeaveCriticalSection(AudioLock.get());
      return;
    }
    if (PendingHandler) {
      try {
        CommandResult = PendingHandler(PendingArgs);
      } catch (const std::exception& e) {
        WriteErrA(e.what());
        CommandResult = false;
      }
      PendingHandler = nullptr;
      // Reset before the lock is released, so the next wait blocks until a new command is
      // signalled.
      ResetEvent(CommandReadyEvent.get());
      LeaveCriticalSection(AudioLock.get());
      // The caller wakes to read the result under the lock: signalled while
      // the lock was still held, it went back to sleep on the lock at once,
      // once a frame.
      SetEvent(CommandDoneEvent.get());
      continue;
    }
    LeaveCriticalSection(AudioLock.get());
  }
}

// Polls about once a millisecond for up to 2000 polls. Sleep(1) can last longer, so the wait may
// exceed kVoiceThreadJoinMs.
void ReleaseEngine() {
  // Never tear the graph down under a voice thread that is still running.
  for (int waited = 0; LiveVoiceThreads.load() > 0 && waited < static_cast<int>(kVoiceThreadJoinMs); ++waited) {
    Sleep(1);
  }
  // With threads still running, the engine and mastering voice are kept, not destroyed.
  if (LiveVoiceThreads.load() > 0) {
    WriteErr(L"Voice threads still running; the sound engine is left in place");
    return;
  }
  if (MasteringVoice) {
    MasteringVoice->DestroyVoice();
    MasteringVoice = nullptr;
  }
  if (XAudio2Engine) {
    XAudio2Engine->Release();
    XAudio2Engine = nullptr;
  }
}

// Engine, mastering voice and channel are built in that order, each only if the one before
// succeeded. ReleaseEngine runs whether or not the channel came up.
unsigned AudioThreadMain(void*) {
  bool up = false;
  if (SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED | COINIT_DISABLE_OLE1DDE))) {
    try {
      up = CreateXAudio2() && CreateMaster() && CreateChannel();
    } catch (const std::exception& e) {
      WriteErrA(e.what());
      up = false;
    }
    if (up) {
      PublishSetup(Setup::Up);
      ServeCommands();
    } else {
      PublishSetup(Setup::Down);
    }
    ReleaseEngine();
    CoUninitialize();
  } else {
    PublishSetup(Setup::Down);
  }
  return 0;
}

void StopAudioAtExit() {
  if (ChannelUp()) {
    // Later commands (from exit handlers) answer false instead of waiting
    // for a thread that has gone.
    SetupState.store(Setup::Down, std::memory_order_release);
    SetEvent(CommandReadyEvent.get());
    EnterCriticalSection(AudioLock.get());
    AudioQuit = true;
    LeaveCriticalSection(AudioLock.get());
    // No timeout: exit blocks until ServeCommands has stopped the sounds and the engine has been
    // released.
    WaitForSingleObject(AudioThread.get(), INFINITE);
    return;
  }
  // The audio thread never finished its set-up: end the process here.
  HANDLE process = OpenProcess(PROCESS_TERMINATE, FALSE, GetCurrentProcessId());
  TerminateProcess(process, 0);
  CloseHandle(process);
}

}  // namespace

// Only WMAUDIO2 and WMAUDIO3 data is accepted. Any other format, a failed open or read, or a
// failed decode gives null. An empty data chunk skips the read and decodes zero bytes.
std::shared_ptr<const plat::DecodedPcm> DecodeSound(const BYTE* data, UINT32 size) {
  CXwmaFile file;
  if (FAILED(file.Open(data, size))) return nullptr;
  const WAVEFORMATEX* format = file.GetFormat();
  if (format->wFormatTag != WAVE_FORMAT_WMAUDIO2 && format->wFormatTag != WAVE_FORMAT_WMAUDIO3) return nullptr;
  std::vector<BYTE> packets(file.GetDataSize());
  DWORD read = 0;
  if (!packets.empty() && FAILED(file.Read(packets.data(), static_cast<DWORD>(packets.size()), &read))) {
    return nullptr;
  }
  std::shared_ptr<const plat::DecodedPcm> pcm;
  HRESULT hr = plat::DecodeXwma(*format, file.GetFormatExtra(), format->cbSize, packets.data(), read,
                                file.GetPacketTable(), file.GetPacketCount(), &pcm);
  if (FAILED(hr)) {
    WriteHrErr(hr, L"Decoding xWMA data");
    return nullptr;
  }
  return pcm;
}

// The voice is destroyed before the gate, the thread handle and the lock are released.
CXAudio2::Info::~Info() {
  if (voice) voice->DestroyVoice();
  if (gate) CloseHandle(gate);
  if (thread) CloseHandle(thread);
  if (lock) DeleteCriticalSection(lock.get());
}

bool StartAudio() {
  // A second call starts nothing: it answers true while setting up or up, and false once down.
  if (SetupState.load() != Setup::NotStarted) return SetupState.load() != Setup::Down;
  // SDL's audio start-up must not run beside other SDL start-up on another
  // thread, so the device layer is brought up here, on the game thread.
  plat::InitAudioSubsystem();
  SetupState.store(Setup::Starting);
  std::uintptr_t thread = _beginthreadex(nullptr, 0, AudioThreadMain, nullptr, 0, nullptr);
  if (!thread) {
    WriteErrnoErr();
    PublishSetup(Setup::Down);
    return false;
  }
  AudioThread.reset(reinterpret_cast<HANDLE>(thread));
  // Returns false when StopAudioAtExit cannot be registered, though the audio thread is already
  // running.
  return std::atexit(StopAudioAtExit) == 0;
}

namespace {
std::function<void(const SoundCommandNote&)>& Observer() {
  static std::function<void(const SoundCommandNote&)> observer;
  return observer;
}
// The observer, if any, is called on the caller's thread before the command is sent, so it sees
// calls even when the channel is down.
void Note(const char* what, const std::wstring& key = {}, float volume = 0.0f, bool loop = false) {
  if (Observer()) Observer()(SoundCommandNote{what, key, volume, loop});
}
}  // namespace

void SetSoundCommandObserver(std::function<void(const SoundCommandNote&)> observer) {
  Observer() = std::move(observer);
}

bool LoadSound(const std::wstring& key, const BYTE* data, UINT32 size, bool loop) {
  CXAudio2::ArgList a = Args(key);
  a.data = data;
  a.size = size;
  a.loop = loop;
  return RunCommand(DoLoadSound, std::move(a));
}

// The file is looked up as ResourceRoot, a backslash and the file name. The record keeps the
// pointer into the pac data rather than a copy.
bool LoadSoundFile(const std::wstring& file, const std::wstring& key, bool loop) {
  Note("LoadSoundFile", key, 0.0f, loop);
  const BYTE* data = nullptr;
  UINT32 size = 0;
  if (!ResPac.Get(ResourceRoot + L"\\" + file, &data, &size)) return false;
  return LoadSound(key, data, size, loop);
}

bool UnloadSound(const std::wstring& key) {
  Note("UnloadSound", key);
  return RunCommand(DoUnloadSound, Args(key));
}
bool StartSound(const std::wstring& key) {
  Note("StartSound", key);
  return RunCommand(DoStartSound, Args(key));
}
bool PauseSound(const std::wstring& key) {
  Note("PauseSound", key);
  return RunCommand(DoPauseSound, Args(key));
}
bool PauseAllSounds() {
  Note("PauseAllSounds");
  return RunCommand(DoPauseAllSounds, CXAudio2::ArgList());
}
bool ResumeAllSounds() {
  Note("ResumeAllSounds");
  return RunCommand(DoResumeAllSounds, CXAudio2::ArgList());
}

bool SetSoundVolume(const std::wstring& key, float volume) {
  Note("SetSoundVolume", key, volume);
  CXAudio2::ArgList a = Args(key);
  a.volume = volume;
  return RunCommand(DoSetSoundVolume, std::move(a));
}

// With the channel down this answers false, so the sound reads as not stopped.
bool IsSoundStopped(const std::wstring& key) {
  Note("IsSoundStopped", key);
  return RunCommand(DoIsSoundStopped, Args(key));
}

bool SetAllSoundParams(const AudioEffectParams& params) {
  Note("SetAllSoundParams");
  CXAudio2::ArgList a;
  a.params = params;
  return RunCommand(DoSetAllSoundParams, std::move(a));
}

bool IsAudioUp() { return ChannelUp(); }

// Answers 0 for an unknown key or when the channel is down.
std::uint64_t SoundPollsCompleted(const std::wstring& key) {
  std::uint64_t polls = 0;
  // The command waits for its handler, so the handler may write here.
  RunCommand(
      [&polls](const CXAudio2::ArgList& a) {
        CXAudio2::Info* info = Find(a.name);
        if (!info) return false;
        EnterCriticalSection(info->lock.get());
        polls = info->polls;
        LeaveCriticalSection(info->lock.get());
        return true;
      },
      Args(key));
  return polls;
}
