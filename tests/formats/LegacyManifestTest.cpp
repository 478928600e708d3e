/*
 * Checks how LegacyManifest turns a property list holding a second property list into entries that
 * can be looked up by domain. The outer dictionary carries IsEncrypted and Data, and the bytes in
 * Data encode a dictionary whose Files maps keys to entries. Some tests write a manifest into a
 * temporary folder and call read, others give bytes to parse or a ready dictionary to the
 * constructor, so a failure points to the stage at fault. Unusable input is expected to give fewer
 * entries or none, not an error.
 */
#include <gtest/gtest.h>

#include "BackupFixture.h"
#include "HostileInputs.h"
#include "LegacyLayoutWriter.h"
#include "TemporaryFolder.h"
#include "formats/LegacyManifest.h"

namespace fotolode {
namespace {

using fixtures::BackupFixture;
using fixtures::LegacyLayoutWriter;
using fixtures::TemporaryFolder;

// Copies the keys and keeps the order of the entries, so comparisons made with it check the order
// too.
std::vector<std::string> keysOf(const std::vector<LegacyManifest::Entry>& entries) {
  std::vector<std::string> keys;
  for (const auto& entry : entries) keys.push_back(*entry.key);
  return keys;
}

// The outer file and the property list inside its Data are encoded separately, so the two formats
// can differ.
struct EncodingCase {
  PropertyListFormat format;
  PropertyListFormat dataFormat;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// EncodingCase; otherwise failures show raw bytes.
void PrintTo(const EncodingCase& c, std::ostream* out) {
  auto name = [](PropertyListFormat f) { return f == PropertyListFormat::Xml ? "XML" : "binary"; };
  *out << name(c.format) << " manifest, " << name(c.dataFormat) << " Data";
}

class ALegacyManifestInEitherEncoding : public ::testing::TestWithParam<EncodingCase> {};

TEST_P(ALegacyManifestInEitherEncoding, GivesTheEntriesOfADomainAndTheFlag) {
  // Declared first so that it is destroyed last, after the fixture and the writer that work in it.
  TemporaryFolder root;
  BackupFixture backup(root.path());
  LegacyLayoutWriter layout(backup);
  // The entries are added as b, a, c, and only b has a modification time. That lets the checks
  // below tell sorting from insertion order and show that a missing time does not drop an entry.
  layout.entry("b", fixtures::legacyManifestEntry("MediaDomain", fixtures::utcDate(2010, 5, 3)))
      .entry("a", fixtures::legacyManifestEntry("MediaDomain", std::nullopt))
      .entry("c", fixtures::legacyManifestEntry("HomeDomain", std::nullopt))
      .writeManifest(
          fixtures::LegacyManifestOptions().inFormats(GetParam().format, GetParam().dataFormat).encrypted(true));

  LegacyManifest manifest = LegacyManifest::read(root.path());
  EXPECT_TRUE(manifest.encrypted());
  auto media = manifest.entriesOfDomain("MediaDomain");
  EXPECT_EQ(keysOf(media), (std::vector<std::string>{"a", "b"}));
  // Index 1 is "b" only because the entries come back in key order; the date shows that the values
  // stayed with their key.
  EXPECT_EQ(media[1].values->get("ModificationTime")->asDate(), fixtures::utcDate(2010, 5, 3));
  EXPECT_EQ(keysOf(manifest.entriesOfDomain("HomeDomain")), std::vector<std::string>{"c"});
}

// All four pairings, so neither format can be assumed from the other.
INSTANTIATE_TEST_SUITE_P(Encodings, ALegacyManifestInEitherEncoding,
                         ::testing::Values(EncodingCase{PropertyListFormat::Xml, PropertyListFormat::Binary},
                                           EncodingCase{PropertyListFormat::Xml, PropertyListFormat::Xml},
                                           EncodingCase{PropertyListFormat::Binary, PropertyListFormat::Binary},
                                           EncodingCase{PropertyListFormat::Binary, PropertyListFormat::Xml}));

TEST(ALegacyManifest, IsFoundUnderEitherSpellingAndEmptyWhenMissing) {
  TemporaryFolder root;
  BackupFixture backup(root.path());
  // Must run before the writer does: the folder has no manifest yet, and that counts as an empty
  // one.
  EXPECT_TRUE(LegacyManifest::read(root.path()).files().empty());
  LegacyLayoutWriter(backup)
      .entry("a", fixtures::legacyManifestEntry("MediaDomain", std::nullopt))
      .writeManifest(fixtures::LegacyManifestOptions().named("manifest.plist"));
  EXPECT_EQ(LegacyManifest::read(root.path()).files().size(), 1u);
}

// The key is a std::string because some cases hold zero bytes, which a C string would cut off.
struct KeyCase {
  std::string key;
  bool plain;
};

void PrintTo(const KeyCase& c, std::ostream* out) {
  *out << '"';
  // A zero byte is printed as the two characters \0, so that a failure message shows where it
  // sits.
  for (char ch : c.key) *out << (ch == '\0' ? std::string("\\0") : std::string(1, ch));
  *out << "\" -> " << (c.plain ? "plain" : "refused");
}

class AManifestKey : public ::testing::TestWithParam<KeyCase> {};

// Checks the rule and its effect together. The entry is valid and in the domain asked for, so a
// count of 0 can only come from its key. With "../../outside" the predicate is false and the
// lookup finds nothing; with "..photo" it is true and finds one.
TEST_P(AManifestKey, IsUsedOnlyWhenItIsAPlainFileName) {
  EXPECT_EQ(LegacyManifest::isPlainFileName(GetParam().key), GetParam().plain);
  PropertyList::Dictionary files;
  files[GetParam().key] = fixtures::legacyManifestEntry("MediaDomain", std::nullopt);
  LegacyManifest manifest(false, std::move(files));
  EXPECT_EQ(manifest.entriesOfDomain("MediaDomain").size(), GetParam().plain ? 1u : 0u);
}

// Leading dots, a backslash and non-ASCII letters are accepted; empty text, "." and "..", a slash
// at any position and a zero byte are not. The explicit lengths matter: without the 11, the key
// would end at "photo" and count as plain.
INSTANTIATE_TEST_SUITE_P(Keys, AManifestKey,
                         ::testing::Values(KeyCase{"3d0d7e5fb2ce288813306e4d4636395e047a3d28", true},
                                           KeyCase{"photo", true}, KeyCase{"..photo", true}, KeyCase{"a\\b", true},
                                           KeyCase{"Été", true}, KeyCase{"", false}, KeyCase{".", false},
                                           KeyCase{"..", false}, KeyCase{"../../outside", false},
                                           KeyCase{"sub/photo", false}, KeyCase{"/etc/passwd", false},
                                           KeyCase{"photo/", false}, KeyCase{std::string("photo\0/../x", 11), false},
                                           KeyCase{std::string("\0", 1), false}));

// The shapes a damaged or foreign manifest.plist takes; each gives no entries and no error.
struct BrokenManifestCase {
  const char* name;
  Bytes bytes;
  // The flag expected although there are no entries: true where the outer dictionary can be read,
  // even if its Data cannot.
  bool encrypted;
};

// Prints the name alone, because the default output would be the raw bytes of the struct.
void PrintTo(const BrokenManifestCase& c, std::ostream* out) {
  *out << c.name;
}

// Used once it makes a whole manifest; used again on the inside it makes the bytes for Data, as in
// encoded(manifestWithData(encoded(...))).
Bytes encoded(PropertyList value) {
  return PropertyListWriter::encode(value, PropertyListFormat::Xml);
}

// Sets IsEncrypted to true, which differs from the false expected of unreadable input, so a
// passing case proves that the outer dictionary was read.
PropertyList manifestWithData(PropertyList data) {
  return PropertyList(PropertyList::Dictionary{{"Data", std::move(data)}, {"IsEncrypted", PropertyList(true)}});
}

class ABrokenLegacyManifest : public ::testing::TestWithParam<BrokenManifestCase> {};

TEST_P(ABrokenLegacyManifest, HasNoEntries) {
  LegacyManifest manifest = LegacyManifest::parse(GetParam().bytes);
  EXPECT_TRUE(manifest.files().empty());
  EXPECT_EQ(manifest.encrypted(), GetParam().encrypted);
}

// A usable entry, placed where entries do not belong. If a case listed it, the manifest would have
// accepted the wrong shape.
PropertyList::Dictionary oneEntry() {
  return {{"a", PropertyList(fixtures::legacyManifestEntry("MediaDomain", std::nullopt))}};
}

// The cases go from the outside in: first the file itself is unusable, then Data is missing, of
// the wrong type or unreadable, then Files is missing or an array. The same deep nesting appears
// at both levels: in the file it loses the flag as well, in Data it loses only the entries.
INSTANTIATE_TEST_SUITE_P(
    Shapes, ABrokenLegacyManifest,
    ::testing::Values(
        BrokenManifestCase{"NotAPropertyList", toBytes("Files = a"), false},
        BrokenManifestCase{"AnArray", encoded(PropertyList::Array{PropertyList("Data")}), false},
        BrokenManifestCase{"NoData", encoded(PropertyList(PropertyList::Dictionary{{"IsEncrypted", true}})), true},
        BrokenManifestCase{"DataAsText", encoded(manifestWithData("bplist00")), true},
        BrokenManifestCase{"DataNotAPropertyList", encoded(manifestWithData(toBytes("\xFF\xD8\xFF\xE0"))), true},
        BrokenManifestCase{"NestedTooDeeply", toBytes(fixtures::nestedXmlArrays(175000)), false},
        BrokenManifestCase{"DataNestedTooDeeply", encoded(manifestWithData(toBytes(fixtures::nestedXmlArrays(175000)))),
                           true},
        BrokenManifestCase{"DataExpandingSharedReferences",
                           encoded(manifestWithData(fixtures::expandingBinaryPropertyList(131072, 131072))), true},
        BrokenManifestCase{"DataAnArray",
                           encoded(manifestWithData(encoded(PropertyList::Array{PropertyList(oneEntry())}))), true},
        BrokenManifestCase{"NoFiles", encoded(manifestWithData(encoded(PropertyList(oneEntry())))), true},
        BrokenManifestCase{"FilesAnArray",
                           encoded(manifestWithData(encoded(PropertyList(PropertyList::Dictionary{
                               {"Files", PropertyList::Array{PropertyList(oneEntry())}}})))),
                           true}),
    [](const auto& row) { return std::string(row.param.name); });

// All the keys are plain file names, so only the values decide: a number as Domain, text instead
// of a dictionary, and no Domain at all. "MediaDomainX" shows that the domain must match in full
// and not just at its start.
TEST(ALegacyManifestEntry, WithoutATextDomainOrNotADictionaryIsLeftOut) {
  PropertyList::Dictionary files = {
      {"number", PropertyList(PropertyList::Dictionary{{"Domain", PropertyList::integer(3)}})},
      {"text", PropertyList("MediaDomain")},
      {"none", PropertyList(PropertyList::Dictionary{})},
      {"kept", PropertyList(fixtures::legacyManifestEntry("MediaDomain", std::nullopt))},
      {"other", PropertyList(fixtures::legacyManifestEntry("MediaDomainX", std::nullopt))}};
  LegacyManifest manifest(false, std::move(files));
  EXPECT_EQ(keysOf(manifest.entriesOfDomain("MediaDomain")), std::vector<std::string>{"kept"});
}

}  // namespace
}  // namespace fotolode
