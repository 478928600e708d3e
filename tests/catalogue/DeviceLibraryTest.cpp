/*
 * Writes small device backups into a temporary folder, merges them with DeviceLibrary::merge, and
 * checks which items become one photo, whose copy stands for it and which backups are left out.
 * The fixture keeps the models in the order they were added, and tests refer to them by that
 * index, so the order of add() calls matters. The counters in reading() show whether a digest was
 * worked out from a photo or taken from the cache, which is how the tests see what was read. The
 * cache tests build on the same fixture, merge once to fill the cache, then change something and
 * merge again.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "BackupFixture.h"
#include "DeviceBackups.h"
#include "EncryptedBackupWriter.h"
#include "TemporaryFolder.h"
#include "catalogue/BackupModel.h"
#include "catalogue/DeviceLibrary.h"
#include "catalogue/DigestCache.h"
#include "items/ImageItem.h"
#include "platform/LogCapture.h"

namespace fotolode {
namespace {

using fixtures::DeviceBackupPlan;
using fixtures::DeviceShot;
using fixtures::TemporaryFolder;
using fixtures::utcDate;

// Creates the file or replaces what it held; the folder must exist. The stream is a temporary that
// closes at the end of the statement, so the bytes are written out before the function returns.
void writeFile(const std::filesystem::path& path, const Bytes& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Backups of one phone, written by the tests, each loaded as the catalogue would open it.
class BackupsOfOneDevice : public ::testing::Test {
 protected:
  // The backup is written to disk before its model is created from the folder. The reference
  // returned stays good when more backups are added, because the vector moves the unique_ptrs and
  // not the models; it ends when the backup is popped.
  BackupModel& add(const std::string& folder, TimePoint date, std::vector<DeviceShot> shots,
                   const fixtures::EncryptedBackupWriter* encryption = nullptr) {
    DeviceBackupPlan plan;
    plan.date = date;
    plan.shots = std::move(shots);
    plan.encryption = encryption;
    fixtures::writeDeviceBackup(root_.path() / folder, plan);
    backups_.push_back(BackupModel::create(root_.path() / folder));
    return *backups_.back();
  }

  // Borrowed pointers in the order of adding, not of date: sorting them is left to the merge. A
  // library hands the same pointers back, so it must not be used after backups_ lets a model go.
  std::vector<BackupModel*> all() const {
    std::vector<BackupModel*> list;
    for (const auto& backup : backups_) list.push_back(backup.get());
    return list;
  }

  DeviceLibrary::Options cached() const {
    DeviceLibrary::Options options;
    // The fixture makes neither of these two folders, so their modes in KeepsItsFilesToItsUser are
    // the cache's own doing.
    options.cacheFolder = cache_.path() / "Fotolode" / "digests";
    return options;
  }

  DeviceLibrary merged(const DeviceLibrary::Options& options = {}) {
    auto library = DeviceLibrary::merge(all(), options);
    // EXPECT rather than ASSERT, which returns without a value and so does not compile in a
    // function that returns one.
    EXPECT_TRUE(library);
    return std::move(library).value();
  }

  // A set shows two photos of the same name as one, so tests that care about their number look at
  // photos().size() or the counts as well.
  static std::set<std::string> names(const DeviceLibrary& library) {
    std::set<std::string> found;
    for (const auto& photo : library.photos()) found.insert(photo.item->fileName());
    return found;
  }

  LogCapture log_;
  TemporaryFolder root_;
  TemporaryFolder cache_;
  // Declared after the folders so that the models are destroyed before the folders holding their
  // files.
  std::vector<std::unique_ptr<BackupModel>> backups_;
};

// Two backups, the newer first, and what the merge makes of their items.
struct Identity {
  // Becomes part of the test's name, so gtest needs it unique and made of letters, digits and
  // underscores.
  const char* name;
  std::vector<DeviceShot> newer;
  std::vector<DeviceShot> older;
  std::size_t photos;
  // Counted over both backups; 0 means the merge decided without working out the digest of any
  // photo.
  std::size_t digestsWorkedOut;
};

// Takes the row through WithParamInterface, since TestWithParam would bring in a second Test base
// beside the fixture's.
class AnIdentity : public BackupsOfOneDevice, public ::testing::WithParamInterface<Identity> {};

TEST_P(AnIdentity, DecidesWhichItemsAreOnePhoto) {
  add("newer", utcDate(2024, 3, 1), GetParam().newer);
  add("older", utcDate(2022, 3, 1), GetParam().older);
  DeviceLibrary library = merged();
  EXPECT_EQ(library.photos().size(), GetParam().photos);
  EXPECT_EQ(library.reading().digestsWorkedOut, GetParam().digestsWorkedOut);
}

const std::string kUuid = "0B1C8C36-3D0A-4E9B-9C9F-2B7A4E5D6F01";
const std::string kOtherUuid = "7F0E2D11-9A6B-4C3D-8E2F-1A0B9C8D7E6F";

// Together the rows fix the order of the tests for sameness. Where both items have an identifier,
// it decides alone, even against equal bytes. Otherwise the sizes are compared, and digests are
// worked out just where they match: "new photo!" and "old photo!" are both 10 bytes, so both are
// read and found to differ, while 14 bytes against 5 needs no reading. In the last row all three
// files are 10 bytes, giving 3 digests; one of the newer pair takes the older file as its copy and
// the other stands alone, giving 2 photos.
INSTANTIATE_TEST_SUITE_P(
    Every, AnIdentity,
    ::testing::Values(
        // Renamed by a restore, edited since: the library still knows it.
        Identity{"SameUuidDifferentNamesAndBytes",
                 {{"IMG_0005.JPG", "edited bytes", kUuid}},
                 {{"IMG_0001.JPG", "first bytes", kUuid}},
                 1,
                 0},
        Identity{"NoUuidSameBytes", {{"IMG_0009.JPG", "same bytes"}}, {{"IMG_0001.JPG", "same bytes"}}, 1, 2},
        // A phone restored or replaced starts its numbers again.
        Identity{"SameNameDifferentBytes", {{"IMG_0001.JPG", "new photo!"}}, {{"IMG_0001.JPG", "old photo!"}}, 2, 2},
        // An older backup made before the phone had a library of its own.
        Identity{"OneSideUuidOnly", {{"IMG_0001.JPG", "same bytes", kUuid}}, {{"IMG_0001.JPG", "same bytes"}}, 1, 2},
        Identity{"OneSideUuidOnlyDifferentBytes",
                 {{"IMG_0001.JPG", "new photo!", kUuid}},
                 {{"IMG_0001.JPG", "old photo!"}},
                 2,
                 2},
        Identity{"TwoUuidsSameBytes", {{"IMG_0001.JPG", "same", kUuid}}, {{"IMG_0001.JPG", "same", kOtherUuid}}, 2, 0},
        // No photo is read where no size matches.
        Identity{"SizesDiffer", {{"IMG_0001.JPG", "a longer photo"}}, {{"IMG_0001.JPG", "short"}}, 2, 0},
        // Two files of one backup are two photos, whatever their bytes.
        Identity{"SameBytesTwiceInOneBackup",
                 {{"IMG_0001.JPG", "same bytes"}, {"IMG_0002.JPG", "same bytes"}},
                 {{"IMG_0001.JPG", "same bytes"}},
                 2,
                 3}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(BackupsOfOneDevice, LetsTheNewestCopySpeakAndListsItsBackupsNewestFirst) {
  // Given oldest first, and out of order.
  add("oldest", utcDate(2020, 1, 1), {{"IMG_0001.JPG", "photo one", kUuid}, {"IMG_0002.JPG", "deleted"}});
  // The favourite flag and the album are given to this copy alone, so finding them on the merged
  // photo proves whose record was used.
  add("newest", utcDate(2024, 1, 1), {{"IMG_0001.JPG", "photo one", kUuid, true, {"Trip"}}});
  add("middle", utcDate(2022, 1, 1), {{"IMG_0001.JPG", "photo one", kUuid}, {"IMG_0003.JPG", "also gone"}});
  DeviceLibrary library = merged();

  ASSERT_EQ(library.photos().size(), 3u);
  // Added as 0 oldest, 1 newest, 2 middle, so newest first reads 1, 2, 0.
  EXPECT_EQ(library.backups(), (std::vector<BackupModel*>{backups_[1].get(), backups_[2].get(), backups_[0].get()}));
  const DeviceLibrary::Photo& shared = library.photos()[0];
  EXPECT_EQ(&shared.item->delegate(), backups_[1].get());
  EXPECT_TRUE(shared.item->record().favorite);
  EXPECT_EQ(shared.item->record().albums, std::vector<std::string>{"Trip"});
  EXPECT_EQ(shared.backups, (std::vector<const BackupModel*>{backups_[1].get(), backups_[2].get(), backups_[0].get()}));
  EXPECT_TRUE(shared.inNewestBackup);

  // Photos missing from the newest backup follow its own, those of the middle backup before those
  // of the oldest.
  EXPECT_EQ(library.photos()[1].item->fileName(), "IMG_0003.JPG");
  EXPECT_EQ(library.photos()[1].backups, std::vector<const BackupModel*>{backups_[2].get()});
  EXPECT_FALSE(library.photos()[1].inNewestBackup);
  EXPECT_EQ(library.photos()[2].item->fileName(), "IMG_0002.JPG");
  EXPECT_FALSE(library.photos()[2].inNewestBackup);
  EXPECT_EQ(library.onlyInOlderBackupsCount(), 2u);
}

TEST_F(BackupsOfOneDevice, HoldsEachPhotoOnceAcrossBackupsWithoutLibraries) {
  // Without identifiers the bytes have to tell. "one" and "two" have the same size, so a match by
  // size alone would mix them up.
  add("newer", utcDate(2024, 1, 1), {{"IMG_0001.JPG", "one"}, {"IMG_0002.JPG", "two"}});
  add("older", utcDate(2023, 1, 1), {{"IMG_0001.JPG", "one"}, {"IMG_0002.JPG", "two"}, {"IMG_0003.JPG", "gone"}});
  DeviceLibrary library = merged();
  EXPECT_EQ(names(library), (std::set<std::string>{"IMG_0001.JPG", "IMG_0002.JPG", "IMG_0003.JPG"}));
  EXPECT_EQ(library.onlyInOlderBackupsCount(), 1u);
}

TEST_F(BackupsOfOneDevice, LeavesOutABackupWhoseCatalogueCannotBeRead) {
  add("newer", utcDate(2024, 1, 1), {{"IMG_0001.JPG", "one"}});
  BackupModel& damaged = add("older", utcDate(2023, 1, 1), {{"IMG_0002.JPG", "two"}});
  // Done after add() has created the model, so it is the merge that meets the damage. It has to
  // report this backup and carry on with the other.
  writeFile(damaged.path() / "Manifest.db", toBytes("not a database at all, but long enough to be read as one"));
  DeviceLibrary library = merged();
  ASSERT_EQ(library.leftOut().size(), 1u);
  EXPECT_EQ(library.leftOut()[0].backup, &damaged);
  EXPECT_EQ(library.leftOut()[0].reason, DeviceLibrary::LeftOutReason::CatalogueUnreadable);
  EXPECT_EQ(library.backups(), std::vector<BackupModel*>{backups_[0].get()});
  EXPECT_EQ(names(library), std::set<std::string>{"IMG_0001.JPG"});
}

TEST_F(BackupsOfOneDevice, StopsWhenAskedTo) {
  add("newer", utcDate(2024, 1, 1), {{"IMG_0001.JPG", "one"}});
  add("older", utcDate(2023, 1, 1), {{"IMG_0001.JPG", "one"}});
  std::stop_source stop;
  // Asked before the merge begins, so the outcome does not depend on timing. The answer is an
  // error, not a library with part of the photos.
  stop.request_stop();
  auto library = DeviceLibrary::merge(all(), {}, stop.get_token());
  ASSERT_FALSE(library);
  EXPECT_EQ(library.error(), DeviceLibraryFailure::Cancelled);
}

TEST_F(BackupsOfOneDevice, LeavesOutAnEncryptedBackupNotUnlockedAndMergesItOnceUnlocked) {
  // Lent to add() by pointer, and holds the password that unlock() is given below.
  fixtures::EncryptedBackupWriter writer("the password", fixtures::KeybagScheme::Current);
  add("newer", utcDate(2024, 1, 1), {{"IMG_0001.JPG", "one"}});
  BackupModel& locked = add("older", utcDate(2023, 1, 1), {{"IMG_0001.JPG", "one"}, {"IMG_0002.JPG", "gone"}}, &writer);
  {
    DeviceLibrary library = merged(cached());
    ASSERT_EQ(library.leftOut().size(), 1u);
    EXPECT_EQ(library.leftOut()[0].backup, &locked);
    EXPECT_EQ(library.leftOut()[0].reason, DeviceLibrary::LeftOutReason::Locked);
    // Just the plain backup's photo; the locked one adds nothing, not even a copy of IMG_0001.JPG.
    EXPECT_EQ(library.photos().size(), 1u);
  }
  // Unlocks the model already in backups_, so the next merge sees the same backup with its
  // contents readable.
  ASSERT_TRUE(locked.unlock(SecureBytes(toBytes("the password"))));
  DeviceLibrary library = merged(cached());
  EXPECT_TRUE(library.leftOut().empty());
  // IMG_0001.JPG is matched across the plain and the encrypted backup by its decrypted bytes,
  // which leaves one photo found in the older backup alone.
  EXPECT_EQ(names(library), (std::set<std::string>{"IMG_0001.JPG", "IMG_0002.JPG"}));
  EXPECT_EQ(library.onlyInOlderBackupsCount(), 1u);
  // What an encrypted backup holds is never written down in the clear: not its digests, nor its
  // names. The plain backup's digests are kept.
  const DigestCache cache(*cached().cacheFolder);
  EXPECT_FALSE(std::filesystem::exists(cache.fileFor(locked)));
  EXPECT_TRUE(std::filesystem::exists(cache.fileFor(*backups_[0])));
}

class ADigestCache : public BackupsOfOneDevice {
 protected:
  // The counts in the tests below rest on these four files. Each is 3 bytes long, so sizes rule
  // nothing out and all four need a digest. "one" is shared while "two" and "owt" differ, which
  // makes 3 photos.
  void SetUp() override {
    add("newer", utcDate(2024, 1, 1), {{"IMG_0001.JPG", "one"}, {"IMG_0002.JPG", "two"}});
    add("older", utcDate(2023, 1, 1), {{"IMG_0001.JPG", "one"}, {"IMG_0002.JPG", "owt"}});
  }
  // Made anew for each call over the folder the merges use, so what it loads comes from the files
  // on disk.
  DigestCache cache() const { return DigestCache(*cached().cacheFolder); }
};

TEST_F(ADigestCache, MakesASecondLookReadNoPhoto) {
  DeviceLibrary first = merged(cached());
  // Two digests for each of the two backups; the second merge takes the same four from the cache.
  EXPECT_EQ(first.reading().digestsWorkedOut, 4u);
  DeviceLibrary second = merged(cached());
  EXPECT_EQ(second.reading().digestsWorkedOut, 0u);
  EXPECT_EQ(second.reading().digestsFromCache, 4u);
  EXPECT_EQ(second.photos().size(), 3u);
}

TEST_F(ADigestCache, KeepsItsFilesToItsUser) {
  (void)merged(cached());
  struct stat status {};
  ASSERT_EQ(::stat(cache().folder().c_str(), &status), 0);
  // The mask keeps the set-user, set-group and sticky bits too, so a stray one of those would also
  // fail the comparison.
  EXPECT_EQ(status.st_mode & 07777, 0700u);
  ASSERT_EQ(::stat(cache().folder().parent_path().c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0700u);
  for (const auto& backup : backups_) {
    ASSERT_EQ(::stat(cache().fileFor(*backup).c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0600u);
  }
  // Nothing staged is left beside them.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(cache().folder()), {}), 2);
}

TEST_F(ADigestCache, GoesStaleWhenTheCatalogueChanges) {
  (void)merged(cached());
  // The older backup is made again, with one photo more.
  backups_.pop_back();
  // Written to the same folder as before with a changed catalogue, so what was cached for it no
  // longer counts. "new" is 3 bytes like the rest and needs a digest as well: 3 worked out, and 2
  // still taken from the cache for the newer backup.
  add("older", utcDate(2023, 1, 1), {{"IMG_0001.JPG", "one"}, {"IMG_0002.JPG", "owt"}, {"IMG_0004.JPG", "new"}});
  DeviceLibrary library = merged(cached());
  // The newer backup's digests still hold; all three of the older one's are read again.
  EXPECT_EQ(library.reading().digestsFromCache, 2u);
  EXPECT_EQ(library.reading().digestsWorkedOut, 3u);
}

struct Planted {
  const char* name;
  // What is put in the cache file of the newer backup.
  enum Kind { Garbage, Truncated, OtherBackupsFile, LiesAboutItsKey, WritableByOthers, ALink } kind;
};

class APlantedCacheFile : public ADigestCache, public ::testing::WithParamInterface<Planted> {};

// A first merge fills the cache, then the newer backup's file is swapped for a bad one. The next
// merge must refuse it, read that backup's photos again, come to the same photos and write a good
// file back.
TEST_P(APlantedCacheFile, IsAMissAndNeverChangesTheMerge) {
  (void)merged(cached());
  const auto newer = cache().fileFor(*backups_[0]);
  const auto older = cache().fileFor(*backups_[1]);
  // Loaded before the file is removed: it supplies the bytes for several of the planted files and
  // is what the rewritten file is compared with at the end.
  auto sound = cache().load(*backups_[0]);
  ASSERT_TRUE(sound);
  // Clears the name first, since copy_file and create_symlink both fail when the target exists.
  std::filesystem::remove(newer);
  switch (GetParam().kind) {
    case Planted::Garbage:
      // The length is given because the literal holds zero bytes, and a view made from the pointer
      // alone would end at the first.
      writeFile(newer, toBytes(std::string_view("FLDIGEST\x01\0\0\0 not a cache file", 28)));
      break;
    case Planted::Truncated: {
      Bytes bytes = sound->serialized();
      // The last entry's digest ends the file, so these 5 bytes are missing from it.
      bytes.resize(bytes.size() - 5);
      writeFile(newer, bytes);
      break;
    }
    case Planted::OtherBackupsFile:
      // A well-formed file under the wrong name: it carries the older backup's key.
      std::filesystem::copy_file(older, newer);
      break;
    case Planted::LiesAboutItsKey: {
      // The newer backup's key, and digests claiming that its second photo is the older one's.
      DigestCacheFile lying = *sound;
      for (auto& entry : lying.entries) entry.digest = lying.entries.front().digest;
      auto olderFile = cache().load(*backups_[1]);
      ASSERT_TRUE(olderFile);
      lying.key = olderFile->key;
      Bytes bytes = lying.serialized();
      writeFile(newer, bytes);
      break;
    }
    case Planted::WritableByOthers: {
      Bytes bytes = sound->serialized();
      // The contents are sound, and the mode set next is the one thing wrong. chmod is used
      // because the umask would narrow a mode given on creation.
      writeFile(newer, bytes);
      ::chmod(newer.c_str(), 0666);
      break;
    }
    case Planted::ALink:
      std::filesystem::create_symlink(older, newer);
      break;
  }
  DeviceLibrary library = merged(cached());
  // The newer backup's two digests are worked out again and the older one's two come from its
  // untouched file. Had the planted file been believed, this would be 0 and 4.
  EXPECT_EQ(library.reading().digestsWorkedOut, 2u);
  EXPECT_EQ(library.reading().digestsFromCache, 2u);
  EXPECT_EQ(library.photos().size(), 3u);
  // And the sound file is back in its place.
  EXPECT_EQ(cache().load(*backups_[0]), sound);
}

INSTANTIATE_TEST_SUITE_P(Every, APlantedCacheFile,
                         ::testing::Values(Planted{"Garbage", Planted::Garbage},
                                           Planted{"Truncated", Planted::Truncated},
                                           Planted{"OtherBackupsFile", Planted::OtherBackupsFile},
                                           Planted{"LiesAboutItsKey", Planted::LiesAboutItsKey},
                                           Planted{"WritableByOthers", Planted::WritableByOthers},
                                           Planted{"ALink", Planted::ALink}),
                         [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace fotolode
