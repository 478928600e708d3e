/*
 * Feeds hand-built binary property lists to the parser and to the view that reads values in place.
 * Small helpers lay out header, objects, offset table and trailer, so a test can damage one field
 * and expect the matching error. Other inputs are well formed but grow enormously when shared
 * objects are copied out; these have to be stopped by limits on size and depth, while lists that
 * share keys in the ordinary way must still be read. The view is checked for both correct lookups
 * and empty answers when counts or references run past the buffer.
 */
#include <gtest/gtest.h>

#include "HostileInputs.h"
#include "platform/BinaryPropertyListParser.h"
#include "platform/PropertyListWriter.h"

namespace fotolode {
namespace {

// Lays out a binary property list by hand: objects (their encoded bytes, references one byte
// wide), then the offset table (two bytes an offset) and the trailer.
std::string assemble(const std::vector<std::string>& objects, std::uint64_t top = 0, std::uint64_t claimedCount = 0) {
  // The header takes 8 bytes, so object 0 starts at offset 8.
  std::string out = "bplist00";
  std::vector<std::size_t> offsets;
  for (const std::string& object : objects) {
    offsets.push_back(out.size());
    out += object;
  }
  std::size_t table = out.size();
  // Offsets are stored high byte first, so 8 becomes 00 08. Two bytes reach up to 65535, which
  // bounds the size of the lists built here.
  for (std::size_t offset : offsets) {
    out.push_back(static_cast<char>(offset >> 8));
    out.push_back(static_cast<char>(offset & 0xFF));
  }
  std::string trailer(32, '\0');
  trailer[6] = 2;  // offset width
  trailer[7] = 1;  // reference width
  // Writes eight bytes, high byte first, by filling them from the last to the first while shifting
  // the value down.
  auto put = [&](std::size_t at, std::uint64_t value) {
    for (int i = 7; i >= 0; --i, value >>= 8)
      trailer[at + static_cast<std::size_t>(i)] = static_cast<char>(value & 0xFF);
  };
  // A claimed count of 0 stands for the true number of objects; another value lets a test lie
  // about it.
  put(8, claimedCount ? claimedCount : objects.size());
  put(16, top);
  put(24, table);
  return out + trailer;
}

Result<PropertyList, BinaryPropertyListError> parse(const std::string& bytes) {
  return BinaryPropertyListParser::parse(asBytes(bytes));
}

TEST(ABinaryPropertyList, KeepsEveryByteOfAStringWithANulInside) {
  // D1 is a dictionary with one entry: key object 1, value object 2. 54 and 52 are ASCII strings
  // of four and two characters. The explicit lengths matter, since a plain literal would end at
  // its first NUL.
  auto parsed =
      parse(assemble({std::string("\xD1\x01\x02", 3), std::string("\x54Pa\0h", 5), std::string("\x52x\0", 3)}));
  ASSERT_TRUE(parsed);
  const PropertyList* value = parsed->get(std::string_view("Pa\0h", 4));
  ASSERT_NE(value, nullptr);
  EXPECT_EQ(*value->asString(), std::string("x\0", 2));
}

TEST(ABinaryPropertyList, DecodesUtf16TextAndReplacesALoneSurrogate) {
  // "Été" then a lone high surrogate.
  auto parsed = parse(assemble({std::string("\x64\x00\xC9\x00\x74\x00\xE9\xD8\x00", 9)}));
  ASSERT_TRUE(parsed);
  EXPECT_EQ(*parsed->asString(), "Été\xEF\xBF\xBD");
}

struct DamagedCase {
  const char* name;
  std::string bytes;
  BinaryPropertyListError expected;
};

// Googletest calls this to print a parameter, so a failure shows the case's name and not its
// bytes, which may run to hundreds of kilobytes.
void PrintTo(const DamagedCase& c, std::ostream* out) {
  *out << c.name;
}

class ADamagedBinaryPropertyList : public ::testing::TestWithParam<DamagedCase> {};

TEST_P(ADamagedBinaryPropertyList, IsRefusedWithItsReason) {
  auto parsed = parse(GetParam().bytes);
  ASSERT_FALSE(parsed);
  EXPECT_EQ(parsed.error(), GetParam().expected);
}

// Changes its own copy, so the list passed in stays intact.
std::string withByte(std::string bytes, std::size_t at, char value) {
  bytes[at] = value;
  return bytes;
}

// Each level is an array holding the next level twice: 2^40 objects from a few hundred bytes.
std::string doublingArrays() {
  std::vector<std::string> objects;
  for (int level = 0; level < 40; ++level) {
    char next = static_cast<char>(level + 1);
    objects.push_back(std::string("\xA2", 1) + next + next);
  }
  // A single true value ends the chain. The whole list is 8 + 40 * 3 + 1 + 41 * 2 + 32 = 243
  // bytes.
  objects.push_back(std::string("\x09", 1));
  return assemble(objects);
}

std::string deepArrays() {
  std::vector<std::string> objects;
  // Each array holds one element, the next level. The highest reference is 200, which still fits
  // the one-byte width.
  for (int level = 0; level < 200; ++level) objects.push_back(std::string("\xA1", 1) + static_cast<char>(level + 1));
  objects.push_back(std::string("\x08", 1));
  return assemble(objects);
}

// With a single one-byte object, byte 9 and byte 10 are the high and low half of its offset and
// the trailer starts at 11. 5F 10 7F announces 127 characters where three follow; "abc" is a
// separate literal because its letters would otherwise be read as part of the hex escape. 4F 13
// announces a count eight bytes wide, all ones, which must not overflow a bounds check. Position 8
// + 6 + 131072 is the marker of the shared object, behind the one-byte references, and 5F turns it
// from data into text.
INSTANTIATE_TEST_SUITE_P(
    Cases, ADamagedBinaryPropertyList,
    ::testing::Values(
        DamagedCase{"ShorterThanHeaderAndTrailer", "bplist00", BinaryPropertyListError::BadHeader},
        DamagedCase{"OtherVersion", withByte(assemble({"\x09"}), 7, '1'), BinaryPropertyListError::BadHeader},
        DamagedCase{"TopBeyondObjects", assemble({"\x09"}, 5), BinaryPropertyListError::BadTrailer},
        DamagedCase{"MoreObjectsThanTheTableHolds", assemble({"\x09"}, 0, 1000), BinaryPropertyListError::BadTrailer},
        DamagedCase{"OffsetIntoTheTrailer", withByte(assemble({"\x09"}), 10, '\x30'),
                    BinaryPropertyListError::BadOffset},
        DamagedCase{"StringLongerThanTheFile",
                    assemble({"\x5F\x10\x7F"
                              "abc"}),
                    BinaryPropertyListError::BadObject},
        DamagedCase{"DataCountOfHugeWidth", assemble({"\x4F\x13\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF"}),
                    BinaryPropertyListError::BadObject},
        DamagedCase{"ReferenceToAMissingObject", assemble({"\xA1\x07"}), BinaryPropertyListError::BadOffset},
        DamagedCase{"ArrayThatHoldsItself", assemble({"\xA1\x00"}), BinaryPropertyListError::BadObject},
        DamagedCase{"KeyThatIsNotText", assemble({"\xD1\x01\x01", "\x10\x05"}), BinaryPropertyListError::BadObject},
        DamagedCase{"UnknownMarker", assemble({"\x70"}), BinaryPropertyListError::BadObject},
        DamagedCase{"DateOutOfAnyRange", assemble({"\x33\x7F\xF0\x00\x00\x00\x00\x00\x00"}),
                    BinaryPropertyListError::BadObject},
        DamagedCase{"DateTooFarForNanoseconds", assemble({"\x33\x42\x02\xA0\x5F\x20\x00\x00\x00"}),
                    BinaryPropertyListError::BadObject},
        DamagedCase{"SharedReferencesExpandingExponentially", doublingArrays(), BinaryPropertyListError::TooLarge},
        DamagedCase{"NestedTooDeeply", deepArrays(), BinaryPropertyListError::TooDeep},
        // 262 KB naming one 128 KB data object 131,072 times: 16 GB if each reference were copied.
        DamagedCase{"OneLargeObjectSharedByEveryReference",
                    std::string(asText(fixtures::expandingBinaryPropertyList(131072, 131072))),
                    BinaryPropertyListError::TooLarge},
        // The same with text, which costs as much.
        DamagedCase{"OneLongStringSharedByEveryReference",
                    withByte(std::string(asText(fixtures::expandingBinaryPropertyList(131072, 131072))), 8 + 6 + 131072,
                             '\x5F'),
                    BinaryPropertyListError::TooLarge}));

// Writers share equal keys and values; that sharing must stay readable.
TEST(ABinaryPropertyList, WithKeysSharedByThousandsOfEntriesIsRead) {
  PropertyList::Array entries;
  for (int i = 0; i < 20000; ++i) {
    // Keys and two of the values are the same in all 20,000 entries; only the integer changes.
    entries.push_back(PropertyList(PropertyList::Dictionary{
        {"ModificationTime", PropertyList::integer(i)},
        {"com.apple.MobileBackup.DomainName", PropertyList("MediaDomain")},
        {"com.apple.MobileBackup.FileSystemPath", PropertyList("Media/DCIM/100APPLE/IMG_0001.JPG")}}));
  }
  PropertyList original(std::move(entries));
  Bytes encoded = PropertyListWriter::encode(original, PropertyListFormat::Binary);
  auto parsed = BinaryPropertyListParser::parse(encoded);
  ASSERT_TRUE(parsed) << static_cast<int>(parsed.error());
  // Comparing the whole list shows that sharing in the encoded form changes nothing in what is
  // read back.
  EXPECT_EQ(*parsed, original);
}

TEST(ABinaryPropertyList, MayExpandWithinItsByteBudget) {
  // 2 KB that name one kilobyte a thousand times: a megabyte, well within the floor.
  auto parsed = BinaryPropertyListParser::parse(fixtures::expandingBinaryPropertyList(1000, 1000));
  ASSERT_TRUE(parsed);
  ASSERT_NE(parsed->asArray(), nullptr);
  EXPECT_EQ(parsed->asArray()->size(), 1000u);
  // A small input gets the floor of 64 MiB whatever its size; 10 MiB gets 320 MiB, which is 32
  // times as much.
  EXPECT_EQ(BinaryPropertyListParser::byteBudget(1000), std::size_t{64} << 20);
  EXPECT_EQ(BinaryPropertyListParser::byteBudget(std::size_t{10} << 20), std::size_t{320} << 20);
}

}  // namespace
}  // namespace fotolode

#include "platform/BinaryPropertyListView.h"

namespace fotolode {
namespace {

TEST(ABinaryPropertyListView, ReadsSingleValuesInPlace) {
  // {"Size": 42, "Path": "a.JPG", "List": [UID 7]}
  std::string bytes =
      assemble({std::string("\xD3\x01\x02\x03\x04\x05\x06", 7), "\x54Size", "\x54Path", "\x54List", "\x10\x2A",
                "\x55"
                "a.JPG",
                std::string("\xA1\x07", 2), std::string("\x80\x07", 2)});
  auto view = BinaryPropertyListView::open(asBytes(bytes));
  ASSERT_TRUE(view);
  // Lookups return an object's index, not its value; the typed readers then decode that object
  // from the buffer.
  auto size = view->valueForKey(view->top(), "Size");
  ASSERT_TRUE(size);
  EXPECT_EQ(view->integer(*size), 42u);
  EXPECT_EQ(view->asciiString(*view->valueForKey(view->top(), "Path")), "a.JPG");
  auto list = view->valueForKey(view->top(), "List");
  EXPECT_EQ(view->uid(*view->element(*list, 0)), 7u);
  // The list has one element, so index 1 is past its end. This and the wrong-type lookups below
  // give an empty answer, not an error.
  EXPECT_FALSE(view->element(*list, 1));
  EXPECT_FALSE(view->valueForKey(view->top(), "Missing"));
  EXPECT_FALSE(view->integer(view->top()));
  EXPECT_FALSE(view->valueForKey(*size, "Size"));  // not a dictionary
}

TEST(ABinaryPropertyListView, AnswersNothingForCountsAndReferencesBeyondTheBuffer) {
  // The view reads the bytes in place, so they must outlive it.
  const std::string bytes = assemble({std::string("\xDF\x10\x7F\x01", 4),
                                      "\x5F\x10\x40"
                                      "ab"});
  auto view = BinaryPropertyListView::open(asBytes(bytes));
  // Opening succeeds because header, table and trailer are sound; the damage inside the objects
  // shows when they are read.
  ASSERT_TRUE(view);
  EXPECT_FALSE(view->valueForKey(view->top(), "ab"));
  EXPECT_FALSE(view->asciiString(1));
  // Only objects 0 and 1 exist, so index 9 has no entry in the offset table.
  EXPECT_FALSE(view->asciiString(9));
  EXPECT_FALSE(BinaryPropertyListView::open(asBytes(std::string("bplist00"))));
}

}  // namespace
}  // namespace fotolode
