#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <set>

#include <fcntl.h>
#include <unistd.h>

#include "BackupFixture.h"
#include "ManifestDatabaseWriter.h"
#include "TemporaryFolder.h"
#include "formats/ManifestDatabase.h"
#include "platform/PropertyListWriter.h"

namespace fotolode {
namespace {

using fixtures::DatabaseRow;
using fixtures::TemporaryFolder;

// The defaults describe a row that the listing should return: flags 1 is a regular file. The tests
// below pass 2 for a directory and 4 for a link.
DatabaseRow row(std::string path, int flags = 1, std::string domain = "CameraRollDomain") {
  DatabaseRow r;
  r.relativePath = std::move(path);
  r.flags = flags;
  r.domain = std::move(domain);
  r.size = 1000;
  return r;
}

// Keeps the order of the rows, so comparing the result checks the order as well.
std::vector<std::string> paths(const std::vector<ManifestDatabaseRow>& rows) {
  std::vector<std::string> result;
  for (const auto& r : rows) result.push_back(r.relativePath);
  return result;
}

// A set, because directory_iterator visits entries in no specified order.
std::set<std::string> namesIn(const std::filesystem::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

TEST(AManifestDatabase, ListsTheRegularFilesOfADomainUnderAPrefixInCatalogueOrder) {
  TemporaryFolder backup;
  DatabaseRow badID = row("Media/DCIM/100APPLE/IMG_0009.JPG");
  // contentLocation() builds a path from the fileID, so a row whose ID is not a digest must be
  // dropped, or it could point outside the backup.
  badID.fileID = "../../../../etc/passwd";
  DatabaseRow badBlob = row("Media/DCIM/100APPLE/IMG_0010.JPG");
  // A blob that cannot be decoded costs its own row only; the rest are still listed.
  badBlob.rawBlob = toBytes("not an archive");
  DatabaseRow dated = row("Media/DCIM/100APPLE/IMG_0002.HEIC");
  dated.lastModified = fixtures::utcDate(2021, 1, 17, 20, 4, 9);
  dated.size = 2521942;
  // Three of the eleven rows qualify. The others fall out by flags 2 or 4, a path outside the
  // prefix, the wrong domain, a bad ID or a bad blob. The lower-case path must fall out too, which
  // SQLite's LIKE would let through, as it ignores ASCII case by default. IMG_0003 was written
  // before IMG_0002 and stays ahead of it, so the order is not by name.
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
  // The content lies in a subfolder named after the first two characters of the ID: an ID starting
  // with "3f" is found under "3f/".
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
  // Characters such as ?, # and % have a meaning in SQLite URI file names, so this path opens only
  // if they are passed on correctly.
  std::filesystem::path backup = root.path() / "odd name ?#%&=";
  // The last argument asks for write-ahead log mode, in which SQLite would normally create -wal
  // and -shm files next to the database.
  fixtures::writeManifestDatabase(backup, {row("Media/DCIM/100APPLE/IMG_0001.JPG")}, true);
  auto before = namesIn(backup);
  // The execute bit stays on because files inside the folder cannot be reached without it.
  std::filesystem::permissions(backup, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);

  auto database = ManifestDatabase::open(backup / "Manifest.db");
  ASSERT_TRUE(database);
  auto rows = database->regularFiles("CameraRollDomain", "Media/DCIM/");
  ASSERT_TRUE(rows);
  EXPECT_EQ(rows->size(), 1u);
  // Write permission has to come back before the temporary folder is removed, since deleting an
  // entry needs it on the folder.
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
  // SQLite reads little of a file when opening it, so some faults show up only in the first query.
  // Either step may report the error, but kind and reason are held to the same standard.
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
                             // The explicit length keeps the NUL that ends the 16-byte signature.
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
                             // Keeps the first 12288 bytes, so the file starts as a proper
                             // database and its later pages are gone. The 400 rows make sure there
                             // is something to cut.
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
  // The sample is optional: without it the test is skipped, not failed.
  if (!std::filesystem::exists(backup / "Manifest.db")) GTEST_SKIP() << "no real sample backup at " << backup;
  auto before = namesIn(backup);
  auto database = ManifestDatabase::open(backup / "Manifest.db");
  ASSERT_TRUE(database);
  auto rows = database->regularFiles("CameraRollDomain", "Media/DCIM/");
  ASSERT_TRUE(rows);
  EXPECT_EQ(rows->size(), 50u);
  // Confirms on real data that a file ID is the digest of domain and path, the rule the fixtures
  // use for the rows they write.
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

// Builds the outline of a keyed archive, in which the root under "$top" is a Uid that serves as an
// index into "$objects".
PropertyList archiveWithRoot(PropertyList root, PropertyList::Array objects) {
  PropertyList::Dictionary archive;
  archive["$top"] = PropertyList(PropertyList::Dictionary{{"root", std::move(root)}});
  archive["$objects"] = std::move(objects);
  return PropertyList(std::move(archive));
}

// Uid 9 points past an array of one object, so the index must be checked before use. Uid 0 is a
// valid index, but it leads to the string "$null" where a dictionary is needed.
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
  // The decoded record tells only whether a key is present.
  r.encryptionKey = true;
  auto record = BackedUpFileRecord::decode(fixtures::keyedArchiveOfFile(r));
  ASSERT_TRUE(record);
  EXPECT_EQ(record->size, 1407796u);
  EXPECT_EQ(record->lastModified, r.lastModified);
  // Octal: a regular file that its owner can read and write and others can only read. The test
  // does not set it, so it comes from the fixture.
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

// Catalogues read in ranges of the path index at once, each against the same catalogue read whole:
// the ranges' edges fall on rows that share their path with others, on the first and last rows,
// or beyond the rows there are.
struct RangesCase {
  const char* name;
  std::vector<DatabaseRow> rows;
  std::size_t ranges;
  // Added to the index's true count of rows under the prefix, as a count that is off would be.
  long countOff = 0;
};

class AManifestDatabaseReadInRanges : public ::testing::TestWithParam<RangesCase> {};

DatabaseRow rowWithID(std::string path, int number, std::string domain = "CameraRollDomain") {
  DatabaseRow r = row(std::move(path), 1, std::move(domain));
  std::string id = std::to_string(number);
  r.fileID = std::string(40 - id.size(), 'a') + id;
  return r;
}

// The same path again and again, in several domains and as folders, so that every evenly spaced
// row of the index lies inside a run of rows of one path.
std::vector<DatabaseRow> runsOfOnePath() {
  std::vector<DatabaseRow> rows;
  int number = 0;
  for (int run = 0; run < 5; ++run) {
    const std::string path = "Media/DCIM/100APPLE/IMG_000" + std::to_string(run) + ".JPG";
    for (int copy = 0; copy < 5; ++copy) {
      rows.push_back(rowWithID(path, ++number, copy % 2 ? "CameraRollDomain" : "MediaDomain"));
    }
    rows.push_back(row("Media/DCIM/10" + std::to_string(run) + "APPLE", 2));
  }
  return rows;
}

std::vector<DatabaseRow> onePathOnly() {
  std::vector<DatabaseRow> rows;
  for (int number = 0; number < 11; ++number) rows.push_back(rowWithID("Media/DCIM/100APPLE/IMG_0001.JPG", number));
  return rows;
}

std::vector<DatabaseRow> plainPhotos(int count) {
  std::vector<DatabaseRow> rows;
  for (int i = count; i > 0; --i) {
    rows.push_back(row("Media/DCIM/" + std::to_string(100 + i % 3) + "APPLE/IMG_" + std::to_string(i) + ".HEIC"));
    if (i % 4 == 0) rows.push_back(row("Library/Caches/" + std::to_string(i), 1, "AppDomain-x"));
  }
  // Paths just beside the prefix's range, and paths that only look like those in it.
  rows.push_back(row("Media/DCIM"));
  rows.push_back(row("Media/DCIM0/IMG_1.JPG"));
  rows.push_back(row("media/dcim/100APPLE/IMG_1.JPG"));
  rows.push_back(row("Media/DCIM/"));
  rows.push_back(row("Media/DCIM/100APPLE/IMG_1.HEIC ", 1, "CameraRollDomain"));
  DatabaseRow badBlob = row("Media/DCIM/100APPLE/IMG_bad.JPG");
  badBlob.rawBlob = toBytes("not an archive");
  rows.push_back(badBlob);
  return rows;
}

TEST_P(AManifestDatabaseReadInRanges, VisitsEachRowOnceAsTheWholeReadDoes) {
  TemporaryFolder backup;
  fixtures::writeManifestDatabase(backup.path(), GetParam().rows);
  auto database = ManifestDatabase::open(backup.path() / "Manifest.db");
  ASSERT_TRUE(database);
  std::vector<std::pair<std::int64_t, std::string>> whole;
  auto wholeCount = database->forEachRegularFile(
      "CameraRollDomain", "Media/DCIM/",
      [&](const ManifestDatabaseEntry& entry) { whole.emplace_back(entry.rowid, std::string(entry.relativePath)); });
  ASSERT_TRUE(wholeCount);
  auto counted = database->rowsUnderAtMost("Media/DCIM/");
  ASSERT_TRUE(counted);
  const auto rows = static_cast<std::size_t>(static_cast<long>(*counted) + GetParam().countOff);

  std::vector<std::size_t> atMost;
  std::mutex guard;
  std::vector<std::vector<std::pair<std::int64_t, std::string>>> byRange(ManifestDatabase::kMostRanges);
  auto count = database->forEachRegularFileInRanges(
      "CameraRollDomain", "Media/DCIM/", rows, GetParam().ranges,
      [&](const std::vector<std::size_t>& plan) { atMost = plan; },
      [&](std::size_t range, const ManifestDatabaseEntry& entry) {
        std::lock_guard lock(guard);
        ASSERT_LT(range, byRange.size());
        byRange[range].emplace_back(entry.rowid, std::string(entry.relativePath));
      });
  ASSERT_TRUE(count);
  EXPECT_EQ(*count, *wholeCount);
  ASSERT_FALSE(atMost.empty());
  // As many ranges as asked, within the most allowed and the rows counted.
  EXPECT_EQ(atMost.size(),
            std::clamp<std::size_t>(std::min(GetParam().ranges, rows), 1, ManifestDatabase::kMostRanges));

  // The ranges one after another give the whole read's rows in its order, none twice.
  std::vector<std::pair<std::int64_t, std::string>> joined;
  for (std::size_t range = 0; range < byRange.size(); ++range) {
    if (range >= atMost.size()) {
      EXPECT_TRUE(byRange[range].empty());
    }
    // Where the count is true, no range hands over more than it was said to.
    if (GetParam().countOff == 0 && range < atMost.size()) {
      EXPECT_LE(byRange[range].size(), atMost[range]);
    }
    joined.insert(joined.end(), byRange[range].begin(), byRange[range].end());
  }
  EXPECT_EQ(joined, whole);

  // A catalogue held by descriptor alone, as a decrypted copy is, opens its ranges' connections
  // through that descriptor.
  const int descriptor = ::open((backup.path() / "Manifest.db").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(descriptor, 0);
  {
    auto held = ManifestDatabase::openDescriptor(descriptor);
    ASSERT_TRUE(held);
    std::vector<std::vector<std::pair<std::int64_t, std::string>>> heldByRange(ManifestDatabase::kMostRanges);
    auto heldCount = held->forEachRegularFileInRanges(
        "CameraRollDomain", "Media/DCIM/", rows, GetParam().ranges, [](const std::vector<std::size_t>&) {},
        [&](std::size_t range, const ManifestDatabaseEntry& entry) {
          std::lock_guard lock(guard);
          heldByRange[range].emplace_back(entry.rowid, std::string(entry.relativePath));
        });
    ASSERT_TRUE(heldCount);
    std::vector<std::pair<std::int64_t, std::string>> heldJoined;
    for (const auto& range : heldByRange) heldJoined.insert(heldJoined.end(), range.begin(), range.end());
    EXPECT_EQ(heldJoined, whole);
  }
  ::close(descriptor);
}

INSTANTIATE_TEST_SUITE_P(Catalogues, AManifestDatabaseReadInRanges,
                         ::testing::Values(RangesCase{"RunsOfOnePathAtEveryEdge", runsOfOnePath(), 4},
                                           RangesCase{"RunsOfOnePathInThreeRanges", runsOfOnePath(), 3},
                                           RangesCase{"OnePathOnly", onePathOnly(), 4},
                                           RangesCase{"MoreRangesThanRows", plainPhotos(2), 4},
                                           RangesCase{"ManyPhotosInFourRanges", plainPhotos(203), 4},
                                           RangesCase{"ManyPhotosInOneRange", plainPhotos(203), 1},
                                           RangesCase{"NoRangeAsked", plainPhotos(20), 0},
                                           RangesCase{"MoreRangesThanAllowed", plainPhotos(40), 9},
                                           RangesCase{"ACountTooLow", plainPhotos(60), 4, -50},
                                           RangesCase{"ACountTooHigh", plainPhotos(60), 4, 1000},
                                           RangesCase{"NoRowsAtAll", {}, 4}),
                         [](const auto& p) { return std::string(p.param.name); });

// A failure in any range is the read's, with the reason the whole read gives.
TEST(AManifestDatabase, ReadInRangesFailsAsTheWholeReadDoes) {
  TemporaryFolder backup;
  std::vector<DatabaseRow> rows;
  std::vector<DatabaseRow> missing;
  for (int i = 0; i < 40; ++i) {
    (i % 7 == 3 ? missing : rows).push_back(row("Media/DCIM/100APPLE/IMG_" + std::to_string(1000 + i) + ".JPG"));
  }
  fixtures::writeManifestDatabaseWithDanglingPathIndex(backup.path(), rows, missing);
  auto database = ManifestDatabase::open(backup.path() / "Manifest.db");
  ASSERT_TRUE(database);
  auto whole = database->forEachRegularFile("CameraRollDomain", "Media/DCIM/", [](const ManifestDatabaseEntry&) {});
  ASSERT_FALSE(whole);
  const std::size_t counted = database->rowsUnderAtMost("Media/DCIM/").value_or(0);
  for (std::size_t ranges : {1u, 2u, 4u}) {
    auto read = database->forEachRegularFileInRanges(
        "CameraRollDomain", "Media/DCIM/", counted, ranges, [](const std::vector<std::size_t>&) {},
        [](std::size_t, const ManifestDatabaseEntry&) {});
    ASSERT_FALSE(read) << ranges;
    EXPECT_EQ(read.error().kind, whole.error().kind) << ranges;
    EXPECT_EQ(read.error().reason, whole.error().reason) << ranges;
  }
}

TEST(AManifestDatabase, ReadInRangesWithoutItsTableSaysWhatTheWholeReadSays) {
  TemporaryFolder backup;
  fixtures::writeSqliteDatabase(backup.path() / "Manifest.db", "CREATE TABLE Other (x);");
  auto database = ManifestDatabase::open(backup.path() / "Manifest.db");
  ASSERT_TRUE(database);
  auto whole = database->forEachRegularFile("CameraRollDomain", "Media/DCIM/", [](const ManifestDatabaseEntry&) {});
  auto read = database->forEachRegularFileInRanges(
      "CameraRollDomain", "Media/DCIM/", 100, 4, [](const std::vector<std::size_t>&) {},
      [](std::size_t, const ManifestDatabaseEntry&) {});
  ASSERT_FALSE(whole);
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error().kind, whole.error().kind);
  EXPECT_EQ(read.error().reason, whole.error().reason);
}

namespace {

struct PathIndexCase {
  const char* name;
  const char* indexes;
  bool usable;
};

class ACataloguesPathIndex : public ::testing::TestWithParam<PathIndexCase> {};

}  // namespace

// Without an index its reads can use, every count and every range's start would be a scan of the
// whole table: such a catalogue is read in one go, and still gives all its rows.
TEST_P(ACataloguesPathIndex, IsUsedForRangesOnlyWhereTheReadsCanUseIt) {
  TemporaryFolder root;
  const std::filesystem::path file = root.path() / "Manifest.db";
  std::string inserts;
  for (const char* path : {"Media/DCIM/100APPLE/IMG_0001.JPG", "Media/DCIM/100APPLE/IMG_0002.JPG"}) {
    DatabaseRow photo = row(path);
    photo.size = 100;
    std::string blob;
    for (std::byte b : fixtures::keyedArchiveOfFile(photo)) {
      static constexpr char kDigits[] = "0123456789abcdef";
      blob += kDigits[static_cast<unsigned>(b) >> 4];
      blob += kDigits[static_cast<unsigned>(b) & 15];
    }
    inserts += "INSERT INTO Files VALUES ('" + fixtures::contentDigest("CameraRollDomain", path) +
               "', 'CameraRollDomain', '" + path + "', 1, x'" + blob + "');";
  }
  fixtures::writeSqliteDatabase(file,
                                std::string("CREATE TABLE Files (fileID TEXT PRIMARY KEY, domain TEXT, relativePath "
                                            "TEXT, flags INTEGER, file BLOB);") +
                                    GetParam().indexes + inserts);
  auto database = ManifestDatabase::open(file);
  ASSERT_TRUE(database);
  EXPECT_EQ(database->hasPathIndex(), GetParam().usable);
  if (GetParam().usable) {
    EXPECT_EQ(database->rowsUnderAtMost("Media/DCIM/"), 2u);
  } else {
    EXPECT_EQ(database->rowsUnderAtMost("Media/DCIM/"), std::nullopt);
  }
  auto visited = database->forEachRegularFile("CameraRollDomain", "Media/DCIM/", [](const ManifestDatabaseEntry&) {});
  ASSERT_TRUE(visited);
  EXPECT_EQ(*visited, 2u);
}

INSTANTIATE_TEST_SUITE_P(
    Indexes, ACataloguesPathIndex,
    ::testing::Values(
        PathIndexCase{"AsADeviceWritesIt",
                      "CREATE INDEX FilesDomainIdx ON Files(domain);"
                      "CREATE INDEX FilesRelativePathIdx ON Files(relativePath);",
                      true},
        PathIndexCase{"PathFirstOfTwoColumns", "CREATE INDEX Paths ON Files(relativePath, domain);", true},
        PathIndexCase{"None", "", false},
        PathIndexCase{"DomainOnly", "CREATE INDEX FilesDomainIdx ON Files(domain);", false},
        PathIndexCase{"PathSecond", "CREATE INDEX Both ON Files(domain, relativePath);", false},
        PathIndexCase{"PathWithoutRegardToCase", "CREATE INDEX Paths ON Files(relativePath COLLATE NOCASE);", false},
        PathIndexCase{"PathOfSomeRowsOnly", "CREATE INDEX Paths ON Files(relativePath) WHERE flags = 2;", false}),
    [](const ::testing::TestParamInfo<PathIndexCase>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace fotolode
