/*
 * Makes a folder under a random name in the first temporary folder that accepts one, hands out new
 * files inside it, and deletes the lot on request or on destruction. The open descriptor folder_
 * marks the object as live: createFile and remove both test it first. A cleanup slot covers the
 * path from before the folder exists until after it is deleted, and passes from object to object
 * on a move.
 */
#include "platform/PrivateTemporaryFolder.h"

#include <cerrno>
#include <cstdio>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/RandomName.h"
#include "platform/TemporaryFileCleanup.h"
#include "platform/TemporaryFolderChoice.h"

namespace fotolode {
namespace {

std::string errorText(int error) {
  return std::error_code(error, std::generic_category()).message();
}

}  // namespace

Result<PrivateTemporaryFolder, std::string> PrivateTemporaryFolder::create(const std::filesystem::path& awayFrom) {
  // Gathers one reason per rejected parent, from candidates() and from the loop below, for the
  // final message.
  std::vector<std::string> passedOver;
  for (TemporaryFolderCandidate& parent : TemporaryFolderChoice::candidates(awayFrom, passedOver)) {
    const std::string name = "fotolode-private-" + randomName();
    const std::filesystem::path path = parent.path / name;
    // Registered before it exists, since a signal may come at any moment and its handler must know
    // the name.
    auto slot = TemporaryFileCleanup::addFolder(path.string());
    if (!slot) {
      passedOver.push_back(parent.path.string() + ": no room to register a private folder");
      continue;
    }
    // mkdirat fails on a name that already exists, so a folder or link somebody else put there is
    // not adopted.
    if (::mkdirat(parent.folder.get(), name.c_str(), 0700) != 0) {
      passedOver.push_back(parent.path.string() + ": cannot make a folder there: " + errorText(errno));
      TemporaryFileCleanup::remove(*slot);
      continue;
    }
    FileDescriptor folder(::openat(parent.folder.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat status {};
    // The owner is read through the descriptor, so the check concerns the very folder that later
    // files are made in, whatever the name points to by then.
    if (!folder || ::fstat(folder.get(), &status) != 0 || status.st_uid != ::geteuid()) {
      passedOver.push_back(parent.path.string() + ": the folder made there is not this user's");
      ::unlinkat(parent.folder.get(), name.c_str(), AT_REMOVEDIR);
      TemporaryFileCleanup::remove(*slot);
      continue;
    }
    // The umask may only take permissions away; make sure of the mode whatever it is.
    ::fchmod(folder.get(), 0700);
    // From here the object owns the slot and gives it back in remove().
    return PrivateTemporaryFolder(path, std::move(folder), *slot);
  }
  std::string reason = "no temporary folder can hold a private folder";
  for (std::size_t i = 0; i < passedOver.size(); ++i) reason += (i == 0 ? ": " : "; ") + passedOver[i];
  return reason;
}

// The slot is exchanged for nullopt because a moved-from optional keeps its value, and two objects
// would then hold the same slot.
PrivateTemporaryFolder::PrivateTemporaryFolder(PrivateTemporaryFolder&& other) noexcept
    : path_(std::move(other.path_)),
      folder_(std::move(other.folder_)),
      slot_(std::exchange(other.slot_, std::nullopt)),
      names_(std::move(other.names_)) {}

PrivateTemporaryFolder& PrivateTemporaryFolder::operator=(PrivateTemporaryFolder&& other) noexcept {
  if (this != &other) {
    // The folder held so far must go first, since overwriting path_ and slot_ would lose track of
    // it.
    remove();
    path_ = std::move(other.path_);
    folder_ = std::move(other.folder_);
    slot_ = std::exchange(other.slot_, std::nullopt);
    names_ = std::move(other.names_);
  }
  return *this;
}

PrivateTemporaryFolder::~PrivateTemporaryFolder() {
  remove();
}

Result<FileDescriptor, std::string> PrivateTemporaryFolder::createFile(std::string_view name) {
  if (!folder_) return std::string("the private folder is gone");
  if (name.empty() || name.find('/') != std::string_view::npos || name == "." || name == "..") {
    return std::string("not a plain file name");
  }
  const std::string plain(name);
  FileDescriptor file(::openat(folder_.get(), plain.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!file) return "cannot make " + plain + " in " + path_.string() + ": " + errorText(errno);
  ::fchmod(file.get(), 0600);
  // Noted only once the file exists, so remove() knows which names to unlink.
  names_.push_back(plain);
  return file;
}

void PrivateTemporaryFolder::remove() {
  if (!folder_) return;
  // What a reader made beside the files (SQLite's -shm) goes as well.
  for (const std::string& name : names_) ::unlinkat(folder_.get(), name.c_str(), 0);
  // For a file "a.db" this tries "a.db-shm", "a.db-wal" and "a.db-journal"; names that do not
  // exist simply fail to unlink.
  for (const char* suffix : {"-shm", "-wal", "-journal"}) {
    for (const std::string& name : names_) ::unlinkat(folder_.get(), (name + suffix).c_str(), 0);
  }
  folder_.reset();
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
  // Given up last, so that a signal arriving during the deletion still finds the path registered.
  if (slot_) TemporaryFileCleanup::remove(*slot_);
  slot_.reset();
  names_.clear();
}

}  // namespace fotolode
