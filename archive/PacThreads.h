// How many threads CPac::Load inflates members on.
#pragma once

namespace pac {

// 0 (the default): as many as the machine has cores, fewer for small
// archives. Any other value: exactly that many (including the calling
// thread), whatever the archive's size; tests use it to run the sequential
// and the threaded path on the same input.
void SetLoadThreads(unsigned threads);
unsigned LoadThreads();

}  // namespace pac
