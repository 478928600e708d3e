/*
 * Runs the decoder on generated backups and checks its photo list, its lookups by path, its
 * encryption flag and what it does when parts are damaged or absent. Tests queue records and
 * content files, then decoder() writes the catalogue and opens a decoder over it. Loading happens
 * in loadContents() or on asking for imageFilePaths(), and lookups before that give nothing. The
 * list comes from camera roll records in catalogue order, while the bytes come from content files,
 * so the tests vary the two separately.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "BackupFixture.h"
#include "MbdbWriter.h"
#include "SampleImages.h"
#include "TemporaryFolder.h"
#include "formats/iOS5Decoder.h"
#include "platform/LogCapture.h"

namespace fotolode {
namespace {

using fixtures::MbdbRecord;
using fixtures::MbdbWriter;

constexpr const char* kCameraRoll = "CameraRollDomain";

// Records are made with the same time, when, so the order of the list can't come from dates by
// accident. backup takes its path from root, so root must be declared first.
class AnIOS5Decoder : public ::testing::Test {
 protected:
  // A record with content, and its content file.
  MbdbRecord& photo(const std::string& path, const Bytes& contents, const std::string& domain = kCameraRoll) {
    records.push_back(fixtures::fileRecord(domain, path, contents.size(), when));
    fixtures::writeContentFile(backup, domain, path, contents);
    return records.back();
  }
  MbdbRecord& record(MbdbRecord r) {
    records.push_back(std::move(r));
    return records.back();
  }
  // Call this after the last change to records, since the catalogue is written here and isn't
  // updated later. Calling it again destroys the decoder returned before.
  iOS5Decoder& decoder() {
    MbdbWriter mbdb;
    for (const MbdbRecord& r : records) mbdb.record(r);
    fixtures::writeMbdb(backup, mbdb);
    decoder_ = std::make_unique<iOS5Decoder>(backup.path());
    return *decoder_;
  }
  std::string unique(const std::string& path) const { return (backup.path() / path).string(); }

  fixtures::TemporaryFolder root;
  fixtures::BackupFixture backup{root.path() / "backup"};
  TimePoint when = fixtures::utcDate(2012, 6, 1);
  std::vector<MbdbRecord> records;
  std::unique_ptr<iOS5Decoder> decoder_;
};

TEST_F(AnIOS5Decoder, ListsTheCameraRollPhotosInCatalogueOrderWithTheirBytes) {
  const Bytes jpeg = fixtures::sampleJpeg(16, 12, 1);
  const Bytes png = fixtures::samplePng(8, 8, 2);
  record(fixtures::directoryRecord(kCameraRoll, "Media/DCIM/100APPLE", when));
  // IMG_0003 comes before IMG_0001 in the catalogue and must stay first, so a list sorted by name
  // would fail.
  photo("Media/DCIM/100APPLE/IMG_0003.JPG", jpeg);
  photo("Media/DCIM/100APPLE/IMG_0003.MOV", Bytes(100));
  photo("Media/PhotoData/Photos.sqlite", Bytes(50));
  photo("Media/DCIM/100APPLE/IMG_0001.PNG", png);
  // This record and the next have photo suffixes and content files but lie in other domains, so
  // they are neither listed nor found.
  photo("Media/DCIM/100APPLE/IMG_0004.JPG", jpeg, "MediaDomain");
  photo("Library/Wallpaper.png", png, "HomeDomain");

  LogCapture log;
  iOS5Decoder& d = decoder();
  d.loadContents();
  EXPECT_EQ(d.imageFilePaths(), (std::vector<std::string>{unique("Media/DCIM/100APPLE/IMG_0003.JPG"),
                                                          unique("Media/DCIM/100APPLE/IMG_0001.PNG")}));
  EXPECT_EQ(d.dataForFileAtPath(unique("Media/DCIM/100APPLE/IMG_0003.JPG")), jpeg);
  EXPECT_EQ(d.dataForFileAtPath(unique("Media/DCIM/100APPLE/IMG_0001.PNG")), png);
  EXPECT_EQ(d.sizeOfFileAtPath(unique("Media/DCIM/100APPLE/IMG_0001.PNG")), png.size());
  EXPECT_EQ(d.dataForFileAtPath(unique("Media/DCIM/100APPLE/IMG_0004.JPG")), std::nullopt);
  EXPECT_EQ(d.dataForFileAtPath(unique("Library/Wallpaper.png")), std::nullopt);
  EXPECT_FALSE(d.encrypted());
  // The Photos.sqlite of fifty zero bytes is no library: said once, and the folder listing stands.
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_NE(log.lines()[0].find("photo library of this backup cannot be read"), std::string::npos);
}

struct SelectionCase {
  const char* path;
  std::uint64_t length;
  bool listed;
};

void PrintTo(const SelectionCase& c, std::ostream* out) {
  *out << c.path << " of " << c.length << " bytes " << (c.listed ? "is" : "is not") << " a photo";
}

class AnIOS5DecodersSelection : public AnIOS5Decoder, public ::testing::WithParamInterface<SelectionCase> {};

TEST_P(AnIOS5DecodersSelection, TakesPathsEndingInPngOrJpgInAnyCase) {
  record(fixtures::fileRecord(kCameraRoll, GetParam().path, GetParam().length, when));
  std::vector<std::string> expected;
  if (GetParam().listed) expected.push_back(unique(GetParam().path));
  EXPECT_EQ(decoder().imageFilePaths(), expected);
}

// The last three letters decide, in any case and with no dot needed: "IMG_xpng" passes, and
// ".jpeg" fails because it ends in "peg". "jpg" is nothing but the suffix, and "pg" is shorter
// than the suffix, which a comparison from the end has to allow for. The last row has a good
// suffix but length 0, and the catalogue reader drops records without content.
INSTANTIATE_TEST_SUITE_P(SuffixTable, AnIOS5DecodersSelection,
                         ::testing::Values(SelectionCase{"Media/DCIM/100APPLE/IMG_0001.JPG", 10, true},
                                           SelectionCase{"Media/DCIM/100APPLE/IMG_0001.jpg", 10, true},
                                           SelectionCase{"Media/DCIM/100APPLE/IMG_0001.Png", 10, true},
                                           SelectionCase{"Media/DCIM/100APPLE/IMG_xpng", 10, true},
                                           SelectionCase{"Media/DCIM/100APPLE/IMG_0001.jpeg", 10, false},
                                           SelectionCase{"Media/DCIM/100APPLE/IMG_0001.HEIC", 10, false},
                                           SelectionCase{"jpg", 10, true}, SelectionCase{"pg", 10, false},
                                           SelectionCase{"Media/DCIM/100APPLE/IMG_0001.JPG", 0, false}));

TEST_F(AnIOS5Decoder, GivesTheLaterRecordOfOneUniquePath) {
  const Bytes first = fixtures::sampleJpeg(8, 8, 1);
  const Bytes later = fixtures::sampleJpeg(8, 8, 2);
  photo("Media/DCIM/100APPLE/IMG_0001.JPG", first).creationDate = 1000;
  // Another content file, but one unique path: the folder and the path join with one separator.
  photo("/Media/DCIM/100APPLE/IMG_0001.JPG", later).creationDate = 2000;
  iOS5Decoder& d = decoder();
  const std::string path = unique("Media/DCIM/100APPLE/IMG_0001.JPG");
  // The list keeps one entry per record, so the string appears twice. For a lookup the later
  // record in the catalogue replaces the earlier one.
  EXPECT_EQ(d.imageFilePaths(), (std::vector<std::string>{path, path}));
  EXPECT_EQ(d.dataForFileAtPath(path), later);
  EXPECT_EQ(d.dateForFileAtPath(path), timeFromUnixSeconds(2000));
}

TEST_F(AnIOS5Decoder, DatesAPhotoByItsRecordsFirstStamp) {
  MbdbRecord& r = photo("Media/DCIM/100APPLE/IMG_0001.JPG", Bytes(4));
  r.creationDate = 1300000000;
  r.modificationDate = 1300000500;
  r.addedDate = 1300000900;
  iOS5Decoder& d = decoder();
  d.loadContents();
  EXPECT_EQ(d.dateForFileAtPath(unique("Media/DCIM/100APPLE/IMG_0001.JPG")), timeFromUnixSeconds(1300000000));
  EXPECT_EQ(d.dateForFileAtPath(unique("Media/DCIM/100APPLE/IMG_0002.JPG")), std::nullopt);
}

TEST_F(AnIOS5Decoder, GivesNoBytesForAPhotoWhoseContentFileIsMissingOnly) {
  const Bytes jpeg = fixtures::sampleJpeg(8, 8, 3);
  // The record claims 1234 bytes but has no content file. sizeOfFileAtPath still gives nothing, so
  // the recorded length doesn't stand in for the file. The second photo shows that one missing
  // file leaves the others readable.
  record(fixtures::fileRecord(kCameraRoll, "Media/DCIM/100APPLE/IMG_0001.JPG", 1234, when));
  photo("Media/DCIM/100APPLE/IMG_0002.JPG", jpeg);
  iOS5Decoder& d = decoder();
  EXPECT_EQ(d.imageFilePaths().size(), 2u);
  EXPECT_EQ(d.dataForFileAtPath(unique("Media/DCIM/100APPLE/IMG_0001.JPG")), std::nullopt);
  EXPECT_EQ(d.sizeOfFileAtPath(unique("Media/DCIM/100APPLE/IMG_0001.JPG")), std::nullopt);
  EXPECT_EQ(d.dataForFileAtPath(unique("Media/DCIM/100APPLE/IMG_0002.JPG")), jpeg);
}

TEST_F(AnIOS5Decoder, ReachesAPhotoWithANonAsciiNameThroughItsStoredBytes) {
  const Bytes jpeg = fixtures::sampleJpeg(8, 8, 4);
  const std::string path = "Media/DCIM/100APPLE/\xC3\x89t\xC3\xA9.JPG";  // "Été.JPG"
  record(fixtures::fileRecord(kCameraRoll, path, jpeg.size(), when));
  // Stored under a fixed name instead of through writeContentFile, so a naming mistake shared by
  // the fixture and the decoder can't hide.
  backup.file("7461e63853dbc42012e6662a114c0ae9e893f616", ByteView(jpeg));
  iOS5Decoder& d = decoder();
  ASSERT_EQ(d.imageFilePaths(), std::vector<std::string>{unique(path)});
  EXPECT_EQ(d.dataForFileAtPath(unique(path)), jpeg);
}

TEST_F(AnIOS5Decoder, ReadsContentOnlyUnderTheDigestWhateverTheRecordsPropertiesSay) {
  const Bytes jpeg = fixtures::sampleJpeg(8, 8, 5);
  // The catalogue reader fills in values under these same two keys, so a property that overwrote
  // them could redirect the lookup.
  photo("Media/DCIM/100APPLE/IMG_0001.JPG", jpeg).properties = {{"filename", "../outside"},
                                                                {"uniquePath", "/elsewhere"}};
  // Lies where "../outside" leads from the backup folder, so following the property would find a
  // real file with other bytes.
  fixtures::BackupFixture(root.path()).file("outside", "not this");
  iOS5Decoder& d = decoder();
  ASSERT_EQ(d.imageFilePaths(), std::vector<std::string>{unique("Media/DCIM/100APPLE/IMG_0001.JPG")});
  EXPECT_EQ(d.dataForFileAtPath(unique("Media/DCIM/100APPLE/IMG_0001.JPG")), jpeg);
}

TEST_F(AnIOS5Decoder, GivesEachPhotosBytesToSeveralThreadsAtOnce) {
  std::vector<Bytes> images;
  for (std::uint32_t i = 0; i < 8; ++i) {
    images.push_back(fixtures::sampleJpeg(8, 8, i));
    photo("Media/DCIM/100APPLE/IMG_000" + std::to_string(i) + ".JPG", images.back());
  }
  iOS5Decoder& d = decoder();
  // Loads the catalogue on the main thread before the others start, so they do nothing but
  // lookups.
  const std::vector<std::string> paths = d.imageFilePaths();
  ASSERT_EQ(paths.size(), images.size());
  // One counter per thread, so no two threads write the same element and no lock is needed.
  std::vector<int> mismatches(4, 0);
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < mismatches.size(); ++t) {
    // t is captured by value because the loop changes it while threads run. The rest can be
    // captured by reference, since the threads are joined before those locals end.
    threads.emplace_back([&, t] {
      for (int round = 0; round < 50; ++round) {
        for (std::size_t i = 0; i < paths.size(); ++i) {
          // Four threads make 50 rounds over 8 photos, 1600 reads in total. Mismatches are counted
          // here and compared after the joins, which keeps the assertions on the main thread.
          if (d.dataForFileAtPath(paths[i]) != images[i]) ++mismatches[t];
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(mismatches, std::vector<int>(4, 0));
}

TEST_F(AnIOS5Decoder, KnowsNothingBeforeItLoads) {
  photo("Media/DCIM/100APPLE/IMG_0001.JPG", Bytes(4));
  fixtures::writeManifestPlist(backup, PropertyList(true));
  iOS5Decoder& d = decoder();
  EXPECT_EQ(d.dataForFileAtPath(unique("Media/DCIM/100APPLE/IMG_0001.JPG")), std::nullopt);
  EXPECT_EQ(d.dateForFileAtPath(unique("Media/DCIM/100APPLE/IMG_0001.JPG")), std::nullopt);
  EXPECT_FALSE(d.encrypted());
  d.loadContents();
  EXPECT_TRUE(d.encrypted());
  EXPECT_TRUE(d.dataForFileAtPath(unique("Media/DCIM/100APPLE/IMG_0001.JPG")));
}

TEST_F(AnIOS5Decoder, GivesNothingForAPathOfAnotherBackup) {
  photo("Media/DCIM/100APPLE/IMG_0001.JPG", Bytes(4));
  iOS5Decoder& d = decoder();
  d.loadContents();
  // The same path under another folder, and then the path with no folder at all: a matching end
  // isn't enough, the whole string has to agree.
  EXPECT_EQ(d.dataForFileAtPath((root.path() / "other/Media/DCIM/100APPLE/IMG_0001.JPG").string()), std::nullopt);
  EXPECT_EQ(d.dataForFileAtPath("Media/DCIM/100APPLE/IMG_0001.JPG"), std::nullopt);
}

TEST_F(AnIOS5Decoder, HasNoPhotosWithoutACatalogueAndSaysNothing) {
  LogCapture log;
  iOS5Decoder d(backup.path());
  d.loadContents();
  EXPECT_TRUE(d.imageFilePaths().empty());
  EXPECT_TRUE(log.lines().empty());
}

TEST_F(AnIOS5Decoder, LoadsAgainWhileThereIsNoCameraRoll) {
  photo("Library/a.jpg", Bytes(4), "HomeDomain");
  iOS5Decoder& d = decoder();
  EXPECT_TRUE(d.imageFilePaths().empty());
  EXPECT_FALSE(d.encrypted());
  // Written after the first load. Without camera roll records that load isn't final, so the next
  // imageFilePaths() loads again and picks up the flag.
  fixtures::writeManifestPlist(backup, PropertyList(true));
  EXPECT_TRUE(d.imageFilePaths().empty());
  EXPECT_TRUE(d.encrypted());
}

struct EncryptionCase {
  const char* name;
  // A plain function pointer, so the lambdas in the table can't capture anything. The test calls
  // it before loading, so the manifest is in place by then.
  void (*write)(fixtures::BackupFixture&);
  bool encrypted;
};

void PrintTo(const EncryptionCase& c, std::ostream* out) {
  *out << c.name;
}

class AnIOS5DecodersEncryption : public AnIOS5Decoder, public ::testing::WithParamInterface<EncryptionCase> {};

TEST_P(AnIOS5DecodersEncryption, ComesFromManifestPlistAndHidesNoPhoto) {
  const Bytes jpeg = fixtures::sampleJpeg(8, 8, 6);
  photo("Media/DCIM/100APPLE/IMG_0001.JPG", jpeg);
  GetParam().write(backup);
  iOS5Decoder& d = decoder();
  d.loadContents();
  EXPECT_EQ(d.encrypted(), GetParam().encrypted);
  EXPECT_EQ(d.imageFilePaths().size(), 1u);
  EXPECT_EQ(d.dataForFileAtPath(unique("Media/DCIM/100APPLE/IMG_0001.JPG")), jpeg);
}

// The text "YES" counts as true. A manifest that is absent, has no entry, isn't a property list or
// has an array at the top gives false, and the photo is listed and readable in each case. The
// array does hold true, which shows that the value counts only as a dictionary entry.
INSTANTIATE_TEST_SUITE_P(
    Cases, AnIOS5DecodersEncryption,
    ::testing::Values(
        EncryptionCase{"True", [](fixtures::BackupFixture& b) { fixtures::writeManifestPlist(b, PropertyList(true)); },
                       true},
        EncryptionCase{"False",
                       [](fixtures::BackupFixture& b) { fixtures::writeManifestPlist(b, PropertyList(false)); }, false},
        EncryptionCase{"TrueInXmlUnderTheLowerCaseName",
                       [](fixtures::BackupFixture& b) {
                         fixtures::writeManifestPlist(b, PropertyList(true), PropertyListFormat::Xml, "manifest.plist");
                       },
                       true},
        EncryptionCase{"TheTextYes",
                       [](fixtures::BackupFixture& b) { fixtures::writeManifestPlist(b, PropertyList("YES")); }, true},
        EncryptionCase{"NoEntry", [](fixtures::BackupFixture& b) { fixtures::writeManifestPlist(b, std::nullopt); },
                       false},
        EncryptionCase{"NoManifestPlist", [](fixtures::BackupFixture&) {}, false},
        EncryptionCase{"NotADictionary",
                       [](fixtures::BackupFixture& b) {
                         b.propertyListFile("Manifest.plist", PropertyList::Array{PropertyList(true)});
                       },
                       false},
        EncryptionCase{"NotAPropertyList", [](fixtures::BackupFixture& b) { b.file("Manifest.plist", "IsEncrypted"); },
                       false}));

}  // namespace
}  // namespace fotolode
