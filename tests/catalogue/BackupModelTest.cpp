/*
 * Checks how a backup is recognised and described from the property list in its folder. Each test
 * writes a folder, passes it to BackupModel::create and looks at the model or, where null is
 * returned, at the log line that gives the reason. Tables cover the choice of decoder by version,
 * the source of the date and the ways in which the property list can be unusable. One last test
 * reads a real sample folder if it is present.
 */
#include <gtest/gtest.h>

#include "BackupFixture.h"
#include "HostileInputs.h"
#include "TemporaryFolder.h"
#include "catalogue/BackupModel.h"
#include "platform/LogCapture.h"

namespace fotolode {
namespace {

using fixtures::BackupFixture;
using fixtures::InfoPlist;
using fixtures::TemporaryFolder;

// A version of nullopt stands for a property list without one, and an expected kind of nullopt
// means that no model may be created.
struct DecoderCase {
  std::optional<std::string> version;
  std::optional<DecoderKind> expected;
};

void PrintTo(const DecoderCase& c, std::ostream* out) {
  *out << "version " << (c.version ? "\"" + *c.version + "\"" : "absent") << " -> "
       << (c.expected ? decoderName(*c.expected) : "none");
}

class ABackupModel : public ::testing::TestWithParam<DecoderCase> {};

TEST_P(ABackupModel, ChoosesTheDecoderForItsVersion) {
  TemporaryFolder root;
  InfoPlist info;
  info.deviceName = "Office iPad";
  info.productVersion = GetParam().version;
  BackupFixture backup(root.path() / "backup");
  backup.info(info);

  LogCapture log;
  auto model = BackupModel::create(backup.path());
  const std::string path = backup.path().string();
  // An absent version is logged as "(null)", whereas an empty one adds nothing and leaves two
  // spaces in a row in the line.
  const std::string version = GetParam().version.value_or("(null)");
  if (!GetParam().expected) {
    EXPECT_EQ(model, nullptr);
    EXPECT_EQ(log.lines(), std::vector<std::string>{"no decoder available for version " + version + " backup " + path});
    return;
  }
  ASSERT_NE(model, nullptr);
  EXPECT_EQ(model->decoderKind(), *GetParam().expected);
  // In this table only the iOS5 choice writes a line. The older kinds are accepted silently.
  if (*GetParam().expected == DecoderKind::iOS5) {
    EXPECT_EQ(log.lines(), std::vector<std::string>{"processing " + path + " for Office iPad at version " + version});
  } else {
    EXPECT_TRUE(log.lines().empty());
  }
}

// The major number decides, and as a number: "10.2" sorts before "5" as text but has to give iOS5.
// Versions 1 and 2 share the iOS2 decoder, and anything below 1, empty or absent has none.
INSTANTIATE_TEST_SUITE_P(
    VersionTable, ABackupModel,
    ::testing::Values(DecoderCase{"4.3.5", DecoderKind::iOS4}, DecoderCase{"5", DecoderKind::iOS5},
                      DecoderCase{"5.0.1", DecoderKind::iOS5}, DecoderCase{"6.1", DecoderKind::iOS5},
                      DecoderCase{"10.2", DecoderKind::iOS5}, DecoderCase{"17.4.1", DecoderKind::iOS5},
                      DecoderCase{"4", DecoderKind::iOS4}, DecoderCase{"3.0", DecoderKind::iOS3},
                      DecoderCase{"3.1.3", DecoderKind::iOS3}, DecoderCase{"2.2.1", DecoderKind::iOS2},
                      DecoderCase{"1.0", DecoderKind::iOS2}, DecoderCase{"0.9", std::nullopt},
                      DecoderCase{"", std::nullopt}, DecoderCase{std::nullopt, std::nullopt}));

TEST(ABackupModelIdentity, ComesFromInfoPlistAndItsModificationTime) {
  TemporaryFolder root;
  InfoPlist info;
  info.deviceName = "Anna's iPhone";
  info.productVersion = "4.3.5";
  info.format = PropertyListFormat::Binary;
  // The extra 250 nanoseconds must survive in date(), which is compared exactly, while the
  // description stops at whole seconds.
  info.modified = fixtures::utcDate(2011, 9, 20, 8, 15) + std::chrono::nanoseconds(250);
  info.extra = fixtures::realisticInfoKeys();
  BackupFixture backup(root.path() / "backup");
  backup.info(info);

  auto model = BackupModel::create(backup.path());
  ASSERT_NE(model, nullptr);
  EXPECT_EQ(model->deviceName(), "Anna's iPhone");
  EXPECT_EQ(model->productVersion(), "4.3.5");
  EXPECT_EQ(model->date(), info.modified);
  EXPECT_EQ(model->path(), backup.path());
  EXPECT_EQ(model->name(), "September 20, 2011");
  EXPECT_EQ(model->description(), "Anna's iPhone - 2011-09-20 08:15:00 +0000");
}

// A copied backup's info.plist carries the day of the copy; the date recorded inside it does not.
struct DateSourceCase {
  const char* name;
  std::optional<PropertyList> recorded;
  bool fromRecorded;
};

void PrintTo(const DateSourceCase& c, std::ostream* out) {
  *out << c.name;
}

class ABackupModelDate : public ::testing::TestWithParam<DateSourceCase> {};

TEST_P(ABackupModelDate, PrefersTheRecordedDateToTheFileTime) {
  TemporaryFolder root;
  InfoPlist info;
  // The file time is years away from the recorded date of 1 March 2013, so the result shows
  // clearly which of the two was used.
  info.modified = fixtures::utcDate(2026, 12, 18, 9, 30);
  info.productType = "iPad7,5";
  if (GetParam().recorded) info.extra["Last Backup Date"] = *GetParam().recorded;
  BackupFixture backup(root.path() / "backup");
  backup.info(info);

  auto model = BackupModel::create(backup.path());
  ASSERT_NE(model, nullptr);
  EXPECT_EQ(model->date(), GetParam().fromRecorded ? fixtures::utcDate(2013, 3, 1, 10, 15) : *info.modified);
  EXPECT_EQ(model->productType(), "iPad7,5");
}

// Only a real date value counts. The same moment written as text is passed over, and the file time
// is used as if nothing were recorded.
INSTANTIATE_TEST_SUITE_P(
    Sources, ABackupModelDate,
    ::testing::Values(DateSourceCase{"Recorded", PropertyList(fixtures::utcDate(2013, 3, 1, 10, 15)), true},
                      DateSourceCase{"NoneRecorded", std::nullopt, false},
                      DateSourceCase{"RecordedAsText", PropertyList("2013-03-01T10:15:00Z"), false}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(ABackupModelIdentity, ReadsTheLowerCaseSpellingToo) {
  TemporaryFolder root;
  InfoPlist info;
  info.fileName = "info.plist";
  BackupFixture backup(root.path() / "backup");
  backup.info(info);
  EXPECT_NE(BackupModel::create(backup.path()), nullptr);
}

TEST(ABackupModelIdentity, TakesAValueThatIsNotTextAsAbsent) {
  TemporaryFolder root;
  InfoPlist info;
  // The usual text value is left out so that the number below is the only entry for the device
  // name.
  info.deviceName = std::nullopt;
  info.extra["Device Name"] = PropertyList::integer(7);
  BackupFixture backup(root.path() / "backup");
  backup.info(info);
  auto model = BackupModel::create(backup.path());
  // A name of the wrong type does not make the backup invalid. It is still created, just without a
  // name.
  ASSERT_NE(model, nullptr);
  EXPECT_EQ(model->deviceName(), std::nullopt);
}

// One way to spoil the folder. The function gets a fixture without a property list and writes
// whatever the case needs.
struct BrokenInfoCase {
  const char* name;
  void (*make)(BackupFixture&);
  // What the line says is wrong with the file; none where there is no file at all.
  const char* refusal = nullptr;
};

void PrintTo(const BrokenInfoCase& c, std::ostream* out) {
  *out << c.name;
}

class AFolderWithoutAUsableInfoPlist : public ::testing::TestWithParam<BrokenInfoCase> {};

TEST_P(AFolderWithoutAUsableInfoPlist, IsNotABackupAndSaysWhy) {
  TemporaryFolder root;
  BackupFixture backup(root.path() / "backup");
  GetParam().make(backup);
  // The capture starts after the folder is made, so the one line expected comes from create.
  LogCapture log;
  EXPECT_EQ(BackupModel::create(backup.path()), nullptr);
  // The wording depends on whether a refusal is given: with none the folder has no property list,
  // otherwise the reason stands in brackets.
  const std::string line =
      GetParam().refusal ? "path: " + backup.path().string() + " has an info.plist that cannot be used (" +
                               GetParam().refusal + ") and is therefore not a valid backup"
                         : "path: " + backup.path().string() + " has no info.plist and is therefore not a valid backup";
  EXPECT_EQ(log.lines(), std::vector<std::string>{line});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AFolderWithoutAUsableInfoPlist,
    ::testing::Values(
        BrokenInfoCase{"Missing", [](BackupFixture& b) { b.file("Manifest.plist", "x"); }},
        BrokenInfoCase{"AFolder", [](BackupFixture& b) { std::filesystem::create_directory(b.path() / "Info.plist"); },
                       "file unreadable"},
        BrokenInfoCase{"TruncatedBinary",
                       [](BackupFixture& b) {
                         Bytes full = PropertyListWriter::encode(PropertyList(fixtures::realisticInfoKeys()),
                                                                 PropertyListFormat::Binary);
                         // The last 32 bytes of a binary property list are its trailer, so cutting
                         // 20 leaves the start of the file intact but the trailer incomplete.
                         b.file("Info.plist", ByteView(full).first(full.size() - 20));
                       },
                       "not a property list"},
        BrokenInfoCase{
            "TopLevelArray",
            [](BackupFixture& b) { b.propertyListFile("Info.plist", PropertyList::Array{PropertyList("x")}); },
            "not a dictionary"},
        BrokenInfoCase{"NotAPropertyList", [](BackupFixture& b) { b.file("Info.plist", "garbage"); },
                       "not a property list"},
        // Once a stack overflow that ended every command listing the root.
        BrokenInfoCase{"NestedTooDeeply",
                       [](BackupFixture& b) { b.file("Info.plist", fixtures::nestedXmlArrays(175000)); },
                       "property list nested too deeply"},
        // Once gigabytes of copies of one shared data object, and an abort.
        BrokenInfoCase{
            "ExpandingSharedReferences",
            [](BackupFixture& b) { b.file("Info.plist", fixtures::expandingBinaryPropertyList(131072, 131072)); },
            "property list expands beyond its budget"},
        BrokenInfoCase{"LinkToAnotherFile",
                       [](BackupFixture& b) {
                         // The link leads to a valid property list in the same folder. It is
                         // refused because it is a link, not for what it contains.
                         InfoPlist elsewhere;
                         elsewhere.fileName = "elsewhere.plist";
                         b.info(elsewhere);
                         std::filesystem::create_symlink(b.path() / "elsewhere.plist", b.path() / "Info.plist");
                       },
                       "file unreadable"}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace fotolode

namespace fotolode {
namespace {

TEST(ARealBackupFolder, IsReadThroughItsCapitalisedInfoPlist) {
  const std::filesystem::path folder =
      std::filesystem::path(FOTOLODE_REALDATA_DIR) / "mvt-project_mvt/tests/artifacts/ios_backup";
  // The sample is optional, so its absence skips the test and does not fail it.
  if (!std::filesystem::exists(folder / "Info.plist")) GTEST_SKIP() << "no real sample backup at " << folder;
  LogCapture log;
  auto model = BackupModel::create(folder);
  // The version 14.3 has to lead to the iOS5 kind, as the later versions in the table above do.
  ASSERT_NE(model, nullptr);
  EXPECT_EQ(model->deviceName(), "iPhone");
  EXPECT_EQ(model->productVersion(), "14.3");
  EXPECT_EQ(model->decoderKind(), DecoderKind::iOS5);
}

}  // namespace
}  // namespace fotolode
