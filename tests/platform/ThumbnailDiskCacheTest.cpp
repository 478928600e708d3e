/*
 * Checks a thumbnail cache on disk by writing pixels under a key, reading them back through a
 * callback and looking at the files left in a temporary folder. Closing a cache and opening
 * another on the same folder plays the part of a later run. The helpers build keys, pixel patterns
 * and the expected file size, so bounds can be given in whole thumbnails. Parameterised suites
 * reuse the fixture to vary a key field, the damage done to a file or the way earlier files are
 * listed, and one test holds a background listing midway to see what works before its count is
 * complete.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <future>
#include <thread>
#include <vector>

#include <sys/stat.h>

#include "ScopedVariable.h"
#include "TemporaryFolder.h"
#include "platform/ThumbnailCacheFile.h"
#include "platform/ThumbnailDiskCache.h"

namespace fotolode {
namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t kSide = 8;

// Photos differ only in the number within the path. The edge of 64 is part of the key and is not
// tied to the 8 by 8 pixels the tests store under it.
ThumbnailKey keyOf(int photo) {
  return {"/backups/one", "/backups/one/Media/DCIM/100APPLE/IMG_" + std::to_string(photo) + ".JPG", 1000,
          TimePoint(std::chrono::seconds(1'700'000'000)), 64};
}

// Each seed shifts the pattern by 7, so the small seeds used here give different pixels. With seed
// 1 the 256 bytes start at 7 and wrap to 0 at index 249.
std::vector<std::byte> pixelsOf(int seed) {
  std::vector<std::byte> pixels(std::size_t{kSide} * kSide * 4);
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::byte>((i + seed * 7) & 0xFF);
  return pixels;
}

// A file is the fixed header, the key's text and 256 bytes of pixels. Keys of one-digit photos
// have paths of equal length, which lets the tests use the size of photo 1 as the size of each
// thumbnail.
std::uint64_t fileBytesOf(const ThumbnailKey& key) {
  return ThumbnailCacheFile::kFixedHeaderBytes + key.text().size() + std::uint64_t{kSide} * kSide * 4;
}

// What a read gives: the pixels, or none on a miss.
std::optional<std::vector<std::byte>> readBack(ThumbnailDiskCache& cache, const ThumbnailKey& key) {
  std::vector<std::byte> into;
  // The cache calls back with the dimensions before it has anywhere to put the pixels, so the
  // buffer is sized here. A miss discards whatever the callback prepared.
  const bool hit = cache.read(key, [&](std::uint32_t width, std::uint32_t height, std::uint32_t) -> std::byte* {
    into.resize(std::size_t{width} * height * 4);
    return into.data();
  });
  if (!hit) return std::nullopt;
  return into;
}

// Returns every entry, whatever its name or kind, so a leftover partial file would show up in the
// counts too.
std::vector<fs::path> cacheFilesIn(const fs::path& folder) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(folder)) files.push_back(entry.path());
  return files;
}

class AThumbnailDiskCache : public ::testing::Test {
 protected:
  std::unique_ptr<ThumbnailDiskCache> open(std::uint64_t bound = ThumbnailDiskCache::kDefaultBoundBytes) {
    return ThumbnailDiskCache::open(folder(), bound);
  }
  // Three levels below the root, none of which exists at first: unless a test makes them, opening
  // the cache has to create the parents as well.
  fs::path folder() const { return root_.path() / "cache" / "Fotolode" / "thumbnails"; }

  fixtures::TemporaryFolder root_;
};

TEST_F(AThumbnailDiskCache, GivesBackWhatWasWrittenInAnotherRun) {
  {
    // The inner scope destroys this cache before the next one opens, so the later hit can only
    // come from what reached the disk.
    auto cache = open();
    ASSERT_TRUE(cache);
    EXPECT_FALSE(cache->contains(keyOf(1)));
    EXPECT_FALSE(readBack(*cache, keyOf(1)));
    ASSERT_TRUE(cache->write(keyOf(1), kSide, kSide, 1, pixelsOf(1).data()));
    EXPECT_TRUE(cache->contains(keyOf(1)));
  }
  auto again = open();
  ASSERT_TRUE(again);
  EXPECT_TRUE(again->contains(keyOf(1)));
  EXPECT_EQ(readBack(*again, keyOf(1)), pixelsOf(1));
}

// Each row alters one field of a key whose thumbnail is stored; if the cache left that field out
// of its comparison, the row would get the old pixels back.
struct ChangedKeyCase {
  const char* name;
  std::function<void(ThumbnailKey&)> change;
};

class AChangedKey : public AThumbnailDiskCache, public ::testing::WithParamInterface<ChangedKeyCase> {};

TEST_P(AChangedKey, IsAMiss) {
  auto cache = open();
  ASSERT_TRUE(cache);
  ASSERT_TRUE(cache->write(keyOf(1), kSide, kSide, 1, pixelsOf(1).data()));
  ThumbnailKey changed = keyOf(1);
  GetParam().change(changed);
  EXPECT_FALSE(cache->contains(changed));
  EXPECT_FALSE(readBack(*cache, changed));
}

INSTANTIATE_TEST_SUITE_P(
    Keys, AChangedKey,
    ::testing::Values(ChangedKeyCase{"Size", [](ThumbnailKey& key) { key.size += 1; }},
                      ChangedKeyCase{"Date", [](ThumbnailKey& key) { key.date += std::chrono::seconds(1); }},
                      ChangedKeyCase{"Edge", [](ThumbnailKey& key) { key.edge = 128; }},
                      ChangedKeyCase{"Backup", [](ThumbnailKey& key) { key.backupFolder = "/backups/two"; }},
                      ChangedKeyCase{"Item", [](ThumbnailKey& key) { key.uniquePath += "x"; }}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(AThumbnailDiskCache, LetsTheThumbnailsUsedLongestAgoGoFirstToStayWithinItsBound) {
  const std::uint64_t each = fileBytesOf(keyOf(1));
  // Room for exactly three. Photos 1, 2 and 3 fill it, reading 1 makes 2 the one used longest ago,
  // and writing 4 therefore pushes out 2 and leaves 1, 3 and 4.
  auto cache = open(each * 3);
  ASSERT_TRUE(cache);
  for (int photo = 1; photo <= 3; ++photo)
    ASSERT_TRUE(cache->write(keyOf(photo), kSide, kSide, 1, pixelsOf(photo).data()));
  // Used again: now the newest.
  ASSERT_TRUE(readBack(*cache, keyOf(1)));
  ASSERT_TRUE(cache->write(keyOf(4), kSide, kSide, 1, pixelsOf(4).data()));
  EXPECT_LE(cache->heldBytes(), each * 3);
  EXPECT_TRUE(readBack(*cache, keyOf(1)));
  EXPECT_FALSE(readBack(*cache, keyOf(2)));
  EXPECT_TRUE(readBack(*cache, keyOf(3)));
  EXPECT_TRUE(readBack(*cache, keyOf(4)));
  EXPECT_EQ(cacheFilesIn(folder()).size(), 3u);
  // A later run counts what the earlier one left, and keeps to a smaller bound from the start.
  cache.reset();
  // Opening with room for two has to evict one of the three files before any write happens.
  auto smaller = open(each * 2);
  ASSERT_TRUE(smaller);
  EXPECT_EQ(cacheFilesIn(folder()).size(), 2u);
  EXPECT_LE(smaller->heldBytes(), each * 2);
}

TEST_F(AThumbnailDiskCache, KeepsItsFolderAndFilesToThisUserAlone) {
  // With no umask to strip permission bits, the folder modes checked below must come from the
  // cache itself. The old mask is put back before the first assertion, so a failure cannot leave
  // it changed for later tests.
  const mode_t previous = ::umask(0);
  auto cache = open();
  ::umask(previous);
  ASSERT_TRUE(cache);
  ASSERT_TRUE(cache->write(keyOf(1), kSide, kSide, 1, pixelsOf(1).data()));
  struct stat status {};
  ASSERT_EQ(::stat(folder().c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0700u);
  ASSERT_EQ(::stat(folder().parent_path().c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0700u);
  const auto files = cacheFilesIn(folder());
  ASSERT_EQ(files.size(), 1u);
  ASSERT_EQ(::stat(files[0].c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0600u);
}

TEST_F(AThumbnailDiskCache, MakesAFolderLeftOpenByAnEarlierRunPrivateAgain) {
  fs::create_directories(folder());
  // Mode 0777 on a folder that already exists, so opening has to tighten it and not merely create
  // new folders with the right mode.
  fs::permissions(folder(), fs::perms::all);
  ASSERT_TRUE(open());
  struct stat status {};
  ASSERT_EQ(::stat(folder().c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0700u);
}

TEST_F(AThumbnailDiskCache, RefusesAFolderThatIsALink) {
  const fs::path elsewhere = root_.path() / "elsewhere";
  fs::create_directories(elsewhere);
  fs::create_directories(folder().parent_path());
  // The link leads to a real, writable folder, so the refusal is due to the link and not to a
  // missing target. The target staying empty shows that nothing was written through it first.
  fs::create_directory_symlink(elsewhere, folder());
  EXPECT_FALSE(open());
  EXPECT_TRUE(fs::is_empty(elsewhere));
}

TEST_F(AThumbnailDiskCache, ReadsNoFileThroughALinkPlantedUnderAThumbnailsName) {
  auto cache = open();
  ASSERT_TRUE(cache);
  ASSERT_TRUE(cache->write(keyOf(1), kSide, kSide, 1, pixelsOf(1).data()));
  const fs::path file = cacheFilesIn(folder()).at(0);
  const fs::path outside = root_.path() / "outside";
  // The moved file is still a whole thumbnail with the matching key, so following the link would
  // give a hit; the miss shows that the link itself is turned down.
  fs::rename(file, outside);
  fs::create_symlink(outside, file);
  EXPECT_FALSE(readBack(*cache, keyOf(1)));
  // A new thumbnail replaces the link itself, never the file it points to.
  ASSERT_TRUE(cache->write(keyOf(1), kSide, kSide, 1, pixelsOf(2).data()));
  EXPECT_FALSE(fs::is_symlink(file));
  EXPECT_EQ(fs::file_size(outside), fileBytesOf(keyOf(1)));
  EXPECT_EQ(readBack(*cache, keyOf(1)), pixelsOf(2));
}

struct HostileFileCase {
  const char* name;
  std::function<void(std::vector<char>&)> damage;
};

class AHostileCacheFile : public AThumbnailDiskCache, public ::testing::WithParamInterface<HostileFileCase> {};

TEST_P(AHostileCacheFile, IsAMiss) {
  auto cache = open();
  ASSERT_TRUE(cache);
  ASSERT_TRUE(cache->write(keyOf(1), kSide, kSide, 1, pixelsOf(1).data()));
  const fs::path file = cacheFilesIn(folder()).at(0);
  std::vector<char> bytes(fs::file_size(file));
  std::ifstream(file, std::ios::binary).read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  GetParam().damage(bytes);
  // Removing the file first makes the damaged copy a new regular file under the same name, read by
  // the cache that is still open.
  fs::remove(file);
  std::ofstream(file, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  EXPECT_FALSE(readBack(*cache, keyOf(1)));
}

// Writes the highest byte first: 0x7FFFFFFF at offset 8 puts 7F FF FF FF into bytes 8 to 11. The
// caller must make sure that four bytes exist from the offset on.
void putU32(std::vector<char>& bytes, std::size_t at, std::uint32_t value) {
  for (std::size_t i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>((value >> (24 - 8 * i)) & 0xFF);
}

// The rows cover a length off by one either way, no bytes at all, and changes that keep the length
// right, so a check of the file size alone would not catch them all.
INSTANTIATE_TEST_SUITE_P(
    Files, AHostileCacheFile,
    ::testing::Values(HostileFileCase{"CutShort", [](std::vector<char>& b) { b.pop_back(); }},
                      HostileFileCase{"Empty", [](std::vector<char>& b) { b.clear(); }},
                      HostileFileCase{"GrownByAByte", [](std::vector<char>& b) { b.push_back(0); }},
                      HostileFileCase{"WrongMagic", [](std::vector<char>& b) { b[0] = 'X'; }},
                      HostileFileCase{"HugeWidth", [](std::vector<char>& b) { putU32(b, 12, 0xFFFFFFFF); }},
                      HostileFileCase{"HugeKeyLength", [](std::vector<char>& b) { putU32(b, 8, 0x7FFFFFFF); }},
                      HostileFileCase{"AnotherKey", [](std::vector<char>& b) { b[30] ^= 1; }}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(AThumbnailDiskCache, LeavesNoPartialFileAndClearsWhatAnInterruptedRunLeft) {
  fs::create_directories(folder());
  std::ofstream(folder() / ".partial-abandoned") << "half a thumbnail";
  // A file the cache did not make must survive the clearing, and its 8 bytes must not be counted
  // in heldBytes below.
  std::ofstream(folder() / "notes.txt") << "not ours";
  auto cache = open();
  ASSERT_TRUE(cache);
  EXPECT_FALSE(fs::exists(folder() / ".partial-abandoned"));
  EXPECT_TRUE(fs::exists(folder() / "notes.txt"));
  ASSERT_TRUE(cache->write(keyOf(1), kSide, kSide, 1, pixelsOf(1).data()));
  for (const fs::path& file : cacheFilesIn(folder())) {
    // Searching backwards from position 0 can match only at the start, so this tests for the
    // prefix.
    EXPECT_NE(file.filename().string().rfind(".partial-", 0), 0u) << file;
  }
  EXPECT_EQ(cache->heldBytes(), fileBytesOf(keyOf(1)));
}

class AListingOfEarlierRuns : public AThumbnailDiskCache,
                              public ::testing::WithParamInterface<ThumbnailDiskCache::Listing> {};

TEST_P(AListingOfEarlierRuns, CountsWhatTheyKeptAndClearsWhatTheyLeftHalfWritten) {
  {
    auto first = open();
    ASSERT_TRUE(first);
    ASSERT_TRUE(first->write(keyOf(1), kSide, kSide, 1, pixelsOf(1).data()));
  }
  std::ofstream(folder() / ".partial-abandoned") << "half a thumbnail";
  auto cache = ThumbnailDiskCache::open(folder(), ThumbnailDiskCache::kDefaultBoundBytes, GetParam());
  ASSERT_TRUE(cache);
  // Asked before waiting: in the background mode the listing may still be running, and the answers
  // must be right already.
  EXPECT_TRUE(cache->contains(keyOf(1)));
  EXPECT_FALSE(cache->contains(keyOf(2)));
  // The abandoned file's removal and the byte count are settled only once the listing is done, so
  // both are checked after this wait.
  cache->waitUntilListed();
  EXPECT_FALSE(fs::exists(folder() / ".partial-abandoned"));
  EXPECT_EQ(cache->heldBytes(), fileBytesOf(keyOf(1)));
  EXPECT_TRUE(cache->contains(keyOf(1)));
  EXPECT_EQ(readBack(*cache, keyOf(1)), pixelsOf(1));
}

INSTANTIATE_TEST_SUITE_P(Listings, AListingOfEarlierRuns,
                         ::testing::Values(ThumbnailDiskCache::Listing::AtOnce,
                                           ThumbnailDiskCache::Listing::InBackground),
                         [](const auto& row) {
                           return std::string(row.param == ThumbnailDiskCache::Listing::AtOnce ? "AtOnce"
                                                                                               : "InBackground");
                         });

// Holds a background listing once the folder is listed and before what it found is counted; lets
// it go at the latest when the test ends, so that the cache's destructor never waits for it.
class HeldListing {
 public:
  // The members are initialised in the order they are declared, so release_ must stay above
  // released_, whose future is taken from it.
  HeldListing() : released_(release_.get_future().share()) {}
  ~HeldListing() { letGo(); }
  // The hook keeps its own copy of the shared future but reaches listedOn_ through this object,
  // which must therefore still exist when the hook runs. It serves a single listing, since a
  // promise can be set only once.
  ThumbnailDiskCache::ListedHook hook() {
    return [this, released = released_] {
      listedOn_.set_value(std::this_thread::get_id());
      released.wait();
    };
  }
  // The thread the listing ran on, once it is held.
  std::thread::id heldOn() { return listedOn_.get_future().get(); }
  void letGo() {
    // Setting the promise twice would throw, so the flag lets a test release the listing early and
    // the destructor call this again.
    if (!letGo_) release_.set_value();
    letGo_ = true;
  }

 private:
  std::promise<void> release_;
  std::shared_future<void> released_;
  std::promise<std::thread::id> listedOn_;
  bool letGo_ = false;
};

TEST_F(AThumbnailDiskCache, ListsOffTheCallersThreadAndMeanwhileReadsWritesAndKeepsItsBoundAfter) {
  const std::uint64_t each = fileBytesOf(keyOf(1));
  {
    auto earlier = open(each * 3);
    ASSERT_TRUE(earlier);
    for (int photo = 1; photo <= 3; ++photo)
      ASSERT_TRUE(earlier->write(keyOf(photo), kSide, kSide, 1, pixelsOf(photo).data()));
  }
  HeldListing held;
  auto cache = ThumbnailDiskCache::open(folder(), each * 3, ThumbnailDiskCache::Listing::InBackground, held.hook());
  ASSERT_TRUE(cache);
  // Blocks until the listing has arrived at the hook, so the checks that follow surely run while
  // it is held.
  EXPECT_NE(held.heldOn(), std::this_thread::get_id());
  // While the listing is held: what an earlier run left is found and read, new tiles are kept,
  // and nothing is evicted on a count that is not whole yet.
  EXPECT_TRUE(cache->contains(keyOf(2)));
  EXPECT_FALSE(cache->contains(keyOf(9)));
  EXPECT_EQ(readBack(*cache, keyOf(1)), pixelsOf(1));
  ASSERT_TRUE(cache->write(keyOf(4), kSide, kSide, 1, pixelsOf(4).data()));
  // Photo 3 is already on disk, so this replaces its file: three earlier files and photo 4 make
  // four, not five. That is one over the bound, and it stays so until the listing is let go.
  ASSERT_TRUE(cache->write(keyOf(3), kSide, kSide, 1, pixelsOf(5).data()));
  EXPECT_EQ(cacheFilesIn(folder()).size(), 4u);
  held.letGo();
  cache->waitUntilListed();
  // Counted once each, and the one the earlier run left and this one never used went.
  EXPECT_EQ(cache->heldBytes(), each * 3);
  EXPECT_EQ(cacheFilesIn(folder()).size(), 3u);
  EXPECT_EQ(readBack(*cache, keyOf(1)), pixelsOf(1));
  // Photo 1 was read and photos 3 and 4 were written in this run, which leaves 2 as the one to go.
  EXPECT_FALSE(readBack(*cache, keyOf(2)));
  EXPECT_EQ(readBack(*cache, keyOf(3)), pixelsOf(5));
  EXPECT_EQ(readBack(*cache, keyOf(4)), pixelsOf(4));
}

TEST(AThumbnailDiskCacheFolder, IsTheUsersCacheFolder) {
  {
    fixtures::ScopedVariable cacheHome("XDG_CACHE_HOME", "/home/anna/.my-cache");
    EXPECT_EQ(ThumbnailDiskCache::userFolder(), fs::path("/home/anna/.my-cache/Fotolode/thumbnails"));
  }
  fixtures::ScopedVariable home("HOME", "/home/anna");
  {
    // A relative XDG_CACHE_HOME is passed over in favour of .cache under HOME, so the folder does
    // not depend on the working directory.
    fixtures::ScopedVariable relative("XDG_CACHE_HOME", "relative/cache");
    EXPECT_EQ(ThumbnailDiskCache::userFolder(), fs::path("/home/anna/.cache/Fotolode/thumbnails"));
  }
}

}  // namespace
}  // namespace fotolode
