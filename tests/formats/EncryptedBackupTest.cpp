/*
 * Writes encrypted backups with known keys and photos, then checks that BackupModel gives their
 * plain bytes only after an unlock and reports damage where it lies. The parameterised tests run
 * on three layouts, of which one encrypts the catalogue as well. That splits their expectations:
 * with it nothing is listed until an unlock and a further load, without it the list is there at
 * once and only the bytes are locked. Later tests take the encrypted Manifest.db alone, damage it
 * or its key, and watch the temporary folder, where no decrypted copy may be seen.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include "EncryptedBackupWriter.h"
#include "FolderSnapshot.h"
#include "MbdbWriter.h"
#include "SampleImages.h"
#include "ScopedVariable.h"
#include "TemporaryFolder.h"
#include "TemporaryRoot.h"
#include "catalogue/BackupModel.h"
#include "formats/ContentFile.h"
#include "formats/DecryptingFile.h"
#include "formats/UniquePath.h"
#include "items/ImageItem.h"
#include "platform/LogCapture.h"

namespace fotolode {
namespace {

using fixtures::EncryptedBackupWriter;
using fixtures::EncryptedLayout;
using fixtures::EncryptedPhoto;
using fixtures::KeybagScheme;

constexpr const char* kPassword = "correct horse battery staple";

// The ways devices have encrypted a backup: since iOS 10.2 the catalogue too, before only the
// files (in the catalogue of iOS 5 to 9, or the one of iOS 4), each under a key derived by the
// scheme of its time.
struct Layout {
  const char* name;
  KeybagScheme scheme;
  EncryptedLayout layout;
  // Decides the branch taken in the tests: true means that nothing can be listed before the
  // unlock.
  bool catalogueEncrypted() const { return layout == EncryptedLayout::ManifestDatabase; }
};

class AnEncryptedBackup : public ::testing::TestWithParam<Layout> {
 protected:
  void SetUp() override {
    photos_ = {{"Media/DCIM/100APPLE/IMG_0001.JPG", fixtures::sampleJpeg(40, 30, 1)},
               {"Media/DCIM/100APPLE/IMG_0002.PNG", fixtures::samplePng(16, 16, 2)},
               // 16 bytes exactly: the padding is a whole block.
               {"Media/DCIM/100APPLE/IMG_0003.JPG", toBytes("0123456789abcdef")}};
    write();
  }

  // Replaces the backup with one made from the present photos_. A test that changes photos_ must
  // call it before it creates a model, or the change does not reach the disk.
  void write() {
    std::filesystem::remove_all(path());
    fixtures::writeEncryptedBackup(GetParam().layout, path(), writer_, photos_);
  }

  std::filesystem::path path() const { return root_.path() / "backup"; }
  std::filesystem::path contentFile(const std::string& devicePath) const {
    return fixtures::encryptedContentFile(GetParam().layout, path(), devicePath);
  }
  void rewrite(const std::filesystem::path& file, const Bytes& bytes) {
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  // A file that cannot be opened gives no bytes, so a missing export fails the comparison with the
  // plain bytes instead of stopping the test.
  Bytes contents(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return toBytes(text);
  }

  // Loads once while locked and then unlocks. With an encrypted catalogue the photos come from a
  // second load, which the next call of imagePaths or imageItems brings about.
  std::unique_ptr<BackupModel> unlockedBackup() {
    auto backup = BackupModel::create(path());
    // EXPECT is used because ASSERT returns without a value, which a function that returns a
    // pointer does not allow.
    EXPECT_TRUE(backup);
    (void)backup->imagePaths();
    auto unlocked = backup->unlock(SecureBytes::fromText(kPassword));
    EXPECT_TRUE(unlocked) << (unlocked ? "" : unlocked.error().reason);
    return backup;
  }

  LogCapture log_;
  fixtures::TemporaryFolder root_;
  // After root_, so that the backup does not lie in it.
  fixtures::TemporaryRoot temporary_;
  // Reads the parameter during construction, which works because the test framework sets it before
  // it builds the fixture.
  EncryptedBackupWriter writer_{"correct horse battery staple", GetParam().scheme};
  std::vector<EncryptedPhoto> photos_;
};

TEST_P(AnEncryptedBackup, IsReportedEncryptedAndGivesNoPlainBytesWithoutItsPassword) {
  auto backup = BackupModel::create(path());
  ASSERT_TRUE(backup);
  auto paths = backup->imagePaths();
  EXPECT_TRUE(backup->encrypted());
  EXPECT_FALSE(backup->unlocked());
  if (GetParam().catalogueEncrypted()) {
    EXPECT_EQ(backup->loadOutcome().status, LoadStatus::Encrypted);
    EXPECT_TRUE(paths.empty());
  } else {
    ASSERT_EQ(paths.size(), 3u);
    // The list is readable in these layouts, but a locked read must not give the plain photo.
    EXPECT_NE(backup->imageDataForPath(paths[0]), photos_[0].plain);
  }
}

TEST_P(AnEncryptedBackup, ListsAndReadsItsPhotosByteForByteOnceUnlocked) {
  auto backup = BackupModel::create(path());
  ASSERT_TRUE(backup);
  (void)backup->imagePaths();
  auto unlocked = backup->unlock(SecureBytes::fromText(kPassword));
  ASSERT_TRUE(unlocked) << unlocked.error().reason;
  // In the layout with an encrypted catalogue the locked load above ended without a list, so it
  // has to be repeated; in the others the list already read stays valid.
  EXPECT_EQ(unlocked->mustLoadAgain, GetParam().catalogueEncrypted());
  EXPECT_TRUE(backup->unlocked());

  auto paths = backup->imagePaths();
  ASSERT_EQ(paths.size(), photos_.size());
  EXPECT_EQ(backup->loadOutcome().status, LoadStatus::Complete);
  for (std::size_t i = 0; i < photos_.size(); ++i) {
    // The photos are listed in the order in which photos_ holds them, which other tests rely on
    // when they use one index for both.
    EXPECT_EQ(paths[i], uniquePath(path(), photos_[i].path));
    EXPECT_EQ(backup->imageDataForPath(paths[i]), photos_[i].plain) << photos_[i].path;
    // The size is that of the plain bytes. The third photo has 16 bytes, which padding makes 32 in
    // the file, and 16 is expected.
    EXPECT_EQ(backup->delegate().sizeOfFileAtPath(paths[i]), photos_[i].plain.size());
  }
}

TEST_P(AnEncryptedBackup, LoadsTheDecryptedCatalogueOnTheNextPrepareContent) {
  auto backup = BackupModel::create(path());
  ASSERT_TRUE(backup);
  backup->prepareContent();
  backup->waitForLoad();
  const auto& before = backup->imageItems();
  std::size_t listedBefore = before.size();
  ASSERT_TRUE(backup->unlock(SecureBytes::fromText(kPassword)));
  // An unlock withdraws readiness just where the catalogue must be loaded again.
  EXPECT_EQ(backup->contentReady(), !GetParam().catalogueEncrypted());
  backup->prepareContent();
  backup->waitForLoad();
  EXPECT_TRUE(backup->contentReady());
  const auto& items = backup->imageItems();
  ASSERT_EQ(items.size(), photos_.size());
  EXPECT_EQ(items[1]->imageRepresentation(), photos_[1].plain);
  // Items handed out before the unlock are still there to be read.
  EXPECT_EQ(before.size(), listedBefore);
}

TEST_P(AnEncryptedBackup, ExportsItsPhotosByteForByte) {
  auto backup = unlockedBackup();
  fixtures::TemporaryFolder destination;
  for (const auto& item : backup->imageItems()) ASSERT_TRUE(item->extract(destination.path()));
  for (const EncryptedPhoto& photo : photos_) {
    EXPECT_EQ(contents(destination.path() / lastPathComponent(photo.path)), photo.plain) << photo.path;
  }
}

TEST_P(AnEncryptedBackup, ExportsALargePhotoDecryptedInPiecesByteForByte) {
  // Two and a half chunks and seven bytes, so that pieces of at most one chunk have to number at
  // least three.
  Bytes large(5 * DecryptingFile::kChunk / 2 + 7);
  // The product i * 13 alone repeats after 256 bytes. The added i / 999 shifts the pattern as it
  // goes, so a piece that is repeated or out of place shows.
  for (std::size_t i = 0; i < large.size(); ++i) large[i] = static_cast<std::byte>((i * 13 + i / 999) & 0xff);
  // The new photo has the highest name and is added last, so it is the item that back gives below.
  photos_.push_back({"Media/DCIM/100APPLE/IMG_0004.JPG", large});
  write();
  auto backup = unlockedBackup();
  const ImageItem& item = *backup->imageItems().back();
  // The export reads the photo through a stream, never as a whole.
  MediaContent content = item.open();
  // The result is null when the content is of another kind, and the stream pointer inside can be
  // null too, so both are checked.
  auto* stream = std::get_if<std::unique_ptr<ByteStream>>(&content);
  ASSERT_NE(stream, nullptr);
  EXPECT_NE(*stream, nullptr);
  fixtures::TemporaryFolder destination;
  ASSERT_TRUE(item.extract(destination.path()));
  EXPECT_EQ(contents(destination.path() / "IMG_0004.JPG"), large);
}

// An unlock publishes a list of its own: a reader that took the list before goes on reading it as
// it was, while items built before read the decrypted bytes, without the photos being listed anew.
TEST_P(AnEncryptedBackup, PublishesANewListOnUnlockAndLeavesTheOneTakenBeforeAsItWas) {
  auto backup = BackupModel::create(path());
  ASSERT_TRUE(backup);
  // Taken before the unlock and read again at the end, to show that an old item then gives the
  // decrypted bytes.
  const auto& items = backup->imageItems();
  auto before = backup->media();
  if (!items.empty()) {
    EXPECT_NE(items[0]->imageRepresentation(), photos_[0].plain);
  }
  ASSERT_TRUE(backup->unlock(SecureBytes::fromText(kPassword)));
  if (GetParam().catalogueEncrypted()) {
    // No list could be read before; the decrypted catalogue gives the first one.
    EXPECT_EQ(before, nullptr);
    // The unlock alone brings no list; it takes the load that follows.
    EXPECT_EQ(backup->media(), nullptr);
    backup->loadAndWait();
    ASSERT_NE(backup->media(), nullptr);
    EXPECT_EQ(backup->media()->size(), photos_.size());
    return;
  }
  auto after = backup->media();
  ASSERT_NE(before, nullptr);
  ASSERT_NE(after, nullptr);
  EXPECT_NE(before, after);
  ASSERT_EQ(after->size(), photos_.size());
  // The two lists share their records: these are the same objects in memory, and what differs is
  // whether a list can decrypt.
  EXPECT_EQ(&before->records()[0], &after->records()[0]);
  EXPECT_FALSE(before->unlocked());
  EXPECT_TRUE(after->unlocked());

  const MediaRecord& record = after->records()[0];
  // The old list opens the stored file as it is, still encrypted, while the new one opens a stream
  // that decrypts.
  EXPECT_TRUE(std::holds_alternative<ReadOnlyFile>(before->open(record)));
  EXPECT_NE(wholeBytes(before->open(record)), photos_[0].plain);
  EXPECT_TRUE(std::holds_alternative<std::unique_ptr<ByteStream>>(after->open(record)));
  EXPECT_EQ(wholeBytes(after->open(record)), photos_[0].plain);
  ASSERT_EQ(items.size(), photos_.size());
  EXPECT_EQ(items[0]->imageRepresentation(), photos_[0].plain);
}

TEST_P(AnEncryptedBackup, RefusesAWrongPasswordAndStaysLocked) {
  auto backup = BackupModel::create(path());
  ASSERT_TRUE(backup);
  (void)backup->imagePaths();
  // Differs from the password only in the case of its first letter.
  auto unlocked = backup->unlock(SecureBytes::fromText("Correct horse battery staple"));
  ASSERT_FALSE(unlocked);
  EXPECT_EQ(unlocked.error().kind, UnlockFailure::Kind::WrongPassword);
  EXPECT_FALSE(backup->unlocked());
  // A refused unlock leaves the load done before it in place, so no new load is asked for.
  EXPECT_TRUE(backup->contentReady());
}

TEST_P(AnEncryptedBackup, FailsOnlyThePhotoWhoseKeyWasTamperedWith) {
  // Has to be set before write, which puts the damaged key into the backup. The unlock still
  // succeeds, as the damage shows only when this photo is read.
  photos_[0].tamperedKey = true;
  write();
  auto backup = unlockedBackup();
  auto paths = backup->imagePaths();
  ASSERT_EQ(paths.size(), photos_.size());
  EXPECT_EQ(backup->imageDataForPath(paths[0]), std::nullopt);
  fixtures::TemporaryFolder destination;
  EXPECT_FALSE(backup->imageItems()[0]->extract(destination.path()));
  EXPECT_TRUE(std::filesystem::is_empty(destination.path()));
  EXPECT_EQ(backup->imageDataForPath(paths[1]), photos_[1].plain);
}

TEST_P(AnEncryptedBackup, SaysThatAPhotosKeyDoesNotUnwrapRatherThanThatTheBackupHoldsNoData) {
  photos_[0].tamperedKey = true;
  write();
  auto backup = unlockedBackup();
  fixtures::TemporaryFolder destination;
  auto exported = backup->imageItems()[0]->extract(destination.path());
  ASSERT_FALSE(exported);
  EXPECT_NE(exported.error().description.find("key"), std::string::npos) << exported.error().description;
  EXPECT_NE(exported.error().description.find("does not unwrap"), std::string::npos) << exported.error().description;
  // ENOENT would say that the photo's content file is missing, while here the file is present and
  // its key is at fault.
  EXPECT_NE(exported.error().error, ENOENT);
  EXPECT_TRUE(std::filesystem::is_empty(destination.path()));
}

TEST_P(AnEncryptedBackup, FailsAPhotoWhoseRecordKeepsNoKeyRatherThanPassItsEncryptedBytesOn) {
  photos_[1].keyMissing = true;
  write();
  auto backup = unlockedBackup();
  auto paths = backup->imagePaths();
  ASSERT_EQ(paths.size(), photos_.size());
  EXPECT_EQ(backup->imageDataForPath(paths[1]), std::nullopt);
  // Without a key the open gives nothing at all. Handing out the stored file would let encrypted
  // bytes pass for a photo.
  EXPECT_TRUE(std::holds_alternative<std::monostate>(backup->imageItems()[1]->open()));
  fixtures::TemporaryFolder destination;
  EXPECT_FALSE(backup->imageItems()[1]->extract(destination.path()));
  EXPECT_TRUE(std::filesystem::is_empty(destination.path()));
  EXPECT_EQ(backup->imageDataForPath(paths[0]), photos_[0].plain);
}

TEST_P(AnEncryptedBackup, FailsAPhotoWhoseFileIsCutShortOrGrownOrBadlyPadded) {
  auto backup = unlockedBackup();
  auto paths = backup->imagePaths();
  // Read once before the loop, since the loop overwrites this same file.
  Bytes encrypted = contents(contentFile(photos_[0].path));
  const Bytes key = EncryptedBackupWriter::fileKeyFor(photos_[0].path);

  // These are still whole blocks, but the one with the padding is gone.
  Bytes cut(encrypted.begin(), encrypted.end() - 16);
  // The length is no longer a multiple of 16.
  Bytes notBlocks(encrypted.begin(), encrypted.end() - 3);
  Bytes grown = encrypted;
  // The last block is repeated, so the length stays in whole blocks and is one block too long for
  // the catalogue's size.
  grown.insert(grown.end(), encrypted.end() - 16, encrypted.end());
  // The plain bytes with a last byte that is no padding, encrypted as they stand.
  Bytes plainPadded = photos_[0].plain;
  // Goes up to the next multiple of 16, and by a whole block from a size that is one already: 40
  // bytes become 48, and 48 become 64. The last byte is then set to 0, which no sound padding ends
  // in.
  plainPadded.resize((plainPadded.size() / 16 + 1) * 16, std::byte{0x07});
  plainPadded.back() = std::byte{0x00};
  Bytes badPadding = EncryptedBackupWriter::encrypt(key, plainPadded);
  // The writer has added a padding block of its own. Cutting it off leaves a file whose last block
  // ends in the bad byte.
  badPadding.resize(plainPadded.size());
  // One more plain byte than the catalogue says, properly padded.
  Bytes longer = photos_[0].plain;
  // The blocks are whole and the padding is sound here, so it takes the comparison with the
  // catalogue's size to refuse the file.
  longer.push_back(std::byte{0x01});
  Bytes sizeOff = EncryptedBackupWriter::encrypt(key, longer);

  for (const auto& [what, bytes] : std::vector<std::pair<std::string, Bytes>>{{"cut by a block", cut},
                                                                              {"not whole blocks", notBlocks},
                                                                              {"grown by a block", grown},
                                                                              {"bad padding", badPadding},
                                                                              {"size unlike the catalogue's", sizeOff},
                                                                              {"empty", Bytes{}}}) {
    // The model was unlocked once and is not loaded again, so each case is a file that changed
    // under a catalogue already read.
    rewrite(contentFile(photos_[0].path), bytes);
    EXPECT_EQ(backup->imageDataForPath(paths[0]), std::nullopt) << what;
    fixtures::TemporaryFolder destination;
    EXPECT_FALSE(backup->imageItems()[0]->extract(destination.path())) << what;
    EXPECT_TRUE(std::filesystem::is_empty(destination.path())) << what;
  }
  // A photo whose file was left alone still reads in full.
  EXPECT_EQ(backup->imageDataForPath(paths[2]), photos_[2].plain);
}

TEST_P(AnEncryptedBackup, LeavesNoFileInTheTemporaryFolder) {
  {
    // The model lives in this inner block so that the folder is checked twice, with the catalogue
    // loaded and after the model is gone.
    auto backup = unlockedBackup();
    EXPECT_EQ(backup->imagePaths().size(), photos_.size());
    EXPECT_TRUE(temporary_.empty());
  }
  EXPECT_TRUE(temporary_.empty());
}

TEST_P(AnEncryptedBackup, WritesNothingBesideTheBackup) {
  std::vector<std::filesystem::path> before;
  // The paths in the folder are compared, so a journal or similar file that a database library may
  // leave beside its database would show.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(path())) before.push_back(entry.path());
  auto backup = unlockedBackup();
  (void)backup->imagePaths();
  std::vector<std::filesystem::path> after;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(path())) after.push_back(entry.path());
  EXPECT_EQ(before, after);
}

INSTANTIATE_TEST_SUITE_P(
    EveryScheme, AnEncryptedBackup,
    ::testing::Values(Layout{"iOS14ManifestDb", KeybagScheme::Current, EncryptedLayout::ManifestDatabase},
                      Layout{"iOS8ManifestMbdb", KeybagScheme::Legacy, EncryptedLayout::ManifestMbdb},
                      Layout{"iOS4ManifestMbdx", KeybagScheme::Legacy, EncryptedLayout::ManifestMbdx}),
    [](const auto& param) { return std::string(param.param.name); });

class AnEncryptedManifestDatabase : public ::testing::Test {
 protected:
  void SetUp() override {
    // Four bytes serve as the photo, since the tests compare bytes and do not decode an image.
    fixtures::writeEncryptedCurrentBackup(path(), writer_, {{"Media/DCIM/100APPLE/IMG_0001.JPG", toBytes("jpeg")}});
  }
  std::filesystem::path path() const { return root_.path() / "backup"; }

  LogCapture log_;
  fixtures::TemporaryFolder root_;
  // After root_, so that the backup does not lie in it.
  fixtures::TemporaryRoot temporary_;
  EncryptedBackupWriter writer_{kPassword, KeybagScheme::Current};
};

TEST_F(AnEncryptedManifestDatabase, ThatDoesNotDecryptIsDamagedNotEncrypted) {
  // Cut by its last block: the padding that remains is not sound.
  auto file = path() / "Manifest.db";
  // Taking exactly 16 bytes keeps whole blocks and an unchanged first block, so checks on the size
  // and the header find nothing and the end gives the damage away.
  std::filesystem::resize_file(file, std::filesystem::file_size(file) - 16);
  auto backup = BackupModel::create(path());
  // The unlock succeeds although the catalogue is damaged; the damage comes out in the load that
  // imagePaths brings about.
  ASSERT_TRUE(backup->unlock(SecureBytes::fromText(kPassword)));
  EXPECT_TRUE(backup->imagePaths().empty());
  EXPECT_EQ(backup->loadOutcome().status, LoadStatus::CatalogueDamaged);
  EXPECT_NE(backup->loadOutcome().reason.find("does not decrypt"), std::string::npos) << backup->loadOutcome().reason;
  EXPECT_TRUE(temporary_.empty());
}

// The backup's Manifest.db is there and decrypts; what cannot be read is its decrypted copy, and
// the reason must say so rather than pass for the backup's file being missing or unreadable.
TEST_F(AnEncryptedManifestDatabase, WhoseDecryptedCopyIsNoDatabaseSaysItIsTheCopy) {
  // A database's header, so that the decryption goes on, and then no database.
  std::ofstream(path() / "Manifest.db", std::ios::binary | std::ios::trunc)
      << std::string("SQLite format 3\0", 16) << std::string(5000, 'x');
  // Encrypts the file in place, so the backup now holds a soundly encrypted catalogue that is junk
  // after its header.
  writer_.encryptManifestDatabase(path());
  auto backup = BackupModel::create(path());
  ASSERT_TRUE(backup->unlock(SecureBytes::fromText(kPassword)));
  EXPECT_TRUE(backup->imagePaths().empty());
  const LoadOutcome outcome = backup->loadOutcome();
  EXPECT_EQ(outcome.status, LoadStatus::CatalogueDamaged);
  // The file named is the backup's own, although the reason speaks of the copy.
  EXPECT_EQ(outcome.file, path() / "Manifest.db");
  EXPECT_EQ(outcome.reason.rfind("its decrypted copy cannot be read: ", 0), 0u) << outcome.reason;
  EXPECT_TRUE(temporary_.empty());
}

TEST_F(AnEncryptedManifestDatabase, WithATamperedManifestKeyIsADamagedKeybag) {
  fixtures::BackupFixture backup(path());
  Bytes key = writer_.manifestKey();
  // One flipped bit is enough to spoil the key. The keybag is written back unchanged and the
  // password is right, so the failure must not be reported as WrongPassword.
  key[10] ^= std::byte{0x01};
  PropertyList::Dictionary manifest{
      {"IsEncrypted", PropertyList(true)}, {"BackupKeyBag", writer_.keybag()}, {"ManifestKey", key}};
  backup.propertyListFile("Manifest.plist", PropertyList(manifest), PropertyListFormat::Binary);
  auto model = BackupModel::create(path());
  auto unlocked = model->unlock(SecureBytes::fromText(kPassword));
  ASSERT_FALSE(unlocked);
  EXPECT_EQ(unlocked.error().kind, UnlockFailure::Kind::DamagedKeybag);
  EXPECT_NE(unlocked.error().reason.find("ManifestKey"), std::string::npos);
}

TEST_F(AnEncryptedManifestDatabase, CanBeUnlockedBeforeItsFirstLoad) {
  auto backup = BackupModel::create(path());
  auto unlocked = backup->unlock(SecureBytes::fromText(kPassword));
  ASSERT_TRUE(unlocked);
  // Nothing was loaded yet, so there is nothing to repeat, and the first load can read the
  // decrypted catalogue straight away.
  EXPECT_FALSE(unlocked->mustLoadAgain);
  backup->prepareContent();
  backup->waitForLoad();
  ASSERT_EQ(backup->imageItems().size(), 1u);
  EXPECT_EQ(backup->imageItems()[0]->imageRepresentation(), toBytes("jpeg"));
}

// Each way an encrypted catalogue can be damaged that must be found before it costs memory, time
// or the temporary folder's disk: the file's size first, then the first block once decrypted.
struct CatalogueDamage {
  const char* name;
  // Changes the catalogue on the disk before a model is made. The writer is handed in for the case
  // that has to encrypt anew.
  std::function<void(const std::filesystem::path& catalogue, const EncryptedBackupWriter& writer)> damage;
  // A part of the expected message, by which each case shows that its own check refused the file.
  const char* reason;
  // The test framework finds this function by its name and prints the case's name, where it would
  // otherwise print the object's raw bytes.
  friend void PrintTo(const CatalogueDamage& damage, std::ostream* out) { *out << damage.name; }
};

class AnEncryptedManifestDatabaseDamagedSo : public AnEncryptedManifestDatabase,
                                             public ::testing::WithParamInterface<CatalogueDamage> {};

TEST_P(AnEncryptedManifestDatabaseDamagedSo, IsDamagedBeforeAnyOfItIsDecryptedToTheTemporaryFolder) {
  GetParam().damage(path() / "Manifest.db", writer_);
  auto backup = BackupModel::create(path());
  ASSERT_TRUE(backup->unlock(SecureBytes::fromText(kPassword)));
  EXPECT_TRUE(backup->imagePaths().empty());
  EXPECT_EQ(backup->loadOutcome().status, LoadStatus::CatalogueDamaged);
  EXPECT_NE(backup->loadOutcome().reason.find(GetParam().reason), std::string::npos) << backup->loadOutcome().reason;
  EXPECT_TRUE(temporary_.empty());
}

INSTANTIATE_TEST_SUITE_P(EachCheck, AnEncryptedManifestDatabaseDamagedSo,
                         ::testing::Values(
                             // Sparse: almost 4 GB long and a few kilobytes on the disk.
                             CatalogueDamage{"FarLargerThanACatalogue",
                                             [](const std::filesystem::path& catalogue, const EncryptedBackupWriter&) {
                                               // 3,900,000,000 is 16 times 243,750,000, so the
                                               // blocks are whole and the size alone is at fault.
                                               std::filesystem::resize_file(catalogue, 3'900'000'000);
                                             },
                                             "more than the"},
                             CatalogueDamage{"LargeAndNotWholeBlocks",
                                             [](const std::filesystem::path& catalogue, const EncryptedBackupWriter&) {
                                               // 900,000,000 divides by 16 and leaves these 5 bytes
                                               // over, so this case is refused for its blocks and
                                               // not for its size.
                                               std::filesystem::resize_file(catalogue, 900'000'005);
                                             },
                                             "not whole blocks of 16"},
                             // Soundly padded under the catalogue's key, and no database.
                             CatalogueDamage{
                                 "NoDatabaseOnceDecrypted",
                                 [](const std::filesystem::path& catalogue, const EncryptedBackupWriter& writer) {
                                   // 65,536 bytes of x are 4,096 whole blocks that decrypt without
                                   // error, but the first of them is not a database's header.
                                   std::ofstream(catalogue, std::ios::trunc) << std::string(64 * 1024, 'x');
                                   writer.encryptManifestDatabase(catalogue.parent_path());
                                 },
                                 "does not decrypt to an SQLite database"}),
                         [](const auto& param) { return std::string(param.param.name); });

// Where TMPDIR offers no safe place, the decrypted catalogue goes to the next that does.
class AnEncryptedManifestDatabaseWithAnUnsafeTmpdir : public AnEncryptedManifestDatabase {
 protected:
  // Reads the catalogue through an unlock, with TMPDIR at `tmpdir` and the runtime folder a safe
  // folder of the user's own; answers whether the photo was listed.
  bool listedWith(const std::filesystem::path& tmpdir) {
    ::setenv("TMPDIR", tmpdir.c_str(), 1);
    // Gives the search a good second choice, so that passing over tmpdir still ends in a listed
    // photo rather than a failed load.
    fixtures::ScopedVariable runtime("XDG_RUNTIME_DIR", runtime_.path().string());
    auto backup = BackupModel::create(path());
    auto unlocked = backup->unlock(SecureBytes::fromText(kPassword));
    EXPECT_TRUE(unlocked) << unlocked.error().reason;
    return backup->imagePaths().size() == 1 && backup->loadOutcome().status == LoadStatus::Complete;
  }

  fixtures::TemporaryFolder runtime_;
};

// Another user could rename what is made there and put a catalogue of their own in its place.
TEST_F(AnEncryptedManifestDatabaseWithAnUnsafeTmpdir, IsNeverDecryptedWhereOthersMayWriteWithoutTheStickyBit) {
  const auto open = root_.path() / "open";
  // The mode is set separately below because the process's umask can take write bits from a folder
  // that create_directory makes.
  std::filesystem::create_directory(open);
  ::chmod(open.c_str(), 0777);
  // Non-blocking, so that the read at the end returns an error at once when nothing happened,
  // where it would otherwise wait for an event.
  int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  // The watch starts before the unlock, so a named file that is made and removed again is noticed
  // too; a listing afterwards would miss it.
  ASSERT_GE(::inotify_add_watch(watch, open.c_str(), IN_CREATE | IN_MOVED_TO), 0);
  EXPECT_TRUE(listedWith(open));
  char events[4096];
  // A negative result means that no event was queued, which is the outcome wanted.
  EXPECT_LT(::read(watch, events, sizeof events), 0) << "something was made in the open folder";
  ::close(watch);
}

// The backup is never written: neither its files nor its folders' times may change.
TEST_F(AnEncryptedManifestDatabaseWithAnUnsafeTmpdir, IsNeverDecryptedInsideTheBackup) {
  std::filesystem::path inside;
  // Picks one of the folders inside the backup, whichever the iteration gives last.
  for (const auto& entry : std::filesystem::directory_iterator(path())) {
    if (entry.is_directory()) inside = entry.path();
  }
  ASSERT_FALSE(inside.empty());
  const auto before = fixtures::snapshot(path());
  // A folder within the backup and the backup folder itself are both tried as TMPDIR. The photo
  // must be listed each time, so passing over the folder may not cost the user the catalogue.
  EXPECT_TRUE(listedWith(inside));
  EXPECT_TRUE(listedWith(path()));
  EXPECT_EQ(fixtures::snapshot(path()), before);
}

TEST(AnUnencryptedBackup, HasNothingToUnlock) {
  LogCapture log;
  fixtures::TemporaryFolder root;
  fixtures::BackupFixture backup(root.path() / "backup");
  backup.info(fixtures::infoPlist("iPhone", "8.1"));
  // The flag in Manifest.plist is false, so the unlock is refused with a kind of its own and the
  // password is not called wrong.
  fixtures::writeManifestPlist(backup, PropertyList(false));
  auto model = BackupModel::create(backup.path());
  auto unlocked = model->unlock(SecureBytes::fromText(kPassword));
  ASSERT_FALSE(unlocked);
  EXPECT_EQ(unlocked.error().kind, UnlockFailure::Kind::NotEncrypted);
}

}  // namespace
}  // namespace fotolode
