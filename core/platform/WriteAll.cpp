#include "platform/WriteAll.h"

#include <cerrno>

#include <unistd.h>

namespace fotolode {

int writeAll(int fd, const std::byte* data, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    ssize_t wrote = ::write(fd, data + done, size - done);
    if (wrote < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    // A file system that takes nothing (a FUSE one may) would otherwise be asked forever.
    if (wrote == 0) return EIO;
    done += static_cast<std::size_t>(wrote);
  }
  return 0;
}

}  // namespace fotolode
