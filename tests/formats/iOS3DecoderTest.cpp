/*
 * Tests iOS3Decoder against backup folders built on disk, in which one photo is spread over three
 * places. The manifest entry gives domain and date, the `.mdinfo` file named by its key holds a
 * `Metadata` value that is itself an encoded property list with the path, and the `.mddata` file
 * holds the bytes. A test writes the files, then the manifest, then loads and asks by unique path.
 * Later groups damage one of these places at a time, vary the encryption flag, count folder
 * listings and try keys that lead elsewhere.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

#include "BackupFixture.h"
#include "HostileInputs.h"
#include "LegacyBackupTest.h"
#include "LegacyLayoutWriter.h"
#include "OpenedFilesWatch.h"
#include "SampleImages.h"
#include "TemporaryFolder.h"
#include "formats/iOS3Decoder.h"
#include "platform/LogCapture.h"

namespace fotolode {
namespace {

using fixtures::BackupFixture;
using fixtures::LegacyLayoutWriter;
using fixtures::TemporaryFolder;
using fixtures::utcDate;

constexpr const char* kPhoto = "Media/DCIM/100APPLE/IMG_0001.JPG";

// Binds the shared fixture to this decoder and to the folder name of the backup; `layout`,
// `backup` and the sample images come from the base class.
class AnIos3Backup : public LegacyBackupTest<iOS3Decoder> {
 protected:
  AnIos3Backup() : LegacyBackupTest("c0ffee00c0ffee00c0ffee00c0ffee00c0ffee00") {}
};

TEST_F(AnIos3Backup, ListsMediaDomainPhotosNewestFirstByTheManifestsDates) {
  const TimePoint monday = utcDate(2010, 5, 3), tuesday = utcDate(2010, 5, 4), wednesday = utcDate(2010, 5, 5);
  // The names do not follow the order of the entries: a, b and c are monday, wednesday and
  // tuesday, so the expected list is b, c, a.
  layout.mediaFile("a", "MediaDomain", "Media/DCIM/100APPLE/IMG_0001.JPG", monday, jpeg)
      .mediaFile("b", "MediaDomain", "Media/DCIM/100APPLE/IMG_0003.JPG", wednesday, jpeg)
      .mediaFile("c", "MediaDomain", "Media/DCIM/100APPLE/IMG_0002.PNG", tuesday, jpeg)
      .writeManifest();
  // The files' own times say otherwise; the manifest decides.
  fixtures::setModificationTime(backup.path() / "a.mddata", utcDate(2010, 6, 3));
  // By file times "a" (3 June) would come before "b" (1 June), the reverse of what the manifest
  // says.
  fixtures::setModificationTime(backup.path() / "b.mddata", utcDate(2010, 6, 1));

  decoder.loadContents();
  EXPECT_EQ(decoder.imageFilePaths(), (std::vector<std::string>{unique("Media/DCIM/100APPLE/IMG_0003.JPG"),
                                                                unique("Media/DCIM/100APPLE/IMG_0002.PNG"),
                                                                unique("Media/DCIM/100APPLE/IMG_0001.JPG")}));
  EXPECT_EQ(decoder.dateForFileAtPath(unique("Media/DCIM/100APPLE/IMG_0003.JPG")), wednesday);
  EXPECT_FALSE(decoder.encrypted());
}

TEST_F(AnIos3Backup, GivesAPhotosBytesAndSizeFromItsMddataFile) {
  layout.mediaFile("a", "MediaDomain", kPhoto, utcDate(2010, 5, 3), jpeg)
      .mediaFile("b", "MediaDomain", "Media/DCIM/100APPLE/IMG_0002.png", utcDate(2010, 5, 4), png)
      .writeManifest();
  decoder.loadContents();
  EXPECT_EQ(decoder.dataForFileAtPath(unique(kPhoto)), jpeg);
  EXPECT_EQ(decoder.sizeOfFileAtPath(unique(kPhoto)), jpeg.size());
  // A second photo in the other format shows that each path leads to the mddata file of its own
  // key.
  EXPECT_EQ(decoder.dataForFileAtPath(unique("Media/DCIM/100APPLE/IMG_0002.png")), png);
}

TEST_F(AnIos3Backup, GivesNothingBeforeItLoadsOrForAPathItDoesNotHave) {
  layout.mediaFile("a", "MediaDomain", kPhoto, utcDate(2010, 5, 3), jpeg)
      .writeManifest(fixtures::LegacyManifestOptions().encrypted(true));
  // None of these questions starts a load; they answer with nothing until one has happened.
  EXPECT_EQ(decoder.dataForFileAtPath(unique(kPhoto)), std::nullopt);
  EXPECT_EQ(decoder.dateForFileAtPath(unique(kPhoto)), std::nullopt);
  EXPECT_EQ(decoder.sizeOfFileAtPath(unique(kPhoto)), std::nullopt);
  EXPECT_FALSE(decoder.encrypted());
  EXPECT_EQ(decoder.media(), nullptr);

  EXPECT_EQ(decoder.imageFilePaths(), std::vector<std::string>{unique(kPhoto)});  // loads first
  EXPECT_TRUE(decoder.encrypted());
  // The flag alone does not hold back the bytes.
  EXPECT_EQ(decoder.dataForFileAtPath(unique(kPhoto)), jpeg);
  EXPECT_EQ(decoder.dataForFileAtPath(unique("Media/DCIM/100APPLE/IMG_0009.JPG")), std::nullopt);
  // The device path on its own is no key; the photo is found only under the path joined with the
  // backup folder.
  EXPECT_EQ(decoder.dataForFileAtPath(kPhoto), std::nullopt);
}

TEST_F(AnIos3Backup, LetsTheLastRecordWinWhenTwoShareAUniquePath) {
  Bytes older = fixtures::sampleJpeg(8, 8, 7);
  layout.mediaFile("a", "MediaDomain", kPhoto, utcDate(2010, 5, 4), jpeg)
      .mediaFile("b", "MediaDomain", kPhoto, utcDate(2010, 5, 3), older)
      .writeManifest();
  decoder.loadContents();
  // Sorted newest first, "a" of 4 May stands before "b" of 3 May. Both are listed, and a lookup by
  // path gives the later one in the list, so bytes and date both come from "b".
  EXPECT_EQ(decoder.imageFilePaths(), (std::vector<std::string>{unique(kPhoto), unique(kPhoto)}));
  EXPECT_EQ(decoder.dataForFileAtPath(unique(kPhoto)), older);
  EXPECT_EQ(decoder.dateForFileAtPath(unique(kPhoto)), utcDate(2010, 5, 3));
}

TEST_F(AnIos3Backup, ListsPhotosWithoutAManifestDateLast) {
  layout.mediaFile("a", "MediaDomain", "Media/a.jpg", std::nullopt, jpeg)
      .mediaFile("b", "MediaDomain", "Media/b.jpg", utcDate(2010, 5, 3), jpeg)
      .entry("c", PropertyList(PropertyList::Dictionary{{"Domain", "MediaDomain"}, {"ModificationTime", "today"}}))
      .mdinfo("c", fixtures::mdinfoWithMetadata("MediaDomain", "Media/c.jpg"))
      .mediaFile("d", "MediaDomain", "Media/d.jpg", utcDate(2010, 5, 4), jpeg)
      .writeManifest();
  decoder.loadContents();
  // Dated photos come first, 4 May before 3 May, and the two without a date follow as "a" and then
  // "c".
  EXPECT_EQ(listedPaths(), (std::vector<std::string>{"Media/d.jpg", "Media/b.jpg", "Media/a.jpg", "Media/c.jpg"}));
  EXPECT_EQ(decoder.dateForFileAtPath(unique("Media/a.jpg")), std::nullopt);
}

TEST_F(AnIos3Backup, GivesNoBytesForAPhotoWhoseMddataIsMissing) {
  layout.mediaFile("a", "MediaDomain", "Media/a.jpg", utcDate(2010, 5, 3), jpeg)
      .mediaFile("b", "MediaDomain", "Media/b.jpg", utcDate(2010, 5, 4), jpeg)
      .writeManifest();
  // Removed before the load, so this also shows that the load lists a photo without needing its
  // bytes. The damage stays with "b", while "a" can still be read.
  std::filesystem::remove(backup.path() / "b.mddata");
  decoder.loadContents();
  EXPECT_EQ(listedPaths(), (std::vector<std::string>{"Media/b.jpg", "Media/a.jpg"}));
  EXPECT_EQ(decoder.dataForFileAtPath(unique("Media/b.jpg")), std::nullopt);
  EXPECT_EQ(decoder.sizeOfFileAtPath(unique("Media/b.jpg")), std::nullopt);
  EXPECT_EQ(decoder.dataForFileAtPath(unique("Media/a.jpg")), jpeg);
}

TEST_F(AnIos3Backup, FindsFilesWhoseNamesDifferInLetterCaseFromTheirKeys) {
  layout.mediaFile("ABC", "MediaDomain", kPhoto, utcDate(2010, 5, 3), jpeg).writeManifest();
  // On a case-sensitive file system the name built from the key, ABC.mdinfo, no longer exists, so
  // the load has to compare names without regard to case. The mddata file, renamed in its stem
  // only, puts the same demand on the read.
  std::filesystem::rename(backup.path() / "ABC.mdinfo", backup.path() / "abc.MDINFO");
  std::filesystem::rename(backup.path() / "ABC.mddata", backup.path() / "abc.mddata");
  decoder.loadContents();
  EXPECT_EQ(decoder.dataForFileAtPath(unique(kPhoto)), jpeg);
}

TEST_F(AnIos3Backup, WithoutAReadableManifestHasNoPhotosAndLogsNothing) {
  LogCapture log;
  // Writes the entry's files but no manifest, and without its keys they are not found.
  layout.mediaFile("a", "MediaDomain", kPhoto, utcDate(2010, 5, 3), jpeg);
  decoder.loadContents();
  EXPECT_TRUE(decoder.imageFilePaths().empty());

  // The second load meets a manifest that exists but cannot be parsed, and must end the same way,
  // with the encryption flag still false.
  backup.file("Manifest.plist", "not a property list");
  decoder.loadContents();
  EXPECT_TRUE(decoder.imageFilePaths().empty());
  EXPECT_FALSE(decoder.encrypted());
  EXPECT_TRUE(log.lines().empty());
}

struct EntryCase {
  // Serves as the test's name suffix too; GoogleTest accepts letters, digits and underscores there
  // and wants no duplicates.
  const char* name;
  const char* domain;
  const char* path;
  bool listed;
};

void PrintTo(const EntryCase& c, std::ostream* out) {
  *out << c.name;
}

class AnIos3Entry : public AnIos3Backup, public ::testing::WithParamInterface<EntryCase> {};

TEST_P(AnIos3Entry, IsListedOnlyAsAMediaDomainPhoto) {
  // Domain and path vary while the bytes are a real JPEG each time, so a row that is not listed
  // was refused for its domain or its name.
  layout.mediaFile("a", GetParam().domain, GetParam().path, utcDate(2010, 5, 3), jpeg).writeManifest();
  decoder.loadContents();
  EXPECT_EQ(decoder.imageFilePaths().size(), GetParam().listed ? 1u : 0u);
}

// The extension is compared without regard to letter case but the domain exactly, as "Jpg" and
// "mediadomain" show. The accepted extensions are narrow: "jpeg" is refused although "jpg" is
// taken.
INSTANTIATE_TEST_SUITE_P(
    Entries, AnIos3Entry,
    ::testing::Values(EntryCase{"UpperCaseJpg", "MediaDomain", "Media/DCIM/100APPLE/IMG_0001.JPG", true},
                      EntryCase{"MixedCaseJpg", "MediaDomain", "Media/DCIM/100APPLE/IMG_0001.Jpg", true},
                      EntryCase{"Png", "MediaDomain", "Media/DCIM/100APPLE/IMG_0001.png", true},
                      EntryCase{"Jpeg", "MediaDomain", "Media/DCIM/100APPLE/IMG_0001.jpeg", false},
                      EntryCase{"Movie", "MediaDomain", "Media/DCIM/100APPLE/IMG_0001.MOV", false},
                      EntryCase{"Thumbnail", "MediaDomain", "Media/DCIM/100APPLE/.MISC/IMG_0001.THM", false},
                      EntryCase{"HomeDomain", "HomeDomain", "Library/Caches/Snapshot.jpg", false},
                      EntryCase{"DomainInOtherCase", "mediadomain", "Media/DCIM/100APPLE/IMG_0001.JPG", false}),
    [](const auto& row) { return std::string(row.param.name); });

// A damaged entry next to a good photo: the damaged one is skipped, the photo stays, nothing is
// logged.
struct DamageCase {
  const char* name;
  // Receives the layout writer for well-formed pieces and the raw folder for files that the writer
  // would not produce.
  void (*damage)(LegacyLayoutWriter&, BackupFixture&);
};

void PrintTo(const DamageCase& c, std::ostream* out) {
  *out << c.name;
}

class AnIos3BackupWithADamagedEntry : public AnIos3Backup, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(AnIos3BackupWithADamagedEntry, ListsTheOtherPhotosAndLogsNothing) {
  layout.mediaFile("good", "MediaDomain", kPhoto, utcDate(2010, 5, 3), jpeg);
  // Has to run before writeManifest, or the entry "bad" would be missing from the manifest and the
  // damage would never be met.
  GetParam().damage(layout, backup);
  layout.writeManifest();
  // Created after the files are written, so what it holds at the end comes from the load and the
  // listing.
  LogCapture log;
  decoder.loadContents();
  EXPECT_EQ(decoder.imageFilePaths(), std::vector<std::string>{unique(kPhoto)});
  EXPECT_TRUE(log.lines().empty());
}

// Puts any value where the decoder expects encoded bytes, so a test can supply text or broken data
// there.
PropertyList mdinfoWithMetadataValue(PropertyList metadata) {
  return PropertyList(PropertyList::Dictionary{{"Metadata", std::move(metadata)}});
}

// Encodes a dictionary as the binary property list that belongs inside `Metadata`. Cases that use
// it are readable down to the path, and fail only there.
Bytes encodedMetadata(PropertyList::Dictionary metadata) {
  return PropertyListWriter::encode(PropertyList(std::move(metadata)), PropertyListFormat::Binary);
}

// Dated one day after the good photo, so if the damaged entry were listed it would stand first.
void addEntry(LegacyLayoutWriter& layout) {
  layout.entry("bad", fixtures::legacyManifestEntry("MediaDomain", utcDate(2010, 5, 4)));
}

INSTANTIATE_TEST_SUITE_P(
    Damage, AnIos3BackupWithADamagedEntry,
    ::testing::Values(
        DamageCase{"NoMdinfoFile", [](LegacyLayoutWriter& l, BackupFixture&) { addEntry(l); }},
        DamageCase{"MdinfoNotAPropertyList",
                   [](LegacyLayoutWriter& l, BackupFixture& b) {
                     addEntry(l);
                     b.file("bad.mdinfo", "Path = Media/DCIM/100APPLE/IMG_0002.JPG");
                   }},
        DamageCase{"PathAtTheTopLevelInsteadOfInMetadata",
                   [](LegacyLayoutWriter& l, BackupFixture&) {
                     addEntry(l);
                     // A path at the top level is how the iOS 2 tests write an mdinfo file; here
                     // it must not be taken as a substitute for the one in the metadata.
                     l.mdinfo("bad", fixtures::mdinfoWithPath("MediaDomain", "Media/DCIM/100APPLE/IMG_0002.JPG"));
                   }},
        DamageCase{"MetadataNotAPropertyList",
                   [](LegacyLayoutWriter& l, BackupFixture&) {
                     addEntry(l);
                     // The bytes are of the right type, but they spell the path itself instead of
                     // a property list that contains it.
                     l.mdinfo("bad", mdinfoWithMetadataValue(toBytes("Media/DCIM/100APPLE/IMG_0002.JPG")));
                   }},
        DamageCase{"MdinfoNestedTooDeeply",
                   [](LegacyLayoutWriter& l, BackupFixture& b) {
                     addEntry(l);
                     b.file("bad.mdinfo", fixtures::nestedXmlArrays(175000));
                   }},
        DamageCase{"MetadataNestedTooDeeply",
                   [](LegacyLayoutWriter& l, BackupFixture&) {
                     addEntry(l);
                     // The outer file is shallow and parses well; the depth is hidden in the inner
                     // bytes. The second parse therefore needs the same limit on nesting as the
                     // first.
                     l.mdinfo("bad", mdinfoWithMetadataValue(toBytes(fixtures::nestedXmlArrays(175000))));
                   }},
        DamageCase{"MetadataExpandingSharedReferences",
                   [](LegacyLayoutWriter& l, BackupFixture&) {
                     addEntry(l);
                     // Objects in a binary property list refer to one another by number, so one
                     // object can stand in many places. A reader that copied it at each of them
                     // could need far more memory than the data's own size.
                     l.mdinfo("bad", mdinfoWithMetadataValue(fixtures::expandingBinaryPropertyList(131072, 131072)));
                   }},
        DamageCase{"MetadataAsText",
                   [](LegacyLayoutWriter& l, BackupFixture&) {
                     addEntry(l);
                     // The value is a string and not data, so there are no bytes to parse, even
                     // though the text looks like a path.
                     l.mdinfo("bad", mdinfoWithMetadataValue("Media/DCIM/100APPLE/IMG_0002.JPG"));
                   }},
        DamageCase{"PathNotText",
                   [](LegacyLayoutWriter& l, BackupFixture&) {
                     addEntry(l);
                     l.mdinfo("bad", mdinfoWithMetadataValue(encodedMetadata({{"Path", PropertyList::integer(1)}})));
                   }},
        DamageCase{"NoPath",
                   [](LegacyLayoutWriter& l, BackupFixture&) {
                     addEntry(l);
                     // Parses without trouble and has a domain, but nothing says where the photo
                     // belongs.
                     l.mdinfo("bad", mdinfoWithMetadataValue(encodedMetadata({{"Domain", "MediaDomain"}})));
                   }},
        DamageCase{"EntryNotADictionary",
                   [](LegacyLayoutWriter& l, BackupFixture&) {
                     l.entry("bad", "MediaDomain");
                     // The mdinfo file is sound, which leaves the manifest entry as the only
                     // fault. The next case does the same with a number for the domain.
                     l.mdinfo("bad", fixtures::mdinfoWithMetadata("MediaDomain", "Media/DCIM/100APPLE/IMG_0002.JPG"));
                   }},
        DamageCase{"DomainNotText",
                   [](LegacyLayoutWriter& l, BackupFixture&) {
                     l.entry("bad", PropertyList(PropertyList::Dictionary{{"Domain", PropertyList::integer(3)}}));
                     l.mdinfo("bad", fixtures::mdinfoWithMetadata("MediaDomain", "Media/DCIM/100APPLE/IMG_0002.JPG"));
                   }},
        DamageCase{"MdinfoAFolder",
                   [](LegacyLayoutWriter& l, BackupFixture& b) {
                     addEntry(l);
                     // The name is right but a directory answers to it, so finding the name in the
                     // folder is not enough.
                     std::filesystem::create_directories(b.path() / "bad.mdinfo");
                   }},
        DamageCase{"MdinfoALinkOutOfTheBackup",
                   [](LegacyLayoutWriter& l, BackupFixture& b) {
                     addEntry(l);
                     // A second folder beside the backup holds the real mdinfo file, and the link
                     // made below points from the backup to it.
                     BackupFixture outside(b.path().parent_path() / "elsewhere");
                     outside.propertyListFile(
                         "x.mdinfo", fixtures::mdinfoWithMetadata("MediaDomain", "Media/DCIM/100APPLE/IMG_0002.JPG"));
                     std::filesystem::create_symlink(outside.path() / "x.mdinfo", b.path() / "bad.mdinfo");
                   }}),
    [](const auto& row) { return std::string(row.param.name); });

struct FlagCase {
  const char* name;
  // Holds a whole property list value because the flag may be written as text as well as a
  // boolean; nullopt stands for the Absent row.
  std::optional<PropertyList> isEncrypted;
  bool encrypted;
};

void PrintTo(const FlagCase& c, std::ostream* out) {
  *out << c.name;
}

class AnIos3BackupsEncryptionFlag : public AnIos3Backup, public ::testing::WithParamInterface<FlagCase> {};

TEST_P(AnIos3BackupsEncryptionFlag, IsTheManifestsIsEncryptedAfterLoading) {
  layout.mediaFile("a", "MediaDomain", kPhoto, utcDate(2010, 5, 3), jpeg)
      .writeManifest(fixtures::LegacyManifestOptions().encrypted(GetParam().isEncrypted));
  decoder.loadContents();
  EXPECT_EQ(decoder.encrypted(), GetParam().encrypted);
  // The flag is only reported: the photo is listed in each of the four rows.
  EXPECT_EQ(decoder.imageFilePaths().size(), 1u);
}

// The text "YES" counts as true, and a manifest without the flag as not encrypted.
INSTANTIATE_TEST_SUITE_P(Flags, AnIos3BackupsEncryptionFlag,
                         ::testing::Values(FlagCase{"True", PropertyList(true), true},
                                           FlagCase{"Yes", PropertyList("YES"), true},
                                           FlagCase{"False", PropertyList(false), false},
                                           FlagCase{"Absent", std::nullopt, false}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(AnIos3Backup, ThatIsEncryptedWithUnreadableDataSaysSoAndListsNothing) {
  layout.mediaFile("a", "MediaDomain", kPhoto, utcDate(2010, 5, 3), jpeg);
  // Written by hand, since `Data` must be bytes that are no property list. The flag stands beside
  // `Data`, not in it, and so can be read even when the entries cannot.
  backup.propertyListFile("Manifest.plist", PropertyList(PropertyList::Dictionary{
                                                {"IsEncrypted", true}, {"Data", Bytes(64, std::byte{0x9E})}}));
  decoder.loadContents();
  EXPECT_TRUE(decoder.encrypted());
  EXPECT_TRUE(decoder.imageFilePaths().empty());
}

// Every mddata file in upper case, as a case-insensitive file system may keep them: each name is
// looked up in one listing of the folder, made once by the load, and never by each read after it.
TEST_F(AnIos3Backup, WithItsNamesInAnotherCaseListsTheFolderOnceForTheLoadAndAllReads) {
  constexpr int kPhotos = 40;
  for (int i = 0; i < kPhotos; ++i) {
    const std::string key = fixtures::legacyFileKey("photo" + std::to_string(i));
    // Photos get the names IMG_1000 to IMG_1039 and dates one minute apart, so no two share a path
    // or a date.
    layout.mediaFile(key, "MediaDomain", "Media/DCIM/100APPLE/IMG_" + std::to_string(1000 + i) + ".JPG",
                     utcDate(2010, 5, 3) + std::chrono::minutes(i), jpeg);
    std::string upper = key + ".MDDATA";
    // The cast to unsigned char is needed because toupper is undefined for negative values, which
    // a plain char may hold.
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    std::filesystem::rename(backup.path() / (key + ".mddata"), backup.path() / upper);
  }
  layout.writeManifest();
  // Begins after the renames, so the folder is watched only while the decoder works in it.
  fixtures::OpenedFilesWatch watch(backup.path());
  ASSERT_TRUE(watch.watching());

  decoder.loadContents();
  // Fatal, because with an empty list the loop below would read nothing and prove nothing about
  // listings.
  ASSERT_EQ(decoder.imageFilePaths().size(), static_cast<std::size_t>(kPhotos));
  for (const std::string& photo : decoder.imageFilePaths()) {
    EXPECT_EQ(decoder.sizeOfFileAtPath(photo), jpeg.size());
    EXPECT_EQ(decoder.dataForFileAtPath(photo), jpeg);
  }
  auto opened = watch.openedNames();
  // An empty name stands for the folder itself being opened, which is what a listing does. The 40
  // photos cause 80 reads; one listing for each on top of the load's would give 81 where 1 is
  // allowed.
  EXPECT_EQ(std::count(opened.begin(), opened.end(), std::string()), 1) << "listings of the backup folder";
}

// Keys name files in the backup folder; one that could lead elsewhere opens nothing, even where the
// files it would reach form a perfect photo.
class AnIos3ManifestKey : public AnIos3Backup, public ::testing::WithParamInterface<std::string> {};

TEST_P(AnIos3ManifestKey, ThatIsNotAPlainFileNameOpensNothing) {
  const std::string& key = GetParam();
  layout.mediaFile(key, "MediaDomain", kPhoto, utcDate(2010, 5, 3), jpeg).writeManifest();
  // For "sub/photo" this is photo.mdinfo in a folder below the backup, for "../../outside" a file
  // two levels above it. Its existence is asserted so that an empty result can only mean a
  // refusal.
  const std::filesystem::path target = (backup.path() / (key + ".mdinfo")).lexically_normal();
  ASSERT_TRUE(std::filesystem::is_regular_file(target)) << target;
  fixtures::OpenedFilesWatch watch(target.parent_path());
  ASSERT_TRUE(watch.watching());

  decoder.loadContents();
  EXPECT_TRUE(decoder.imageFilePaths().empty());
  // The photo's usual path must not lead to the stray bytes either.
  EXPECT_EQ(decoder.dataForFileAtPath(unique(kPhoto)), std::nullopt);
  // Names are compared one by one because other files in the watched folder, such as the manifest,
  // may properly be opened.
  for (const std::string& opened : watch.openedNames()) {
    EXPECT_NE(opened, target.filename().string());
    EXPECT_NE(opened, target.stem().string() + ".mddata");
  }
}

// A key without a separator can still be refused: the empty one would give ".mdinfo" and ".."
// would give "...mdinfo", both inside the backup folder.
INSTANTIATE_TEST_SUITE_P(Keys, AnIos3ManifestKey,
                         ::testing::Values("../../outside", "../sibling", "sub/photo", "", ".", ".."));

}  // namespace
}  // namespace fotolode
