/*
 * Keeps thumbnail pixels on disk, one file per key in a private folder, and removes the least
 * recently used files once their total exceeds a byte bound. open() secures the folders and has
 * index() count the files of earlier runs, at once or on a background thread. Reads and writes may
 * run meanwhile; they record each file they use in held_ through note(). The records, their byte
 * total and the listed_ flag are shared with the listing thread under mutex_, while pixels are
 * read and written outside it.
 */
#include "platform/ThumbnailDiskCache.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/Bytes.h"
#include "platform/RandomName.h"
#include "platform/ThumbnailCacheFile.h"

namespace fotolode {

namespace {

constexpr std::size_t kNameLength = 32;
constexpr const char* kTemporaryPrefix = ".partial-";

// The 64-bit FNV-1a hash from a given basis; two of them name a file. A name that two keys share
// is harmless: the file holds its key, and the other key reads it as a miss.
std::uint64_t fnv1a(std::string_view text, std::uint64_t basis) {
  std::uint64_t hash = basis;
  for (char c : text) {
    // Without the cast, a negative char would be sign-extended and flip the upper bits of the hash
    // as well.
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001b3ULL;
  }
  return hash;
}

// Accepts just the form nameOf() produces, so other files in the folder are neither counted nor
// evicted.
bool isCacheName(std::string_view name) {
  return name.size() == kNameLength &&
         std::all_of(name.begin(), name.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// A folder of this user's alone, opened without following a link; made when missing.
FileDescriptor privateFolderAt(int parent, const std::string& name) {
  // An existing entry is no failure here; the checks on the opened descriptor decide whether it is
  // usable.
  if (::mkdirat(parent, name.c_str(), 0700) != 0 && errno != EEXIST) return {};
  FileDescriptor folder(::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  struct stat status {};
  if (!folder || ::fstat(folder.get(), &status) != 0 || !S_ISDIR(status.st_mode) || status.st_uid != ::geteuid()) {
    return {};
  }
  // Ours, so ours to make private whatever the umask or an earlier run left.
  if ((status.st_mode & 0777) != 0700 && ::fchmod(folder.get(), 0700) != 0) return {};
  return folder;
}

// One write call may take only part of the bytes, so the loop goes on from where it stopped.
bool writeAll(int fd, const std::byte* data, std::size_t count) {
  while (count > 0) {
    const ssize_t wrote = ::write(fd, data, count);
    if (wrote < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += wrote;
    count -= static_cast<std::size_t>(wrote);
  }
  return true;
}

bool readAllAt(int fd, std::byte* into, std::size_t count, off_t at) {
  while (count > 0) {
    const ssize_t got = ::pread(fd, into, count, at);
    if (got < 0 && errno == EINTR) continue;
    // Zero means the file ended before `count` bytes, which counts as failure just as an error
    // does.
    if (got <= 0) return false;
    into += got;
    count -= static_cast<std::size_t>(got);
    at += got;
  }
  return true;
}

}  // namespace

// This text is both hashed into the file name and stored in the file. Folder "/b" and path "x"
// begin it as "2:/b", then "1:x" on the next line. A changed size, date or edge gives another
// text, so the older thumbnail is no longer found and ages out.
std::string ThumbnailKey::text() const {
  // Lengths first, so that no two keys write the same text.
  return std::to_string(backupFolder.size()) + ":" + backupFolder + "\n" + std::to_string(uniquePath.size()) + ":" +
         uniquePath + "\n" + std::to_string(size) + "\n" + std::to_string(date.time_since_epoch().count()) + "\n" +
         std::to_string(edge);
}

std::optional<std::filesystem::path> ThumbnailDiskCache::userFolder() {
  const char* cacheHome = std::getenv("XDG_CACHE_HOME");
  std::filesystem::path base;
  // A relative XDG_CACHE_HOME counts as unset, so the cache never depends on the working
  // directory.
  if (cacheHome && *cacheHome && std::filesystem::path(cacheHome).is_absolute()) {
    base = cacheHome;
  } else {
    const char* home = std::getenv("HOME");
    if (!home || !*home || !std::filesystem::path(home).is_absolute()) return std::nullopt;
    base = std::filesystem::path(home) / ".cache";
  }
  return base / "Fotolode" / "thumbnails";
}

std::unique_ptr<ThumbnailDiskCache> ThumbnailDiskCache::open(const std::filesystem::path& folder,
                                                             std::uint64_t boundBytes, Listing listing,
                                                             ListedHook listed) {
  // A path with a trailing slash has an empty filename and is refused, since the last two
  // components are needed as folder names.
  if (!folder.is_absolute() || !folder.has_parent_path() || folder.filename().empty()) return nullptr;
  // The user's cache folder itself may be anything the user made it (a link to another disk);
  // from there on, each folder is ours and is checked.
  const std::filesystem::path product = folder.parent_path();
  // The error can be ignored because the open that follows fails if the folder is not there.
  std::error_code ignored;
  std::filesystem::create_directories(product.parent_path(), ignored);
  FileDescriptor base(::open(product.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!base) return nullptr;
  FileDescriptor productFolder = privateFolderAt(base.get(), product.filename().string());
  if (!productFolder) return nullptr;
  FileDescriptor cacheFolder = privateFolderAt(productFolder.get(), folder.filename().string());
  if (!cacheFolder) return nullptr;
  std::unique_ptr<ThumbnailDiskCache> cache(new ThumbnailDiskCache(folder, std::move(cacheFolder), boundBytes));
  if (listing == Listing::AtOnce) {
    cache->index(listed);
  } else {
    // The cache outlives the thread: its destructor joins it.
    cache->lister_ = std::thread([raw = cache.get(), hook = std::move(listed)] { raw->index(hook); });
  }
  return cache;
}

std::unique_ptr<ThumbnailDiskCache> ThumbnailDiskCache::openForUser(std::uint64_t boundBytes) {
  const auto folder = userFolder();
  return folder ? open(*folder, boundBytes, Listing::InBackground) : nullptr;
}

// The random part of the prefix marks this instance's temporary files: write() builds their names
// from it, and index() uses it to tell them from leftovers.
ThumbnailDiskCache::ThumbnailDiskCache(std::filesystem::path folder, FileDescriptor descriptor, std::uint64_t bound)
    : folder_(std::move(folder)),
      folderFd_(std::move(descriptor)),
      bound_(bound),
      temporaryPrefix_(std::string(kTemporaryPrefix) + randomName().substr(0, 8) + "-") {}

ThumbnailDiskCache::~ThumbnailDiskCache() {
  // Set before the join so that the listing loop stops at its next entry. The join must finish
  // before any member is destroyed, as the thread uses them.
  stopping_ = true;
  if (lister_.joinable()) lister_.join();
}

void ThumbnailDiskCache::waitUntilListed() const {
  std::unique_lock lock(mutex_);
  listedChanged_.wait(lock, [this] { return listed_; });
}

// Reads the folder without holding mutex_, then merges the result into held_ under it, so reads
// and writes are not held up by a long listing.
void ThumbnailDiskCache::index(const ListedHook& listed) {
  // However the listing ends, the cache counts as listed: nobody waits for it forever.
  struct Done {
    ThumbnailDiskCache& cache;
    ~Done() {
      {
        std::lock_guard lock(cache.mutex_);
        // Must come before the eviction, which does nothing while listed_ is false.
        cache.listed_ = true;
        // A listing cut short by the cache's end knows too little to choose what goes.
        if (!cache.stopping_) cache.evictWithinBound();
      }
      cache.listedChanged_.notify_all();
    }
  } done{*this};
  // closedir also closes the descriptor given to fdopendir, so the listing takes a duplicate and
  // folderFd_ stays open.
  const int listing = ::dup(folderFd_.get());
  if (listing < 0) return;
  DIR* folder = ::fdopendir(listing);
  if (!folder) {
    ::close(listing);
    return;
  }
  struct Found {
    std::string name;
    std::uint64_t bytes;
    std::int64_t modified;
  };
  std::vector<Found> found;
  while (const dirent* entry = ::readdir(folder)) {
    if (stopping_) break;
    // Copied because a later readdir may overwrite the entry.
    const std::string name = entry->d_name;
    struct stat status {};
    if (::fstatat(folderFd_.get(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) continue;
    // What an interrupted run left under a temporary name goes; anything else not ours stays, unread.
    if (name.rfind(kTemporaryPrefix, 0) == 0 && name.rfind(temporaryPrefix_, 0) != 0 && S_ISREG(status.st_mode)) {
      ::unlinkat(folderFd_.get(), name.c_str(), 0);
      continue;
    }
    if (!isCacheName(name) || !S_ISREG(status.st_mode)) continue;
    found.push_back({name, static_cast<std::uint64_t>(status.st_size),
                     std::int64_t{status.st_mtim.tv_sec} * 1'000'000'000 + status.st_mtim.tv_nsec});
  }
  ::closedir(folder);
  // Called without the lock, before the files are merged and listed_ is set. The hook must not
  // call waitUntilListed() or heldBytes(), which would wait for the thread it runs on.
  if (listed) listed();
  // read() renews a file's modification time, so this order is that of last use across runs,
  // oldest first.
  std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) { return a.modified < b.modified; });
  // Declared after `done`, so it is released first and Done's destructor can take mutex_ itself.
  std::lock_guard lock(mutex_);
  // Three files get the ticks -3, -2 and -1, the oldest lowest, which puts them before the uses
  // that note() counts upward in this run.
  auto tick = -static_cast<std::int64_t>(found.size());
  for (const Found& file : found) {
    const std::int64_t used = tick++;
    // Read or written during the listing: what this run knows of it is newer than the listing.
    auto [it, added] = held_.try_emplace(file.name);
    if (!added) continue;
    it->second.bytes = file.bytes;
    it->second.used = used;
    heldBytes_ += file.bytes;
  }
}

std::string ThumbnailDiskCache::nameOf(const std::string& keyText) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string name;
  name.reserve(kNameLength);
  for (std::uint64_t hash : {fnv1a(keyText, 0xcbf29ce484222325ULL), fnv1a(keyText, 0x84222325cbf29ce4ULL)}) {
    // Sixteen digits from each hash, highest four bits first, make up the 32 of kNameLength.
    for (int shift = 60; shift >= 0; shift -= 4) name.push_back(kHex[(hash >> shift) & 0xF]);
  }
  return name;
}

// The caller must hold mutex_. Replacing a known file first takes its old size off the total: 150
// bytes over 100 add just 50.
void ThumbnailDiskCache::note(const std::string& name, std::uint64_t bytes) {
  auto [it, added] = held_.try_emplace(name);
  if (!added) heldBytes_ -= it->second.bytes;
  it->second.bytes = bytes;
  it->second.used = ++clock_;
  heldBytes_ += bytes;
}

// The caller must hold mutex_. Removes files by rising tick until the total fits: with a bound of
// 100 and files of 50, 40 and 30 bytes, oldest first, dropping the 50 leaves 70 and ends the loop.
void ThumbnailDiskCache::evictWithinBound() {
  // Until the listing is counted, the files known are the ones used now, the last that should go.
  if (!listed_ || heldBytes_ <= bound_) return;
  std::vector<std::pair<std::int64_t, std::string>> byAge;
  byAge.reserve(held_.size());
  // The names are copied because the loop below erases entries from held_ as it goes.
  for (const auto& [name, held] : held_) byAge.emplace_back(held.used, name);
  std::sort(byAge.begin(), byAge.end());
  for (const auto& entry : byAge) {
    if (heldBytes_ <= bound_) break;
    ::unlinkat(folderFd_.get(), entry.second.c_str(), 0);
    // Always found: the name came from held_ and the lock has been held since.
    auto it = held_.find(entry.second);
    heldBytes_ -= it->second.bytes;
    held_.erase(it);
  }
}

// Once the listing is done, held_ alone decides; before that, a name it lacks is looked up on
// disk. The key stored in the file is not compared, so read() may still miss after a true answer.
bool ThumbnailDiskCache::contains(const ThumbnailKey& key) const {
  const std::string name = nameOf(key.text());
  {
    std::lock_guard lock(mutex_);
    if (held_.count(name) != 0) return true;
    if (listed_) return false;
  }
  struct stat status {};
  return ::fstatat(folderFd_.get(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(status.st_mode);
}

// Blocks until the listing has ended, as the total would otherwise leave out files of earlier
// runs.
std::uint64_t ThumbnailDiskCache::heldBytes() const {
  std::unique_lock lock(mutex_);
  listedChanged_.wait(lock, [this] { return listed_; });
  return heldBytes_;
}

// Checks the file and its header before asking `destination` for memory. A false answer after that
// point may leave the memory partly filled.
bool ThumbnailDiskCache::read(const ThumbnailKey& key, const Destination& destination) {
  const std::string text = key.text();
  const std::string name = nameOf(text);
  // O_NONBLOCK keeps the open from hanging if a FIFO has this name; the fstat below then rejects
  // it.
  FileDescriptor file(::openat(folderFd_.get(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!file) return false;
  struct stat status {};
  if (::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode) || status.st_uid != ::geteuid()) return false;
  const auto fileSize = static_cast<std::uint64_t>(status.st_size);
  const std::uint64_t largest = ThumbnailCacheFile::kFixedHeaderBytes + ThumbnailCacheFile::kLargestKey +
                                std::uint64_t{ThumbnailCacheFile::kLargestEdge} * ThumbnailCacheFile::kLargestEdge * 4;
  if (fileSize > largest) return false;
  // Never longer than the file itself; a file too short for its header and key is then refused by
  // parse().
  Bytes head(std::min<std::uint64_t>(fileSize, ThumbnailCacheFile::kFixedHeaderBytes + text.size()));
  if (!readAllAt(file.get(), head.data(), head.size(), 0)) return false;
  const auto header = ThumbnailCacheFile::parse(head, text, fileSize);
  if (!header) return false;
  // The memory must hold width * height * 4 bytes without gaps between rows; null declines the
  // picture.
  std::byte* into = destination(header->width, header->height, header->format);
  if (!into) return false;
  if (!readAllAt(file.get(), into, static_cast<std::size_t>(header->pixelBytes()),
                 static_cast<off_t>(header->pixelOffset))) {
    return false;
  }
  // Used now: the last to go.
  const struct timespec now[2] = {{0, UTIME_OMIT}, {0, UTIME_NOW}};
  ::futimens(file.get(), now);
  std::lock_guard lock(mutex_);
  note(name, fileSize);
  return true;
}

// `pixels` must hold width * height * 4 bytes, row after row without padding. The limits on edges
// and key match those parse() applies, so no file is written that it would refuse for its size.
bool ThumbnailDiskCache::write(const ThumbnailKey& key, std::uint32_t width, std::uint32_t height, std::uint32_t format,
                               const std::byte* pixels) {
  if (width == 0 || height == 0 || width > ThumbnailCacheFile::kLargestEdge ||
      height > ThumbnailCacheFile::kLargestEdge) {
    return false;
  }
  const std::string text = key.text();
  if (text.size() > ThumbnailCacheFile::kLargestKey) return false;
  const std::string name = nameOf(text);
  const Bytes header = ThumbnailCacheFile::header(text, width, height, format);
  const std::size_t pixelBytes = std::size_t{width} * height * 4;
  // The temporary file lies in the cache folder itself, so the rename stays within one file system
  // and can replace an older file of that name in one step.
  const std::string temporary = temporaryPrefix_ + randomName();
  FileDescriptor file(
      ::openat(folderFd_.get(), temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!file) return false;
  const bool written = ::fchmod(file.get(), 0600) == 0 && writeAll(file.get(), header.data(), header.size()) &&
                       writeAll(file.get(), pixels, pixelBytes);
  file.reset();
  // The rename is the one step that shows the file under its name: whole, or not at all.
  if (!written || ::renameat(folderFd_.get(), temporary.c_str(), folderFd_.get(), name.c_str()) != 0) {
    ::unlinkat(folderFd_.get(), temporary.c_str(), 0);
    return false;
  }
  std::lock_guard lock(mutex_);
  note(name, header.size() + pixelBytes);
  // The file just noted has the newest tick and is the last to go, but it goes too if it alone
  // exceeds the bound; the answer is still true.
  evictWithinBound();
  return true;
}

}  // namespace fotolode
