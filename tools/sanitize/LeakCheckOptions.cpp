// Linked into every executable of a sanitized build (see the top-level
// CMakeLists.txt), so that every test, tool and player run gets it without
// an environment of its own.
//
// The sanitizer runtime that ships with GCC 12 intercepts __tls_get_addr to
// learn where each block of dynamic thread-local storage lies, and guesses
// from a block's address alone whether glibc put a header before it: a block
// that starts 16 bytes past a page boundary is taken to have one. No glibc
// since 2.25 writes that header; such a block is an ordinary heap block, so
// the runtime reads the allocator's own chunk header as the block's start
// and size and records a range that is not mapped. At exit the leak
// checker's tracer scans that range and dies ("Tracer caught signal 11").
// Mesa's software renderer and its shader compiler make such blocks in every
// thread they run, and whether one lands on that offset depends on how the
// threads' allocations interleave, which is why a loaded machine shows it.
//
// Without the interceptor the leak check loses nothing: since glibc 2.25
// those blocks come from malloc and are scanned as the heap blocks they are
// (tests/sanitize checks that what they hold is not reported and that a
// leak still is).
extern "C" const char* __lsan_default_options() { return "intercept_tls_get_addr=0"; }
