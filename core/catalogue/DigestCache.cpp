/*
 * Keeps one file of photo digests per backup and gives it back only while the backup looks
 * unchanged. The file's name is a hash of the backup's resolved path, so a later state of the same
 * backup finds and replaces the same file, while the key stored inside tells whether the digests
 * still apply. Loading judges the opened descriptor, reads it whole, parses it and compares its
 * key with one computed afresh. Storing prepares the folders, writes a staged file and renames it
 * into place.
 */
#include "catalogue/DigestCache.h"

#include <array>
#include <cerrno>
#include <cstdlib>
#include <system_error>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/evp.h>

#include "catalogue/BackupModel.h"
#include "platform/CaseInsensitiveLookup.h"
#include "platform/FileAttributes.h"
#include "platform/FileDescriptor.h"
#include "platform/HexText.h"
#include "platform/RandomName.h"
#include "platform/WriteAll.h"

namespace fotolode {
namespace {

// The files whose size and date say that a backup's catalogue has changed, whichever layout it has.
constexpr std::array<std::string_view, 6> kCatalogueFiles = {"Manifest.db",    "Manifest.mbdb", "Manifest.mbdx",
                                                             "Manifest.plist", "Info.plist",    "Status.plist"};

// Both the key and the file name start from this, so two spellings of one folder, or a link to it,
// give the same text. Where resolving fails, the path is only tidied as text.
std::string resolvedPath(const std::filesystem::path& path) {
  std::error_code error;
  auto canonical = std::filesystem::weakly_canonical(path, error);
  return (error ? path.lexically_normal() : canonical).string();
}

std::string nanoseconds(TimePoint time) {
  return std::to_string(time.time_since_epoch().count());
}

// Makes one folder of the cache's path, or takes the one there: a real folder (no link), ours,
// closed to others.
bool privateFolder(const std::filesystem::path& folder) {
  // mkdir makes a single level, so the folder above must be there already. EEXIST is no failure
  // yet: the lstat below decides whether what stands there will do.
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
  struct stat status {};
  if (::lstat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode) || status.st_uid != ::geteuid()) return false;
  // A folder of mode 0755 leaves 0055 under this mask, so it is narrowed to 0700; one that cannot
  // be narrowed is refused.
  if ((status.st_mode & 0077) != 0 && ::chmod(folder.c_str(), 0700) != 0) return false;
  return true;
}

}  // namespace

std::optional<std::filesystem::path> DigestCache::defaultFolder() {
  std::filesystem::path base;
  // A relative XDG_CACHE_HOME is to be ignored, as the base directory rules say.
  if (const char* cache = std::getenv("XDG_CACHE_HOME"); cache && *cache == '/') {
    base = cache;
  } else {
    std::filesystem::path home;
    // HOME wins over the password database, which is asked only when HOME is unset or empty.
    if (const char* variable = std::getenv("HOME"); variable && *variable) home = variable;
    else if (const passwd* entry = ::getpwuid(::getuid())) home = entry->pw_dir;
    if (home.empty()) return std::nullopt;
    base = home / ".cache";
  }
  return base / "Fotolode" / "digests";
}

// Reads the file system on each call, so two calls give different keys if the backup changed
// between them. A catalogue file that is absent adds no line, so its coming or going changes the
// key too.
std::string DigestCache::keyOf(const BackupModel& backup) {
  std::string key = "path=" + resolvedPath(backup.path()) + "\n";
  key += "date=" + (backup.date() ? nanoseconds(*backup.date()) : std::string("none")) + "\n";
  if (auto folder = FileAttributes::ofPath(backup.path()))
    key += "folder=" + nanoseconds(folder->modificationTime) + "\n";
  for (std::string_view name : kCatalogueFiles) {
    // The key gets the name as listed above, not as the disk spells it.
    auto found = CaseInsensitiveLookup::find(backup.path(), name);
    if (!found) continue;
    auto attributes = FileAttributes::ofPath(*found);
    if (!attributes) continue;
    key += std::string(name) + "=" + std::to_string(attributes->size) + "," +
           nanoseconds(attributes->modificationTime) + "\n";
  }
  return key;
}

std::filesystem::path DigestCache::fileFor(const BackupModel& backup) const {
  const std::string path = resolvedPath(backup.path());
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  // SHA-256 gives 32 bytes, so the name is 64 hex digits and the suffix, however long the path is
  // and whatever characters it holds.
  EVP_Digest(path.data(), path.size(), digest, &length, EVP_sha256(), nullptr);
  return folder_ / (hexText(ByteView(reinterpret_cast<const std::byte*>(digest), length), HexCase::Lower) + ".digests");
}

std::optional<DigestCacheFile> DigestCache::load(const BackupModel& backup) const {
  // O_NONBLOCK keeps the open from waiting on a pipe put under this name, and O_NOFOLLOW refuses a
  // link. The checks then look at the descriptor, so they hold for the very file that is read.
  FileDescriptor fd(::open(fileFor(backup).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
  if (!fd) return std::nullopt;
  struct stat status {};
  // Only a file of ours that nobody else can have written.
  if (::fstat(fd.get(), &status) != 0 || !S_ISREG(status.st_mode) || status.st_uid != ::geteuid() ||
      (status.st_mode & 0022) != 0 || static_cast<std::uint64_t>(status.st_size) > DigestCacheFile::kMaximumFile) {
    return std::nullopt;
  }
  Bytes bytes(static_cast<std::size_t>(status.st_size));
  std::size_t got = 0;
  while (got < bytes.size()) {
    ssize_t n = ::read(fd.get(), bytes.data() + got, bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    // Zero means the file became shorter since fstat: a miss, like a read error.
    if (n <= 0) return std::nullopt;
    got += static_cast<std::size_t>(n);
  }
  auto file = DigestCacheFile::parse(bytes);
  if (!file || file->key != keyOf(backup)) return std::nullopt;
  return file;
}

bool DigestCache::store(const BackupModel& backup, const DigestCacheFile& file) const {
  // Each folder of the path that this makes is made private; the user's own cache folder above is
  // left as the user has it.
  std::filesystem::path parent = folder_.parent_path();
  std::error_code error;
  // For the folder ~/.cache/Fotolode/digests this is ~/.cache, made with ordinary permissions if
  // missing; the two levels below it go through privateFolder, upper one first.
  if (!parent.empty() && !std::filesystem::exists(parent.parent_path(), error)) {
    std::filesystem::create_directories(parent.parent_path(), error);
    if (error) return false;
  }
  if (!parent.empty() && !privateFolder(parent)) return false;
  if (!privateFolder(folder_)) return false;

  const std::filesystem::path final = fileFor(backup);
  // Staged in the same folder, so the rename stays on one file system and replaces the old file in
  // one step.
  const std::filesystem::path staged = folder_ / ("." + randomName() + ".partial");
  FileDescriptor fd(::open(staged.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (!fd) return false;
  const Bytes bytes = file.serialized();
  // Synced before the rename, so that after a crash the final name does not stand for contents
  // that never reached the disk.
  bool written = writeAll(fd.get(), bytes) == 0 && ::fsync(fd.get()) == 0;
  // The close comes first in the condition so that it runs even after a failed write, and
  // release() keeps the descriptor from being closed twice.
  written = ::close(fd.release()) == 0 && written;
  if (!written || ::rename(staged.c_str(), final.c_str()) != 0) {
    ::unlink(staged.c_str());
    return false;
  }
  return true;
}

}  // namespace fotolode
