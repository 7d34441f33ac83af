// The block's three sound channels (channel 2 carries voices): which sounds
// of the previous block stop, go on or are carried over, which new ones
// start, and which faded-out ones are unloaded after the exit animation.
#include "Title.h"
#include "SoundCommands.h"

namespace {

// Plays a sound at the channel's volume (no volume for a sound outside the
// channels), paused at once while another window is active: activating the
// main window resumes every sound.
void PlayOnChannel(const std::wstring& name, std::int32_t channel, const float* channelVolume) {
  if (IsChannel(channel)) SetSoundVolume(name, channelVolume[channel]);
  StartSound(name);
  if (!CTitle::IsActive()) PauseSound(name);
}

}  // namespace

void CTitle::StartBlockSounds() {
  if (!IsBlockIndex(currentBlock)) return;
  const ScriptBlock& b = Current();
  const ScriptBlock* previous = IsBlockIndex(previousBlock) ? &blocks[static_cast<std::size_t>(previousBlock)] : nullptr;

  // A channel the block does not mention at all falls silent.
  for (std::int32_t c = 0; c < 3; ++c) {
    bool named = false;
    for (const SoundCmd& s : b.sounds) named = named || s.channel == c;
    if (!named) {
      UnloadSound(channelSound[c]);
      channelSound[c].clear();
    }
  }

  bool carriedLoop[3] = {true, true, true};
  for (std::int32_t c = 0; c < 3; ++c) {
    carriedSoundMode[c] = -1;
    carriedSound[c].clear();
  }

  // A record without a name carries the previous block's last sound of its
  // channel, under its own loop flag and mode.
  for (const SoundCmd& r : b.sounds) {
    if (!r.name.empty() || !IsChannel(r.channel) || !previous) continue;
    for (const SoundCmd& p : previous->sounds) {
      if (p.channel != r.channel) continue;
      carriedSound[r.channel] = p.name;
      carriedSoundMode[r.channel] = r.mode;
      carriedLoop[r.channel] = r.loop != 0;
    }
  }

  for (const SoundCmd& r : b.sounds) {
    const std::int32_t c = r.channel;
    if (IsChannel(c)) {
      const std::wstring& s = channelSound[c];
      if (!r.name.empty() && !s.empty() && r.name != s) {
        UnloadSound(s);
      } else if ((r.name.empty() || r.name == s) && !s.empty() && !carriedSound[c].empty() && s != carriedSound[c]) {
        // The channel's sound gives way to the one carried over.
        UnloadSound(s);
      }
    }
    if (r.name.empty()) continue;
    if (IsChannel(c)) channelSound[c] = r.name;
    LoadSoundFile(r.name, r.name, r.loop != 0);
    if (r.mode == kSoundPlain || r.mode == kSoundFadeOut) {
      PlayOnChannel(r.name, c, channelVolume);
    } else if (r.mode == kSoundFadeIn) {
      // Silent until the exit animation fades it in.
      SetSoundVolume(r.name, 0.0f);
    }
  }

  for (std::int32_t c = 0; c < 3; ++c) {
    const std::wstring& s = carriedSound[c];
    if (s.empty()) continue;
    LoadSoundFile(s, s, carriedLoop[c]);
    if (carriedSoundMode[c] == kSoundPlain || carriedSoundMode[c] == kSoundFadeOut) {
      PlayOnChannel(s, c, channelVolume);
    } else if (carriedSoundMode[c] == kSoundFadeIn) {
      SetSoundVolume(s, 0.0f);
    }
  }
}

void CTitle::StopExitSounds(std::int32_t index) {
  if (!IsBlockIndex(index)) return;
  for (const SoundCmd& r : blocks[static_cast<std::size_t>(index)].sounds) {
    if (r.mode == kSoundFadeOut) UnloadSound(r.name);
  }
  // The carried channel-0 sound is dropped when it faded out with the block;
  // carried channel-1 and channel-2 sounds when they played plainly.
  if (!carriedSound[0].empty() && carriedSoundMode[0] == kSoundFadeOut) UnloadSound(carriedSound[0]);
  if (!carriedSound[1].empty() && carriedSoundMode[1] == kSoundPlain) UnloadSound(carriedSound[1]);
  if (!carriedSound[2].empty() && carriedSoundMode[2] == kSoundPlain) UnloadSound(carriedSound[2]);
}
