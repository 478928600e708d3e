#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "BackupFixture.h"
#include "ManifestDatabaseWriter.h"
#include "TemporaryFolder.h"
#include "formats/MediaList.h"
#include "formats/UniquePath.h"
#include "formats/iOS5Decoder.h"
#include "platform/LogCapture.h"

namespace fotolode {
namespace {

using fixtures::DatabaseRow;
using fixtures::utcDate;

DatabaseRow fileRow(std::string path, std::uint64_t size = 1000) {
  DatabaseRow r;
  r.relativePath = std::move(path);
  r.size = size;
  r.lastModified = utcDate(2021, 1, 17, 20, 4, 9);
  return r;
}

// What a photo list keeps of a record made from a catalogue row.
struct Listed {
  std::string path;  // on the device
  MediaKind kind;
  std::uint64_t size;
  TimePoint date;
  bool keyed;
  bool withVideo;
  bool operator==(const Listed&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Listed& listed) {
  return out << listed.path << " (" << (listed.kind == MediaKind::Video ? "video, " : "photo, ") << listed.size
             << " bytes, at " << unixSeconds(listed.date) << (listed.keyed ? ", keyed" : "")
             << (listed.withVideo ? ", with its video" : "") << ")";
}

struct Case {
  const char* name;
  // A photo library beside the originals, which the load then keeps the catalogue for; these bytes
  // are no database, so that the list stays the originals'.
  bool withLibrary;
  // The folder named with a separator at its end, which no unique path doubles.
  bool trailingSeparator = false;
};

std::ostream& operator<<(std::ostream& out, const Case& c) {
  return out << c.name;
}

// The originals of a Manifest.db become one photo list, whether the catalogue is kept for a photo
// library or the rows become records as they are read.
class ACurrentBackupsOriginals : public ::testing::TestWithParam<Case> {};

TEST_P(ACurrentBackupsOriginals, BecomeTheSameRecordsInCatalogueOrder) {
  fixtures::TemporaryFolder root;
  fixtures::BackupFixture backup(root.path() / "backup");
  backup.info(fixtures::infoPlist("iPhone", "17.2", utcDate(2024, 1, 5)));
  DatabaseRow keyed = fileRow("Media/DCIM/100APPLE/IMG_0001.JPG", 2500);
  keyed.encryptionKey = true;
  DatabaseRow later = fileRow("Media/DCIM/101APPLE/IMG_0100.PNG", 300);
  later.lastModified = utcDate(2022, 5, 6, 7, 8, 9);
  DatabaseRow elsewhere = fileRow("Media/DCIM/100APPLE/IMG_0007.JPG");
  elsewhere.domain = "MediaDomain";
  DatabaseRow folder = fileRow("Media/DCIM/100APPLE");
  folder.flags = 2;
  // Written out of the paths' order: the list keeps the catalogue's.
  std::vector<DatabaseRow> rows{
      fileRow("Media/DCIM/100APPLE/IMG_0003.HEIC"),   folder,    keyed,
      fileRow("Media/DCIM/100APPLE/IMG_0002.JPG", 0), later,     fileRow("Media/DCIM/100APPLE/IMG_0003.MOV", 700),
      fileRow("Media/DCIM/100APPLE/IMG_0004.AAE"),    elsewhere, fileRow("Media/DCIM/100APPLE/IMG_0005.MP4", 800),
      fileRow("media/dcim/100APPLE/IMG_0006.JPG")};
  if (GetParam().withLibrary) {
    DatabaseRow library = fileRow("Media/PhotoData/Photos.sqlite");
    library.content = toBytes("no database");
    rows.insert(rows.begin() + 1, library);
  }
  fixtures::writeManifestDatabase(backup.path(), rows);

  LogCapture log;
  const std::filesystem::path opened =
      GetParam().trailingSeparator ? std::filesystem::path(backup.path().string() + "/") : backup.path();
  iOS5Decoder decoder(opened);
  decoder.loadContents();
  auto media = decoder.media();
  ASSERT_TRUE(media);
  std::vector<Listed> listed;
  for (std::size_t index : media->listing()) {
    const MediaRecord& record = media->records()[index];
    const auto* file = std::get_if<BackupFileBytes>(&record.access);
    ASSERT_TRUE(file);
    const std::string prefix = backup.path().string() + "/";
    ASSERT_TRUE(record.uniquePath.starts_with(prefix));
    const std::string path = record.uniquePath.substr(prefix.size());
    EXPECT_EQ(record.uniquePath, uniquePath(opened, path));
    EXPECT_EQ(record.name, std::string(lastPathComponent(path)));
    const std::string digest = fixtures::contentDigest("CameraRollDomain", path);
    EXPECT_EQ(file->entry, digest.substr(0, 2) + "/" + digest);
    EXPECT_FALSE(file->hashed);
    ASSERT_TRUE(file->storedKey);
    ASSERT_TRUE(record.size && record.date);
    listed.push_back(
        {path, record.kind, *record.size, *record.date, !file->storedKey->empty(), record.liveVideo != nullptr});
  }
  const TimePoint dated = utcDate(2021, 1, 17, 20, 4, 9);
  EXPECT_EQ(listed, (std::vector<Listed>{
                        {"Media/DCIM/100APPLE/IMG_0003.HEIC", MediaKind::Photo, 1000, dated, false, true},
                        {"Media/DCIM/100APPLE/IMG_0001.JPG", MediaKind::Photo, 2500, dated, true, false},
                        {"Media/DCIM/101APPLE/IMG_0100.PNG", MediaKind::Photo, 300, *later.lastModified, false, false},
                        {"Media/DCIM/100APPLE/IMG_0005.MP4", MediaKind::Video, 800, dated, false, false},
                    }));
  EXPECT_EQ(decoder.loadOutcome().status, LoadStatus::Complete);
}

INSTANTIATE_TEST_SUITE_P(Loads, ACurrentBackupsOriginals,
                         ::testing::Values(Case{"RowsMadeRecordsAsRead", false},
                                           Case{"CatalogueKeptForAPhotoLibrary", true},
                                           Case{"RowsMadeRecordsAsReadInAFolderNamedWithASeparator", false, true}),
                         [](const auto& p) { return std::string(p.param.name); });

class ACurrentBackupWhoseOriginalsEndInDamage : public ::testing::TestWithParam<Case> {};

// The originals read before the damage are no list: the catalogue is damaged, and nothing is
// published, as when the read fails at its first row.
TEST_P(ACurrentBackupWhoseOriginalsEndInDamage, ListsNone) {
  fixtures::TemporaryFolder root;
  fixtures::BackupFixture backup(root.path() / "backup");
  backup.info(fixtures::infoPlist("iPhone", "17.2", utcDate(2024, 1, 5)));
  std::vector<DatabaseRow> rows{fileRow("Media/DCIM/100APPLE/IMG_0001.JPG")};
  if (GetParam().withLibrary) {
    DatabaseRow library = fileRow("Media/PhotoData/Photos.sqlite");
    library.content = toBytes("no database");
    rows.push_back(library);
  }
  fixtures::writeManifestDatabaseWithDanglingPathIndex(backup.path(), rows,
                                                       {fileRow("Media/DCIM/100APPLE/IMG_0002.JPG")});
  LogCapture log;
  iOS5Decoder decoder(backup.path());
  decoder.loadContents();
  EXPECT_EQ(decoder.media(), nullptr);
  EXPECT_EQ(decoder.loadOutcome().status, LoadStatus::CatalogueDamaged);
}

INSTANTIATE_TEST_SUITE_P(Loads, ACurrentBackupWhoseOriginalsEndInDamage,
                         ::testing::Values(Case{"RowsMadeRecordsAsRead", false},
                                           Case{"CatalogueKeptForAPhotoLibrary", true}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(ACurrentBackupWithoutOriginals, GivesAnEmptyListRatherThanNone) {
  fixtures::TemporaryFolder root;
  fixtures::BackupFixture backup(root.path() / "backup");
  backup.info(fixtures::infoPlist("iPhone", "17.2", utcDate(2024, 1, 5)));
  fixtures::writeManifestDatabase(backup.path(), {fileRow("Media/PhotoData/Mutations/DCIM/100APPLE/x.jpg")});
  iOS5Decoder decoder(backup.path());
  decoder.loadContents();
  // A Camera Roll with files but no photos is an empty list, not a failure to list.
  ASSERT_TRUE(decoder.media());
  EXPECT_TRUE(decoder.media()->empty());
}

// Enough originals for the load to read them in several ranges of the path index at once, with
// the same path in several rows and domains, Live Photos' videos, sidecars and empty files spread
// over them, written out of the paths' order.
std::vector<DatabaseRow> manyOriginals(std::size_t count) {
  std::vector<DatabaseRow> rows;
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t n = (i * 7919) % count;
    const std::string stem = "Media/DCIM/" + std::to_string(100 + n % 5) + "APPLE/IMG_" + std::to_string(n);
    DatabaseRow photo = fileRow(stem + (n % 2 ? ".HEIC" : ".JPG"), 100 + n);
    photo.lastModified = utcDate(2021, 1, 17) + std::chrono::seconds(n);
    rows.push_back(photo);
    if (n % 5 == 0) rows.push_back(fileRow(stem + ".MOV", 50 + n));
    if (n % 11 == 0) rows.push_back(fileRow(stem + ".AAE"));
    if (n % 13 == 0) rows.push_back(fileRow(stem + "_empty.JPG", 0));
    if (n % 17 == 0) {
      DatabaseRow other = photo;
      other.domain = "MediaDomain";
      rows.push_back(other);
    }
  }
  return rows;
}

std::vector<Listed> listingOf(const std::filesystem::path& folder) {
  iOS5Decoder decoder(folder);
  decoder.loadContents();
  std::vector<Listed> listed;
  auto media = decoder.media();
  if (!media) return listed;
  for (std::size_t index : media->listing()) {
    const MediaRecord& record = media->records()[index];
    const auto* file = std::get_if<BackupFileBytes>(&record.access);
    listed.push_back({record.uniquePath.substr(folder.string().size() + 1), record.kind, record.size.value_or(0),
                      record.date.value_or(TimePoint{}), file && file->storedKey && !file->storedKey->empty(),
                      record.liveVideo != nullptr});
  }
  return listed;
}

// Read in several ranges at once as its rows are read, or whole for a photo library that is no
// database: one list, in the catalogue's order.
TEST(ACurrentBackupsManyOriginals, BecomeTheSameListWhicheverWayTheyAreRead) {
  fixtures::TemporaryFolder root;
  const std::vector<DatabaseRow> rows = manyOriginals(9000);
  fixtures::BackupFixture inRanges(root.path() / "inRanges");
  inRanges.info(fixtures::infoPlist("iPhone", "17.2", utcDate(2024, 1, 5)));
  fixtures::writeManifestDatabase(inRanges.path(), rows);
  fixtures::BackupFixture whole(root.path() / "whole");
  whole.info(fixtures::infoPlist("iPhone", "17.2", utcDate(2024, 1, 5)));
  std::vector<DatabaseRow> withLibrary = rows;
  DatabaseRow library = fileRow("Media/PhotoData/Photos.sqlite");
  library.content = toBytes("no database");
  withLibrary.push_back(library);
  fixtures::writeManifestDatabase(whole.path(), withLibrary);

  LogCapture log;
  const std::vector<Listed> read = listingOf(inRanges.path());
  const std::vector<Listed> kept = listingOf(whole.path());
  // Each photo once, every fifth with its video.
  EXPECT_EQ(read.size(), 9000u);
  EXPECT_EQ(std::count_if(read.begin(), read.end(), [](const Listed& one) { return one.withVideo; }), 9000 / 5);
  EXPECT_EQ(read, kept);
  // The catalogue's order is the order the rows were written in.
  std::vector<std::string> expected;
  for (const DatabaseRow& row : rows) {
    const bool still = row.relativePath.ends_with(".HEIC") || row.relativePath.ends_with(".JPG");
    if (row.domain == "CameraRollDomain" && row.size > 0 && still) expected.push_back(row.relativePath);
  }
  std::vector<std::string> stills;
  for (const Listed& listed : read) {
    if (listed.kind == MediaKind::Photo) stills.push_back(listed.path);
  }
  EXPECT_EQ(stills, expected);
}

// Damage anywhere among many originals, in whichever range it falls, lists none of them.
TEST(ACurrentBackupsManyOriginalsEndingInDamage, ListsNone) {
  fixtures::TemporaryFolder root;
  fixtures::BackupFixture backup(root.path() / "backup");
  backup.info(fixtures::infoPlist("iPhone", "17.2", utcDate(2024, 1, 5)));
  std::vector<DatabaseRow> rows;
  std::vector<DatabaseRow> missing;
  for (int i = 0; i < 9000; ++i) {
    (i == 6500 ? missing : rows).push_back(fileRow("Media/DCIM/100APPLE/IMG_" + std::to_string(10000 + i) + ".JPG"));
  }
  fixtures::writeManifestDatabaseWithDanglingPathIndex(backup.path(), rows, missing);
  LogCapture log;
  iOS5Decoder decoder(backup.path());
  decoder.loadContents();
  EXPECT_EQ(decoder.media(), nullptr);
  EXPECT_EQ(decoder.loadOutcome().status, LoadStatus::CatalogueDamaged);
}

}  // namespace
}  // namespace fotolode
