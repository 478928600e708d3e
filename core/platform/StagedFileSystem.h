#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include <sys/types.h>

#include "platform/FileDescriptor.h"
#include "platform/Result.h"

namespace fotolode {

// Which file a name stands for, so a name can be told apart from another file that took it.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  bool operator==(const FileIdentity&) const = default;
};

// The Linux system calls that let a writer stage a file's bytes and only then give it its final
// name, without replacing anything. Every call answers the system's error number (errno) when it
// fails, and 0 or a value when it succeeds. Names are plain names inside an open folder.
//
// File systems differ in what they offer: ext4 and btrfs have unnamed files (O_TMPFILE) and hard
// links; exFAT through FUSE has neither, nor a rename that refuses to replace. Tests derive from
// this class to make a call fail as such a file system does.
class StagedFileSystem {
 public:
  virtual ~StagedFileSystem() = default;

  // The one that calls the kernel.
  static StagedFileSystem& system();

  virtual Result<FileDescriptor, int> openFolder(const std::filesystem::path& folder);
  // The folder `name` inside `folder`, made first where it is missing; never by way of a link, so
  // a folder reached this way stays beneath `folder`.
  virtual Result<FileDescriptor, int> openSubFolder(int folder, const std::string& name);
  // A file in `folder` without a name (O_TMPFILE), for writing.
  virtual Result<FileDescriptor, int> createUnnamed(int folder);
  // A new file under `name`; fails with EEXIST when the name is taken, never following a link.
  virtual Result<FileDescriptor, int> createExclusive(int folder, const std::string& name);
  // Gives the unnamed file `file` its first name; EEXIST when the name is taken.
  virtual int nameUnnamed(int file, int folder, const std::string& name);
  // A second name for the file `from`; EEXIST when `to` is taken.
  virtual int link(int folder, const std::string& from, const std::string& to);
  // Moves `from` to `to` only if nothing has the name `to` (renameat2 RENAME_NOREPLACE).
  virtual int renameNoReplace(int folder, const std::string& from, const std::string& to);
  // Moves `from` to `to`, replacing what has that name: only for a caller that has made sure it
  // is free.
  virtual int rename(int folder, const std::string& from, const std::string& to);
  virtual int remove(int folder, const std::string& name);
  // Waits for the folder's exclusive advisory lock (flock): every writer that checks a name and
  // then renames onto it holds it meanwhile, in this process or another. The lock goes with the
  // open folder, so a process that dies holds it no longer.
  virtual int lockFolder(int folder);
  virtual int unlockFolder(int folder);
  // The file that has `name` (not following a link), or ENOENT when there is none.
  virtual Result<FileIdentity, int> identify(int folder, const std::string& name);
  virtual Result<FileIdentity, int> identify(int file);
  // Up to `count` bytes from `from` at `offset` appended to `to` inside the kernel
  // (copy_file_range); 0 at the end of `from`. EXDEV, EINVAL, ENOSYS or EOPNOTSUPP where the two
  // files cannot be copied that way.
  virtual Result<std::size_t, int> copyRange(int from, off_t offset, int to, std::size_t count);
  // Writes the file's bytes to the disk (fdatasync).
  virtual int syncData(int file);
  // Writes the folder's names to the disk (fsync of the folder).
  virtual int syncFolder(int folder);
};

}  // namespace fotolode
