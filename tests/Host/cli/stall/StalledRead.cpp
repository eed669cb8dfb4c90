// Preloaded into the qelvex program by the interrupt tests: a positioned
// read of a file whose path ends in $QELVEX_STALL_SUFFIX never returns, as a
// read from a hung device would not. Before it stalls it creates
// $QELVEX_STALL_MARK, so the test knows the program is stuck inside the call.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

using PreadFunc = ssize_t (*)(int, void*, size_t, off_t);

bool NamesStalledFile(int fd) {
  const char* suffix = std::getenv("QELVEX_STALL_SUFFIX");
  if (!suffix || !*suffix) return false;
  char link[64];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  char path[PATH_MAX];
  const ssize_t n = ::readlink(link, path, sizeof path - 1);
  if (n <= 0) return false;
  path[n] = '\0';
  const size_t length = std::strlen(suffix);
  return size_t(n) >= length && std::strcmp(path + n - length, suffix) == 0;
}

[[noreturn]] void Stall() {
  if (const char* mark = std::getenv("QELVEX_STALL_MARK")) {
    const int fd = ::open(mark, O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd >= 0) ::close(fd);
  }
  // Signal handlers run and return here; the read goes on waiting.
  for (;;) ::pause();
}

ssize_t Forward(const char* name, int fd, void* buffer, size_t count, off_t offset) {
  if (NamesStalledFile(fd)) Stall();
  static PreadFunc next = reinterpret_cast<PreadFunc>(::dlsym(RTLD_NEXT, name));
  return next ? next(fd, buffer, count, offset) : -1;
}

}  // namespace

extern "C" ssize_t pread(int fd, void* buffer, size_t count, off_t offset) {
  return Forward("pread", fd, buffer, count, offset);
}

extern "C" ssize_t pread64(int fd, void* buffer, size_t count, off_t offset) {
  return Forward("pread64", fd, buffer, count, offset);
}
