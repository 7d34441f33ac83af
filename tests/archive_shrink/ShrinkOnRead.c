// Preloaded into the player by the test: once the file whose path ends with
// $ORVO_SHRINK_FILE has been read from for the first time, it is cut to
// $ORVO_SHRINK_TO bytes, as a game updated while it runs would be. Without
// those variables it changes nothing.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>
#include <unistd.h>

static int g_done;

static void AfterRead(int fd) {
  const char* suffix = getenv("ORVO_SHRINK_FILE");
  const char* to = getenv("ORVO_SHRINK_TO");
  if (!suffix || !to || __atomic_load_n(&g_done, __ATOMIC_ACQUIRE)) return;
  char link[64];
  char path[PATH_MAX];
  snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  ssize_t n = readlink(link, path, sizeof path - 1);
  if (n <= 0) return;
  path[n] = '\0';
  size_t len = strlen(suffix);
  if ((size_t)n < len || strcmp(path + n - len, suffix) != 0) return;
  if (__atomic_exchange_n(&g_done, 1, __ATOMIC_ACQ_REL)) return;
  if (truncate(path, strtoll(to, NULL, 10)) != 0) perror("ShrinkOnRead: truncate");
}

typedef ssize_t (*PreadFn)(int, void*, size_t, off_t);

ssize_t pread(int fd, void* buf, size_t count, off_t offset) {
  static PreadFn real;
  if (!real) real = (PreadFn)dlsym(RTLD_NEXT, "pread");
  ssize_t got = real(fd, buf, count, offset);
  if (got > 0) AfterRead(fd);
  return got;
}

ssize_t pread64(int fd, void* buf, size_t count, off_t offset) {
  static PreadFn real;
  if (!real) real = (PreadFn)dlsym(RTLD_NEXT, "pread64");
  ssize_t got = real(fd, buf, count, offset);
  if (got > 0) AfterRead(fd);
  return got;
}
