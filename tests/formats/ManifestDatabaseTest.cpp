#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "BackupFixture.h"
#include "ManifestDatabaseWriter.h"
#include "TemporaryFolder.h"
#include "formats/ManifestDatabase.h"
#include "platform/PropertyListWriter.h"

namespace fotolode {
namespace {

using fixtures::DatabaseRow;
using fixtures::TemporaryFolder;

DatabaseRow row(std::string path, int flags = 1, std::string domain = "CameraRollDomain") {
  DatabaseRow r;
  r.relativePath = std::move(path);
  r.flags = flags;
  r.domain = std::move(domain);
  r.size = 1000;
  return r;
}

std::vector<std::string> paths(const std::vector<ManifestDatabaseRow>& rows) {
  std::vector<std::string> result;
  for (const auto& r : rows) result.push_back(r.relativePath);
  return result;
}

std::set<std::string> namesIn(const std::filesystem::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

TEST(AManifestDatabase, ListsTheRegularFilesOfADomainUnderAPrefixInCatalogueOrder) {
  TemporaryFolder backup;
  DatabaseRow badID = row("Media/DCIM/100APPLE/IMG_0009.JPG");
  badID.fileID = "../../../../etc/passwd";
  DatabaseRow badBlob = row("Media/DCIM/100APPLE/IMG_0010.JPG");
  badBlob.rawBlob = toBytes("not an archive");
  DatabaseRow dated = row("Media/DCIM/100APPLE/IMG_0002.HEIC");
  dated.lastModified = fixtures::utcDate(2021, 1, 17, 20, 4, 9);
  dated.size = 2521942;
  fixtures::writeManifestDatabase(
      backup.path(), {row("Media/DCIM/100APPLE/IMG_0003.PNG"), dated, row("Media/DCIM/100APPLE", 2),
                      row("Media/PhotoData/Thumbnails/V2/DCIM/100APPLE/IMG_0003.PNG", 2),
                      row("Media/PhotoData/Thumbnails/V2/DCIM/100APPLE/IMG_0003.PNG/5003.JPG"),
                      row("media/dcim/100APPLE/lower.JPG"), row("Media/DCIM/100APPLE/IMG_0001.JPG", 1, "MediaDomain"),
                      row("Media/DCIM/100APPLE/link.JPG", 4), badID, badBlob, row("Media/DCIM/101APPLE/IMG_0100.JPG")});

  auto database = ManifestDatabase::open(backup.path() / "Manifest.db");
  ASSERT_TRUE(database);
  auto rows = database->regularFiles("CameraRollDomain", "Media/DCIM/");
  ASSERT_TRUE(rows);
  EXPECT_EQ(paths(*rows),
            (std::vector<std::string>{"Media/DCIM/100APPLE/IMG_0003.PNG", "Media/DCIM/100APPLE/IMG_0002.HEIC",
                                      "Media/DCIM/101APPLE/IMG_0100.JPG"}));
  const ManifestDatabaseRow& heic = (*rows)[1];
  EXPECT_EQ(heic.file.size, 2521942u);
  EXPECT_EQ(heic.file.lastModified, dated.lastModified);
  EXPECT_EQ(heic.fileID, fixtures::contentDigest("CameraRollDomain", "Media/DCIM/100APPLE/IMG_0002.HEIC"));
  EXPECT_EQ(heic.contentLocation(), heic.fileID.substr(0, 2) + "/" + heic.fileID);
  EXPECT_EQ(heic.file.relativePath, "Media/DCIM/100APPLE/IMG_0002.HEIC");
}

// Rows written in an order far from their paths' (long cycles of the permutation back into it,
// rows of other folders and kinds between them) come back in the order they were written.
TEST(AManifestDatabase, GivesManyRowsInTheOrderTheCatalogueKeepsThemWhateverTheirPaths) {
  TemporaryFolder backup;
  std::vector<DatabaseRow> table;
  std::vector<std::string> expected;
  constexpr int kRows = 97;
  for (int i = 0; i < kRows; ++i) {
    // 37 and 97 share no factor: every number below 97 is met once, far from its neighbours.
    const std::string path = "Media/DCIM/100APPLE/IMG_" + std::to_string(1000 + (i * 37) % kRows) + ".JPG";
    table.push_back(row(path));
    expected.push_back(path);
    if (i % 10 == 0) table.push_back(row("Media/PhotoData/" + std::to_string(i) + ".JPG"));
    if (i % 13 == 0) table.push_back(row("Media/DCIM/10" + std::to_string(i) + "APPLE", 2));
  }
  fixtures::writeManifestDatabase(backup.path(), table);

  auto database = ManifestDatabase::open(backup.path() / "Manifest.db");
  ASSERT_TRUE(database);
  auto rows = database->regularFiles("CameraRollDomain", "Media/DCIM/");
  ASSERT_TRUE(rows);
  EXPECT_EQ(paths(*rows), expected);
  for (const ManifestDatabaseRow& found : *rows) {
    EXPECT_EQ(found.fileID, fixtures::contentDigest("CameraRollDomain", found.relativePath));
    EXPECT_EQ(found.file.relativePath, found.relativePath);
  }
}

// The rows handed over one by one are the listed rows, each with the rowid that puts it in its
// place, and the count read from the path index alone leaves room for all of them.
TEST(AManifestDatabase, HandsOverTheRowsItListsWithTheirPlacesInTheCatalogue) {
  TemporaryFolder backup;
  DatabaseRow keyed = row("Media/DCIM/100APPLE/IMG_0001.JPG");
  keyed.encryptionKey = true;
  DatabaseRow badBlob = row("Media/DCIM/100APPLE/IMG_0010.JPG");
  badBlob.rawBlob = toBytes("not an archive");
  fixtures::writeManifestDatabase(
      backup.path(), {row("Media/DCIM/100APPLE/IMG_0003.PNG"), row("Media/DCIM/100APPLE", 2), keyed, badBlob,
                      row("Media/DCIM/100APPLE/IMG_0004.JPG", 1, "MediaDomain"),
                      row("Media/DCIM/100APPLE/IMG_0002.JPG"), row("Media/PhotoData/Photos.sqlite")});

  auto database = ManifestDatabase::open(backup.path() / "Manifest.db");
  ASSERT_TRUE(database);
  auto rows = database->regularFiles("CameraRollDomain", "Media/DCIM/");
  ASSERT_TRUE(rows);
  std::vector<std::pair<std::int64_t, std::string>> handed;
  std::vector<bool> keys;
  auto visited =
      database->forEachRegularFile("CameraRollDomain", "Media/DCIM/", [&](const ManifestDatabaseEntry& entry) {
        handed.emplace_back(entry.rowid, std::string(entry.relativePath));
        EXPECT_EQ(entry.fileID, fixtures::contentDigest("CameraRollDomain", std::string(entry.relativePath)));
        EXPECT_EQ(entry.contentLocation(), std::string(entry.fileID.substr(0, 2)) + "/" + std::string(entry.fileID));
        EXPECT_EQ(entry.file.relativePath, entry.relativePath);
        keys.push_back(!entry.file.encryptionKey.empty());
      });
  ASSERT_TRUE(visited);
  EXPECT_EQ(*visited, rows->size());
  std::sort(handed.begin(), handed.end());
  std::vector<std::string> inOrder;
  for (const auto& one : handed) inOrder.push_back(one.second);
  EXPECT_EQ(inOrder, paths(*rows));
  EXPECT_EQ(std::count(keys.begin(), keys.end(), true), 1);
  for (const ManifestDatabaseRow& found : *rows) {
    EXPECT_EQ(found.domain, "CameraRollDomain");
    EXPECT_EQ(found.file.hasEncryptionKey, found.relativePath == keyed.relativePath);
  }

  auto atMost = database->rowsUnderAtMost("Media/DCIM/");
  ASSERT_TRUE(atMost);
  EXPECT_GE(*atMost, rows->size());
  EXPECT_EQ(database->rowsUnderAtMost("Media/Nothing/"), 0u);
}

TEST(AManifestDatabase, InWriteAheadLogModeInAReadOnlyFolderOpensWithoutWritingBesideIt) {
  TemporaryFolder root;
  std::filesystem::path backup = root.path() / "odd name ?#%&=";
  fixtures::writeManifestDatabase(backup, {row("Media/DCIM/100APPLE/IMG_0001.JPG")}, true);
  auto before = namesIn(backup);
  std::filesystem::permissions(backup, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);

  auto database = ManifestDatabase::open(backup / "Manifest.db");
  ASSERT_TRUE(database);
  auto rows = database->regularFiles("CameraRollDomain", "Media/DCIM/");
  ASSERT_TRUE(rows);
  EXPECT_EQ(rows->size(), 1u);
  fixtures::makeWritable(backup);
  EXPECT_EQ(namesIn(backup), before);
}

struct BrokenDatabaseCase {
  const char* name;
  void (*make)(const std::filesystem::path& backup);
  ManifestDatabaseError expected;
};

void PrintTo(const BrokenDatabaseCase& c, std::ostream* out) {
  *out << c.name;
}

class ABrokenManifestDatabase : public ::testing::TestWithParam<BrokenDatabaseCase> {};

TEST_P(ABrokenManifestDatabase, GivesNoRowsAndItsReason) {
  TemporaryFolder backup;
  GetParam().make(backup.path());
  auto database = ManifestDatabase::open(backup.path() / "Manifest.db");
  if (database) {
    auto rows = database->regularFiles("CameraRollDomain", "Media/DCIM/");
    ASSERT_FALSE(rows);
    EXPECT_EQ(rows.error().kind, GetParam().expected);
    EXPECT_FALSE(rows.error().reason.empty());
    return;
  }
  EXPECT_EQ(database.error().kind, GetParam().expected);
  EXPECT_FALSE(database.error().reason.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ABrokenManifestDatabase,
    ::testing::Values(
        BrokenDatabaseCase{"Missing", [](const std::filesystem::path&) {}, ManifestDatabaseError::Missing},
        BrokenDatabaseCase{"EncryptedBytes",
                           [](const std::filesystem::path& b) {
                             fixtures::BackupFixture(b).file("Manifest.db", ByteView(Bytes(8192, std::byte{0xA7})));
                           },
                           ManifestDatabaseError::NotADatabase},
        BrokenDatabaseCase{"AFolder",
                           [](const std::filesystem::path& b) { std::filesystem::create_directory(b / "Manifest.db"); },
                           ManifestDatabaseError::Unreadable},
        BrokenDatabaseCase{"HeaderThenGarbage",
                           [](const std::filesystem::path& b) {
                             std::string bytes("SQLite format 3\0", 16);
                             bytes += std::string(4000, 'x');
                             fixtures::BackupFixture(b).file("Manifest.db", bytes);
                           },
                           ManifestDatabaseError::NotADatabase},
        BrokenDatabaseCase{"Truncated",
                           [](const std::filesystem::path& b) {
                             std::vector<DatabaseRow> rows;
                             for (int i = 0; i < 400; ++i)
                               rows.push_back(row("Media/DCIM/100APPLE/IMG_" + std::to_string(i) + ".JPG"));
                             fixtures::writeManifestDatabase(b, rows);
                             std::filesystem::resize_file(b / "Manifest.db", 3 * 4096);
                           },
                           ManifestDatabaseError::NotADatabase},
        BrokenDatabaseCase{"WithoutAFilesTable",
                           [](const std::filesystem::path& b) {
                             fixtures::writeSqliteDatabase(b / "Manifest.db", "CREATE TABLE Other (x);");
                           },
                           ManifestDatabaseError::NotADatabase}));

TEST(ARealManifestDatabase, ListsItsFiftyCameraRollOriginalsWithoutWritingBesideIt) {
  const std::filesystem::path backup =
      std::filesystem::path(FOTOLODE_REALDATA_DIR) / "mvt-project_mvt/tests/artifacts/ios_backup";
  if (!std::filesystem::exists(backup / "Manifest.db")) GTEST_SKIP() << "no real sample backup at " << backup;
  auto before = namesIn(backup);
  auto database = ManifestDatabase::open(backup / "Manifest.db");
  ASSERT_TRUE(database);
  auto rows = database->regularFiles("CameraRollDomain", "Media/DCIM/");
  ASSERT_TRUE(rows);
  EXPECT_EQ(rows->size(), 50u);
  for (const auto& r : *rows) EXPECT_EQ(r.fileID, fixtures::contentDigest(r.domain, r.relativePath));
  EXPECT_EQ(namesIn(backup), before);
}

struct ArchiveCase {
  const char* name;
  PropertyList archive;
};

void PrintTo(const ArchiveCase& c, std::ostream* out) {
  *out << c.name;
}

class ADamagedFileArchive : public ::testing::TestWithParam<ArchiveCase> {};

TEST_P(ADamagedFileArchive, DecodesToNothing) {
  Bytes bytes = PropertyListWriter::encode(GetParam().archive, PropertyListFormat::Binary);
  EXPECT_FALSE(BackedUpFileRecord::decode(bytes));
  EXPECT_FALSE(BackedUpFileRecord::decodeView(bytes));
}

PropertyList archiveWithRoot(PropertyList root, PropertyList::Array objects) {
  PropertyList::Dictionary archive;
  archive["$top"] = PropertyList(PropertyList::Dictionary{{"root", std::move(root)}});
  archive["$objects"] = std::move(objects);
  return PropertyList(std::move(archive));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ADamagedFileArchive,
    ::testing::Values(ArchiveCase{"NoObjects", PropertyList(PropertyList::Dictionary{})},
                      ArchiveCase{"RootBeyondObjects", archiveWithRoot(PropertyList::Uid{9}, {PropertyList("$null")})},
                      ArchiveCase{"RootNotADictionary", archiveWithRoot(PropertyList::Uid{0}, {PropertyList("$null")})},
                      ArchiveCase{"ObjectsNotAnArray", PropertyList(PropertyList::Dictionary{
                                                           {"$objects", PropertyList("x")},
                                                           {"$top", PropertyList(PropertyList::Dictionary{})}})}));

TEST(AFileArchive, ReadsTheFieldsOfARealCatalogueRow) {
  DatabaseRow r = row("Media/DCIM/100APPLE/IMG_0034.PNG");
  r.size = 1407796;
  r.lastModified = fixtures::utcDate(2021, 3, 30, 14, 40);
  r.encryptionKey = true;
  auto record = BackedUpFileRecord::decode(fixtures::keyedArchiveOfFile(r));
  ASSERT_TRUE(record);
  EXPECT_EQ(record->size, 1407796u);
  EXPECT_EQ(record->lastModified, r.lastModified);
  EXPECT_EQ(record->mode, 0100644u);
  EXPECT_EQ(record->relativePath, "Media/DCIM/100APPLE/IMG_0034.PNG");
  EXPECT_TRUE(record->hasEncryptionKey);
}

// The view a load reads rows through says what the decoded record says, viewing the archive.
TEST(AFileArchive, IsViewedWithTheFieldsItDecodesTo) {
  DatabaseRow r = row("Media/DCIM/100APPLE/IMG_0034.PNG");
  r.size = 1407796;
  r.lastModified = fixtures::utcDate(2021, 3, 30, 14, 40);
  r.storedKey = toBytes("\x03\0\0\0wrapped key of forty bytes, as stored....");
  const Bytes archive = fixtures::keyedArchiveOfFile(r);
  auto record = BackedUpFileRecord::decode(archive);
  auto view = BackedUpFileRecord::decodeView(archive);
  ASSERT_TRUE(record && view);
  EXPECT_EQ(view->size, record->size);
  EXPECT_EQ(view->lastModified, record->lastModified);
  EXPECT_EQ(view->birth, record->birth);
  EXPECT_EQ(view->mode, record->mode);
  EXPECT_EQ(view->protectionClass, record->protectionClass);
  EXPECT_EQ(view->relativePath, record->relativePath);
  EXPECT_TRUE(view->hasEncryptionKey);
  EXPECT_EQ(Bytes(view->encryptionKey.begin(), view->encryptionKey.end()), record->encryptionKey);
  EXPECT_EQ(record->encryptionKey, *r.storedKey);
  // Inside the archive's own bytes, not a copy of them.
  EXPECT_GE(view->encryptionKey.data(), archive.data());
  EXPECT_LE(view->encryptionKey.data() + view->encryptionKey.size(), archive.data() + archive.size());
}

}  // namespace
}  // namespace fotolode
