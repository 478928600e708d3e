/*
 * Checks how a media list finds and opens its records, and the layout rules that decide what is a
 * photo and where a backup keeps its catalogue. Records are built in memory with a chosen way of
 * reaching their bytes, and the list is then asked for content, whole bytes and size, which have
 * to agree. The remaining tests need no list: one puts paths to the rule of each layout family,
 * the other adds catalogue files to a folder step by step.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <variant>

#include "TemporaryFolder.h"
#include "formats/BackupLayout.h"
#include "formats/MediaKinds.h"
#include "formats/MediaList.h"

namespace fotolode {
namespace {

// The unique path is the folder joined with the device path, and the name is its last component,
// so Media/a.JPG is named a.JPG. devicePath must be relative: joining an absolute path would
// discard the folder.
MediaRecord recordAt(const std::filesystem::path& folder, const std::string& devicePath, ByteAccess access) {
  MediaRecord record;
  record.uniquePath = (folder / devicePath).string();
  record.name = std::filesystem::path(devicePath).filename().string();
  record.access = std::move(access);
  return record;
}

HeldBytes held(std::string_view text) {
  return HeldBytes{std::make_shared<const Bytes>(toBytes(text))};
}

// Creates the parent folders first, because opening a stream does not. An empty text still leaves
// an empty file behind.
void writeFile(const std::filesystem::path& file, std::string_view text) {
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << text;
}

class AMediaList : public ::testing::Test {
 protected:
  std::filesystem::path backup() const { return root_.path() / "backup"; }

  fixtures::TemporaryFolder root_;
};

// Both records for a.JPG stay in the list and in uniquePaths; only the lookup by path has to
// choose. The different contents show that find and open choose the same one, and an unknown path
// gives a null pointer or empty content.
TEST_F(AMediaList, KeepsEveryRecordInOrderButAnswersAPathListedTwiceByItsLastRecord) {
  MediaList list(backup(),
                 {recordAt(backup(), "Media/a.JPG", held("first")), recordAt(backup(), "Media/b.JPG", held("b")),
                  recordAt(backup(), "Media/a.JPG", held("last"))});
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list.uniquePaths(),
            (std::vector<std::string>{(backup() / "Media/a.JPG").string(), (backup() / "Media/b.JPG").string(),
                                      (backup() / "Media/a.JPG").string()}));
  EXPECT_EQ(list.find((backup() / "Media/a.JPG").string()), &list.records()[2]);
  EXPECT_EQ(wholeBytes(list.open((backup() / "Media/a.JPG").string())), toBytes("last"));
  EXPECT_EQ(list.find((backup() / "Media/c.JPG").string()), nullptr);
  EXPECT_TRUE(std::holds_alternative<std::monostate>(list.open((backup() / "Media/c.JPG").string())));
}

// How each way of keeping bytes opens, with no keys: the content's kind, and its bytes.
struct AccessCase {
  const char* name;
  ByteAccess access;
  // In the rows below 0 is nothing, 1 a file on disk and 3 bytes in memory; reordering the variant
  // breaks these numbers.
  std::size_t expectedKind;  // index into MediaContent
  std::optional<std::string> bytes;
};

// AMediaList is already a gtest Test, so the parameter comes from the interface class;
// TestWithParam would bring in a second Test base.
class AnAccess : public AMediaList, public ::testing::WithParamInterface<AccessCase> {};

TEST_P(AnAccess, OpensAsTheLayoutKeepsItsBytes) {
  writeFile(backup() / "ab" / "abcdef", "in a file");
  // This file really exists one level above the backup, where ../outside.jpg leads. The row that
  // names it therefore fails because of the path, not because of a missing file.
  writeFile(root_.path() / "outside.jpg", "outside");
  MediaList list(backup(), {recordAt(backup(), "Media/a.JPG", GetParam().access)});
  const MediaRecord& record = list.records()[0];
  MediaContent content = list.open(record);
  EXPECT_EQ(content.index(), GetParam().expectedKind);
  // wholeBytes consumes the content, so its index has to be checked before this move.
  EXPECT_EQ(wholeBytes(std::move(content)),
            GetParam().bytes ? std::optional(toBytes(*GetParam().bytes)) : std::nullopt);
  EXPECT_EQ(list.read(record), GetParam().bytes ? std::optional(toBytes(*GetParam().bytes)) : std::nullopt);
  EXPECT_EQ(list.sizeOf(record), GetParam().bytes ? std::optional(GetParam().bytes->size()) : std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(
    Accesses, AnAccess,
    ::testing::Values(
        AccessCase{"HeldBytesAsBytes", held("held"), 3, "held"},
        AccessCase{"AFileOfTheBackupAsThatFile", BackupFileBytes{"ab/abcdef", std::nullopt}, 1, "in a file"},
        // Locked, a record's key changes nothing: its file is copied as stored.
        AccessCase{"AFileWithAKeyAsThatFileUntilUnlocked", BackupFileBytes{"ab/abcdef", "key"}, 1, "in a file"},
        AccessCase{"AMissingFileAsNothing", BackupFileBytes{"ab/missing", std::nullopt}, 0, std::nullopt},
        // A catalogue's entry is outside input: it never leads out of the backup folder.
        AccessCase{"AnEntryLeadingOutOfTheFolderAsNothing", BackupFileBytes{"../outside.jpg", std::nullopt}, 0,
                   std::nullopt},
        AccessCase{"NoBytesAsNothing", std::monostate{}, 0, std::nullopt}),
    [](const auto& row) { return std::string(row.param.name); });

// The one rule of each layout family, exactly as the decoders have always applied it.
struct KindCase {
  const char* path;
  // Whether each family's rule accepts the path. Only the presence of a kind is compared, not
  // which kind it is.
  bool legacy;
  bool mbdb;
  bool database;
};

class APathOfEachFamily : public ::testing::TestWithParam<KindCase> {};

TEST_P(APathOfEachFamily, IsAPhotoByItsFamilysRule) {
  const KindCase& c = GetParam();
  EXPECT_EQ(mediaKindOf(LayoutFamily::Legacy, c.path).has_value(), c.legacy);
  EXPECT_EQ(mediaKindOf(LayoutFamily::ManifestMbdb, c.path).has_value(), c.mbdb);
  EXPECT_EQ(mediaKindOf(LayoutFamily::ManifestDatabase, c.path).has_value(), c.database);
}

// The rules look at the end of the path. The legacy one wants the dot, so xpng and a bare jpg fail
// there and pass in the other two. A path ending in jpeg does not end in jpg and is refused by all
// three, and HEIC counts only for the database family.
INSTANTIATE_TEST_SUITE_P(Paths, APathOfEachFamily,
                         ::testing::Values(KindCase{"Media/DCIM/IMG_0001.JPG", true, true, true},
                                           KindCase{"Media/DCIM/IMG_0001.png", true, true, true},
                                           KindCase{"Media/DCIM/IMG_0001.HEIC", false, false, true},
                                           // Without the dot the suffix still counts where no dot is asked for.
                                           KindCase{"Media/DCIM/xpng", false, true, true},
                                           KindCase{"Media/DCIM/IMG_0001.jpeg", false, false, false},
                                           KindCase{"Media/DCIM/IMG_0001.MOV", false, false, false},
                                           KindCase{"jpg", false, true, true}, KindCase{"", false, false, false}));

// The steps build on each other in one folder. With no catalogue the family is already the
// database one, but without a file. Once both files exist the mbdb one wins, and the path comes
// back in the spelling found on disk. Both files are empty, so the names alone decide.
TEST(ACurrentBackupFolder, KeepsItsCatalogueInManifestMbdbWhereItHasOneInAnyCaseElseInManifestDb) {
  fixtures::TemporaryFolder folder;
  EXPECT_EQ(findCurrentCatalogue(folder.path()).family, LayoutFamily::ManifestDatabase);
  EXPECT_EQ(findCurrentCatalogue(folder.path()).file, std::nullopt);
  writeFile(folder.path() / "manifest.DB", "");
  EXPECT_EQ(findCurrentCatalogue(folder.path()).file, folder.path() / "manifest.DB");
  writeFile(folder.path() / "MANIFEST.mbdb", "");
  EXPECT_EQ(findCurrentCatalogue(folder.path()).family, LayoutFamily::ManifestMbdb);
  EXPECT_EQ(findCurrentCatalogue(folder.path()).file, folder.path() / "MANIFEST.mbdb");
}

}  // namespace
}  // namespace fotolode
