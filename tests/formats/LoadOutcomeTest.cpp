/*
 * Loads damaged, empty and whole backup catalogues through the decoder for their layout and checks
 * the outcome that each load reports. One parameterised test body does the checking; the tables
 * below it supply a function that fills a fresh temporary folder, together with the status, file
 * name, reason text and photo count to expect. The decoder is built over that folder once it is
 * filled, asked for its outcome, told to load, and asked again. Helpers ahead of the test write
 * the catalogues that several rows share, and take the domain as an argument where the layouts
 * look for photos in different domains.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "BackupFixture.h"
#include "LegacyLayoutWriter.h"
#include "ManifestDatabaseWriter.h"
#include "MbdbWriter.h"
#include "TemporaryFolder.h"
#include "catalogue/DecoderKind.h"
#include "formats/iOS5BackupReader.h"

namespace fotolode {
namespace {

using fixtures::BackupFixture;
using fixtures::DatabaseRow;
using fixtures::MbdbWriter;
using fixtures::utcDate;

// A catalogue as a test states it: the layout, what lies in the folder, and what the load must say.
struct DamagedCatalogueCase {
  // Ends up in the gtest test name through caseName, so it may hold only letters, digits and
  // underscores and must be unique within its table. Two tables may use the same name, as they do
  // with AnEmptyMbdb, because the instantiation prefix tells them apart.
  const char* name;
  DecoderKind kind;
  // A plain function pointer, so a lambda given here cannot capture anything. Whatever a case
  // needs, such as its domain or row counts, has to be written inside the lambda.
  void (*make)(BackupFixture& backup);
  LoadStatus status;
  // Only the last part of the path, compared with its case intact; the test checks the folder
  // separately.
  std::string file;            // the name of the file the outcome is about
  // Looked for as a substring, so the wording around it can change without breaking the case.
  std::string reasonContains;  // what the reason must say
  // Rows that leave this out still assert something: that the decoder offers no image paths at
  // all.
  std::size_t photos = 0;
};

// gtest finds this by argument-dependent lookup, so it has to stay in the namespace of the struct.
// Without it a failure would print the raw bytes of the case.
void PrintTo(const DamagedCatalogueCase& c, std::ostream* out) {
  *out << c.name;
}

// Numbers run from 0 and dates from 1 March 2012, so a count of 3 gives IMG_0000 to IMG_0002 dated
// 1 to 3 March. Keep the count at 10 or less, or the names grow past four digits. The domain
// decides whether a decoder takes the records for photos.
MbdbWriter mbdbOfPhotos(const std::string& domain, int count) {
  MbdbWriter writer;
  for (int i = 0; i < count; ++i) {
    writer.record(fixtures::fileRecord(domain, "Media/DCIM/100APPLE/IMG_000" + std::to_string(i) + ".JPG", 10,
                                       utcDate(2012, 3, 1 + i)));
  }
  return writer;
}

// Two photos, then a third record cut off inside its path.
void truncatedMbdb(BackupFixture& backup, const std::string& domain) {
  MbdbWriter writer = mbdbOfPhotos(domain, 2);
  // The constructor argument is the header, as in mbdbUnderAnotherHeader. An empty one leaves the
  // bytes of the record alone, ready to be appended after the two whole records.
  Bytes next = MbdbWriter(Bytes{})
                   .record(fixtures::fileRecord(domain, "Media/DCIM/100APPLE/IMG_0009.JPG", 10, utcDate(2012, 4, 1)))
                   .bytes();
  // Twelve bytes are far less than the whole record, so the data runs out during the third one.
  // That is the "record 3" which the AnMbdbCutShort rows look for, while the two records before it
  // still count as photos.
  next.resize(12);
  writer.raw(next);
  fixtures::writeMbdb(backup, writer);
}

// The record behind the header is well formed, so the header is the only thing for the load to
// object to. The rows that use this expect the reason to quote the "mbdb" that was wanted.
void mbdbUnderAnotherHeader(BackupFixture& backup, const std::string& domain) {
  MbdbWriter writer(asBytes("bplist"));
  writer.record(fixtures::fileRecord(domain, "Media/DCIM/100APPLE/IMG_0001.JPG", 10, utcDate(2012, 3, 1)));
  fixtures::writeMbdb(backup, writer);
}

// Covers the numbers from `from` up to but not including `from + count`, so two calls can fill one
// database without sharing a path: (0, 2) gives IMG_1000 and IMG_1001, and (2, 3) gives IMG_1002
// to IMG_1004.
std::vector<DatabaseRow> databasePhotos(int from, int count) {
  std::vector<DatabaseRow> rows;
  for (int i = from; i < from + count; ++i) {
    DatabaseRow row;
    // Adding 1000 keeps the names at four digits even for the 400 rows of the CutShort case, which
    // end at IMG_1399.
    row.relativePath = "Media/DCIM/100APPLE/IMG_" + std::to_string(1000 + i) + ".HEIC";
    row.size = 10;
    // Domain and flags keep the defaults of DatabaseRow. The cases that expect photos rely on
    // those defaults describing a camera roll file.
    rows.push_back(row);
  }
  return rows;
}

// Takes any property list as the root, not just a dictionary, so that a case can also write a
// manifest whose root is an array.
void legacyManifestFile(BackupFixture& backup, const PropertyList& manifest) {
  backup.propertyListFile("Manifest.plist", manifest, PropertyListFormat::Xml);
}

// The legacy manifest is one property list inside another: the inner list is encoded to binary and
// stored as the bytes under "Data". Passing the inner list here gets a case past the checks on
// "Data" and on to what lies within it.
PropertyList::Dictionary dataHolding(const PropertyList& inner) {
  return PropertyList::Dictionary{
      {"Data", PropertyList(PropertyListWriter::encode(inner, PropertyListFormat::Binary))}};
}

// Given to each instantiation below; without it gtest would name the cases by their index.
std::string caseName(const ::testing::TestParamInfo<DamagedCatalogueCase>& info) {
  return info.param.name;
}

// The fixture holds no state. Each case makes its own folder and decoder in the test body, so the
// cases do not depend on the order they run in.
class ACatalogue : public ::testing::TestWithParam<DamagedCatalogueCase> {};

TEST_P(ACatalogue, SaysHowItsLoadWentAndNamesTheFile) {
  const DamagedCatalogueCase& c = GetParam();
  fixtures::TemporaryFolder folder;
  BackupFixture backup(folder.path());
  c.make(backup);
  auto decoder = makeDecoder(c.kind, folder.path());
  // Building a decoder must not load anything: the outcome stays NotLoaded until loadContents is
  // called.
  EXPECT_EQ(decoder->loadOutcome().status, LoadStatus::NotLoaded);
  decoder->loadContents();
  // Asked for again, since the first outcome described the decoder before its load.
  LoadOutcome outcome = decoder->loadOutcome();
  EXPECT_EQ(outcome.status, c.status) << outcome.describe();
  // The outcome carries a full path, also when the catalogue is missing and the path names a file
  // that does not exist.
  EXPECT_EQ(outcome.file.parent_path(), folder.path());
  EXPECT_EQ(outcome.file.filename(), c.file);
  EXPECT_NE(outcome.reason.find(c.reasonContains), std::string::npos) << outcome.reason;
  // The text of describe() has to contain the whole path, not just the file name.
  EXPECT_NE(outcome.describe().find(outcome.file.string()), std::string::npos);
  // Checked whatever the status is, because a truncated catalogue still yields the photos read
  // before the damage.
  EXPECT_EQ(decoder->imageFilePaths().size(), c.photos);
}

// Folders for the iOS5 decoder that hold a Manifest.mbdb or no catalogue. With neither file
// present the outcome is about Manifest.db, and its reason mentions the missing Manifest.mbdb as
// well. A readable catalogue without photos is Complete, not damaged: the HomeDomain row and
// AWholeMbdb write the same three paths, and the domain alone turns 0 photos into 3.
INSTANTIATE_TEST_SUITE_P(
    CurrentLayout, ACatalogue,
    ::testing::Values(
        DamagedCatalogueCase{"NeitherCatalogueFile", DecoderKind::iOS5, [](BackupFixture&) {},
                             LoadStatus::CatalogueMissing, "Manifest.db", "no Manifest.mbdb"},
        DamagedCatalogueCase{"AnEmptyMbdb", DecoderKind::iOS5, [](BackupFixture& b) { b.file("Manifest.mbdb", ""); },
                             LoadStatus::CatalogueDamaged, "Manifest.mbdb", "empty"},
        DamagedCatalogueCase{"AnMbdbShorterThanItsHeader", DecoderKind::iOS5,
                             [](BackupFixture& b) { b.file("Manifest.mbdb", "mbd"); }, LoadStatus::CatalogueDamaged,
                             "Manifest.mbdb", "header"},
        DamagedCatalogueCase{"AnMbdbOfAnotherKind", DecoderKind::iOS5,
                             [](BackupFixture& b) { mbdbUnderAnotherHeader(b, "CameraRollDomain"); },
                             LoadStatus::CatalogueDamaged, "Manifest.mbdb", "\"mbdb\""},
        DamagedCatalogueCase{"AnMbdbThatIsAFolder", DecoderKind::iOS5,
                             [](BackupFixture& b) { std::filesystem::create_directory(b.path() / "Manifest.mbdb"); },
                             LoadStatus::CatalogueDamaged, "Manifest.mbdb", "not a regular file"},
        DamagedCatalogueCase{"AnMbdbCutShort", DecoderKind::iOS5,
                             [](BackupFixture& b) { truncatedMbdb(b, "CameraRollDomain"); }, LoadStatus::Truncated,
                             "Manifest.mbdb", "record 3", 2},
        DamagedCatalogueCase{"AnMbdbOfOnlyItsHeader", DecoderKind::iOS5,
                             [](BackupFixture& b) { fixtures::writeMbdb(b, MbdbWriter()); }, LoadStatus::Complete,
                             "Manifest.mbdb", ""},
        DamagedCatalogueCase{"AnMbdbWithoutPhotos", DecoderKind::iOS5,
                             [](BackupFixture& b) { fixtures::writeMbdb(b, mbdbOfPhotos("HomeDomain", 3)); },
                             LoadStatus::Complete, "Manifest.mbdb", ""},
        DamagedCatalogueCase{"AWholeMbdb", DecoderKind::iOS5,
                             [](BackupFixture& b) { fixtures::writeMbdb(b, mbdbOfPhotos("CameraRollDomain", 3)); },
                             LoadStatus::Complete, "Manifest.mbdb", "", 3}),
    caseName);

// The same decoder kind as in CurrentLayout, but the folder now holds a Manifest.db, and that is
// the file the outcome must name.
INSTANTIATE_TEST_SUITE_P(
    DatabaseLayout, ACatalogue,
    ::testing::Values(
        DamagedCatalogueCase{"RandomBytes", DecoderKind::iOS5,
                             [](BackupFixture& b) { b.file("Manifest.db", ByteView(Bytes(8192, std::byte{0xA7}))); },
                             LoadStatus::CatalogueDamaged, "Manifest.db", "not an SQLite database"},
        DamagedCatalogueCase{"AnEmptyFile", DecoderKind::iOS5, [](BackupFixture& b) { b.file("Manifest.db", ""); },
                             LoadStatus::CatalogueDamaged, "Manifest.db", "empty"},
        DamagedCatalogueCase{"NoFilesTable", DecoderKind::iOS5,
                             [](BackupFixture& b) {
                               // A genuine SQLite database, so the load gets past the file format
                               // and fails on the absent Files table.
                               fixtures::writeSqliteDatabase(b.path() / "Manifest.db", "CREATE TABLE Other (x);");
                             },
                             LoadStatus::CatalogueDamaged, "Manifest.db", "Files"},
        DamagedCatalogueCase{"AHeaderThenGarbage", DecoderKind::iOS5,
                             [](BackupFixture& b) {
                               // The length of 16 is needed because the signature ends in a NUL
                               // byte; built from the bare literal, the string would stop after 15
                               // characters. With the signature intact, the failure has to come
                               // from the content after it, hence a different reason from that of
                               // RandomBytes.
                               b.file("Manifest.db", std::string("SQLite format 3\0", 16) + std::string(4000, 'x'));
                             },
                             LoadStatus::CatalogueDamaged, "Manifest.db", "not a database"},
        DamagedCatalogueCase{"CutShort", DecoderKind::iOS5,
                             [](BackupFixture& b) {
                               // The 400 rows make the file longer than the 12288 bytes it is then
                               // cut to. With too few rows resize_file would lengthen the file
                               // instead of cutting it.
                               fixtures::writeManifestDatabase(b.path(), databasePhotos(0, 400));
                               std::filesystem::resize_file(b.path() / "Manifest.db", 3 * 4096);
                             },
                             LoadStatus::CatalogueDamaged, "Manifest.db", "malformed"},
        DamagedCatalogueCase{"EncryptedByItsManifest", DecoderKind::iOS5,
                             [](BackupFixture& b) {
                               // The same bytes as in RandomBytes. Only the manifest property list
                               // written next turns the status from CatalogueDamaged into
                               // Encrypted.
                               b.file("Manifest.db", ByteView(Bytes(8192, std::byte{0xA7})));
                               fixtures::writeManifestPlist(b, PropertyList(true));
                             },
                             LoadStatus::Encrypted, "Manifest.db", "encrypted"},
        DamagedCatalogueCase{
            "EveryRowInTheUnreadLog", DecoderKind::iOS5,
            [](BackupFixture& b) { fixtures::writeManifestDatabaseWithUnreadLog(b.path(), {}, databasePhotos(0, 3)); },
            LoadStatus::CatalogueDamaged, "Manifest.db", std::string(iOS5BackupReader::kUnreadLogReason)},
        DamagedCatalogueCase{"SomeRowsInTheUnreadLog", DecoderKind::iOS5,
                             [](BackupFixture& b) {
                               // The first list can be read from the database itself and the
                               // second sits only in the log. The load finds the first 2 rows,
                               // misses the other 3 and so reports Truncated; in the case above,
                               // where the first list is empty, nothing is found and the status is
                               // CatalogueDamaged.
                               fixtures::writeManifestDatabaseWithUnreadLog(b.path(), databasePhotos(0, 2),
                                                                            databasePhotos(2, 3));
                             },
                             LoadStatus::Truncated, "Manifest.db", std::string(iOS5BackupReader::kUnreadLogReason), 2},
        DamagedCatalogueCase{"WithoutPhotos", DecoderKind::iOS5,
                             [](BackupFixture& b) { fixtures::writeManifestDatabase(b.path(), {}); },
                             LoadStatus::Complete, "Manifest.db", ""},
        DamagedCatalogueCase{"ReadableThoughMarkedEncrypted", DecoderKind::iOS5,
                             [](BackupFixture& b) {
                               // A database that can be read wins over the mark in the manifest:
                               // both photos are listed and the load is Complete.
                               fixtures::writeManifestDatabase(b.path(), databasePhotos(0, 2));
                               fixtures::writeManifestPlist(b, PropertyList(true));
                             },
                             LoadStatus::Complete, "Manifest.db", "", 2}),
    caseName);

// This decoder looks for photos in MediaDomain, where the iOS5 one uses CameraRollDomain, so the
// shared helpers get another domain here. A missing catalogue is reported as Manifest.mbdb, with
// no mention of a database.
INSTANTIATE_TEST_SUITE_P(
    iOS4Layout, ACatalogue,
    ::testing::Values(
        DamagedCatalogueCase{"NoMbdb", DecoderKind::iOS4, [](BackupFixture&) {}, LoadStatus::CatalogueMissing,
                             "Manifest.mbdb", "no such file"},
        DamagedCatalogueCase{"AnMbdbOfAnotherKind", DecoderKind::iOS4,
                             [](BackupFixture& b) { mbdbUnderAnotherHeader(b, "MediaDomain"); },
                             LoadStatus::CatalogueDamaged, "Manifest.mbdb", "\"mbdb\""},
        DamagedCatalogueCase{"AnEmptyMbdb", DecoderKind::iOS4, [](BackupFixture& b) { b.file("Manifest.mbdb", ""); },
                             LoadStatus::CatalogueDamaged, "Manifest.mbdb", "empty"},
        DamagedCatalogueCase{"AnMbdbCutShort", DecoderKind::iOS4,
                             [](BackupFixture& b) { truncatedMbdb(b, "MediaDomain"); }, LoadStatus::Truncated,
                             "Manifest.mbdb", "record 3", 2},
        DamagedCatalogueCase{"AnMbdbWithoutPhotos", DecoderKind::iOS4,
                             [](BackupFixture& b) { fixtures::writeMbdb(b, mbdbOfPhotos("HomeDomain", 2)); },
                             LoadStatus::Complete, "Manifest.mbdb", ""}),
    caseName);

// The damaged rows go one step deeper each time: not a property list, a root that is no
// dictionary, no "Data", "Data" that cannot be parsed, and "Data" without "Files". Each passes the
// checks before its own. A missing manifest is reported in lower case, while one that was found
// keeps the capital it was written with.
INSTANTIATE_TEST_SUITE_P(
    iOS3Layout, ACatalogue,
    ::testing::Values(
        DamagedCatalogueCase{"NoManifest", DecoderKind::iOS3, [](BackupFixture&) {}, LoadStatus::CatalogueMissing,
                             "manifest.plist", "no such file"},
        DamagedCatalogueCase{"AManifestOfAnotherKind", DecoderKind::iOS3,
                             [](BackupFixture& b) { b.file("Manifest.plist", "not a property list at all"); },
                             LoadStatus::CatalogueDamaged, "Manifest.plist", "not a property list"},
        DamagedCatalogueCase{"AManifestThatIsNoDictionary", DecoderKind::iOS3,
                             [](BackupFixture& b) { legacyManifestFile(b, PropertyList(PropertyList::Array{})); },
                             LoadStatus::CatalogueDamaged, "Manifest.plist", "not a dictionary"},
        DamagedCatalogueCase{
            "NoData", DecoderKind::iOS3,
            [](BackupFixture& b) {
              // Has a key, but not the one wanted, so the root passes as a dictionary and the load
              // stops at "Data".
              legacyManifestFile(b, PropertyList(PropertyList::Dictionary{{"IsEncrypted", PropertyList(false)}}));
            },
            LoadStatus::CatalogueDamaged, "Manifest.plist", "no \"Data\""},
        DamagedCatalogueCase{
            "DataOfAnotherKind", DecoderKind::iOS3,
            [](BackupFixture& b) {
              // "Data" is present and holds bytes, but they are no property list.
              legacyManifestFile(b, PropertyList(PropertyList::Dictionary{{"Data", PropertyList(toBytes("garbage"))}}));
            },
            LoadStatus::CatalogueDamaged, "Manifest.plist", "\"Data\""},
        DamagedCatalogueCase{"NoFiles", DecoderKind::iOS3,
                             [](BackupFixture& b) {
                               // An empty inner dictionary decodes well, which leaves the lack of
                               // "Files" as the fault to report.
                               legacyManifestFile(b,
                                                  PropertyList(dataHolding(PropertyList(PropertyList::Dictionary{}))));
                             },
                             LoadStatus::CatalogueDamaged, "Manifest.plist", "\"Files\""},
        DamagedCatalogueCase{"NoFilesListed", DecoderKind::iOS3,
                             [](BackupFixture& b) { fixtures::LegacyLayoutWriter(b).writeManifest(); },
                             LoadStatus::Complete, "Manifest.plist", ""},
        DamagedCatalogueCase{"APhotoListed", DecoderKind::iOS3,
                             [](BackupFixture& b) {
                               // writeManifest comes last because it writes out the entries that
                               // the calls before it have gathered.
                               fixtures::LegacyLayoutWriter(b)
                                   .mediaFile(fixtures::legacyFileKey("a"), "MediaDomain",
                                              "Media/DCIM/100APPLE/IMG_0001.JPG", utcDate(2010, 1, 1), toBytes("jpeg"))
                                   .writeManifest();
                             },
                             LoadStatus::Complete, "Manifest.plist", "", 1}),
    caseName);

// Photos of this layout are listed under HomeDomain, which yields none in the mbdb tables above.
INSTANTIATE_TEST_SUITE_P(
    iOS2Layout, ACatalogue,
    ::testing::Values(
        DamagedCatalogueCase{"AnEmptyFolder", DecoderKind::iOS2, [](BackupFixture&) {}, LoadStatus::CatalogueMissing,
                             "manifest.plist", "no such file"},
        // The keys that name the files come from the manifest alone: without it they are not a catalogue.
        DamagedCatalogueCase{"MdbackupFilesWithoutTheirManifest", DecoderKind::iOS2,
                             [](BackupFixture& b) {
                               // The same call as in APhotoListed below, but without
                               // writeManifest, so the photo's files exist and no manifest lists
                               // them.
                               fixtures::LegacyLayoutWriter(b).mdbackupFile(fixtures::legacyFileKey("a"), "HomeDomain",
                                                                            "Media/DCIM/100APPLE/IMG_0001.JPG",
                                                                            toBytes("jpeg"));
                             },
                             LoadStatus::CatalogueMissing, "manifest.plist", "no such file"},
        DamagedCatalogueCase{"AManifestOfAnotherKind", DecoderKind::iOS2,
                             [](BackupFixture& b) { b.file("Manifest.plist", ByteView(Bytes(64, std::byte{0}))); },
                             LoadStatus::CatalogueDamaged, "Manifest.plist", "not a property list"},
        DamagedCatalogueCase{"NoData", DecoderKind::iOS2,
                             [](BackupFixture& b) { legacyManifestFile(b, PropertyList(PropertyList::Dictionary{})); },
                             LoadStatus::CatalogueDamaged, "Manifest.plist", "no \"Data\""},
        // One file lost is not a catalogue lost: the entry is dropped and the load is complete.
        DamagedCatalogueCase{"AListedEntryWhoseFilesAreGone", DecoderKind::iOS2,
                             [](BackupFixture& b) {
                               // The manifest lists a key for which no files were written to the
                               // folder.
                               fixtures::LegacyLayoutWriter(b)
                                   .entry(fixtures::legacyFileKey("gone"),
                                          PropertyList(fixtures::legacyManifestEntry("HomeDomain", std::nullopt)))
                                   .writeManifest();
                             },
                             LoadStatus::Complete, "Manifest.plist", ""},
        DamagedCatalogueCase{"APhotoListed", DecoderKind::iOS2,
                             [](BackupFixture& b) {
                               fixtures::LegacyLayoutWriter(b)
                                   .mdbackupFile(fixtures::legacyFileKey("a"), "HomeDomain",
                                                 "Media/DCIM/100APPLE/IMG_0001.JPG", toBytes("jpeg"))
                                   .writeManifest();
                             },
                             LoadStatus::Complete, "Manifest.plist", "", 1}),
    caseName);

}  // namespace
}  // namespace fotolode
