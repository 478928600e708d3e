#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BackupFixture.h"
#include "ManifestDatabaseWriter.h"
#include "MbdbWriter.h"
#include "TemporaryFolder.h"
#include "formats/ManifestDatabase.h"
#include "formats/iOS5BackupReader.h"

namespace fotolode {
namespace {

using fixtures::MbdbWriter;

class AnIOS5Catalogue : public ::testing::Test {
 protected:
  fixtures::TemporaryFolder root;
  fixtures::BackupFixture backup{root.path() / "backup"};
  TimePoint when = fixtures::utcDate(2012, 6, 1);
};

TEST_F(AnIOS5Catalogue, KeepsTheFilesWithContentByDomainInFileOrder) {
  MbdbWriter mbdb;
  mbdb.record(fixtures::directoryRecord("CameraRollDomain", "Media/DCIM", when))
      .record(fixtures::fileRecord("CameraRollDomain", "Media/DCIM/100APPLE/IMG_0002.JPG", 10, when))
      .record(fixtures::fileRecord("HomeDomain", "Library/Preferences/a.plist", 5, when))
      .record(fixtures::fileRecord("CameraRollDomain", "Media/DCIM/100APPLE/IMG_0001.JPG", 20, when))
      .record(fixtures::fileRecord("HomeDomain", "Library/empty", 0, when));
  fixtures::writeMbdb(backup, mbdb);

  iOS5BackupReader reader(backup.path());
  const auto& records = reader.records();
  // Five records go in. The directory and the zero-length file are dropped, which leaves two for
  // CameraRollDomain and one for HomeDomain.
  ASSERT_EQ(records.size(), 2u);
  const auto& cameraRoll = records.at("CameraRollDomain");
  ASSERT_EQ(cameraRoll.size(), 2u);
  EXPECT_EQ(cameraRoll[0].path(), "Media/DCIM/100APPLE/IMG_0002.JPG");
  EXPECT_EQ(cameraRoll[1].path(), "Media/DCIM/100APPLE/IMG_0001.JPG");
  ASSERT_EQ(records.at("HomeDomain").size(), 1u);

  const RecordDictionary& photo = cameraRoll[1];
  EXPECT_EQ(photo.value("filename"), RecordDictionary::Value(std::string("343e26971dfe9c395c425c0ccf799df63ae6261e")));
  EXPECT_EQ(photo.value("uniquePath"),
            RecordDictionary::Value((backup.path() / "Media/DCIM/100APPLE/IMG_0001.JPG").string()));
}

TEST_F(AnIOS5Catalogue, IsBuiltOnceAndKept) {
  fixtures::writeMbdb(backup, MbdbWriter().record(fixtures::fileRecord("HomeDomain", "a", 1, when)));
  iOS5BackupReader reader(backup.path());
  const auto* first = &reader.records();
  // Reading again would now give an empty result, so the kept entry and the unchanged address show
  // that later calls reuse the first one's work. The first records() call has to come before the
  // removal.
  std::filesystem::remove(backup.path() / "Manifest.mbdb");
  EXPECT_EQ(&reader.records(), first);
  EXPECT_EQ(reader.records().size(), 1u);
}

TEST_F(AnIOS5Catalogue, IsHandedOverWholeOnceAndNotReadAgain) {
  fixtures::writeMbdb(backup, MbdbWriter()
                                  .record(fixtures::fileRecord("HomeDomain", "a", 1, when))
                                  .record(fixtures::fileRecord("HomeDomain", "b", 2, when)));
  iOS5BackupReader reader(backup.path());
  iOS5BackupReader::Catalogue taken = reader.takeRecords();
  ASSERT_EQ(taken.size(), 1u);
  ASSERT_EQ(taken.at("HomeDomain").size(), 2u);
  EXPECT_EQ(taken.at("HomeDomain")[1].path(), "b");
  EXPECT_EQ(taken.at("HomeDomain")[1].uniquePath(), (backup.path() / "b").string());
  // The reader keeps nothing of it.
  EXPECT_TRUE(reader.records().empty());
  EXPECT_TRUE(reader.takeRecords().empty());
}

// On a file system that ignores letter case, a plain lookup of the usual name would pass too; the
// test tells more on one that respects case.
TEST_F(AnIOS5Catalogue, FindsTheCatalogueWhateverTheLetterCaseOfItsName) {
  fixtures::writeMbdb(backup, MbdbWriter().record(fixtures::fileRecord("HomeDomain", "a", 1, when)), "manifest.mbdb");
  iOS5BackupReader reader(backup.path());
  EXPECT_EQ(reader.records().size(), 1u);
}

TEST_F(AnIOS5Catalogue, IsEmptyWithoutACatalogueFile) {
  iOS5BackupReader reader(backup.path());
  EXPECT_TRUE(reader.records().empty());
}

struct TakerCase {
  const char* name;
  bool keepOriginals;
  std::vector<std::string> handed;
  std::vector<std::string> kept;
};

class AManifestDatabaseCatalogueWithATaker : public ::testing::TestWithParam<TakerCase> {};

// The library's files are read first and shown to the taker; the originals with content are then
// handed over or kept, never both, and the catalogue keeps its order: originals, then the library.
TEST_P(AManifestDatabaseCatalogueWithATaker, HandsOverOrKeepsTheOriginals) {
  fixtures::TemporaryFolder root;
  const std::filesystem::path folder = root.path() / "backup";
  auto file = [](std::string path, std::uint64_t size = 10) {
    fixtures::DatabaseRow row;
    row.relativePath = std::move(path);
    row.size = size;
    return row;
  };
  fixtures::writeManifestDatabase(
      folder, {file("Media/DCIM/100APPLE/IMG_0002.JPG"), file("Media/PhotoData/Photos.sqlite"),
               file("Media/DCIM/100APPLE/IMG_0001.JPG"), file("Media/DCIM/100APPLE/IMG_0003.JPG", 0)});
  iOS5BackupReader reader(folder);
  std::vector<std::string> shown;
  std::vector<std::string> handed;
  std::size_t expected = 0;
  reader.handOriginalsTo(iOS5BackupReader::OriginalsTaker{
      [&](const iOS5BackupReader::Catalogue& libraryFiles) {
        for (const RecordDictionary& record : libraryFiles.at("CameraRollDomain")) shown.push_back(record.path());
        return GetParam().keepOriginals;
      },
      [&](const std::vector<std::size_t>& atMost) {
        for (std::size_t count : atMost) expected += count;
      },
      [&](std::size_t, const ManifestDatabaseEntry& entry) { handed.emplace_back(entry.relativePath); }});
  const auto& records = reader.records();
  std::vector<std::string> kept;
  for (const RecordDictionary& record : records.at("CameraRollDomain")) kept.push_back(record.path());

  EXPECT_EQ(shown, (std::vector<std::string>{"Media/PhotoData/Photos.sqlite"}));
  EXPECT_EQ(handed, GetParam().handed);
  EXPECT_EQ(reader.originalsHandedOver(), handed.size());
  EXPECT_GE(expected, handed.size());
  EXPECT_EQ(kept, GetParam().kept);
  EXPECT_EQ(reader.outcome().status, LoadStatus::Complete);
}

INSTANTIATE_TEST_SUITE_P(
    Takers, AManifestDatabaseCatalogueWithATaker,
    ::testing::Values(TakerCase{"TakingTheOriginals",
                                false,
                                {"Media/DCIM/100APPLE/IMG_0001.JPG", "Media/DCIM/100APPLE/IMG_0002.JPG"},
                                {"Media/PhotoData/Photos.sqlite"}},
                      TakerCase{"LeavingThemInTheCatalogue",
                                true,
                                {},
                                {"Media/DCIM/100APPLE/IMG_0002.JPG", "Media/DCIM/100APPLE/IMG_0001.JPG",
                                 "Media/PhotoData/Photos.sqlite"}}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace fotolode
