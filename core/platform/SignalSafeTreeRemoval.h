#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace fotolode {

// Removes a folder and everything in it with calls a signal handler may make (open, getdents64,
// unlinkat, close) and no allocation, so that the cleanup on a signal can remove a whole tree of
// temporary files. Never follows a symbolic link: a link inside is removed as a link, and the
// folder itself must not be one. Nesting deeper than kMaxDepth is left in place, which bounds the
// stack.
class SignalSafeTreeRemoval {
 public:
  static constexpr int kMaxDepth = 8;

  // False when anything could not be removed (what could be is gone).
  static bool removeNow(const char* folder) noexcept {
    int opened = ::open(folder, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (opened < 0) return false;
    bool emptied = empty(opened, 0);
    ::close(opened);
    return ::rmdir(folder) == 0 && emptied;
  }

 private:
  static bool isDot(const char* name) noexcept { return std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0; }

  // Empties the open folder. Entries are removed as they are read, so the listing is read again
  // from the start until a pass finds nothing left to remove.
  static bool empty(int folder, int depth) noexcept {
    alignas(8) char buffer[4096];
    for (;;) {
      if (::lseek(folder, 0, SEEK_SET) != 0) return false;
      bool found = false;
      bool removedAny = false;
      for (;;) {
        long read = ::syscall(SYS_getdents64, folder, buffer, sizeof buffer);
        if (read < 0) return false;
        if (read == 0) break;
        for (long offset = 0; offset < read;) {
          // struct linux_dirent64: inode (8 bytes), offset (8), record length (2), type (1), name.
          std::uint16_t length = 0;
          std::memcpy(&length, buffer + offset + 16, sizeof length);
          if (length == 0) return false;
          unsigned char type = static_cast<unsigned char>(buffer[offset + 18]);
          const char* name = buffer + offset + 19;
          offset += length;
          if (isDot(name)) continue;
          found = true;
          if (removeEntry(folder, name, type, depth)) removedAny = true;
        }
      }
      if (!found) return true;
      if (!removedAny) return false;
    }
  }

  static bool removeEntry(int folder, const char* name, unsigned char type, int depth) noexcept {
    if (type == DT_UNKNOWN) {
      struct stat status {};
      if (::fstatat(folder, name, &status, AT_SYMLINK_NOFOLLOW) != 0) return false;
      type = S_ISDIR(status.st_mode) ? DT_DIR : DT_REG;
    }
    if (type != DT_DIR) return ::unlinkat(folder, name, 0) == 0;
    if (depth + 1 > kMaxDepth) return false;
    int child = ::openat(folder, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (child < 0) return false;
    empty(child, depth + 1);
    ::close(child);
    return ::unlinkat(folder, name, AT_REMOVEDIR) == 0;
  }
};

}  // namespace fotolode
