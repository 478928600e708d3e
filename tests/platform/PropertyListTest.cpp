/*
 * Feeds PropertyListReader the writer's own output, broken or unrelated bytes, and input built to
 * nest or expand without bound. Good data must come back equal in both encodings, and bad data
 * must come back as an error value, not a crash. Reading from disk goes through readFile, whose
 * errors tell a missing file from an unreadable one and from one that holds no property list. A
 * last table fixes what truthValue makes of each kind of value.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "BackupFixture.h"
#include "HostileInputs.h"
#include "TemporaryFolder.h"
#include "platform/PropertyListReader.h"
#include "platform/PropertyListWriter.h"

namespace fotolode {
namespace {

using fixtures::TemporaryFolder;

// Keyed-archive references exist only in the binary encoding.
PropertyList everyKind(bool withUid = false) {
  PropertyList::Dictionary nested;
  nested["Path"] = "Media/DCIM/100APPLE/IMG_0001.JPG";
  PropertyList::Dictionary top;
  top["Device Name"] = "Office iPad";
  top["Non-ASCII"] = "Été à Zürich";
  top["IsEncrypted"] = true;
  top["Count"] = PropertyList::integer(42);
  top["Negative"] = PropertyList::integer(-7);
  top["Ratio"] = 0.5;
  // The explicit length keeps all three bytes; without it the leading null would end the string at
  // once and leave the data empty.
  top["Data"] = toBytes(std::string("\x00\x01\xFF", 3));
  top["When"] = fixtures::utcDate(2013, 3, 14, 9, 26, 53);
  if (withUid) top["Root"] = PropertyList::Uid{3};
  // A dictionary inside an array inside the top dictionary makes the round trip cover containers
  // within containers.
  top["List"] = PropertyList::Array{PropertyList("a"), PropertyList(false), PropertyList(nested)};
  return PropertyList(std::move(top));
}

class APropertyListRoundTrip : public ::testing::TestWithParam<PropertyListFormat> {};

TEST_P(APropertyListRoundTrip, GivesBackEveryKindOfValue) {
  PropertyList original = everyKind(GetParam() == PropertyListFormat::Binary);
  // The format is given to the writer only; the reader has to tell the encoding from the bytes.
  auto parsed = PropertyListReader::parse(PropertyListWriter::encode(original, GetParam()));
  ASSERT_TRUE(parsed);
  EXPECT_EQ(*parsed, original);
  EXPECT_EQ(parsed->get("Negative")->asSigned(), -7);
  EXPECT_EQ(*parsed->stringForKey("Non-ASCII"), "Été à Zürich");
}

INSTANTIATE_TEST_SUITE_P(BothEncodings, APropertyListRoundTrip,
                         ::testing::Values(PropertyListFormat::Xml, PropertyListFormat::Binary));

struct MalformedCase {
  const char* name;
  std::string bytes;
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name in its messages
// instead of a dump of the struct's bytes.
void PrintTo(const MalformedCase& c, std::ostream* out) {
  *out << c.name;
}

class AMalformedPropertyList : public ::testing::TestWithParam<MalformedCase> {};

TEST_P(AMalformedPropertyList, GivesNoValue) {
  auto parsed = PropertyListReader::parse(asBytes(GetParam().bytes));
  EXPECT_FALSE(parsed);
}

// Keeps the opening magic but loses the end, where a binary property list has the trailer that
// locates its objects. The reader therefore recognises the format and must still fail.
std::string truncatedBinary() {
  Bytes encoded = PropertyListWriter::encode(everyKind(), PropertyListFormat::Binary);
  return std::string(asText(encoded).substr(0, encoded.size() / 2));
}

// Each array is closed again, so the XML is well formed and its 400 levels are what the reader
// must refuse.
std::string deeplyNestedXml() {
  std::string xml = "<?xml version=\"1.0\"?><plist version=\"1.0\">";
  for (int i = 0; i < 400; ++i) xml += "<array>";
  for (int i = 0; i < 400; ++i) xml += "</array>";
  return xml + "</plist>";
}

// The JPEG row states its length, 10, because its fifth byte is a null that would otherwise cut it
// to four.
INSTANTIATE_TEST_SUITE_P(Cases, AMalformedPropertyList,
                         ::testing::Values(MalformedCase{"Empty", ""}, MalformedCase{"BinaryMagicOnly", "bplist00"},
                                           MalformedCase{"TruncatedBinary", truncatedBinary()},
                                           MalformedCase{"UnclosedXml",
                                                         "<?xml version=\"1.0\"?><plist><dict><key>a</key>"},
                                           MalformedCase{"PlainText", "Device Name = iPhone"},
                                           MalformedCase{"JpegBytes", std::string("\xFF\xD8\xFF\xE0\x00\x10JFIF", 10)},
                                           MalformedCase{"DeeplyNested", deeplyNestedXml()}),
                         [](const auto& row) { return std::string(row.param.name); });

// Unlike a MalformedCase, a row here also names the exact error, so a refusal for another reason
// fails the test.
struct HostileCase {
  const char* name;
  std::string bytes;
  PropertyListError expected;
};

void PrintTo(const HostileCase& c, std::ostream* out) {
  *out << c.name;
}

class AHostilePropertyList : public ::testing::TestWithParam<HostileCase> {};

// Each of these once ended the process; now each is a reason.
TEST_P(AHostilePropertyList, IsRefusedWithItsReasonAndNoCrash) {
  auto parsed = PropertyListReader::parse(asBytes(GetParam().bytes));
  ASSERT_FALSE(parsed);
  EXPECT_EQ(parsed.error(), GetParam().expected);
}

// Comments and a processing instruction stand between the tags, and the repeated comment holds a
// ">" of its own, so a depth count must step over them properly. The arrays are never closed, yet
// the expected error is the depth, not the missing ends.
std::string nestedInsideComments(int levels) {
  std::string xml = "<plist><!-- a comment --><?pi x?>";
  for (int i = 0; i < levels; ++i) xml += "<array><!-- > -->";
  return xml;
}

// A reader that ignores the quotes sees empty arrays side by side; one that skips them, as the
// property-list library does, sees each array open inside the last.
std::string tagsEndedInsideQuotes(int levels) {
  std::string xml = "<plist>";
  // The first ">" is inside the quotes and the second ends the tag, so each round opens one more
  // array and closes none.
  for (int i = 0; i < levels; ++i) xml += "<array a=\"/>\">";
  return xml;
}

// The row just past the bound nests kMaxDepth + 2 arrays; the test after this table reads
// kMaxDepth + 1, and together they pin the limit to a single level. The row with quoted tag ends
// is expected to be NotAPropertyList, not TooDeep, although it opens 100000 arrays.
INSTANTIATE_TEST_SUITE_P(
    Cases, AHostilePropertyList,
    ::testing::Values(HostileCase{"XmlNested175000Deep", fixtures::nestedXmlArrays(175000), PropertyListError::TooDeep},
                      HostileCase{"XmlNestedJustPastTheBound",
                                  fixtures::nestedXmlArrays(PropertyListReader::kMaxDepth + 2),
                                  PropertyListError::TooDeep},
                      HostileCase{"XmlNestedBetweenComments", nestedInsideComments(100000), PropertyListError::TooDeep},
                      HostileCase{"XmlWithTagsEndedInsideQuotedText", tagsEndedInsideQuotes(100000),
                                  PropertyListError::NotAPropertyList},
                      HostileCase{"BinarySharingOneLargeObject",
                                  std::string(asText(fixtures::expandingBinaryPropertyList(131072, 131072))),
                                  PropertyListError::TooLarge}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(AnXmlPropertyList, NestedToTheDeepestAllowedLevelIsRead) {
  auto parsed = PropertyListReader::parse(asBytes(fixtures::nestedXmlArrays(PropertyListReader::kMaxDepth + 1)));
  ASSERT_TRUE(parsed);
  EXPECT_NE(parsed->asArray(), nullptr);
}

TEST(APropertyListFile, IsReadFromDiskInEitherEncoding) {
  TemporaryFolder folder;
  fixtures::BackupFixture backup(folder.path());
  // Both files end in .plist, so readFile can't learn the encoding from the name.
  backup.propertyListFile("x.plist", everyKind(), PropertyListFormat::Xml);
  backup.propertyListFile("b.plist", everyKind(), PropertyListFormat::Binary);
  EXPECT_EQ(*PropertyListReader::readFile(folder.path() / "x.plist"), everyKind());
  EXPECT_EQ(*PropertyListReader::readFile(folder.path() / "b.plist"), everyKind());
}

TEST(APropertyListFile, ThatCannotBeReadGivesItsReason) {
  TemporaryFolder folder;
  fixtures::BackupFixture backup(folder.path());
  backup.file("garbage.plist", "not a property list at all");
  // On Linux a folder can be opened for reading and fails only when it is read, so a successful
  // open does not yet mean a readable file.
  std::filesystem::create_directory(folder.path() / "folder.plist");
  // Asserted, because without the FIFO the last check would meet a missing file and say nothing
  // about blocking.
  ASSERT_EQ(::mkfifo((folder.path() / "fifo.plist").c_str(), 0600), 0);

  EXPECT_EQ(PropertyListReader::readFile(folder.path() / "missing.plist").error(), PropertyListError::FileMissing);
  EXPECT_EQ(PropertyListReader::readFile(folder.path() / "garbage.plist").error(), PropertyListError::NotAPropertyList);
  EXPECT_EQ(PropertyListReader::readFile(folder.path() / "folder.plist").error(), PropertyListError::FileUnreadable);
  // Opening a FIFO for reading would block until a writer came; it must not.
  EXPECT_EQ(PropertyListReader::readFile(folder.path() / "fifo.plist").error(), PropertyListError::FileUnreadable);
}

struct TruthCase {
  PropertyList value;
  bool expected;
};

TEST(APropertyListValue, HasTheTruthValueThePlatformGivesIt) {
  // Text is judged by how it starts once leading spaces and zeros are passed over: "  true" counts
  // as true, and "007" does through its 7, while "0" has nothing left. Empty text, empty data and
  // an empty dictionary are false.
  const TruthCase cases[] = {
      {PropertyList(true), true},       {PropertyList(false), false},
      {PropertyList::integer(1), true}, {PropertyList::integer(0), false},
      {PropertyList("YES"), true},      {PropertyList("  true"), true},
      {PropertyList("NO"), false},      {PropertyList("0"), false},
      {PropertyList("007"), true},      {PropertyList(""), false},
      {PropertyList(Bytes{}), false},   {PropertyList(PropertyList::Dictionary{}), false},
  };
  for (const TruthCase& c : cases) EXPECT_EQ(c.value.truthValue(), c.expected);
}

}  // namespace
}  // namespace fotolode
