#include <gtest/gtest.h>

#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "BackupFixture.h"
#include "MbdbWriter.h"
#include "TemporaryFolder.h"
#include "formats/iOS5MBDBReader.h"

namespace fotolode {
namespace {

using fixtures::MbdbProperty;
using fixtures::MbdbRecord;
using fixtures::MbdbWriter;

// Takes the reader by reference so that a test can ask for position() afterwards. The loop ends at
// the first empty result, which is the same for a clean end and for a record that could not be
// read.
std::vector<RecordDictionary> readAll(iOS5MBDBReader& reader) {
  std::vector<RecordDictionary> records;
  while (auto record = reader.nextEntry()) records.push_back(std::move(*record));
  return records;
}

// For tests that need only the records. The reader is gone when this returns, so the dictionaries
// must not depend on its buffer.
std::vector<RecordDictionary> readAll(const MbdbWriter& writer) {
  iOS5MBDBReader reader(writer.bytes());
  return readAll(reader);
}

// Gives a marker for a missing key or a value that is not a string, so that a test expecting empty
// text fails when the key is absent.
std::string text(const RecordDictionary& record, std::string_view key) {
  auto value = record.value(key);
  if (!value || !std::holds_alternative<std::string>(*value)) return "<no text>";
  return std::get<std::string>(*value);
}

// Gives the fields distinct values where it can, so that two fields read in the wrong order show
// up in the comparison.
MbdbRecord fullRecord() {
  MbdbRecord record;
  record.domain = "CameraRollDomain";
  record.path = "Media/DCIM/100APPLE/IMG_0001.JPG";
  record.linkTarget = "../IMG_0002.JPG";
  // The length is given because the last byte is zero; without it the string would end after three
  // bytes.
  record.dataHash = std::string("\x01\xAB\xFF\x00", 4);
  record.something = "key";
  record.mode = 0x81;
  record.mode2 = 0xA4;
  // Filler that is not zero, so that a field read from the skipped bytes by mistake gets a visibly
  // wrong value.
  record.skipped.fill(0xEE);
  record.creationDate = 1300000000;
  record.modificationDate = 1300000100;
  record.addedDate = 1300000200;
  // Both 32-bit halves are non-zero and differ: dropping the upper half would give 2, and swapping
  // the halves 0x0000000200000001.
  record.filelength = 0x0000000100000002;
  record.something2 = 4;
  record.properties = {{"com.example.note", "hello"}};
  return record;
}

TEST(ARecordReader, ReadsEveryFieldOfARecord) {
  auto records = readAll(MbdbWriter().record(fullRecord()));
  ASSERT_EQ(records.size(), 1u);
  const RecordDictionary& record = records[0];
  EXPECT_EQ(record.domain(), "CameraRollDomain");
  EXPECT_EQ(record.path(), "Media/DCIM/100APPLE/IMG_0001.JPG");
  EXPECT_EQ(text(record, "linkTarget"), "../IMG_0002.JPG");
  EXPECT_EQ(text(record, "dataHash"), "01ABFF00");
  EXPECT_EQ(text(record, "something"), "key");
  EXPECT_EQ(record.value("mode"), RecordDictionary::Value(std::uint64_t{0x81}));
  EXPECT_EQ(record.value("mode2"), RecordDictionary::Value(std::uint64_t{0xA4}));
  EXPECT_EQ(record.value("something2"), RecordDictionary::Value(std::uint64_t{4}));
  EXPECT_EQ(record.value("filelength"), RecordDictionary::Value(std::uint64_t{0x0000000100000002}));
  EXPECT_EQ(record.value("creationDate"), RecordDictionary::Value(timeFromUnixSeconds(1300000000)));
  EXPECT_EQ(record.value("modificationDate"), RecordDictionary::Value(timeFromUnixSeconds(1300000100)));
  EXPECT_EQ(record.value("addedDate"), RecordDictionary::Value(timeFromUnixSeconds(1300000200)));
  EXPECT_EQ(text(record, "com.example.note"), "hello");
  EXPECT_EQ(record.value("no such key"), std::nullopt);
  EXPECT_EQ(record.value("filename"), std::nullopt);
  // The order matters as well as the names. Properties come after the first four strings but
  // before the numbers, the dates and "something", which decides who wins when a property has the
  // name of a field.
  EXPECT_EQ(record.keys(), (std::vector<std::string>{"domain", "path", "linkTarget", "dataHash", "com.example.note",
                                                     "filelength", "mode", "mode2", "something2", "something",
                                                     "addedDate", "modificationDate", "creationDate"}));
}

// The file stores the two differently, FF FF for absent and 00 00 for empty, but the dictionary
// holds empty text for both. The second record shows that FF FF was not taken for a length of
// 65535, which would have swallowed it.
TEST(ARecordReader, ReadsAnAbsentStringAndAnEmptyOneAsEmptyText) {
  MbdbRecord first = fullRecord();
  first.linkTarget = std::nullopt;  // FF FF
  first.dataHash = std::nullopt;
  first.something = std::string();  // 00 00
  MbdbRecord second = fullRecord();
  second.path = "Media/DCIM/100APPLE/IMG_0002.JPG";
  auto records = readAll(MbdbWriter().record(first).record(second));
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(text(records[0], "linkTarget"), "");
  EXPECT_EQ(text(records[0], "dataHash"), "");
  EXPECT_EQ(text(records[0], "something"), "");
  EXPECT_EQ(records[1].path(), "Media/DCIM/100APPLE/IMG_0002.JPG");
  EXPECT_EQ(text(records[1], "linkTarget"), "../IMG_0002.JPG");
}

TEST(ARecordReader, EndsARecordWithoutPropertiesRightAfterItsFixedBlock) {
  MbdbRecord bare = fullRecord();
  bare.domain = "D";
  for (fixtures::MbdbString* field : {&bare.path, &bare.linkTarget, &bare.dataHash, &bare.something}) field->reset();
  bare.properties.clear();
  MbdbWriter writer;
  writer.record(bare);
  iOS5MBDBReader reader(writer.bytes());
  ASSERT_TRUE(reader.nextEntry());
  // 57 bytes: a header of 6, the domain as a two-byte length and one letter, four absent strings
  // of two bytes each, and the fixed block of 40. A larger value would mean that the reader looked
  // for properties where the count is zero.
  EXPECT_EQ(reader.position(), 6u + 3 + 4 * 2 + 40);
}

// Ending exactly at the last byte must not cost the last record, and asking again after the end
// must go on giving none.
TEST(ARecordReader, StopsWhenTheLastRecordEndsExactlyAtTheEnd) {
  MbdbWriter writer;
  writer.record(fullRecord()).record(fullRecord());
  iOS5MBDBReader reader(writer.bytes());
  EXPECT_EQ(readAll(reader).size(), 2u);
  EXPECT_EQ(reader.position(), writer.size());
  EXPECT_FALSE(reader.nextEntry());
  EXPECT_FALSE(reader.nextEntry());
}

// The replacement is six bytes long like the usual header, so the records start at the same
// offset. The reader skips those bytes and does not judge them.
TEST(ARecordReader, ParsesRecordsWhateverTheHeaderSays) {
  const std::string header = "bplist";
  MbdbWriter writer(asBytes(header));
  EXPECT_EQ(readAll(writer.record(fullRecord())).size(), 1u);
}

// One record's properties, the key to look up afterwards and the value that must be found there.
struct PropertyCase {
  const char* name;
  std::vector<MbdbProperty> properties;
  std::string key;
  RecordDictionary::Value expected;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the
// struct. Failures then show the case's name instead of its raw bytes.
void PrintTo(const PropertyCase& c, std::ostream* out) {
  *out << c.name;
}

class ARecordsProperties : public ::testing::TestWithParam<PropertyCase> {};

// The record after it guards the byte count: a property whose name or value was measured wrongly
// would shift everything behind it, and "next" would not be found.
TEST_P(ARecordsProperties, LandUnderTheirNamesAsTheWriteOrderLeavesThem) {
  MbdbRecord record = fullRecord();
  record.properties = GetParam().properties;
  MbdbRecord next = fullRecord();
  next.path = "next";
  auto records = readAll(MbdbWriter().record(record).record(next));
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].value(GetParam().key), GetParam().expected);
  EXPECT_EQ(records[1].path(), "next");
}

// The cases follow from the order of writing into the dictionary. A property named "path" or
// "domain" is written after that field and replaces it, while one named "mode", "filelength" or
// "creationDate" is written before the field and lost: "65" gives way to 0x81. Two names have
// their values turned into upper-case hex, and the match is case-sensitive, so
// "com.apple.assetsd.uuid" keeps its raw bytes.
INSTANTIATE_TEST_SUITE_P(
    WriteOrder, ARecordsProperties,
    ::testing::Values(
        PropertyCase{"AssetUuidAsUpperCaseHex",
                     {{"com.apple.assetsd.UUID", std::string("\x01\xAB", 2)}},
                     "com.apple.assetsd.UUID",
                     std::string("01AB")},
        PropertyCase{"StaticUsageAsUpperCaseHex",
                     {{"com.apple.installd.static_usage", std::string("\x00\x7f", 2)}},
                     "com.apple.installd.static_usage",
                     std::string("007F")},
        PropertyCase{"OtherNamesAsStoredBytes",
                     {{"com.apple.assetsd.uuid", std::string("\x01\xAB", 2)}},
                     "com.apple.assetsd.uuid",
                     std::string("\x01\xAB", 2)},
        PropertyCase{"PathReplacesTheField",
                     {{"path", "Media/DCIM/100APPLE/IMG_9999.PNG"}},
                     "path",
                     std::string("Media/DCIM/100APPLE/IMG_9999.PNG")},
        PropertyCase{"DomainReplacesTheField", {{"domain", "MediaDomain"}}, "domain", std::string("MediaDomain")},
        PropertyCase{"ModeIsReplacedByTheField", {{"mode", "65"}}, "mode", std::uint64_t{0x81}},
        PropertyCase{
            "FilelengthIsReplacedByTheField", {{"filelength", "0"}}, "filelength", std::uint64_t{0x0000000100000002}},
        PropertyCase{"CreationDateIsReplacedByTheField",
                     {{"creationDate", "x"}},
                     "creationDate",
                     timeFromUnixSeconds(1300000000)},
        PropertyCase{"TheLaterOfTwoWithOneNameStays",
                     {{"com.example.a", "first"}, {"com.example.a", "second"}},
                     "com.example.a",
                     std::string("second")},
        PropertyCase{"AnAbsentNameIsTheEmptyKey", {{std::nullopt, "value"}}, "", std::string("value")},
        PropertyCase{"AnAbsentValueIsEmptyText", {{"com.example.a", std::nullopt}}, "com.example.a", std::string()},
        PropertyCase{"ABinaryValueKeepsItsBytes",
                     {{"com.example.key", std::string("\x00\xFF\x80\x01", 4)}},
                     "com.example.key",
                     std::string("\x00\xFF\x80\x01", 4)}));

// A property may claim the keys "filename" and "uniquePath", but filename() does not report such a
// claim. Once setBackupFolder() is called, its own values overwrite both, so a path such as
// "../../outside" from the manifest no longer shows under either key.
TEST(ARecordsProperties, NamedFilenameGiveWayToTheCataloguesOwn) {
  MbdbRecord record = fullRecord();
  record.properties = {{"filename", "../../outside"}, {"uniquePath", "/elsewhere"}};
  auto records = readAll(MbdbWriter().record(record));
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(text(records[0], "filename"), "../../outside");
  EXPECT_EQ(records[0].filename(), std::nullopt);
  records[0].setBackupFolder(std::make_shared<const std::filesystem::path>("/backup"));
  EXPECT_EQ(text(records[0], "filename"), "343e26971dfe9c395c425c0ccf799df63ae6261e");
  EXPECT_EQ(text(records[0], "uniquePath"), "/backup/Media/DCIM/100APPLE/IMG_0001.JPG");
  // The 13 keys of fullRecord() less its one property, plus the two given here, make 14. The
  // backup folder therefore replaced entries and added none.
  EXPECT_EQ(records[0].keys().size(), 14u);
}

// Strings are passed on as bytes, with no check of their encoding and no stop at a zero byte. The
// 44 bytes of FF are the hard case, as they look like absent-string marks but are covered by the
// length before them.
TEST(ARecordReader, KeepsStringBytesAsStored) {
  MbdbRecord record = fullRecord();
  record.path = "Media/DCIM/100APPLE/\xC3\x89t\xC3\xA9.JPG";  // "Été.JPG" in UTF-8
  record.linkTarget = std::string("a\0b", 3);
  record.something = std::string(44, '\xFF');  // the binary key of an encrypted backup
  MbdbRecord next = fullRecord();
  next.path = "next";
  auto records = readAll(MbdbWriter().record(record).record(next));
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].path(), "Media/DCIM/100APPLE/\xC3\x89t\xC3\xA9.JPG");
  EXPECT_EQ(records[0].linkTarget(), std::string("a\0b", 3));
  EXPECT_EQ(records[0].something(), std::string(44, '\xFF'));
  EXPECT_EQ(records[1].path(), "next");
}

TEST(ARecordReader, KeepsANulInsideAPath) {
  MbdbRecord record = fullRecord();
  record.path = std::string("Media/a\0b.JPG", 13);
  auto records = readAll(MbdbWriter().record(record));
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].path(), std::string("Media/a\0b.JPG", 13));
}

// 0x80000000 is 2147483648 seconds when unsigned. Read as a signed number it would be negative and
// land in 1901, so stamps need other treatment than int32fromOffset(), which returns signed
// values.
TEST(ARecordReader, ReadsAStampWithItsTopBitSetAsAfter2038) {
  MbdbRecord record = fullRecord();
  record.modificationDate = 0x80000000;
  auto records = readAll(MbdbWriter().record(record));
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].modificationDate(), timeFromUnixSeconds(2147483648LL));
}

// Bad input: whatever the cut, the complete records before it stand and nothing is read beyond.
TEST(ARecordReader, StopsAtATruncatedRecordKeepingTheOnesBefore) {
  MbdbWriter writer;
  // Offsets just past each record, header included, from which the expected count for a cut is
  // worked out.
  std::vector<std::size_t> ends;
  for (int i = 0; i < 3; ++i) {
    MbdbRecord record = fullRecord();
    // A second property, so that the cuts also fall between two properties and inside a binary
    // value.
    record.properties.push_back({"com.apple.assetsd.UUID", std::string(16, '\x11')});
    writer.record(record);
    ends.push_back(writer.size());
  }
  // Tries each length from the empty file to the whole one, both included, so a cut falls inside
  // every kind of field as well as on the borders between records.
  for (std::size_t cut = 0; cut <= writer.size(); ++cut) {
    Bytes truncated(writer.bytes().begin(), writer.bytes().begin() + static_cast<std::ptrdiff_t>(cut));
    iOS5MBDBReader reader(std::move(truncated));
    std::size_t complete = 0;
    // A record counts only if its last byte lies before the cut: a cut exactly at ends[0] gives
    // one record, and one byte less gives none.
    for (std::size_t end : ends) complete += end <= cut ? 1 : 0;
    ASSERT_EQ(readAll(reader).size(), complete) << "cut at " << cut;
    // After giving up, the reader must not stand before the cut, where a further call could start
    // reading in the middle of a record. Only the lower bound is checked.
    EXPECT_GE(reader.position(), cut);
  }
}

// What a pass that keeps the Camera Roll meets: records of other domains between its own, and
// properties that name the domain, which the record's own field gives way to.
struct DomainCase {
  const char* name;
  std::vector<MbdbRecord> records;
  // The paths the pass keeps, in order.
  std::vector<std::string> kept;
};

MbdbRecord inDomain(std::string domain, std::string path, std::vector<MbdbProperty> properties = {}) {
  MbdbRecord record = fullRecord();
  record.domain = std::move(domain);
  record.path = std::move(path);
  record.properties = std::move(properties);
  return record;
}

void PrintTo(const DomainCase& c, std::ostream* out) {
  *out << c.name;
}

class APassKeepingOneDomain : public ::testing::TestWithParam<DomainCase> {};

// Against the full pass of the same bytes, cut anywhere: the same records of the domain, the same
// end, the same outcome.
TEST_P(APassKeepingOneDomain, KeepsWhatTheFullPassGivesOfThatDomainAndEndsAsItDoes) {
  MbdbWriter writer;
  for (const MbdbRecord& record : GetParam().records) writer.record(record);
  {
    iOS5MBDBReader reader(writer.bytes());
    std::vector<std::string> kept;
    while (auto record = reader.nextEntryOfDomain("CameraRollDomain")) kept.push_back(record->path());
    EXPECT_EQ(kept, GetParam().kept);
    EXPECT_EQ(reader.outcome().status, LoadStatus::Complete);
  }
  for (std::size_t cut = iOS5MBDBReader::kHeaderSize; cut <= writer.size(); ++cut) {
    const Bytes truncated(writer.bytes().begin(), writer.bytes().begin() + static_cast<std::ptrdiff_t>(cut));
    iOS5MBDBReader full{Bytes(truncated)};
    std::vector<std::string> expected;
    for (const RecordDictionary& record : readAll(full)) {
      if (record.domain() == "CameraRollDomain") expected.push_back(record.path());
    }
    iOS5MBDBReader kept{Bytes(truncated)};
    std::vector<std::string> got;
    while (auto record = kept.nextEntryOfDomain("CameraRollDomain")) got.push_back(record->path());
    ASSERT_EQ(got, expected) << "cut at " << cut;
    EXPECT_EQ(kept.position(), full.position()) << "cut at " << cut;
    EXPECT_EQ(kept.outcome().status, full.outcome().status) << "cut at " << cut;
    EXPECT_EQ(kept.outcome().reason, full.outcome().reason) << "cut at " << cut;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, APassKeepingOneDomain,
    ::testing::Values(
        DomainCase{"OthersBetween",
                   {inDomain("AppDomain-a", "a"), inDomain("CameraRollDomain", "one"), inDomain("HomeDomain", "h"),
                    inDomain("HomeDomain", "h2"), inDomain("CameraRollDomain", "two"), inDomain("AppDomain-b", "b")},
                   {"one", "two"}},
        DomainCase{"NoneOfIt", {inDomain("AppDomain-a", "a"), inDomain("HomeDomain", "h")}, {}},
        DomainCase{"APropertyNamingIt",
                   {inDomain("HomeDomain", "moved", {{"domain", std::string("CameraRollDomain")}}),
                    inDomain("CameraRollDomain", "left", {{"domain", std::string("HomeDomain")}}),
                    inDomain("CameraRollDomain", "stays", {{"com.apple.assetsd.UUID", std::string(16, '\x11')}})},
                   {"moved", "stays"}},
        DomainCase{"ADomainThatOnlyBeginsAlike",
                   {inDomain("CameraRollDomainX", "x"), inDomain("CameraRoll", "y"), inDomain("CameraRollDomain", "z")},
                   {"z"}}),
    [](const auto& param) { return std::string(param.param.name); });

struct BrokenCase {
  const char* name;
  Bytes tail;
};

void PrintTo(const BrokenCase& c, std::ostream* out) {
  *out << c.name;
}

// Builds a big-endian two-byte length followed by the given text, without checking that they
// agree: (4, "abc") gives 00 04 61 62 63, one byte short of its promise.
Bytes stringLength(unsigned length, std::string_view after) {
  Bytes bytes = {static_cast<std::byte>(length >> 8), static_cast<std::byte>(length & 0xFF)};
  for (char c : after) bytes.push_back(static_cast<std::byte>(c));
  return bytes;
}

// The count is set apart from the list, so the record promises 255 properties and ends where the
// first should begin.
Bytes recordWithManyPropertiesAnnounced() {
  MbdbRecord record = fullRecord();
  record.properties.clear();
  record.propertyCount = 255;
  // An empty header, because these bytes are appended to a manifest that already has one.
  MbdbWriter writer(ByteView{});
  writer.record(record);
  return writer.bytes();
}

class ABrokenLastRecord : public ::testing::TestWithParam<BrokenCase> {};

// A good record comes first, so the test can tell a reader that stops at the damage from one that
// rejects the whole file. The final position shows that the damaged tail is given up as a whole.
TEST_P(ABrokenLastRecord, EndsThePassAfterTheGoodRecords) {
  MbdbWriter writer;
  writer.record(fullRecord()).raw(GetParam().tail);
  iOS5MBDBReader reader(writer.bytes());
  EXPECT_EQ(readAll(reader).size(), 1u);
  EXPECT_EQ(reader.position(), writer.size());
}

// In the case without a fixed block, FF FF and eight more bytes of FF make five absent strings, so
// the record fails only when its 40 fixed bytes are wanted.
INSTANTIATE_TEST_SUITE_P(Cases, ABrokenLastRecord,
                         ::testing::Values(BrokenCase{"ALengthPastTheEnd", stringLength(0x1000, "CameraRollDomain")},
                                           BrokenCase{"ALengthOneBytePastTheEnd", stringLength(4, "abc")},
                                           BrokenCase{"HalfALength", {std::byte{0x00}}},
                                           BrokenCase{"StringsButNoFixedBlock",
                                                      stringLength(0xFFFF, "\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF")},
                                           BrokenCase{"TwoHundredFiftyFivePropertiesAnnouncedNoneThere",
                                                      recordWithManyPropertiesAnnounced()}));

struct ShortFileCase {
  const char* name;
  Bytes bytes;
};

void PrintTo(const ShortFileCase& c, std::ostream* out) {
  *out << c.name;
}

class AShortFile : public ::testing::TestWithParam<ShortFileCase> {};

// Called twice because a failed first read must not leave the reader in a state where the second
// one finds something.
TEST_P(AShortFile, HoldsNoRecords) {
  iOS5MBDBReader reader(GetParam().bytes);
  EXPECT_FALSE(reader.nextEntry());
  EXPECT_FALSE(reader.nextEntry());
}

INSTANTIATE_TEST_SUITE_P(Cases, AShortFile,
                         ::testing::Values(ShortFileCase{"Empty", {}}, ShortFileCase{"ThreeBytes", Bytes(3)},
                                           ShortFileCase{"OnlyTheHeader", MbdbWriter().bytes()},
                                           ShortFileCase{"HeaderAndOneByte", MbdbWriter().raw(Bytes(1)).bytes()}));

// A path that cannot be read behaves like an empty file: the constructor does not throw, and the
// caller sees just a manifest without records.
TEST(ARecordReader, ReadsAMissingFileAsNoRecords) {
  fixtures::TemporaryFolder folder;
  iOS5MBDBReader reader(folder.path() / "Manifest.mbdb");
  EXPECT_TRUE(reader.data().empty());
  EXPECT_FALSE(reader.nextEntry());
}

TEST(ARecordReader, ReadsTheFileGivenByItsPath) {
  fixtures::TemporaryFolder folder;
  fixtures::BackupFixture backup(folder.path());
  fixtures::writeMbdb(backup, MbdbWriter().record(fullRecord()));
  iOS5MBDBReader reader(backup.path() / "Manifest.mbdb");
  EXPECT_EQ(readAll(reader).size(), 1u);
}

// The fixed seed gives the same bytes in every run, so a failure can be repeated. The bound comes
// from the smallest record, five two-byte lengths and the 40-byte block, so 4095 bytes can hold 81
// records at the most.
TEST(ARecordReader, EndsOnRandomBytesWithinTheFileSize) {
  std::mt19937 random(7);
  for (int round = 0; round < 200; ++round) {
    Bytes bytes(random() % 4096);
    for (std::byte& b : bytes) b = static_cast<std::byte>(random() & 0xFF);
    iOS5MBDBReader reader(bytes);
    std::size_t records = readAll(reader).size();
    // Every record takes at least 50 bytes.
    EXPECT_LE(records * 50, bytes.size());
  }
}

// The first two bytes promise five characters and only two follow, so the string fails and the
// offset returns to 0, not to 2 after the length. The same four bytes then read well as one
// number, which shows that nothing was consumed. An offset far past the end, 99, is refused in the
// same way.
TEST(AFieldReader, GivesNoneAtTheEndOfTheBufferAndLeavesTheOffset) {
  iOS5MBDBReader reader(Bytes{std::byte{0x00}, std::byte{0x05}, std::byte{'a'}, std::byte{0xFF}});
  std::uint64_t offset = 0;
  EXPECT_EQ(reader.stringFromOffset(offset), std::nullopt);
  EXPECT_EQ(offset, 0u);
  EXPECT_EQ(reader.int64fromOffset(offset), std::nullopt);
  EXPECT_EQ(reader.int32fromOffset(offset), 0x000561FF);
  EXPECT_EQ(offset, 4u);
  EXPECT_EQ(reader.int8fromOffset(offset), std::nullopt);
  offset = 99;
  EXPECT_EQ(reader.int8fromOffset(offset), std::nullopt);
  EXPECT_EQ(reader.hexStringFromOffset(offset), std::nullopt);
  EXPECT_EQ(offset, 99u);
}

// FF FF FF FE is big-endian, so the low byte comes last and the value is -2.
TEST(AFieldReader, ReadsFourBytesAsTheirSignedValue) {
  iOS5MBDBReader reader(Bytes{std::byte{0xFF}, std::byte{0xFF}, std::byte{0xFF}, std::byte{0xFE}});
  std::uint64_t offset = 0;
  EXPECT_EQ(reader.int32fromOffset(offset), -2);
}

}  // namespace
}  // namespace fotolode
