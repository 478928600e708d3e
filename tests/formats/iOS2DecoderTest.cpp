/*
 * Tests iOS2Decoder against small backup folders built on disk. A test describes entries through
 * `layout`, writes the manifest, loads the decoder and then asks for photos by their unique path.
 * A manifest key names the entry's files: either one `.mdbackup` property list that carries path
 * and bytes together, or an `.mdinfo` file with the path beside an `.mddata` file with the bytes.
 * Later groups cover which layout wins, damaged entries, memory use and keys that lead out of the
 * folder.
 */
#include <gtest/gtest.h>

#include <fstream>

#include <sys/resource.h>
#include <unistd.h>

#include "BackupFixture.h"
#include "HostileInputs.h"
#include "LegacyBackupTest.h"
#include "LegacyLayoutWriter.h"
#include "OpenedFilesWatch.h"
#include "SampleImages.h"
#include "TemporaryFolder.h"
#include "formats/iOS2Decoder.h"
#include "platform/LogCapture.h"

namespace fotolode {
namespace {

using fixtures::BackupFixture;
using fixtures::LegacyLayoutWriter;
using fixtures::TemporaryFolder;
using fixtures::utcDate;

constexpr const char* kPhoto = "Media/DCIM/100APPLE/IMG_0001.JPG";

// Resident memory now, as opposed to the peak. The second number in statm counts pages, so it is
// multiplied by the page size: 1000 pages of 4096 bytes give 4,096,000. An unreadable file gives
// 0.
std::uint64_t residentBytes() {
  std::ifstream statm("/proc/self/statm");
  std::uint64_t size = 0, resident = 0;
  statm >> size >> resident;
  return resident * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
}

// Linux reports ru_maxrss in units of 1024 bytes. It is a high-water mark for the whole process,
// so a later reading is never below an earlier one and the two can be subtracted without wrapping.
std::uint64_t peakResidentBytes() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return static_cast<std::uint64_t>(usage.ru_maxrss) * 1024;
}

// Names the backup folder with 40 hexadecimal digits; the base class supplies the decoder, the
// layout writer and the sample images used below.
class AnIos2Backup : public LegacyBackupTest<iOS2Decoder> {
 protected:
  AnIos2Backup() : LegacyBackupTest("0123456789abcdef0123456789abcdef01234567") {}
};

TEST_F(AnIos2Backup, ListsHomeDomainPhotosNewestFirstByTheTimesOfTheFilesThatHoldThem) {
  const TimePoint monday = utcDate(2009, 1, 12), tuesday = utcDate(2009, 1, 13), wednesday = utcDate(2009, 1, 14);
  // The last argument is the time of the file that holds the photo, and it alone should decide the
  // order: wednesday, tuesday, monday.
  layout.mdbackupFile("a", "HomeDomain", "Media/DCIM/100APPLE/IMG_0001.JPG", jpeg, monday)
      .mdinfoPair("b", "HomeDomain", "Media/DCIM/100APPLE/IMG_0003.PNG", png, wednesday)
      .mdbackupFile("c", "HomeDomain", "Media/DCIM/100APPLE/IMG_0002.JPG", jpeg, tuesday);
  // What the manifest and the mdinfo file say of dates plays no part.
  layout.entry("a", fixtures::legacyManifestEntry("HomeDomain", wednesday))
      .entry("b", fixtures::legacyManifestEntry("HomeDomain", monday))
      .writeManifest();
  // Each wrong source would show. By the manifest, IMG_0001 (wednesday) would come before IMG_0003
  // (monday); by this mdinfo time, IMG_0003 would come last.
  fixtures::setModificationTime(backup.path() / "b.mdinfo", utcDate(2009, 1, 1));

  decoder.loadContents();
  EXPECT_EQ(listedPaths(),
            (std::vector<std::string>{"Media/DCIM/100APPLE/IMG_0003.PNG", "Media/DCIM/100APPLE/IMG_0002.JPG",
                                      "Media/DCIM/100APPLE/IMG_0001.JPG"}));
  EXPECT_EQ(decoder.dateForFileAtPath(unique("Media/DCIM/100APPLE/IMG_0003.PNG")), wednesday);
  EXPECT_EQ(decoder.dateForFileAtPath(unique("Media/DCIM/100APPLE/IMG_0001.JPG")), monday);
}

TEST_F(AnIos2Backup, GivesAnMdbackupPhotosBytesFromItsDataWithoutReadingAFile) {
  layout.mdbackupFile("a", "HomeDomain", kPhoto, jpeg, utcDate(2009, 1, 12)).writeManifest();
  decoder.loadContents();
  ASSERT_EQ(decoder.media()->size(), 1u);
  // `access` says where a record's bytes come from: HeldBytes for those kept in memory since the
  // load, BackupFileBytes for those still to be read from a file.
  EXPECT_TRUE(std::holds_alternative<HeldBytes>(decoder.media()->records().front().access));

  // With the file gone after the load, the bytes and the size can only come from what the load
  // kept.
  std::filesystem::remove(backup.path() / "a.mdbackup");
  EXPECT_EQ(decoder.dataForFileAtPath(unique(kPhoto)), jpeg);
  EXPECT_EQ(decoder.sizeOfFileAtPath(unique(kPhoto)), jpeg.size());
}

TEST_F(AnIos2Backup, GivesAnMdinfoPairsBytesFromItsMddataFile) {
  layout.mdinfoPair("a", "HomeDomain", "Media/DCIM/100APPLE/IMG_0001.png", png, utcDate(2009, 1, 12)).writeManifest();
  decoder.loadContents();
  ASSERT_EQ(decoder.media()->size(), 1u);
  const auto* file = std::get_if<BackupFileBytes>(&decoder.media()->records().front().access);
  ASSERT_NE(file, nullptr);
  // The record keeps the name of a file in the backup folder, made from the key "a", and not the
  // photo's bytes.
  EXPECT_EQ(file->entry, "a.mddata");
  EXPECT_EQ(decoder.dataForFileAtPath(unique("Media/DCIM/100APPLE/IMG_0001.png")), png);
  EXPECT_EQ(decoder.sizeOfFileAtPath(unique("Media/DCIM/100APPLE/IMG_0001.png")), png.size());

  // Both answers were given a moment ago, so their absence now shows that neither bytes nor size
  // are remembered between requests.
  std::filesystem::remove(backup.path() / "a.mddata");
  EXPECT_EQ(decoder.dataForFileAtPath(unique("Media/DCIM/100APPLE/IMG_0001.png")), std::nullopt);
  EXPECT_EQ(decoder.sizeOfFileAtPath(unique("Media/DCIM/100APPLE/IMG_0001.png")), std::nullopt);
}

TEST_F(AnIos2Backup, GivesNothingBeforeItLoadsOrForAPathItDoesNotHave) {
  layout.mdbackupFile("a", "HomeDomain", kPhoto, jpeg).writeManifest();
  // Asking for bytes or a size does not start a load, and media() stays null until there has been
  // one.
  EXPECT_EQ(decoder.dataForFileAtPath(unique(kPhoto)), std::nullopt);
  EXPECT_EQ(decoder.sizeOfFileAtPath(unique(kPhoto)), std::nullopt);
  EXPECT_EQ(decoder.media(), nullptr);

  EXPECT_EQ(decoder.imageFilePaths(), std::vector<std::string>{unique(kPhoto)});  // loads first
  EXPECT_EQ(decoder.dataForFileAtPath(unique("Media/DCIM/100APPLE/IMG_0009.JPG")), std::nullopt);
  EXPECT_EQ(decoder.dateForFileAtPath(unique("Media/DCIM/100APPLE/IMG_0009.JPG")), std::nullopt);
}

TEST_F(AnIos2Backup, IsNeverEncrypted) {
  // The manifest claims encryption, yet the decoder must report false and still list the photo:
  // for this layout the flag is not taken over.
  layout.mdbackupFile("a", "HomeDomain", kPhoto, jpeg).writeManifest(fixtures::LegacyManifestOptions().encrypted(true));
  decoder.loadContents();
  EXPECT_FALSE(decoder.encrypted());
  EXPECT_EQ(decoder.imageFilePaths().size(), 1u);
}

TEST_F(AnIos2Backup, LetsTheLastRecordWinWhenTwoShareAUniquePath) {
  Bytes older = fixtures::sampleJpeg(8, 8, 7);
  layout.mdbackupFile("a", "HomeDomain", kPhoto, older, utcDate(2009, 1, 12))
      .mdbackupFile("b", "HomeDomain", kPhoto, jpeg, utcDate(2009, 1, 13))
      .writeManifest();
  decoder.loadContents();
  // Both records stay in the list, newest first: "b" of 13 January, then "a" of 12 January. A
  // lookup by path finds the later one in that list, "a", hence the older bytes.
  EXPECT_EQ(decoder.imageFilePaths(), (std::vector<std::string>{unique(kPhoto), unique(kPhoto)}));
  EXPECT_EQ(decoder.dataForFileAtPath(unique(kPhoto)), older);
}

TEST_F(AnIos2Backup, GivesNoBytesForAnMdbackupPhotoWithoutData) {
  // The mdbackup here has a domain and a path but no data. The path alone is enough to be listed,
  // while bytes and size stay unknown.
  layout.entry("a", fixtures::legacyManifestEntry("HomeDomain", std::nullopt))
      .mdbackup("a", fixtures::mdinfoWithPath("HomeDomain", kPhoto))
      .writeManifest();
  decoder.loadContents();
  EXPECT_EQ(decoder.imageFilePaths(), std::vector<std::string>{unique(kPhoto)});
  // Not the property list around the missing bytes.
  EXPECT_EQ(decoder.dataForFileAtPath(unique(kPhoto)), std::nullopt);
  EXPECT_EQ(decoder.sizeOfFileAtPath(unique(kPhoto)), std::nullopt);
}

TEST_F(AnIos2Backup, WithoutAReadableManifestHasNoPhotosAndLogsNothing) {
  LogCapture log;
  // The photo's own file is complete, but without a manifest there is no key that leads to it.
  layout.mdbackupFile("a", "HomeDomain", kPhoto, jpeg);
  decoder.loadContents();
  EXPECT_TRUE(decoder.imageFilePaths().empty());
  // Loads a second time, now with a manifest of 4096 zero bytes; a file that cannot be parsed has
  // to end like one that is absent.
  backup.file("Manifest.plist", std::string(4096, '\0'));
  decoder.loadContents();
  EXPECT_TRUE(decoder.imageFilePaths().empty());
  EXPECT_TRUE(log.lines().empty());
}

struct EntryCase {
  // Also becomes the last part of the test's name, so GoogleTest needs it to be unique within the
  // list and made of letters, digits or underscores.
  const char* name;
  const char* domain;
  const char* path;
  // True writes an mdinfo and mddata pair, false a single mdbackup file, so both layouts go
  // through the same filter.
  bool pair;
  bool listed;
};

void PrintTo(const EntryCase& c, std::ostream* out) {
  *out << c.name;
}

class AnIos2Entry : public AnIos2Backup, public ::testing::WithParamInterface<EntryCase> {};

TEST_P(AnIos2Entry, IsListedOnlyAsAHomeDomainPhoto) {
  if (GetParam().pair) {
    layout.mdinfoPair("a", GetParam().domain, GetParam().path, jpeg);
  } else {
    layout.mdbackupFile("a", GetParam().domain, GetParam().path, jpeg);
  }
  layout.writeManifest();
  decoder.loadContents();
  EXPECT_EQ(decoder.imageFilePaths().size(), GetParam().listed ? 1u : 0u);
}

// The file extension counts in any letter case, as "jPg" shows, and a photo's path under another
// domain is still refused. The image bytes are the same in each row, so domain and path alone
// decide.
INSTANTIATE_TEST_SUITE_P(
    Entries, AnIos2Entry,
    ::testing::Values(EntryCase{"MdbackupJpg", "HomeDomain", "Media/DCIM/100APPLE/IMG_0001.JPG", false, true},
                      EntryCase{"MdbackupPng", "HomeDomain", "Media/DCIM/100APPLE/IMG_0001.png", false, true},
                      EntryCase{"PairPng", "HomeDomain", "Media/DCIM/100APPLE/IMG_0001.png", true, true},
                      EntryCase{"PairJpg", "HomeDomain", "Media/DCIM/100APPLE/IMG_0001.jPg", true, true},
                      EntryCase{"MdbackupMovie", "HomeDomain", "Media/DCIM/100APPLE/IMG_0001.MOV", false, false},
                      EntryCase{"PairDatabase", "HomeDomain", "Library/SMS/sms.db", true, false},
                      EntryCase{"MediaDomain", "MediaDomain", "Media/DCIM/100APPLE/IMG_0001.JPG", false, false},
                      EntryCase{"MediaDomainPair", "MediaDomain", "Media/DCIM/100APPLE/IMG_0001.JPG", true, false}),
    [](const auto& row) { return std::string(row.param.name); });

// Which of an entry's files speak for it when it has more than one.
struct PrecedenceCase {
  const char* name;
  PropertyList mdinfo;
  // Where bytes are checked, the first of these paths is the one that is read.
  std::vector<std::string> listed;
  const char* bytesOf;  // "mddata", "mdbackup" or none
};

void PrintTo(const PrecedenceCase& c, std::ostream* out) {
  *out << c.name;
}

class AnIos2EntryWithBothLayouts : public AnIos2Backup, public ::testing::WithParamInterface<PrecedenceCase> {};

TEST_P(AnIos2EntryWithBothLayouts, IsReadFromItsMdinfoPairWhenThatIsADictionary) {
  // Entry "a" gets all three files at once. The mddata is a PNG and the mdbackup holds a JPEG
  // under another path, so both path and bytes tell which layout was used.
  layout.entry("a", fixtures::legacyManifestEntry("HomeDomain", std::nullopt))
      .mdinfo("a", GetParam().mdinfo)
      .mddata("a", png)
      .mdbackup("a", fixtures::mdbackup("HomeDomain", "Media/from-mdbackup.jpg", jpeg))
      .writeManifest();
  decoder.loadContents();
  EXPECT_EQ(listedPaths(), GetParam().listed);
  // Must come before front(), which is undefined on the empty list of the row that drops its
  // entry.
  if (!GetParam().bytesOf) return;
  EXPECT_EQ(decoder.dataForFileAtPath(unique(GetParam().listed.front())),
            std::string_view(GetParam().bytesOf) == "mddata" ? png : jpeg);
}

// An mdinfo that is a dictionary settles the matter even when it has no path: the entry is dropped
// and the mdbackup is not tried. Only an mdinfo of another kind, here an array, lets the mdbackup
// speak.
INSTANTIATE_TEST_SUITE_P(
    Layouts, AnIos2EntryWithBothLayouts,
    ::testing::Values(PrecedenceCase{"MdinfoWins",
                                     fixtures::mdinfoWithPath("HomeDomain", "Media/from-mdinfo.png"),
                                     {"Media/from-mdinfo.png"},
                                     "mddata"},
                      PrecedenceCase{"MdinfoWithoutPathDropsTheEntry",
                                     PropertyList(PropertyList::Dictionary{{"Domain", "HomeDomain"}}),
                                     {},
                                     nullptr},
                      PrecedenceCase{"MdinfoNotADictionary",
                                     PropertyList::Array{PropertyList("Media/x.png")},
                                     {"Media/from-mdbackup.jpg"},
                                     "mdbackup"}),
    [](const auto& row) { return std::string(row.param.name); });

// A damaged entry next to a good photo: the damaged one is dropped, the photo stays, nothing is
// logged.
struct DamageCase {
  const char* name;
  // A plain function pointer, so the lambdas in the list may not capture; all they need arrives
  // through the two arguments.
  void (*damage)(LegacyLayoutWriter&, BackupFixture&);
};

void PrintTo(const DamageCase& c, std::ostream* out) {
  *out << c.name;
}

class AnIos2BackupWithADamagedEntry : public AnIos2Backup, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(AnIos2BackupWithADamagedEntry, ListsTheOtherPhotosAndLogsNothing) {
  layout.mdbackupFile("good", "HomeDomain", kPhoto, jpeg);
  // Runs before the manifest is written, because the entries that the damage adds have to be in
  // it.
  GetParam().damage(layout, backup);
  layout.writeManifest();
  LogCapture log;
  decoder.loadContents();
  EXPECT_EQ(decoder.imageFilePaths(), std::vector<std::string>{unique(kPhoto)});
  EXPECT_TRUE(log.lines().empty());
}

// Gives the key "bad" a sound manifest entry, so that what fails is the file behind it, or its
// absence.
void addEntry(LegacyLayoutWriter& layout) {
  layout.entry("bad", fixtures::legacyManifestEntry("HomeDomain", std::nullopt));
}

// Has a domain and data that begin like a JPEG, leaving the missing path as the one reason to drop
// it.
PropertyList withoutPath() {
  return PropertyList(PropertyList::Dictionary{{"Domain", "HomeDomain"}, {"Data", toBytes("\xFF\xD8\xFF")}});
}

INSTANTIATE_TEST_SUITE_P(
    Damage, AnIos2BackupWithADamagedEntry,
    ::testing::Values(
        DamageCase{"NeitherMdinfoNorMdbackup", [](LegacyLayoutWriter& l, BackupFixture&) { addEntry(l); }},
        DamageCase{"MdbackupNotAPropertyList",
                   [](LegacyLayoutWriter& l, BackupFixture& b) {
                     addEntry(l);
                     // Starts with the bytes of a JPEG and runs to 300,004 bytes in all, none of
                     // it a property list.
                     b.file("bad.mdbackup", std::string("\xFF\xD8\xFF\xE0", 4) + std::string(300000, 'x'));
                   }},
        DamageCase{"MdbackupNestedTooDeeply",
                   [](LegacyLayoutWriter& l, BackupFixture& b) {
                     addEntry(l);
                     // A parser that recursed once for each of the 175,000 levels could exhaust
                     // the stack and end the process, so depth has to be refused as ordinary
                     // damage.
                     b.file("bad.mdbackup", fixtures::nestedXmlArrays(175000));
                   }},
        DamageCase{"MdinfoNestedTooDeeply",
                   [](LegacyLayoutWriter& l, BackupFixture& b) {
                     addEntry(l);
                     b.file("bad.mdinfo", fixtures::nestedXmlArrays(175000));
                   }},
        DamageCase{"MdbackupAnArray",
                   [](LegacyLayoutWriter& l, BackupFixture&) {
                     addEntry(l);
                     l.mdbackup("bad", PropertyList::Array{PropertyList(kPhoto)});
                   }},
        DamageCase{"MdbackupWithoutPath",
                   [](LegacyLayoutWriter& l, BackupFixture&) {
                     addEntry(l);
                     l.mdbackup("bad", withoutPath());
                   }},
        DamageCase{"PathNotText",
                   [](LegacyLayoutWriter& l, BackupFixture&) {
                     addEntry(l);
                     l.mdbackup("bad", PropertyList(PropertyList::Dictionary{{"Path", PropertyList::integer(1)}}));
                   }},
        DamageCase{"EntryNotADictionary",
                   [](LegacyLayoutWriter& l, BackupFixture&) {
                     l.entry("bad", PropertyList::Array{PropertyList("HomeDomain")});
                     // The file itself is sound and would be listed as a photo, so the test fails
                     // if the decoder overlooks the faulty manifest entry. The next case does the
                     // same with a domain that is not text.
                     l.mdbackup("bad", fixtures::mdbackup("HomeDomain", "Media/b.jpg", toBytes("b")));
                   }},
        DamageCase{"DomainNotText",
                   [](LegacyLayoutWriter& l, BackupFixture&) {
                     l.entry("bad", PropertyList(PropertyList::Dictionary{{"Domain", PropertyList(true)}}));
                     l.mdbackup("bad", fixtures::mdbackup("HomeDomain", "Media/b.jpg", toBytes("b")));
                   }},
        DamageCase{"MdbackupALinkOutOfTheBackup",
                   [](LegacyLayoutWriter& l, BackupFixture& b) {
                     addEntry(l);
                     // The folder lies beside the backup, not in it, so the link made below leads
                     // out of the backup folder.
                     BackupFixture outside(b.path().parent_path() / "elsewhere");
                     outside.propertyListFile("x.mdbackup",
                                              fixtures::mdbackup("HomeDomain", "Media/b.jpg", toBytes("b")));
                     std::filesystem::create_symlink(outside.path() / "x.mdbackup", b.path() / "bad.mdbackup");
                   }}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(AnIos2Backup, DoesNotReadAHugeMdbackupThatIsNotAPropertyListWhole) {
  constexpr std::uint64_t kHuge = std::uint64_t{600} << 20;
  layout.mdbackupFile("good", "HomeDomain", kPhoto, jpeg)
      .entry("huge", fixtures::legacyManifestEntry("HomeDomain", {}));
  layout.writeManifest();
  backup.file("huge.mdbackup",
              "\x00\x00\x00\x18"
              "ftypqt  ");
  std::filesystem::resize_file(backup.path() / "huge.mdbackup", kHuge);  // sparse: costs no disk

  // Taken after the files are written, so the memory used for building the backup is already in
  // the first reading and only growth during the load counts.
  const std::uint64_t peakBefore = peakResidentBytes();
  LogCapture log;
  decoder.loadContents();
  EXPECT_EQ(decoder.imageFilePaths(), std::vector<std::string>{unique(kPhoto)});
  // The file has 629,145,600 bytes and the load may add less than a quarter of that, 157,286,400.
  // Reading it whole would go well past the limit.
  EXPECT_LT(peakResidentBytes() - peakBefore, kHuge / 4);
  EXPECT_TRUE(log.lines().empty());
}

TEST_F(AnIos2Backup, KeepsNoBytesOfEntriesThatAreNotPhotos) {
  constexpr std::size_t kEntries = 20;
  // Each movie has 5,242,880 bytes, and 20 of them make 104,857,600. They sit inside mdbackup
  // files, next to the path that shows they are not photos.
  const Bytes movie(5u << 20, std::byte{0x42});
  for (std::size_t i = 0; i < kEntries; ++i) {
    layout.mdbackupFile("movie" + std::to_string(i), "HomeDomain",
                        "Media/DCIM/100APPLE/IMG_" + std::to_string(i) + ".MOV", movie);
  }
  layout.mdbackupFile("photo", "HomeDomain", kPhoto, jpeg).writeManifest();

  const std::uint64_t before = residentBytes();
  decoder.loadContents();
  const std::uint64_t after = residentBytes();
  EXPECT_EQ(decoder.imageFilePaths(), std::vector<std::string>{unique(kPhoto)});
  // Memory may also shrink during the load, and the unsigned difference would then wrap to a huge
  // number, so that case counts as 0. The limit is a third of the movies together, about 35
  // million bytes.
  EXPECT_LT(after > before ? after - before : 0, kEntries * movie.size() / 3);
}

// Keys name files in the backup folder; one that could lead elsewhere opens nothing, even where the
// file it would reach is a perfect photo.
class AnIos2ManifestKey : public AnIos2Backup, public ::testing::WithParamInterface<std::string> {};

TEST_P(AnIos2ManifestKey, ThatIsNotAPlainFileNameOpensNothing) {
  const std::string& key = GetParam();
  // Writes both layouts under the same key, so whichever one the decoder tried first would find a
  // complete photo.
  layout.mdbackupFile(key, "HomeDomain", kPhoto, jpeg).mdinfo(key, fixtures::mdinfoWithPath("HomeDomain", kPhoto));
  layout.mddata(key, jpeg).writeManifest();
  // For "../sibling" this resolves to sibling.mdbackup in the folder above the backup. The
  // assertion below makes sure the file is really there, since an absent file would let the test
  // pass for no reason.
  const std::filesystem::path target = (backup.path() / (key + ".mdbackup")).lexically_normal();
  ASSERT_TRUE(std::filesystem::is_regular_file(target)) << target;
  // Starts after the files are written, so their creation is not counted. For some keys the
  // watched folder is the backup itself, where the manifest may rightly be opened; the loop
  // therefore compares names instead of expecting silence.
  fixtures::OpenedFilesWatch watch(target.parent_path());
  ASSERT_TRUE(watch.watching());

  decoder.loadContents();
  EXPECT_TRUE(decoder.imageFilePaths().empty());
  for (const std::string& opened : watch.openedNames()) {
    EXPECT_NE(opened, target.filename().string());
    EXPECT_NE(opened, target.stem().string() + ".mdinfo");
    EXPECT_NE(opened, target.stem().string() + ".mddata");
  }
}

// Three keys contain a separator and lead up or down from the folder. The empty key and the dots
// would give names inside it, such as "..mdbackup" for ".", and are refused too.
INSTANTIATE_TEST_SUITE_P(Keys, AnIos2ManifestKey,
                         ::testing::Values("../../outside", "../sibling", "sub/photo", "", ".", ".."));

}  // namespace
}  // namespace fotolode
