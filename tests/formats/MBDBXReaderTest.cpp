/*
 * Checks how the records of an mbdb catalogue become typed rows, grouped by domain and sorted by
 * date. The first tests drive a single row; the others write a Manifest.mbdb into a temporary
 * folder and construct an MBDBXReader, which loads in its constructor. Log lines are part of the
 * behaviour under test, so a LogCapture is set up before the step that logs, and its lines are
 * compared exactly.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "BackupFixture.h"
#include "MbdbWriter.h"
#include "TemporaryFolder.h"
#include "formats/MBDBXReader.h"
#include "platform/LogCapture.h"

namespace fotolode {
namespace {

struct ModeCase {
  std::uint64_t mode;
  std::int32_t type;
  // Whether the mode must produce a log line; when false, the log has to stay empty.
  bool logged;
};

void PrintTo(const ModeCase& c, std::ostream* out) {
  *out << "mode 0x" << std::hex << c.mode;
}

class AnMBDBXRow : public ::testing::TestWithParam<ModeCase> {};

TEST_P(AnMBDBXRow, TakesItsTypeFromTheModeAndNamesThePathOfAnOtherOne) {
  MBDBXRow row;
  // The path has to be set before the mode, because the log line quotes it.
  row.setPath("Media/DCIM/100APPLE/IMG_0001.JPG");
  LogCapture log;
  row.setTypeFromMode(GetParam().mode);
  EXPECT_EQ(row.type(), GetParam().type);
  std::vector<std::string> expected;
  if (GetParam().logged) {
    // The mode is logged in decimal, so 0x80 appears as 128.
    expected.push_back("OTHER! " + std::to_string(GetParam().mode) + " for path: Media/DCIM/100APPLE/IMG_0001.JPG");
  }
  EXPECT_EQ(log.lines(), expected);
}

// 0x40 and 0x80 differ from the directory mode 0x41 and the file mode 0x81 only in the lowest bit,
// yet both count as other. Testing the high bits alone would fail here.
INSTANTIATE_TEST_SUITE_P(
    ModeTable, AnMBDBXRow,
    ::testing::Values(ModeCase{0x41, MBDBXRow::kDirectory, false}, ModeCase{0x81, MBDBXRow::kFile, false},
                      ModeCase{0xA1, MBDBXRow::kFile, false}, ModeCase{0x80, MBDBXRow::kOther, true},
                      ModeCase{0x40, MBDBXRow::kOther, true}, ModeCase{0x00, MBDBXRow::kOther, true},
                      ModeCase{0xFF, MBDBXRow::kOther, true}));

TEST(AnMBDBXRow, StartsAsAnOtherWithNothingSet) {
  MBDBXRow row;
  EXPECT_EQ(row.type(), MBDBXRow::kOther);
  EXPECT_TRUE(row.hash().empty());
  EXPECT_TRUE(row.path().empty());
  EXPECT_EQ(row.modificationDate(), std::nullopt);
}

TEST(AnIOS4Catalogue, HasARowForEveryRecordByDomainOldestFirst) {
  fixtures::TemporaryFolder root;
  fixtures::BackupFixture backup(root.path() / "backup");
  auto at = [](int day) { return fixtures::utcDate(2011, 5, day); };
  fixtures::MbdbWriter mbdb;
  // Written out of date order, on days 3, 1, 9, 2 and 2. IMG_0002 comes before IMG_0001 on the
  // same day, so a sort that broke ties by path would be caught.
  mbdb.record(fixtures::fileRecord("MediaDomain", "Media/DCIM/100APPLE/IMG_0003.JPG", 10, at(3)))
      .record(fixtures::directoryRecord("MediaDomain", "Media/DCIM", at(1)))
      .record(fixtures::fileRecord("HomeDomain", "Library/empty", 0, at(9)))
      .record(fixtures::fileRecord("MediaDomain", "Media/DCIM/100APPLE/IMG_0002.JPG", 10, at(2)))
      .record(fixtures::fileRecord("MediaDomain", "Media/DCIM/100APPLE/IMG_0001.JPG", 10, at(2)));
  fixtures::writeMbdb(backup, mbdb);

  MBDBXReader reader(backup.path());
  ASSERT_EQ(reader.records().size(), 2u);
  const auto& media = reader.records().at("MediaDomain");
  std::vector<std::string> paths;
  for (const MBDBXRow& row : media) paths.push_back(row.path());
  // Rows of one date keep their file order.
  EXPECT_EQ(paths, (std::vector<std::string>{"Media/DCIM", "Media/DCIM/100APPLE/IMG_0002.JPG",
                                             "Media/DCIM/100APPLE/IMG_0001.JPG", "Media/DCIM/100APPLE/IMG_0003.JPG"}));
  EXPECT_EQ(media[0].type(), MBDBXRow::kDirectory);
  // Third in date order, after the directory of day 1 and IMG_0002, which shares its date.
  const MBDBXRow& photo = media[2];
  EXPECT_EQ(photo.type(), MBDBXRow::kFile);
  EXPECT_EQ(photo.domain(), "MediaDomain");
  // A literal digest, so this check does not lean on the digest code of the fixtures.
  EXPECT_EQ(photo.hash(), "2a041bfd473c7a136dff7b42e616c84344d7f27a");
  // Joins the backup folder with the path in the record, not with the hash.
  EXPECT_EQ(photo.uniquePath(), (backup.path() / "Media/DCIM/100APPLE/IMG_0001.JPG").string());
  EXPECT_EQ(photo.modificationDate(), at(2));
  const auto& home = reader.records().at("HomeDomain");
  ASSERT_EQ(home.size(), 1u);
  EXPECT_EQ(home[0].type(), MBDBXRow::kFile);  // mode 0x81, though empty
  EXPECT_FALSE(reader.mbdb().data().empty());
}

TEST(AnIOS4Catalogue, MakesAnyRecordWithContentAFileAfterLoggingItsMode) {
  fixtures::TemporaryFolder root;
  fixtures::BackupFixture backup(root.path() / "backup");
  fixtures::MbdbRecord odd = fixtures::fileRecord("MediaDomain", "Media/odd.png", 10, fixtures::utcDate(2011, 5, 1));
  // An other mode on a record of 10 bytes: the mode is logged first, then the content makes the
  // row a file.
  odd.mode = 0x80;
  fixtures::MbdbRecord folder =
      fixtures::directoryRecord("MediaDomain", "Media/folder.png", fixtures::utcDate(2011, 5, 1));
  // Content overrides a directory mode too, but without a log line, since the mode itself is a
  // known one.
  folder.filelength = 10;
  fixtures::writeMbdb(backup, fixtures::MbdbWriter().record(odd).record(folder));
  LogCapture log;
  MBDBXReader reader(backup.path());
  const auto& media = reader.records().at("MediaDomain");
  ASSERT_EQ(media.size(), 2u);
  EXPECT_EQ(media[0].type(), MBDBXRow::kFile);
  EXPECT_EQ(media[1].type(), MBDBXRow::kFile);
  EXPECT_EQ(log.lines(), std::vector<std::string>{"OTHER! 128 for path: Media/odd.png"});
}

// A catalogue of millions of minimal records once logged millions of lines.
struct OtherModeCase {
  int records;
  std::vector<std::string> tail;  // the lines after the first ones
};

void PrintTo(const OtherModeCase& c, std::ostream* out) {
  *out << c.records << " records of mode 0";
}

class AnIOS4CatalogueOfOtherModes : public ::testing::TestWithParam<OtherModeCase> {};

TEST_P(AnIOS4CatalogueOfOtherModes, LogsTheFirstHundredThenTheNumberOfTheRest) {
  fixtures::TemporaryFolder root;
  fixtures::BackupFixture backup(root.path() / "backup");
  fixtures::MbdbWriter mbdb;
  for (int i = 0; i < GetParam().records; ++i) {
    // A length of 0 keeps the content rule out of play, and the numbered paths show which records
    // were logged.
    fixtures::MbdbRecord record =
        fixtures::fileRecord("HomeDomain", "f" + std::to_string(i), 0, fixtures::utcDate(2011, 5, 1));
    record.mode = 0;
    mbdb.record(record);
  }
  fixtures::writeMbdb(backup, mbdb);
  LogCapture log;
  MBDBXReader reader(backup.path());
  // Only the logging is capped; each record still gets its row.
  EXPECT_EQ(reader.records().at("HomeDomain").size(), static_cast<std::size_t>(GetParam().records));

  std::vector<std::string> expected;
  for (int i = 0; i < std::min(GetParam().records, 100); ++i)
    expected.push_back("OTHER! 0 for path: f" + std::to_string(i));
  expected.insert(expected.end(), GetParam().tail.begin(), GetParam().tail.end());
  EXPECT_EQ(log.lines(), expected);
}

// Straddles the limit of 100: 99 and 100 records add no closing line, 101 adds one for the single
// record left over, and 5000 leaves 4900.
INSTANTIATE_TEST_SUITE_P(Counts, AnIOS4CatalogueOfOtherModes,
                         ::testing::Values(OtherModeCase{99, {}}, OtherModeCase{100, {}},
                                           OtherModeCase{101, {"OTHER! lines suppressed: 1 more"}},
                                           OtherModeCase{5000, {"OTHER! lines suppressed: 4900 more"}}));

// A missing catalogue gives an empty reader and not an exception.
TEST(AnIOS4Catalogue, IsEmptyWithoutACatalogueFile) {
  fixtures::TemporaryFolder root;
  MBDBXReader reader(root.path());
  EXPECT_TRUE(reader.records().empty());
}

}  // namespace
}  // namespace fotolode
