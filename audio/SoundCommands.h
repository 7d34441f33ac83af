// The sound engine's commands. Each runs on the audio thread and blocks
// until its result is back; while the engine is not up every command answers
// false and changes nothing. Sounds are keyed by name (their file name).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "AudioEffectParams.h"
#include "WinTypes.h"

// Starts the audio thread (once, from graphics start-up) and registers the
// exit handler that stops it.
bool StartAudio();

// `data` must stay valid until exit (archive member bytes).
bool LoadSound(const std::wstring& key, const BYTE* data, UINT32 size, bool loop);
// Loads the Res.pac member "Res\<file>".
bool LoadSoundFile(const std::wstring& file, const std::wstring& key, bool loop);
bool UnloadSound(const std::wstring& key);
bool StartSound(const std::wstring& key);
bool PauseSound(const std::wstring& key);
bool PauseAllSounds();
bool ResumeAllSounds();
bool SetSoundVolume(const std::wstring& key, float volume);
// True when the sound is not playing, also when no sound has that key;
// false while the engine is not up.
bool IsSoundStopped(const std::wstring& key);
bool SetAllSoundParams(const AudioEffectParams& params);

// Whether the engine is up (waits for its set-up like a command). Lets the
// auto mode tell "the voice still plays" from "there is no sound at all".
bool IsAudioUp();

// Test seam: how many polls of the sound's voice thread have passed its
// settings (volume, effect parameters) on so far; 0 when no sound has that
// key or the engine is not up. A poll counted after a command returned saw
// what the command set.
std::uint64_t SoundPollsCompleted(const std::wstring& key);

// Test seam: sees every command as it is issued (before it runs), whether
// or not the engine is up. `what` is the command's name ("LoadSoundFile",
// "UnloadSound", "StartSound", "PauseSound", "SetSoundVolume",
// "IsSoundStopped", "PauseAllSounds", "ResumeAllSounds", "SetAllSoundParams").
struct SoundCommandNote {
  const char* what = "";
  std::wstring key;
  float volume = 0.0f;
  bool loop = false;
};
void SetSoundCommandObserver(std::function<void(const SoundCommandNote&)> observer);
