// The largest inputs the player accepts from a game or the per-user folder.
// Every reader of outside data checks against these before it sizes
// anything by a count the data gives, and refuses larger inputs with one
// log line and a clean failure; keeping them together keeps the readers in
// step and makes the worst case of each one easy to see.
#pragma once

#include <cstdint>

namespace limits {

// One archive member, inflated. The largest members are pictures and music.
constexpr std::uint32_t kMaxArchiveMemberBytes = 512u << 20;

// One decoded picture: its side, and its pixels (8-bit RGBA, so 256 MiB).
constexpr std::uint32_t kMaxImageSide = 16384;
constexpr std::uint64_t kMaxImagePixels = std::uint64_t(1) << 26;

// One decoded sound, in 16-bit samples of all channels (256 MiB, over 20
// minutes of 48 kHz stereo).
constexpr std::uint64_t kMaxSoundSamples = std::uint64_t(1) << 27;

// One scene script or configuration file of Txt.pac.
constexpr std::uint32_t kMaxScriptFileBytes = 64u << 20;

// One save file, and one settings or read-block file, of the per-user folder.
constexpr std::uint32_t kMaxSaveFileBytes = 16u << 20;
constexpr std::uint32_t kMaxSettingsFileBytes = 16u << 20;

}  // namespace limits
