/*
 * Builds small backups in a temporary folder and checks which photos the decoder lists, in what
 * order, and which bytes, sizes and dates it gives for them. Tests queue catalogue records, with
 * or without content files, and decoder() then writes the queue as one catalogue, so records have
 * to be queued before that call. Photos are looked up by the backup folder joined with the
 * record's path. Lookups answer only after loadContents() or imageFilePaths() has read the
 * catalogue.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "BackupFixture.h"
#include "MbdbWriter.h"
#include "SampleImages.h"
#include "TemporaryFolder.h"
#include "formats/iOS4Decoder.h"
#include "platform/LogCapture.h"

namespace fotolode {
namespace {

using fixtures::MbdbRecord;
using fixtures::MbdbWriter;

constexpr const char* kMedia = "MediaDomain";

// The order of the fields matters: backup is built from root, and destruction runs backwards, so
// the decoder goes before the folder it reads.
class AnIOS4Decoder : public ::testing::Test {
 protected:
  TimePoint day(int d) const { return fixtures::utcDate(2011, 9, d); }
  // A record with content, and its content file.
  MbdbRecord& photo(const std::string& path, const Bytes& contents, TimePoint modified,
                    const std::string& domain = kMedia) {
    records.push_back(fixtures::fileRecord(domain, path, contents.size(), modified));
    fixtures::writeContentFile(backup, domain, path, contents);
    // The reference points into the vector and can dangle after the next push_back, so a test
    // changes the record before it adds another.
    return records.back();
  }
  MbdbRecord& record(MbdbRecord r) {
    records.push_back(std::move(r));
    return records.back();
  }
  // Writes the records as they stand now, with the changes made through the references from
  // photo() and record(). A second call replaces decoder_ and so ends the decoder that an earlier
  // reference points to.
  iOS4Decoder& decoder() {
    MbdbWriter mbdb;
    for (const MbdbRecord& r : records) mbdb.record(r);
    fixtures::writeMbdb(backup, mbdb);
    decoder_ = std::make_unique<iOS4Decoder>(backup.path());
    return *decoder_;
  }
  // The path must have no leading slash, since joining an absolute path with operator/ drops the
  // backup folder.
  std::string unique(const std::string& path) const { return (backup.path() / path).string(); }

  fixtures::TemporaryFolder root;
  fixtures::BackupFixture backup{root.path() / "backup"};
  std::vector<MbdbRecord> records;
  std::unique_ptr<iOS4Decoder> decoder_;
};

TEST_F(AnIOS4Decoder, ListsTheMediaPhotosOldestFirstWithTheirBytes) {
  const Bytes newest = fixtures::sampleJpeg(16, 12, 1);
  const Bytes oldest = fixtures::samplePng(8, 8, 2);
  const Bytes middle = fixtures::sampleJpeg(8, 8, 3);
  // Queued as day 3, 1, 2, so the expected order 1, 2, 3 can't come from the order of the
  // catalogue.
  photo("Media/DCIM/100APPLE/IMG_0003.JPG", newest, day(3));
  record(fixtures::directoryRecord(kMedia, "Media/DCIM/100APPLE", day(1)));
  photo("Media/DCIM/100APPLE/IMG_0001.PNG", oldest, day(1));
  photo("Media/DCIM/100APPLE/IMG_0002.JPG", middle, day(2));
  photo("Media/DCIM/100APPLE/IMG_0002.MOV", Bytes(64), day(2));
  photo("Media/DCIM/100APPLE/IMG_0009.JPG", middle, day(2), "CameraRollDomain");
  photo("Library/Wallpaper.jpg", middle, day(2), "HomeDomain");

  LogCapture log;
  iOS4Decoder& d = decoder();
  d.loadContents();
  EXPECT_EQ(d.imageFilePaths(), (std::vector<std::string>{unique("Media/DCIM/100APPLE/IMG_0001.PNG"),
                                                          unique("Media/DCIM/100APPLE/IMG_0002.JPG"),
                                                          unique("Media/DCIM/100APPLE/IMG_0003.JPG")}));
  EXPECT_EQ(d.dataForFileAtPath(unique("Media/DCIM/100APPLE/IMG_0001.PNG")), oldest);
  EXPECT_EQ(d.dataForFileAtPath(unique("Media/DCIM/100APPLE/IMG_0003.JPG")), newest);
  EXPECT_EQ(d.sizeOfFileAtPath(unique("Media/DCIM/100APPLE/IMG_0003.JPG")), newest.size());
  EXPECT_EQ(d.dataForFileAtPath(unique("Media/DCIM/100APPLE/IMG_0009.JPG")), std::nullopt);
  EXPECT_FALSE(d.encrypted());
  EXPECT_TRUE(log.lines().empty());
}

struct SelectionCase {
  const char* path;
  std::uint8_t mode;
  std::uint64_t length;
  bool listed;
  bool logged;
};

// googletest finds this by argument-dependent lookup for its failure messages. The mode is widened
// because a uint8_t would print as a character, and std::dec is needed because std::hex sticks: a
// length of 10 would print as "a".
void PrintTo(const SelectionCase& c, std::ostream* out) {
  *out << c.path << " mode 0x" << std::hex << unsigned{c.mode} << std::dec << " of " << c.length << " bytes";
}

class AnIOS4DecodersSelection : public AnIOS4Decoder, public ::testing::WithParamInterface<SelectionCase> {};

TEST_P(AnIOS4DecodersSelection, TakesFilesAndLinksEndingInPngOrJpg) {
  MbdbRecord r = fixtures::fileRecord(kMedia, GetParam().path, GetParam().length, day(1));
  r.mode = GetParam().mode;
  record(r);
  LogCapture log;
  iOS4Decoder& d = decoder();
  std::vector<std::string> expected;
  if (GetParam().listed) expected.push_back(unique(GetParam().path));
  EXPECT_EQ(d.imageFilePaths(), expected);
  std::vector<std::string> lines;
  if (GetParam().logged) {
    // to_string gives the mode in decimal, so 0x80 is expected as "OTHER! 128 for path: " and the
    // path.
    lines.push_back("OTHER! " + std::to_string(GetParam().mode) + " for path: " + GetParam().path);
  }
  EXPECT_EQ(log.lines(), lines);
  // None of these has a content file.
  if (GetParam().listed) {
    // Listing goes by the record alone; the absent content file shows only when the bytes are
    // asked for.
    EXPECT_EQ(d.dataForFileAtPath(unique(GetParam().path)), std::nullopt);
  }
}

// Modes 0x81 and 0xA1 are listed even with length 0, while 0x41 and 0x80 need some length:
// folder.png is out at 0 and in at 10. Logging is separate, as 0x80 is logged whether listed or
// not. Only the last three letters count, in any case: "IMG_xjpg" passes without a dot, and
// ".jpeg" fails because it ends in "peg".
INSTANTIATE_TEST_SUITE_P(ModeAndSuffixTable, AnIOS4DecodersSelection,
                         ::testing::Values(SelectionCase{"Media/DCIM/100APPLE/IMG_0001.JPG", 0x81, 0, true, false},
                                           SelectionCase{"Media/DCIM/100APPLE/IMG_0002.PNG", 0xA1, 0, true, false},
                                           SelectionCase{"Media/DCIM/100APPLE/folder.png", 0x41, 0, false, false},
                                           SelectionCase{"Media/DCIM/100APPLE/folder.png", 0x41, 10, true, false},
                                           SelectionCase{"Media/DCIM/100APPLE/IMG_0003.JPG", 0x80, 10, true, true},
                                           SelectionCase{"Media/DCIM/100APPLE/IMG_0004.JPG", 0x80, 0, false, true},
                                           SelectionCase{"Media/DCIM/100APPLE/IMG_0005.jpeg", 0x81, 10, false, false},
                                           SelectionCase{"Media/DCIM/100APPLE/IMG_xjpg", 0x81, 10, true, false},
                                           SelectionCase{"Media/DCIM/100APPLE/IMG_0006.pNg", 0x81, 10, true, false}));

TEST_F(AnIOS4Decoder, GivesTheLatestRowOfOneUniquePath) {
  const Bytes older = fixtures::sampleJpeg(8, 8, 1);
  const Bytes newer = fixtures::sampleJpeg(8, 8, 2);
  // Later in the file but older: the sort puts it first. Another content file, one unique path.
  photo("Media/DCIM/100APPLE/IMG_0001.JPG", newer, day(5)).creationDate = 5000;
  photo("/Media/DCIM/100APPLE/IMG_0001.JPG", older, day(4)).creationDate = 4000;
  iOS4Decoder& d = decoder();
  const std::string path = unique("Media/DCIM/100APPLE/IMG_0001.JPG");
  // Both rows stay in the list under the same string. A lookup can give only one, the row sorted
  // last, here creationDate 5000 over 4000.
  EXPECT_EQ(d.imageFilePaths(), (std::vector<std::string>{path, path}));
  EXPECT_EQ(d.dataForFileAtPath(path), newer);
  EXPECT_EQ(d.dateForFileAtPath(path), timeFromUnixSeconds(5000));
}

TEST_F(AnIOS4Decoder, DatesAPhotoByItsRecordsFirstStamp) {
  MbdbRecord& r = photo("Media/DCIM/100APPLE/IMG_0001.JPG", Bytes(4), day(1));
  r.creationDate = 1300000000;
  r.modificationDate = 1300000500;
  iOS4Decoder& d = decoder();
  d.loadContents();
  EXPECT_EQ(d.dateForFileAtPath(unique("Media/DCIM/100APPLE/IMG_0001.JPG")), timeFromUnixSeconds(1300000000));
}

TEST_F(AnIOS4Decoder, KnowsNothingBeforeItLoads) {
  photo("Media/DCIM/100APPLE/IMG_0001.JPG", Bytes(4), day(1));
  fixtures::writeManifestPlist(backup, PropertyList(true));
  iOS4Decoder& d = decoder();
  // A lookup doesn't load, so nothing is found and the flag is false although both files are on
  // disk. The imageFilePaths() call below does load them.
  EXPECT_EQ(d.dataForFileAtPath(unique("Media/DCIM/100APPLE/IMG_0001.JPG")), std::nullopt);
  EXPECT_FALSE(d.encrypted());
  EXPECT_EQ(d.imageFilePaths().size(), 1u);
  EXPECT_TRUE(d.encrypted());
  EXPECT_EQ(d.dataForFileAtPath(unique("Media/DCIM/100APPLE/IMG_0001.JPG")), Bytes(4));
}

TEST_F(AnIOS4Decoder, HasNoPhotosWithoutACatalogueAndSaysNothing) {
  LogCapture log;
  iOS4Decoder d(backup.path());
  EXPECT_TRUE(d.imageFilePaths().empty());
  EXPECT_FALSE(d.encrypted());
  EXPECT_TRUE(log.lines().empty());
}

TEST_F(AnIOS4Decoder, KeepsThePhotosBeforeACatalogueCutShort) {
  const Bytes jpeg = fixtures::sampleJpeg(8, 8, 4);
  photo("Media/DCIM/100APPLE/IMG_0001.JPG", jpeg, day(1));
  photo("Media/DCIM/100APPLE/IMG_0002.JPG", jpeg, day(2));
  MbdbWriter mbdb;
  for (const MbdbRecord& r : records) mbdb.record(r);
  const Bytes& whole = mbdb.bytes();
  // Seven bytes are less than one record, so the cut falls inside the second and leaves the first
  // whole. Both content files are complete, so only the catalogue keeps IMG_0002 out.
  backup.file("Manifest.mbdb", ByteView(whole).first(whole.size() - 7));
  iOS4Decoder d(backup.path());
  EXPECT_EQ(d.imageFilePaths(), std::vector<std::string>{unique("Media/DCIM/100APPLE/IMG_0001.JPG")});
  EXPECT_EQ(d.dataForFileAtPath(unique("Media/DCIM/100APPLE/IMG_0001.JPG")), jpeg);
}

}  // namespace
}  // namespace fotolode
