/*
 * Registers a SQLite VFS that reads a main database through a descriptor already open in this
 * process and hands the rest to the default VFS. The choice is made when a file is opened: a name
 * that parses as a descriptor path gets the read-only method table here, while other files get the
 * methods the default VFS installs. Registration looks the default VFS up, and the forwarding
 * functions depend on that having happened first.
 */
#include "formats/DescriptorDatabaseVfs.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <mutex>
#include <optional>
#include <string_view>

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fotolode {
namespace {

constexpr std::string_view kPrefix = "/proc/self/fd/";
constexpr const char* kName = "fotolode-descriptor";

// SQLite allocates this and passes it around as a sqlite3_file pointer, so base must stay the
// first member for the cast in descriptorFile to hold.
struct DescriptorFile {
  sqlite3_file base;
  int fd;
};

sqlite3_vfs* gDefault = nullptr;

// The whole rest of the name must be a non-negative number: "/proc/self/fd/7" gives 7, while
// "/proc/self/fd/7x" gives none and is left to the default VFS.
std::optional<int> descriptorOf(const char* name) {
  if (name == nullptr) return std::nullopt;
  std::string_view text(name);
  if (text.substr(0, kPrefix.size()) != kPrefix) return std::nullopt;
  text.remove_prefix(kPrefix.size());
  int fd = -1;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), fd);
  if (error != std::errc() || end != text.data() + text.size() || fd < 0) return std::nullopt;
  return fd;
}

DescriptorFile* descriptorFile(sqlite3_file* file) {
  return reinterpret_cast<DescriptorFile*>(file);
}

int closeFile(sqlite3_file* file) {
  ::close(descriptorFile(file)->fd);
  return SQLITE_OK;
}

int readFile(sqlite3_file* file, void* buffer, int amount, sqlite3_int64 offset) {
  auto* out = static_cast<char*>(buffer);
  std::size_t done = 0;
  const auto wanted = static_cast<std::size_t>(amount);
  while (done < wanted) {
    // pread leaves the file offset alone, which the duplicate shares with the caller's descriptor.
    ssize_t got = ::pread(descriptorFile(file)->fd, out + done, wanted - done,
                          static_cast<off_t>(offset) + static_cast<off_t>(done));
    if (got < 0) {
      if (errno == EINTR) continue;
      return SQLITE_IOERR_READ;
    }
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  if (done == wanted) return SQLITE_OK;
  // SQLite asks that the rest of a short read be zero.
  std::memset(out + done, 0, wanted - done);
  return SQLITE_IOERR_SHORT_READ;
}

int refuseWrite(sqlite3_file*, const void*, int, sqlite3_int64) {
  return SQLITE_READONLY;
}

int refuseTruncate(sqlite3_file*, sqlite3_int64) {
  return SQLITE_READONLY;
}

int sync(sqlite3_file*, int) {
  return SQLITE_OK;
}

int fileSize(sqlite3_file* file, sqlite3_int64* size) {
  struct stat status {};
  if (::fstat(descriptorFile(file)->fd, &status) != 0) return SQLITE_IOERR_FSTAT;
  *size = status.st_size;
  return SQLITE_OK;
}

// Nothing else writes the file: no lock is needed, nor taken.
int lock(sqlite3_file*, int) {
  return SQLITE_OK;
}

int checkReservedLock(sqlite3_file*, int* reserved) {
  *reserved = 0;
  return SQLITE_OK;
}

int fileControl(sqlite3_file*, int, void*) {
  // The answer SQLite expects for a control code that a VFS does not handle.
  return SQLITE_NOTFOUND;
}

int sectorSize(sqlite3_file*) {
  return 4096;
}

int deviceCharacteristics(sqlite3_file*) {
  // Promises SQLite that the file cannot change while open, so it skips locking and change
  // detection.
  return SQLITE_IOCAP_IMMUTABLE;
}

// Version 1 of the interface: SQLite then calls none of the shared-memory or mapping methods left
// null at the end.
const sqlite3_io_methods kMethods = {
    1,       closeFile,         readFile,    refuseWrite, refuseTruncate,        sync,    fileSize, lock,
    lock,    checkReservedLock, fileControl, sectorSize,  deviceCharacteristics, nullptr, nullptr,  nullptr,
    nullptr, nullptr,           nullptr,
};

int openFile(sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* outFlags) {
  auto fd = (flags & SQLITE_OPEN_MAIN_DB) ? descriptorOf(name) : std::nullopt;
  if (!fd) return gDefault->xOpen(gDefault, name, file, flags, outFlags);
  // The caller must open with SQLITE_OPEN_READONLY, since a read-write request is refused and not
  // downgraded.
  if (flags & (SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)) return SQLITE_CANTOPEN;
  // A duplicate of its own, so that SQLite's close leaves the caller's descriptor alone.
  int own = ::fcntl(*fd, F_DUPFD_CLOEXEC, 0);
  if (own < 0) return SQLITE_CANTOPEN;
  auto* held = descriptorFile(file);
  held->base.pMethods = &kMethods;
  held->fd = own;
  if (outFlags) *outFlags = SQLITE_OPEN_READONLY;
  return SQLITE_OK;
}

// A descriptor name is copied unchanged, because SQLite opens the path returned here and openFile
// must still recognise it.
int fullPathname(sqlite3_vfs*, const char* name, int size, char* out) {
  if (!descriptorOf(name)) return gDefault->xFullPathname(gDefault, name, size, out);
  const std::size_t length = std::strlen(name);
  if (length + 1 > static_cast<std::size_t>(size)) return SQLITE_CANTOPEN;
  std::memcpy(out, name, length + 1);
  return SQLITE_OK;
}

int access(sqlite3_vfs*, const char* name, int flags, int* result) {
  return gDefault->xAccess(gDefault, name, flags, result);
}

int deleteFile(sqlite3_vfs*, const char* name, int syncDirectory) {
  return gDefault->xDelete(gDefault, name, syncDirectory);
}

}  // namespace

const char* descriptorDatabaseVfs() {
  static std::once_flag once;
  static sqlite3_vfs vfs;
  std::call_once(once, [] {
    gDefault = sqlite3_vfs_find(nullptr);
    vfs = *gDefault;
    vfs.pNext = nullptr;
    vfs.zName = kName;
    // One allocation size serves both kinds of file, so it must fit the larger of the two
    // structures.
    vfs.szOsFile = std::max(gDefault->szOsFile, static_cast<int>(sizeof(DescriptorFile)));
    vfs.xOpen = &openFile;
    vfs.xFullPathname = &fullPathname;
    vfs.xAccess = &access;
    vfs.xDelete = &deleteFile;
    // The zero keeps the default VFS the default: a connection uses this one only by naming it.
    sqlite3_vfs_register(&vfs, 0);
  });
  return kName;
}

}  // namespace fotolode
