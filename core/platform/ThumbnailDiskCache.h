#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>

#include "platform/FileDescriptor.h"
#include "platform/TimePoint.h"

namespace fotolode {

// What a cached thumbnail is of: one item of one backup, as large as the catalogue says its
// content is and as old, at one edge. A changed size or date is another key, so a thumbnail of
// content that changed is never shown.
struct ThumbnailKey {
  std::string backupFolder;
  std::string uniquePath;
  std::uint64_t size = 0;
  TimePoint date;
  int edge = 0;

  // The key written in full into its file.
  std::string text() const;
};

// Thumbnails kept on disk between runs, so that a backup opened again draws at once instead of
// decoding each photo again: a folder of this user's alone (0700, made and checked through its
// descriptor, never reached through a link), one 0600 file per thumbnail, written under a
// temporary name and renamed into place, so that no reader ever sees half a file. Bounded in
// bytes: once over, the thumbnails used longest ago go first. Never put beside a backup, and the
// caller keeps an encrypted backup's thumbnails out of it.
//
// The folder is outside input too: a file that is no regular file of this user's, larger than a
// tile can be, or whose header does not check out against its own key and size is a miss.
// Safe on any thread.
//
// What earlier runs left is counted by listing the folder, which for a full cache is thousands of
// files: the window's cache does that on a thread of its own, so that starting never waits for it.
// Meanwhile reads and writes work as they would after it (a file not counted yet is looked for on
// disk), and nothing is evicted until the count is whole, so that what is used now never goes
// before what an earlier run left unused.
class ThumbnailDiskCache {
 public:
  static constexpr std::uint64_t kDefaultBoundBytes = std::uint64_t{512} * 1024 * 1024;

  enum class Listing {
    // Before open() returns.
    AtOnce,
    // On a thread of the cache's own, which its destructor ends.
    InBackground,
  };
  // Called on the listing thread once the folder is listed, before what it found is counted (a
  // test holds the listing there to use the cache meanwhile).
  using ListedHook = std::function<void()>;

  // "$XDG_CACHE_HOME/Fotolode/thumbnails" where that is an absolute path, else
  // "$HOME/.cache/Fotolode/thumbnails"; none without either.
  static std::optional<std::filesystem::path> userFolder();
  // The cache in `folder` (made where missing, its parent too); none where it cannot be made or
  // is not a folder of this user's alone.
  static std::unique_ptr<ThumbnailDiskCache> open(const std::filesystem::path& folder,
                                                  std::uint64_t boundBytes = kDefaultBoundBytes,
                                                  Listing listing = Listing::AtOnce, ListedHook listed = {});
  // The cache in userFolder(), its folder listed in the background.
  static std::unique_ptr<ThumbnailDiskCache> openForUser(std::uint64_t boundBytes = kDefaultBoundBytes);
  ~ThumbnailDiskCache();
  ThumbnailDiskCache(const ThumbnailDiskCache&) = delete;
  ThumbnailDiskCache& operator=(const ThumbnailDiskCache&) = delete;

  // Gives room for the pixels of a width by height tile in `format` (four bytes a pixel, rows
  // without gaps), or none to refuse it.
  using Destination = std::function<std::byte*(std::uint32_t width, std::uint32_t height, std::uint32_t format)>;

  // Whether a file for `key` is known, from what this cache has seen (no disk access once the
  // folder is listed; until then, a file not counted yet is looked for).
  bool contains(const ThumbnailKey& key) const;
  // Reads the thumbnail of `key` into what `destination` gives; false on a miss.
  bool read(const ThumbnailKey& key, const Destination& destination);
  // Writes (or replaces) the thumbnail of `key`; false where it could not be written.
  bool write(const ThumbnailKey& key, std::uint32_t width, std::uint32_t height, std::uint32_t format,
             const std::byte* pixels);

  const std::filesystem::path& folder() const { return folder_; }
  // Where the thumbnail of `key` is kept (a benchmark reads the files themselves).
  std::filesystem::path fileOf(const ThumbnailKey& key) const { return folder_ / nameOf(key.text()); }
  std::uint64_t boundBytes() const { return bound_; }
  // What the files hold together; waits until the folder is listed, for a whole answer.
  std::uint64_t heldBytes() const;
  // Waits until what earlier runs left is counted, and the cache evicted to its bound.
  void waitUntilListed() const;

 private:
  struct Held {
    std::uint64_t bytes = 0;
    std::int64_t used = 0;
  };
  ThumbnailDiskCache(std::filesystem::path folder, FileDescriptor descriptor, std::uint64_t bound);
  void index(const ListedHook& listed);
  void note(const std::string& name, std::uint64_t bytes);
  void evictWithinBound();
  static std::string nameOf(const std::string& keyText);

  std::filesystem::path folder_;
  FileDescriptor folderFd_;
  std::uint64_t bound_;
  mutable std::mutex mutex_;
  std::unordered_map<std::string, Held> held_;
  std::uint64_t heldBytes_ = 0;
  // Ticks of use, newest highest, counting up from zero; files the listing finds take negative
  // ticks in their modification time's order, older than anything used in this run.
  std::int64_t clock_ = 0;
  bool listed_ = false;
  mutable std::condition_variable listedChanged_;
  // This cache's own temporary files start with it: the listing, which may run while a write is
  // under way, clears only those that are not its own (what an interrupted run left).
  std::string temporaryPrefix_;
  std::atomic<bool> stopping_{false};
  // Last, so that it ends before the members it uses.
  std::thread lister_;
};

}  // namespace fotolode
