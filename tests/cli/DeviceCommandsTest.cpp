/*
 * Runs the photos and export commands with --device and checks that all backups of one device are
 * read as a single collection, each photo once and with its newest copy preferred. The base
 * fixture writes four backups under a temporary root, and its helpers build the command lines;
 * derived fixtures vary the options, the device's name or the passwords, or add encrypted backups.
 * XDG_CACHE_HOME points to a temporary folder, so digests stay out of the user's real cache. Two
 * tests that depend on standard input start the tool as a child process instead of calling run().
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "BackupFixture.h"
#include "ChildProcess.h"
#include "CliRun.h"
#include "DeviceBackups.h"
#include "EncryptedBackupWriter.h"
#include "ScopedVariable.h"
#include "TemporaryFolder.h"
#include "platform/LogCapture.h"

namespace fotolode::cli {
namespace {

using fixtures::DeviceBackupPlan;
using fixtures::DeviceShot;
using fixtures::TemporaryFolder;
using fixtures::utcDate;

// Given to shots in different backups to mark them as the same photo, even where the bytes differ.
const std::string kFirst = "6A1E5C0B-1111-4E9B-9C9F-2B7A4E5D6F01";
const std::string kSecond = "6A1E5C0B-2222-4E9B-9C9F-2B7A4E5D6F01";
const std::string kThird = "6A1E5C0B-3333-4E9B-9C9F-2B7A4E5D6F01";

// Gives bare names in a set, because directory_iterator promises no order. It does not descend
// into subfolders, and it throws if the folder is missing.
std::set<std::string> filesIn(const std::filesystem::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

// Three backups of one iPhone, the oldest from before the phone had a library, and one backup of
// an iPad. IMG_0001 is in all three (edited since the middle one); IMG_0003 was deleted after the
// middle backup, IMG_0004 after the oldest.
class ADeviceOnTheCommandLine : public ::testing::Test {
 protected:
  // The copies of IMG_0001 are tied together in two ways: newest and middle share kFirst though
  // their bytes differ, while oldest has no identifier but the same bytes as middle. The iPad's
  // IMG_0001 shares only the file name and must stay out. Sorted by name the folders would run
  // middle, newest, oldest, so the right order can only come from the dates.
  void SetUp() override {
    write("newest", "iPhone", utcDate(2024, 5, 1), {{"IMG_0001.JPG", "ONE", kFirst}, {"IMG_0002.JPG", "two", kSecond}});
    write("middle", "iPhone", utcDate(2022, 5, 1), {{"IMG_0001.JPG", "one", kFirst}, {"IMG_0003.JPG", "gone", kThird}});
    write("oldest", "iPhone", utcDate(2019, 5, 1), {{"IMG_0001.JPG", "one"}, {"IMG_0004.JPG", "ancient"}});
    write("ipad", "Office iPad", utcDate(2023, 1, 1), {{"IMG_0001.JPG", "an iPad photo"}});
  }

  // The encryption writer is only borrowed for the call, and null writes a plain backup.
  void write(const std::string& folder, const std::string& device, TimePoint date, std::vector<DeviceShot> shots,
             const fixtures::EncryptedBackupWriter* encryption = nullptr) {
    DeviceBackupPlan plan;
    plan.deviceName = device;
    plan.date = date;
    plan.shots = std::move(shots);
    plan.encryption = encryption;
    fixtures::writeDeviceBackup(root_.path() / folder, plan);
  }

  std::string folder(const std::string& name) const { return (root_.path() / name).string(); }
  std::string root() const { return root_.path().string(); }
  // The "out" folder is not created here, so a test can tell from its existence whether a run
  // wrote anything.
  std::string destination() const { return (destination_.path() / "out").string(); }

  CliRun photos(std::vector<std::string> more, const std::string& device = "iPhone") const {
    std::vector<std::string> arguments{"photos", "--device", device, "--root", root()};
    arguments.insert(arguments.end(), more.begin(), more.end());
    return run(arguments);
  }

  // The extra arguments come after the options, and a bare photo name among them is still taken as
  // a photo to export.
  CliRun exportOf(std::vector<std::string> more) const {
    std::vector<std::string> arguments{"export", "--device", "iPhone", destination(), "--root", root()};
    arguments.insert(arguments.end(), more.begin(), more.end());
    return run(arguments);
  }

  LogCapture log_;
  TemporaryFolder root_;
  TemporaryFolder destination_;
  TemporaryFolder cache_;
  // Must stay declared after cache_: members are built in order, and this initializer reads the
  // path of cache_. On the way out the variable is dropped before the folder it names.
  fixtures::ScopedVariable cacheHome_{"XDG_CACHE_HOME", cache_.path().string()};
};

TEST_F(ADeviceOnTheCommandLine, ListsEveryPhotoOnceWithItsBackupsNewestFirst) {
  CliRun result = photos({"--json"});
  ASSERT_EQ(result.status, 0) << result.err;
  // Cuts from the fileName key to the next closing brace, so it sees only the keys from fileName
  // on and relies on an entry holding no nested object. A name that is not listed gives an empty
  // string, in which none of the expected texts is found.
  auto entryOf = [&](const std::string& name) {
    std::size_t at = result.out.find("\"fileName\":\"" + name + "\"");
    if (at == std::string::npos) return std::string();
    return result.out.substr(at, result.out.find('}', at) - at + 1);
  };
  // rfind with position 0 can match only at the very start, so this pins how the output opens,
  // with the three backup folders newest first.
  EXPECT_EQ(result.out.rfind("{\"device\":\"iPhone\",\"backups\":[\"" + folder("newest") + "\",\"" + folder("middle") +
                                 "\",\"" + folder("oldest") + "\"],\"leftOut\":[],\"photos\":[",
                             0),
            0u)
      << result.out;
  // The newest copy speaks: its size is the newest backup's.
  EXPECT_NE(entryOf("IMG_0001.JPG").find("\"size\":3,"), std::string::npos);
  EXPECT_NE(entryOf("IMG_0001.JPG")
                .find("\"backups\":[\"" + folder("newest") + "\",\"" + folder("middle") + "\",\"" + folder("oldest") +
                      "\"],\"inNewestBackup\":true}"),
            std::string::npos)
      << entryOf("IMG_0001.JPG");
  EXPECT_NE(entryOf("IMG_0002.JPG").find("\"backups\":[\"" + folder("newest") + "\"],\"inNewestBackup\":true}"),
            std::string::npos);
  // The newest backup no longer holds this photo, so its only backup is middle and the flag is
  // false.
  EXPECT_NE(entryOf("IMG_0003.JPG").find("\"backups\":[\"" + folder("middle") + "\"],\"inNewestBackup\":false}"),
            std::string::npos);
  EXPECT_NE(entryOf("IMG_0004.JPG").find("\"backups\":[\"" + folder("oldest") + "\"],\"inNewestBackup\":false}"),
            std::string::npos);
  // The iPad holds a file of the same name, but its backup must not be listed among the iPhone's.
  EXPECT_EQ(entryOf("IMG_0001.JPG").find(folder("ipad")), std::string::npos);
  // Once each.
  std::size_t count = 0;
  for (std::size_t at = result.out.find("\"fileName\""); at != std::string::npos;
       at = result.out.find("\"fileName\"", at + 1))
    ++count;
  EXPECT_EQ(count, 4u);
}

TEST_F(ADeviceOnTheCommandLine, SaysHowManyOnlyOlderBackupsHold) {
  CliRun result = photos({});
  ASSERT_EQ(result.status, 0) << result.err;
  // The four bytes are the text "gone" that the middle backup holds for this photo.
  EXPECT_NE(result.out.find("IMG_0003.JPG  4 bytes  photo  "), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("  only in older backups\n"), std::string::npos) << result.out;
  // IMG_0003 and IMG_0004 are the two of the four that the newest backup lacks.
  EXPECT_TRUE(result.out.ends_with("\n4 photos, 2 only in older backups\n")) << result.out;
}

// A video the device's backups hold is counted apart from the photos, in all and among those only
// older backups hold.
TEST_F(ADeviceOnTheCommandLine, CountsItsVideosApart) {
  // Dated before the other backups, so the clip is held by an older backup only. That raises the
  // older count from 2 to 3, and with --not-in-newest the same three read as 2 photos and 1 video.
  // The text "a clip" is the six bytes listed.
  write("eldest", "iPhone", utcDate(2018, 5, 1), {{"IMG_0005.MOV", "a clip"}});
  CliRun result = photos({});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_NE(result.out.find("IMG_0005.MOV  6 bytes  video  "), std::string::npos) << result.out;
  EXPECT_TRUE(result.out.ends_with("\n4 photos, 1 video, 3 only in older backups\n")) << result.out;
  CliRun older = photos({"--not-in-newest"});
  ASSERT_EQ(older.status, 0) << older.err;
  EXPECT_TRUE(older.out.ends_with("\n2 photos, 1 video only in older backups\n")) << older.out;
}

// --not-in-newest keeps only what the newest backup no longer holds, in each form of output.
struct OnlyOlder {
  const char* name;
  // Added after --not-in-newest, which the test always passes itself.
  std::vector<std::string> options;
  std::vector<std::string> present;
  std::vector<std::string> absent;
};

// WithParamInterface adds the parameter without a second ::testing::Test base, which TestWithParam
// would bring in beside the one the fixture already has.
class OnlyInOlderBackups : public ADeviceOnTheCommandLine, public ::testing::WithParamInterface<OnlyOlder> {};

TEST_P(OnlyInOlderBackups, AreAllThatIsListed) {
  std::vector<std::string> options{"--not-in-newest"};
  options.insert(options.end(), GetParam().options.begin(), GetParam().options.end());
  CliRun result = photos(options);
  ASSERT_EQ(result.status, 0) << result.err;
  for (const std::string& text : GetParam().present) EXPECT_NE(result.out.find(text), std::string::npos) << text;
  for (const std::string& text : GetParam().absent) EXPECT_EQ(result.out.find(text), std::string::npos) << text;
}

// The fixture holds no videos, so the OfAKind row filters everything away: the summary still
// appears with a count of 0, and "IMG_" among the absent texts catches any file listed by mistake.
INSTANTIATE_TEST_SUITE_P(
    Every, OnlyInOlderBackups,
    ::testing::Values(OnlyOlder{"Text",
                                {},
                                {"IMG_0003.JPG", "IMG_0004.JPG", "\n2 photos only in older backups\n"},
                                {"IMG_0001.JPG", "IMG_0002.JPG"}},
                      OnlyOlder{"Json",
                                {"--json"},
                                {"\"fileName\":\"IMG_0003.JPG\"", "\"fileName\":\"IMG_0004.JPG\""},
                                {"IMG_0001.JPG", "IMG_0002.JPG", "\"inNewestBackup\":true"}},
                      OnlyOlder{"OfAKind", {"--kind", "video"}, {"0 photos only in older backups\n"}, {"IMG_"}}),
    [](const auto& row) { return std::string(row.param.name); });

class ADeviceName : public ADeviceOnTheCommandLine, public ::testing::WithParamInterface<const char*> {};

TEST_P(ADeviceName, IsMatchedWithoutRegardToCase) {
  CliRun result = photos({}, GetParam());
  ASSERT_EQ(result.status, 0) << result.err;
  // The same totals as for the exact name show that all three backups were found, whatever the
  // case typed.
  EXPECT_TRUE(result.out.ends_with("\n4 photos, 2 only in older backups\n")) << result.out;
}

INSTANTIATE_TEST_SUITE_P(Every, ADeviceName, ::testing::Values("iPhone", "IPHONE", "iphone"));

TEST_F(ADeviceOnTheCommandLine, NamesTheDevicesThereAreForOneThatIsNot) {
  for (const std::string command : {"photos", "export"}) {
    std::vector<std::string> arguments{command, "--device", "Pixel", "--root", root()};
    // export needs a destination before it gets as far as looking for the device; photos takes
    // none here.
    if (command == "export") arguments.push_back(destination());
    CliRun result = run(arguments);
    EXPECT_EQ(result.status, 1);
    // iPhone is named once although three backups bear that name. An unknown device ends with
    // status 1, while options that do not go together end with status 2.
    EXPECT_EQ(result.err, "fotolode " + command + ": no device named Pixel; the devices are iPhone, Office iPad\n");
    EXPECT_EQ(result.out, "");
  }
  // The export was refused before its destination folder was made.
  EXPECT_FALSE(std::filesystem::exists(destination()));
}

TEST_F(ADeviceOnTheCommandLine, RefusesItsOptionsWithoutADevice) {
  // A backup folder stands where a device could be, so an option that only makes sense across
  // several backups is refused as wrong usage, with an error naming it.
  CliRun listed = run({"photos", folder("newest"), "--not-in-newest"});
  EXPECT_EQ(listed.status, 2);
  EXPECT_NE(listed.err.find("--not-in-newest goes with --device"), std::string::npos) << listed.err;
  CliRun exported = run({"export", folder("newest"), destination(), "--root", root()});
  EXPECT_EQ(exported.status, 2);
  EXPECT_NE(exported.err.find("--root goes with --device"), std::string::npos) << exported.err;
}

TEST_F(ADeviceOnTheCommandLine, ExportsEachPhotoOnceFromItsNewestBackup) {
  CliRun result = exportOf({});
  ASSERT_EQ(result.status, 0) << result.err;
  // The three iPhone backups hold six shots between them, but only four different photos.
  EXPECT_EQ(result.out, "Exported 4 of 4 photos to " + destination() + "\n");
  // No "IMG_0001 1.JPG" beside it, as exporting the backups one by one into one folder gave.
  EXPECT_EQ(filesIn(destination()),
            (std::set<std::string>{"IMG_0001.JPG", "IMG_0002.JPG", "IMG_0003.JPG", "IMG_0004.JPG"}));
  // The newest backup holds "ONE" and the older ones "one", so the content tells which copy was
  // exported.
  EXPECT_EQ(fixtures::readText(std::filesystem::path(destination()) / "IMG_0001.JPG"), "ONE");
  EXPECT_EQ(fixtures::readText(std::filesystem::path(destination()) / "IMG_0003.JPG"), "gone");
}

TEST_F(ADeviceOnTheCommandLine, ExportsOnlyThePhotosOlderBackupsHoldWhenAsked) {
  CliRun result = exportOf({"--not-in-newest", "--json"});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(filesIn(destination()), (std::set<std::string>{"IMG_0003.JPG", "IMG_0004.JPG"}));
  // uniquePath begins with the backup folder the copy came from: middle is the newest backup that
  // still holds IMG_0003.
  EXPECT_NE(result.out.find("\"uniquePath\":\"" + folder("middle") + "/Media/DCIM/100APPLE/IMG_0003.JPG\""),
            std::string::npos)
      << result.out;
}

TEST_F(ADeviceOnTheCommandLine, ExportsThePhotosNamed) {
  CliRun result = exportOf({"IMG_0004.JPG"});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(filesIn(destination()), std::set<std::string>{"IMG_0004.JPG"});
  // A name that matches nothing is an error with status 1, and the message speaks of the device's
  // backups as a whole.
  CliRun unknown = exportOf({"IMG_9999.JPG"});
  EXPECT_EQ(unknown.status, 1);
  EXPECT_NE(unknown.err.find("no photo named IMG_9999.JPG in the backups of iPhone"), std::string::npos);
}

TEST_F(ADeviceOnTheCommandLine, NeverExportsIntoOneOfItsBackups) {
  // The destination lies inside one of the backups being read, so the command stops with status 2
  // and adds nothing to that backup.
  CliRun result = run({"export", "--device", "iPhone", folder("oldest") + "/out", "--root", root()});
  EXPECT_EQ(result.status, 2);
  EXPECT_FALSE(std::filesystem::exists(folder("oldest") + "/out"));
}

TEST_F(ADeviceOnTheCommandLine, KeepsItsDigestsInTheUsersCacheFolder) {
  ASSERT_EQ(photos({}).status, 0);
  const auto digests = cache_.path() / "Fotolode" / "digests";
  struct stat status {};
  ASSERT_EQ(::stat(digests.c_str(), &status), 0);
  // The mask keeps the permission bits together with setuid, setgid and sticky and drops the file
  // type, so 0700 means the owner alone has access and no special bit is set.
  EXPECT_EQ(status.st_mode & 07777, 0700u);
  // A file for each backup whose photos had to be compared by their bytes.
  EXPECT_EQ(filesIn(digests).size(), 3u);
}

// An encrypted backup among the device's: its passwords from a file, one a line, each tried in
// turn; a backup none unlocks is left out with one line.
struct Passwords {
  const char* name;
  // The password file's whole content, line ends included.
  std::string file;
  // What is exported beyond the four photos of the plain backups.
  std::set<std::string> exported;
  // Text the error output must contain; empty means that no backup may be reported as left out.
  std::string leftOutLine;
};

class AnEncryptedBackupOfTheDevice : public ADeviceOnTheCommandLine, public ::testing::WithParamInterface<Passwords> {
 protected:
  void SetUp() override {
    // The plain backups come first, then two encrypted ones dated between oldest and middle, so
    // the newest backup stays the same. IMG_0001 in locked has the bytes of the copies in middle
    // and oldest, so it must not appear as a further file.
    ADeviceOnTheCommandLine::SetUp();
    write("locked", "iPhone", utcDate(2020, 5, 1), {{"IMG_0001.JPG", "one"}, {"IMG_0005.JPG", "secret photo"}},
          &writer_);
    write("locked-too", "iPhone", utcDate(2021, 5, 1), {{"IMG_0006.JPG", "other secret"}}, &otherWriter_);
  }
  // The two writers have different passwords, so one password can open one backup and leave the
  // other shut. As members they exist before SetUp takes their addresses.
  fixtures::EncryptedBackupWriter writer_{"first password", fixtures::KeybagScheme::Current};
  fixtures::EncryptedBackupWriter otherWriter_{"second password", fixtures::KeybagScheme::Current};
};

TEST_P(AnEncryptedBackupOfTheDevice, IsUnlockedByAnyLineOfThePasswordFileOrLeftOut) {
  // Kept outside root_, so the password file is not among what --root points at.
  const std::filesystem::path file = cache_.path() / "passwords";
  fixtures::writeText(file, GetParam().file);
  CliRun result = exportOf({"--password-file", file.string()});
  // Leaving a backup out does not fail the export: the status is 0 in the rows with a shut backup
  // too.
  ASSERT_EQ(result.status, 0) << result.err;
  std::set<std::string> expected{"IMG_0001.JPG", "IMG_0002.JPG", "IMG_0003.JPG", "IMG_0004.JPG"};
  expected.insert(GetParam().exported.begin(), GetParam().exported.end());
  EXPECT_EQ(filesIn(destination()), expected);
  if (GetParam().leftOutLine.empty()) {
    EXPECT_EQ(result.err.find("left out"), std::string::npos) << result.err;
  } else {
    EXPECT_NE(result.err.find(GetParam().leftOutLine), std::string::npos) << result.err;
  }
  // What the encrypted backups hold is not written to the cache, not even as digests.
  EXPECT_EQ(filesIn(cache_.path() / "Fotolode" / "digests").size(), 3u);
}

// The first row mixes wrong lines with right ones, has one CRLF line end and gives the passwords
// in the opposite order to the backups' dates. OnlyOne has no line end after its password, which
// must still count as a line: it opens locked and adds IMG_0005, while locked-too is reported.
INSTANTIATE_TEST_SUITE_P(
    Every, AnEncryptedBackupOfTheDevice,
    ::testing::Values(Passwords{"BothPasswordsAmongOthers",
                                "not this\r\nsecond password\nnor this\nfirst password\n",
                                {"IMG_0005.JPG", "IMG_0006.JPG"},
                                ""},
                      Passwords{"OnlyOne",
                                "first password",
                                {"IMG_0005.JPG"},
                                "/locked-too: it is encrypted, and no password given unlocks it\n"},
                      Passwords{"None", "wrong\n", {}, "/locked: it is encrypted, and no password given unlocks it\n"}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(ADeviceOnTheCommandLine, TakesItsPasswordsFromStandardInputLineByLine) {
  fixtures::EncryptedBackupWriter writer("a password", fixtures::KeybagScheme::Current);
  write("locked", "iPhone", utcDate(2020, 5, 1), {{"IMG_0005.JPG", "secret photo"}}, &writer);
  TemporaryFolder streams;
  fixtures::ChildProcess::Options options;
  // The "-" makes the tool read the passwords from its standard input, which is why it runs as a
  // child with a piped input.
  options.arguments = {FOTOLODE_CLI_PATH, "photos", "--device", "iPhone", "--root", root(), "--password-file", "-"};
  options.output = streams.path() / "out";
  options.errors = streams.path() / "err";
  options.variables = {{"XDG_CACHE_HOME", cache_.path().string()}};
  fixtures::ChildProcess tool = fixtures::ChildProcess::start(options, fixtures::ChildProcess::Input::Piped);
  const std::string lines = "not it\na password\n";
  // The leading :: is needed, since inside this fixture plain write means the method that makes a
  // backup. The 18 bytes fit in the pipe's buffer, so the call does not wait for the child to
  // read.
  ASSERT_EQ(::write(tool.input(), lines.data(), lines.size()), static_cast<ssize_t>(lines.size()));
  // Closing the pipe gives the child its end of input; it has to come before wait(), or a child
  // still reading would never finish.
  tool.closeInput();
  EXPECT_EQ(tool.wait().exitStatus, 0);
  EXPECT_EQ(fixtures::readText(streams.path() / "err"), "");
  // The unlocked backup adds IMG_0005 to the four photos, and as it dates from 2020 the photo also
  // counts among those only in older backups: 2 becomes 3.
  EXPECT_TRUE(fixtures::readText(streams.path() / "out").ends_with("\n5 photos, 3 only in older backups\n"))
      << fixtures::readText(streams.path() / "out");
}

TEST_F(ADeviceOnTheCommandLine, LeavesOutAnEncryptedBackupWhenNoPasswordCanBeAsked) {
  fixtures::EncryptedBackupWriter writer("a password", fixtures::KeybagScheme::Current);
  write("locked", "iPhone", utcDate(2020, 5, 1), {{"IMG_0005.JPG", "secret photo"}}, &writer);
  TemporaryFolder streams;
  fixtures::ChildProcess::Options options;
  options.arguments = {FOTOLODE_CLI_PATH, "photos", "--device", "iPhone", "--root", root()};
  options.output = streams.path() / "out";
  options.errors = streams.path() / "err";
  options.variables = {{"XDG_CACHE_HOME", cache_.path().string()}};
  // Standard input a pipe, not a terminal: nobody to ask.
  fixtures::ChildProcess tool = fixtures::ChildProcess::start(options, fixtures::ChildProcess::Input::Piped);
  tool.closeInput();
  EXPECT_EQ(tool.wait().exitStatus, 0);
  // The whole error output is compared, so this must be the only line there. The run still ends
  // with status 0, because a backup left out is reported and is not a failure.
  EXPECT_EQ(fixtures::readText(streams.path() / "err"),
            "fotolode photos: left out " + folder("locked") +
                ": it is encrypted; give its password with --password-file FILE, or run on a terminal to be asked\n");
  // The totals are those of the plain backups alone; the photo in the locked one is not counted.
  EXPECT_TRUE(fixtures::readText(streams.path() / "out").ends_with("\n4 photos, 2 only in older backups\n"));
}

}  // namespace
}  // namespace fotolode::cli
