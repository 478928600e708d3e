#pragma once

#include <filesystem>

#include "platform/FileDescriptor.h"
#include "platform/Result.h"

namespace fotolode {

// Opens what lies beneath a folder of outside input without following a symbolic link anywhere on
// the way: a backup whose "xx/" sub-folder is a link to elsewhere must not lead a reader out of
// it, and O_NOFOLLOW alone guards only the last component. The kernel resolves the path itself
// where it can (openat2 with RESOLVE_BENEATH and RESOLVE_NO_SYMLINKS); a kernel without openat2
// gets a walk one component at a time, each folder opened with O_NOFOLLOW | O_DIRECTORY. The
// folder itself is trusted and may be reached through links; what is beneath it is not.
class BeneathFolder {
 public:
  // `relative` names an entry beneath `folder` by plain components (no "..", ".", empty or
  // absolute part; those are refused with ENOENT). `flags` are open(2) flags; O_NOFOLLOW and
  // O_CLOEXEC are always added. The error is an errno value: ELOOP or ENOTDIR for a link on the
  // way, ENOENT for a name that is not there.
  static Result<FileDescriptor, int> open(const std::filesystem::path& folder, const std::filesystem::path& relative,
                                          int flags);

  // Whether the kernel's resolution is tried first (the default). Tests turn it off to take the
  // walk that kernels without openat2 get.
  static void useKernelResolution(bool use);
};

}  // namespace fotolode
