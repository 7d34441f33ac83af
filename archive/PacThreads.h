// How many threads CPac::Load inflates members on, and how much room they
// keep for the streams they read.
#pragma once

#include <cstdint>

namespace pac {

// 0 (the default): as many as the machine has cores, fewer for small
// archives. Any other value: exactly that many (including the calling
// thread), whatever the archive's size; tests use it to run the sequential
// and the threaded path on the same input.
void SetLoadThreads(unsigned threads);
unsigned LoadThreads();

// A stream over 4 MiB is read whole into a buffer its thread keeps for the
// rest of the load, as long as what all the threads' buffers hold beyond
// 4 MiB each stays within this many bytes; one that does not fit is
// inflated from the file a piece at a time (the same bytes and the same
// outcome, only slower). kShareOfLoad (the default): an eighth of what the
// load inflates, at most the file's size. Tests set 0 or plenty to run
// either path on any archive.
constexpr std::uint64_t kShareOfLoad = ~std::uint64_t{0};
void SetWholeStreamRoom(std::uint64_t bytes);
std::uint64_t WholeStreamRoom();

}  // namespace pac
