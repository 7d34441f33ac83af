// What every fuzzing target shares: a private per-user folder (the error
// log and the per-user files land there, never in the developer's own), a
// scratch file for readers that take a path, and the code page an input
// asks for.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzz {

// Creates the per-user folder (under /dev/shm where it exists, so the many
// small writes stay in memory) and points XDG_DATA_HOME at it. Removed at
// exit. Call from LLVMFuzzerInitialize.
void Init();

// The per-user folder the player's code sees (XDG_DATA_HOME).
const std::string& DataHome();

// A file in the per-user folder the target may overwrite with each input.
const std::string& ScratchFile();

// Writes the whole input to `path`; false when it cannot.
bool WriteFile(const std::string& path, const std::uint8_t* data, std::size_t size);

// Call after each input: the readers log every refusal, so the log is
// emptied now and then instead of growing for the whole run.
void AfterInput();

// Takes the first byte of the input (when there is one) to choose the code
// page narrow text is read in: UTF-8 or CP932, the two the player's games
// use. Advances `data` and shrinks `size`.
void ChooseCodePage(const std::uint8_t*& data, std::size_t& size);

}  // namespace fuzz
