// Preloaded into ldsgen by the end-to-end test: read() of the file whose name ends in
// $LDSGEN_FAIL_READ fails with EIO, as on a disk that keeps failing reads; after the first
// $LDSGEN_FAIL_READ_AFTER reads of it, where that is given.
#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" ssize_t read(int fd, void* data, std::size_t size) {
  using Read = ssize_t (*)(int, void*, std::size_t);
  static const Read real = reinterpret_cast<Read>(dlsym(RTLD_NEXT, "read"));
  const char* failing = std::getenv("LDSGEN_FAIL_READ");
  char link[64], path[4096];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const ssize_t n = failing ? readlink(link, path, sizeof path - 1) : -1;
  const std::size_t tail = failing ? std::strlen(failing) : 0;
  static int reads = 0;
  const char* after = std::getenv("LDSGEN_FAIL_READ_AFTER");
  if (n >= static_cast<ssize_t>(tail) && std::memcmp(path + n - tail, failing, tail) == 0 &&
      ++reads > (after ? std::atoi(after) : 0)) {
    errno = EIO;
    return -1;
  }
  return real(fd, data, size);
}
