// Ends with a dynamic thread-local block where the sanitizer runtime's
// guess about glibc's block header goes wrong (16 bytes past a page
// boundary), so that the leak check at exit meets it.
//   dtls_exit_probe MODULE main|thread [hold|leak]
// main/thread: the thread whose block is placed (a thread is left running
// at exit); hold: that block keeps a heap block; leak: another thread
// leaks 33 bytes. Prints "placed at page offset N"; exits 3 when the
// block could not be placed.
#include <dlfcn.h>
#include <pthread.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

// Freed blocks go straight back to the allocator, so that the next block of
// the same size class is the one just freed.
extern "C" const char* __asan_default_options() { return "quarantine_size_mb=0:thread_local_quarantine_size_kb=0"; }

namespace {

std::size_t (*blockSize)();
void* (*touch)();
void (*hold)(std::size_t);
bool holdBlock = false;

// Makes this thread's block 16 bytes past a page boundary: the allocator
// gives blocks out of a size class in turn, so the search keeps the others
// until one lands there, frees that one and lets the module's first access
// take it back.
bool PlaceThisThreadsBlock() {
  std::vector<void*> kept;
  kept.reserve(100000);
  void* found = nullptr;
  while (!found && kept.size() < 100000) {
    void* p = std::malloc(blockSize());
    if (reinterpret_cast<std::uintptr_t>(p) % 4096 == 16) {
      found = p;
    } else {
      kept.push_back(p);
    }
  }
  if (!found) return false;
  std::free(found);
  const auto offset = reinterpret_cast<std::uintptr_t>(touch()) % 4096;
  for (void* p : kept) std::free(p);
  std::printf("placed at page offset %u\n", static_cast<unsigned>(offset));
  std::fflush(stdout);
  if (holdBlock) hold(100);
  return offset == 16;
}

pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
pthread_cond_t done = PTHREAD_COND_INITIALIZER;
int placed = -1;

void* PlaceAndStay(void*) {
  const bool ok = PlaceThisThreadsBlock();
  pthread_mutex_lock(&lock);
  placed = ok ? 1 : 0;
  pthread_cond_signal(&done);
  pthread_mutex_unlock(&lock);
  for (;;) pause();
  return nullptr;
}

void* volatile leaked;

// In a thread that ends, so that no live stack keeps the pointer.
void* LeakOne(void*) {
  leaked = std::malloc(33);
  leaked = nullptr;
  return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  void* module = dlopen(argv[1], RTLD_NOW);
  if (!module) {
    std::fprintf(stderr, "dtls_exit_probe: %s\n", dlerror());
    return 2;
  }
  blockSize = reinterpret_cast<std::size_t (*)()>(dlsym(module, "DtlsProbeBlockSize"));
  touch = reinterpret_cast<void* (*)()>(dlsym(module, "DtlsProbeTouch"));
  hold = reinterpret_cast<void (*)(std::size_t)>(dlsym(module, "DtlsProbeHold"));
  if (!blockSize || !touch || !hold) return 2;
  holdBlock = argc > 3 && std::strcmp(argv[3], "hold") == 0;

  if (argc > 3 && std::strcmp(argv[3], "leak") == 0) {
    pthread_t t;
    pthread_create(&t, nullptr, LeakOne, nullptr);
    pthread_join(t, nullptr);
  }
  if (std::strcmp(argv[2], "thread") == 0) {
    pthread_t t;
    pthread_create(&t, nullptr, PlaceAndStay, nullptr);
    pthread_mutex_lock(&lock);
    while (placed < 0) pthread_cond_wait(&done, &lock);
    const bool ok = placed == 1;
    pthread_mutex_unlock(&lock);
    return ok ? 0 : 3;
  }
  return PlaceThisThreadsBlock() ? 0 : 3;
}
