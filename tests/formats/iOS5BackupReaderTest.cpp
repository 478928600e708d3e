#include <gtest/gtest.h>

#include "BackupFixture.h"
#include "MbdbWriter.h"
#include "TemporaryFolder.h"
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

TEST_F(AnIOS5Catalogue, FindsTheCatalogueWhateverTheLetterCaseOfItsName) {
  fixtures::writeMbdb(backup, MbdbWriter().record(fixtures::fileRecord("HomeDomain", "a", 1, when)), "manifest.mbdb");
  iOS5BackupReader reader(backup.path());
  EXPECT_EQ(reader.records().size(), 1u);
}

TEST_F(AnIOS5Catalogue, IsEmptyWithoutACatalogueFile) {
  iOS5BackupReader reader(backup.path());
  EXPECT_TRUE(reader.records().empty());
}

}  // namespace
}  // namespace fotolode
