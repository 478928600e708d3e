/*
 * Deletes a folder tree, or checks beforehand that this can be done, working from open folder
 * descriptors instead of full paths. Removal is a mutual recursion: one function opens a folder
 * and finally removes it, the other empties it and calls back for each subfolder. The check walks
 * the same tree with the same depth limit but stops at the first obstacle, whereas removal carries
 * on past failures and reports them at the end.
 */
#include "bundle/TreeRemoval.h"

#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/FileDescriptor.h"

namespace fotolode {
namespace {

bool removeBelow(int parent, const std::string& name, int depth);

// Empties the open folder `folder`.
bool emptyFolder(int folder, int depth) {
  // closedir also closes the descriptor given to fdopendir, so the stream gets a duplicate and
  // `folder` stays usable for the calls below.
  int listing = ::dup(folder);
  if (listing < 0) return false;
  DIR* stream = ::fdopendir(listing);
  if (stream == nullptr) {
    ::close(listing);
    return false;
  }
  // The names first: removing while reading a folder may skip entries.
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(stream)) {
    std::string entryName = entry->d_name;
    if (entryName != "." && entryName != "..") names.push_back(std::move(entryName));
  }
  ::closedir(stream);

  bool removedAll = true;
  for (const std::string& entryName : names) {
    struct stat status {};
    // An entry that vanished since the listing also counts as a failure, though the rest is still
    // removed.
    if (::fstatat(folder, entryName.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
      removedAll = false;
      continue;
    }
    if (S_ISDIR(status.st_mode)) {
      // The recursive call stands first so that it runs even after an earlier failure; the other
      // way round, && would skip it.
      removedAll = removeBelow(folder, entryName, depth + 1) && removedAll;
    } else if (::unlinkat(folder, entryName.c_str(), 0) != 0) {
      removedAll = false;
    }
  }
  return removedAll;
}

bool removeBelow(int parent, const std::string& name, int depth) {
  // The top folder has depth 0, so depth 64 is still handled and 65 refused.
  if (depth > TreeRemoval::kMaxDepth) return false;
  FileDescriptor folder(::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!folder) return false;
  bool emptied = emptyFolder(folder.get(), depth);
  folder.reset();
  // AT_REMOVEDIR removes only an empty folder, so a link put in its place meanwhile makes this
  // fail.
  return emptied && ::unlinkat(parent, name.c_str(), AT_REMOVEDIR) == 0;
}

bool removableBelow(int parent, const std::string& name, int depth) {
  if (depth > TreeRemoval::kMaxDepth) return false;
  FileDescriptor folder(::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  // Removing entries takes write and search permission on the folder holding them. AT_EACCESS
  // tests the effective user, as the removal itself would.
  if (!folder || ::faccessat(folder.get(), ".", W_OK | X_OK, AT_EACCESS) != 0) return false;
  int listing = ::dup(folder.get());
  if (listing < 0) return false;
  DIR* stream = ::fdopendir(listing);
  if (stream == nullptr) {
    ::close(listing);
    return false;
  }
  std::vector<std::string> folders;
  while (const dirent* entry = ::readdir(stream)) {
    std::string entryName = entry->d_name;
    if (entryName == "." || entryName == "..") continue;
    struct stat status {};
    if (::fstatat(folder.get(), entryName.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
      ::closedir(stream);
      return false;
    }
    // Other entries need no check of their own, as unlinking depends on the folder. Subfolders
    // wait until the stream is closed, which keeps fewer descriptors open during the descent.
    if (S_ISDIR(status.st_mode)) folders.push_back(std::move(entryName));
  }
  ::closedir(stream);
  for (const std::string& entryName : folders) {
    if (!removableBelow(folder.get(), entryName, depth + 1)) return false;
  }
  return true;
}

}  // namespace

bool TreeRemoval::canRemoveFolder(int parent, const std::string& name) {
  // Only a single path component is accepted, so the name cannot lead out of `parent`.
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) return false;
  return removableBelow(parent, name, 0);
}

bool TreeRemoval::removeFolder(int parent, const std::string& name) {
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) return false;
  return removeBelow(parent, name, 0);
}

}  // namespace fotolode
