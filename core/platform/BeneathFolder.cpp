/*
 * Checks the relative path's components, opens the base folder as a path-only descriptor, then
 * resolves the rest from there. openat2 is tried first; ENOSYS or EAGAIN from it leads to the
 * component walk, and any other outcome is returned as it is. Two process-wide atomics steer that
 * choice, one set by callers and one latched when the kernel reports ENOSYS.
 */
#include "platform/BeneathFolder.h"

#include <atomic>
#include <cerrno>
#include <string>
#include <vector>

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "platform/CaseInsensitiveLookup.h"

namespace fotolode {
namespace {

std::atomic<bool> kernelResolutionWanted{true};
// Set once a kernel has said it has no openat2, so the walk is taken directly from then on.
std::atomic<bool> kernelLacksOpenat2{false};

bool plainComponents(const std::filesystem::path& relative, std::vector<std::string>& components) {
  if (relative.empty() || relative.is_absolute()) return false;
  for (const auto& part : relative) {
    std::string name = part.string();
    if (!CaseInsensitiveLookup::isPlainName(name)) return false;
    components.push_back(std::move(name));
  }
  return !components.empty();
}

// The kernel's answer: ENOSYS when it has no openat2, EAGAIN when it could not be sure of the
// path because the folder changed meanwhile.
Result<FileDescriptor, int> kernelOpen(int folder, const std::filesystem::path& relative, int flags) {
  // Zeroing the struct leaves mode at 0, which openat2 demands when the flags create no file.
  open_how how{};
  how.flags = static_cast<std::uint64_t>(flags);
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
  for (;;) {
    long fd = ::syscall(SYS_openat2, folder, relative.c_str(), &how, sizeof how);
    if (fd >= 0) return FileDescriptor(static_cast<int>(fd));
    if (errno != EINTR) return errno;
  }
}

Result<FileDescriptor, int> walk(int folder, const std::vector<std::string>& components, int flags) {
  FileDescriptor parent;
  int at = folder;
  // For "a/b/c" this opens a, then b within a, and leaves c for the caller's flags below.
  for (std::size_t i = 0; i + 1 < components.size(); ++i) {
    FileDescriptor next(::openat(at, components[i].c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!next) return errno;
    // parent owns the descriptor that `at` merely borrows, so it must live until the next openat
    // has used it. The caller's folder is borrowed too and is not closed here.
    parent = std::move(next);
    at = parent.get();
  }
  FileDescriptor file(::openat(at, components.back().c_str(), flags));
  if (!file) return errno;
  return file;
}

}  // namespace

Result<FileDescriptor, int> BeneathFolder::open(const std::filesystem::path& folder,
                                                const std::filesystem::path& relative, int flags) {
  std::vector<std::string> components;
  if (!plainComponents(relative, components)) return ENOENT;
  flags |= O_NOFOLLOW | O_CLOEXEC;
  FileDescriptor base(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!base) return errno;
  if (kernelResolutionWanted.load(std::memory_order_relaxed) && !kernelLacksOpenat2.load(std::memory_order_relaxed)) {
    auto opened = kernelOpen(base.get(), relative, flags);
    if (opened || (opened.error() != ENOSYS && opened.error() != EAGAIN)) return opened;
    // ENOSYS is remembered for later calls, while EAGAIN sends just this one to the walk. Relaxed
    // order is enough: a thread that misses the store only makes one more refused call.
    if (opened.error() == ENOSYS) kernelLacksOpenat2.store(true, std::memory_order_relaxed);
  }
  return walk(base.get(), components, flags);
}

void BeneathFolder::useKernelResolution(bool use) {
  kernelResolutionWanted.store(use, std::memory_order_relaxed);
}

}  // namespace fotolode
