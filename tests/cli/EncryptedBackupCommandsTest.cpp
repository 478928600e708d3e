/*
 * Runs photos and export on encrypted backups written with a known password, in three pairings of
 * keybag and catalogue layout, and checks the listing, the exported bytes and the refusals. Simple
 * cases run in-process; those that need standard input, a TMPDIR of their own or the process's
 * real standard error start the program as a child. A child's input is a pipe which the test
 * closes, so that the tool meets its end instead of waiting. The last part ends the tool by a
 * signal while it holds the decrypted catalogue and checks that the temporary folder stays empty.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "BackupUnlocking.h"
#include "ChildProcess.h"
#include "CliRun.h"
#include "EncryptedBackupWriter.h"
#include "ExitStatus.h"
#include "FolderSnapshot.h"
#include "HeldFiles.h"
#include "ManifestDatabaseWriter.h"
#include "SampleImages.h"
#include "TemporaryFolder.h"
#include "platform/LogCapture.h"

namespace fotolode::cli {
namespace {

using fixtures::ChildProcess;
using fixtures::EncryptedBackupWriter;
using fixtures::EncryptedLayout;
using fixtures::EncryptedPhoto;
using fixtures::holdsAFileIn;
using fixtures::KeybagScheme;
using fixtures::readText;
using fixtures::TemporaryFolder;
using fixtures::writeText;

// Holds spaces, so reading only up to the first blank would fail; its first word alone serves as
// the wrong password further down.
constexpr const char* kPassword = "hunter2 and more";

Bytes contents(const std::filesystem::path& file) {
  return toBytes(readText(file));
}

// The real tool as a child: its standard input a pipe of the test's, its temporary folder
// `tmpdir`, its standard error into `errors`.
ChildProcess startTool(const std::vector<std::string>& arguments, const std::filesystem::path& tmpdir,
                       const std::filesystem::path& errors = "/dev/null") {
  ChildProcess::Options options;
  // The program's path comes first, as its argument zero, and the caller's arguments follow.
  options.arguments = {FOTOLODE_CLI_PATH};
  options.arguments.insert(options.arguments.end(), arguments.begin(), arguments.end());
  // Standard output is thrown away: callers judge the run by its ending, its standard error and
  // the files it leaves.
  options.output = "/dev/null";
  options.errors = errors;
  // A folder of the test's own, so that whatever the tool leaves there can be noticed.
  options.variables = {{"TMPDIR", tmpdir.string()}};
  return ChildProcess::start(options, ChildProcess::Input::Piped);
}

// Pairs a way of protecting the keys with a form of catalogue; the name ends up in the name of the
// test.
struct Scheme {
  const char* name;
  KeybagScheme keybag;
  EncryptedLayout layout;
};

class AnEncryptedBackupOnTheCommandLine : public ::testing::TestWithParam<Scheme> {
 protected:
  void SetUp() override {
    // The two pictures differ in format, size and content, so swapped or mixed-up files would
    // show.
    photos_ = {{"Media/DCIM/100APPLE/IMG_0001.JPG", fixtures::sampleJpeg(32, 24, 1)},
               {"Media/DCIM/100APPLE/IMG_0002.PNG", fixtures::samplePng(16, 16, 2)}};
    fixtures::writeEncryptedBackup(GetParam().layout, backup(), writer_, photos_);
    // The password is the first line without its line ending; the carriage return and the second
    // line are there to show that neither becomes part of it.
    writeText(passwordFile(), std::string(kPassword) + "\r\nsecond line\n");
  }

  std::string backup() const { return (root_.path() / "backup").string(); }
  std::string passwordFile() const { return (root_.path() / "password").string(); }
  // Only the parent folder exists beforehand, so finding this path after a refusal would mean that
  // the tool had begun to write.
  std::string destination() const { return (destination_.path() / "out").string(); }

  LogCapture log_;
  TemporaryFolder root_;
  TemporaryFolder destination_;
  TemporaryFolder tmpdir_;
  // GetParam can be used in a member's initialiser because GoogleTest sets the parameter before it
  // constructs the fixture.
  EncryptedBackupWriter writer_{kPassword, GetParam().keybag};
  std::vector<EncryptedPhoto> photos_;
};

TEST_P(AnEncryptedBackupOnTheCommandLine, ListsItsPhotosWithThePasswordOfAFile) {
  CliRun result = run({"photos", backup(), "--password-file", passwordFile(), "--bytes"});
  EXPECT_EQ(result.status, kSuccess) << result.err;
  // The size expected is that of the plain photo, not of its encrypted content, and --bytes prints
  // it as a bare number.
  const std::string first = "IMG_0001.JPG  " + std::to_string(photos_[0].plain.size()) + "  photo  ";
  const std::string second = "\nIMG_0002.PNG  " + std::to_string(photos_[1].plain.size()) + "  photo  ";
  ASSERT_EQ(result.out.substr(0, first.size()), first) << result.out;
  EXPECT_NE(result.out.find(second), std::string::npos) << result.out;
  EXPECT_TRUE(result.out.ends_with("\n2 photos\n")) << result.out;
  // Also covers the form of the option that is joined to its value by an equals sign.
  CliRun json = run({"photos", backup(), "--json", "--password-file=" + passwordFile()});
  EXPECT_NE(json.out.find("\"encrypted\":true,\"catalogue\":\"complete\""), std::string::npos) << json.out;
  EXPECT_NE(json.out.find("],\"unlocked\":true}"), std::string::npos) << json.out;
}

TEST_P(AnEncryptedBackupOnTheCommandLine, ExportsItsPhotosByteForByte) {
  CliRun result = run({"export", backup(), destination(), "--password-file", passwordFile()});
  EXPECT_EQ(result.status, kSuccess) << result.err;
  EXPECT_EQ(result.out, "Exported 2 of 2 photos to " + destination() + "\n");
  // Comparing with the bytes from before encryption would also reveal padding left at the end of a
  // file.
  EXPECT_EQ(contents(destination() + "/IMG_0001.JPG"), photos_[0].plain);
  EXPECT_EQ(contents(destination() + "/IMG_0002.PNG"), photos_[1].plain);
}

TEST_P(AnEncryptedBackupOnTheCommandLine, RefusesAWrongPasswordWithItsLineAndStatusAndWritesNothing) {
  // Overwrites the file from SetUp with a password that is only the beginning of the right one.
  writeText(passwordFile(), "hunter2\n");
  for (const std::string command : {"photos", "export"}) {
    std::vector<std::string> arguments{command, backup()};
    // Only export takes a destination; photos would refuse the extra argument as a usage error and
    // never reach the password.
    if (command == "export") arguments.push_back(destination());
    arguments.insert(arguments.end(), {"--password-file", passwordFile()});
    CliRun result = run(arguments);
    EXPECT_EQ(result.status, kWrongPassword) << command;
    EXPECT_EQ(result.err, std::string(kWrongPasswordLine) + "\n") << command;
    EXPECT_EQ(result.out, "") << command;
  }
  // The refusal must come before the destination folder is created, not merely before photos are
  // written to it.
  EXPECT_FALSE(std::filesystem::exists(destination()));
}

TEST_P(AnEncryptedBackupOnTheCommandLine, WithoutAPasswordIsRefusedAsBefore) {
  ChildProcess child = startTool({"export", backup(), destination()}, tmpdir_.path());
  // Leaves the tool an input that is already at its end, so it can neither read a password there
  // nor wait for one.
  child.closeInput();
  EXPECT_EQ(child.wait().exitStatus, kEncrypted);
  EXPECT_FALSE(std::filesystem::exists(destination()));
}

TEST_P(AnEncryptedBackupOnTheCommandLine, ListedWithoutAPasswordEndsEncryptedAndNamesThePasswordFile) {
  // The empty string stands for the plain text run and is not passed on as an argument.
  for (const char* json : {"", "--json"}) {
    const auto errors = root_.path() / "errors";
    std::vector<std::string> arguments{"photos", backup()};
    if (*json) arguments.push_back(json);
    ChildProcess child = startTool(arguments, tmpdir_.path(), errors);
    child.closeInput();
    EXPECT_EQ(child.wait().exitStatus, kEncrypted) << json;
    const std::string said = readText(errors);
    EXPECT_NE(said.find("--password-file"), std::string::npos) << said;
    EXPECT_EQ(said.find("iTunes"), std::string::npos) << said;
  }
}

TEST_P(AnEncryptedBackupOnTheCommandLine, UnlockedWithTheRightPasswordSaysNothingOfAnEncryptedCatalogue) {
  const auto errors = root_.path() / "errors";
  ChildProcess child = startTool({"photos", backup(), "--password-file", passwordFile()}, tmpdir_.path(), errors);
  child.closeInput();
  EXPECT_EQ(child.wait().exitStatus, kSuccess);
  // Standard error must be wholly empty: a catalogue that was unlocked in the end may leave no
  // warning from an earlier look at it.
  EXPECT_EQ(readText(errors), "");
}

TEST_P(AnEncryptedBackupOnTheCommandLine, ReadsThePasswordFromStandardInput) {
  ChildProcess child = startTool({"export", backup(), destination(), "--password-file", "-"}, tmpdir_.path());
  std::string line = std::string(kPassword) + "\n";
  // One short line fits in the pipe's buffer, so the write does not have to wait for the tool to
  // read. Checking the count makes sure that the whole password went in.
  ASSERT_EQ(::write(child.input(), line.data(), line.size()), static_cast<ssize_t>(line.size()));
  child.closeInput();
  EXPECT_EQ(child.wait().exitStatus, kSuccess);
  EXPECT_EQ(contents(destination() + "/IMG_0002.PNG"), photos_[1].plain);
  // The run is over, so no temporary file of it may remain, whichever layout was read.
  EXPECT_TRUE(std::filesystem::is_empty(tmpdir_.path()));
}

TEST_P(AnEncryptedBackupOnTheCommandLine, SaysWhenThePasswordFileCannotBeRead) {
  CliRun result = run({"photos", backup(), "--password-file", passwordFile() + ".missing"});
  // An unreadable password file counts as a mistake in the arguments, distinct from a wrong
  // password.
  EXPECT_EQ(result.status, kUsage);
  EXPECT_NE(result.err.find("cannot read the password from"), std::string::npos) << result.err;
}

INSTANTIATE_TEST_SUITE_P(
    EveryScheme, AnEncryptedBackupOnTheCommandLine,
    ::testing::Values(Scheme{"iOS14ManifestDb", KeybagScheme::Current, EncryptedLayout::ManifestDatabase},
                      Scheme{"iOS8ManifestMbdb", KeybagScheme::Legacy, EncryptedLayout::ManifestMbdb},
                      Scheme{"iOS4ManifestMbdx", KeybagScheme::Legacy, EncryptedLayout::ManifestMbdx}),
    [](const auto& param) { return std::string(param.param.name); });

// The names in `folder`, but for the files ThreadSanitizer keeps there for itself ("tsan.*").
std::vector<std::string> namesBesidesTheSanitizers(const std::filesystem::path& folder) {
  std::vector<std::string> names = fixtures::namesIn(folder);
  std::erase_if(names, [](const std::string& name) { return name.rfind("tsan.", 0) == 0; });
  return names;
}

// The decrypted catalogue is held in the temporary folder, without a name, while it is read; a
// catalogue padded to 64 MB keeps it there long enough for the test to see the tool hold it and
// end the tool by `signal`. Nothing may be left, and the tool must end by that signal.
void endTheToolWhileItHoldsTheDecryptedCatalogue(int signal) {
  LogCapture log;
  TemporaryFolder root;
  TemporaryFolder tmpdir;
  EncryptedBackupWriter writer(kPassword, KeybagScheme::Current);
  auto backup = root.path() / "backup";
  // Provides the other files of an encrypted backup; only Manifest.db is made anew below, and the
  // same writer encrypts it again.
  fixtures::writeEncryptedCurrentBackup(backup, writer, {{"Media/DCIM/100APPLE/IMG_0001.JPG", toBytes("jpeg")}});
  // Start again from the plain catalogue, padded.
  fixtures::writeManifestDatabase(backup, {});
  fixtures::writeSqliteDatabase(backup / "Manifest.db",
                                "CREATE TABLE Padding (b BLOB);"
                                "INSERT INTO Padding VALUES (zeroblob(64000000));");
  // Makes sure the padding really reached the file; with a small catalogue the tool might finish
  // before it is seen holding it.
  ASSERT_GT(std::filesystem::file_size(backup / "Manifest.db"), 64'000'000u);
  // Has to follow the padding, since it encrypts the database as it stands on disk.
  writer.encryptManifestDatabase(backup);
  // Written without a line ending, so here the password ends with the file.
  writeText(root.path() / "password", kPassword);

  bool seen = false;
  // The tool may finish between two looks, so up to five runs are tried until one is caught in the
  // act.
  for (int attempt = 0; attempt < 5 && !seen; ++attempt) {
    ChildProcess child =
        startTool({"photos", backup.string(), "--password-file", (root.path() / "password").string()}, tmpdir.path());
    ASSERT_GT(child.pid(), 0);
    child.closeInput();
    std::optional<ChildProcess::Ending> ending;
    // The assignment is intended: ended gives a value once the child is over, which also leaves
    // the loop with ending filled in.
    while (!(ending = child.ended())) {
      if (holdsAFileIn(child.pid(), tmpdir.path())) {
        seen = true;
        // Held, and named nowhere.
        EXPECT_EQ(namesBesidesTheSanitizers(tmpdir.path()), std::vector<std::string>{});
        child.signal(signal);
        // Waits for the signal to take effect, so the folder is not inspected while the tool is
        // still ending.
        ending = child.wait();
        break;
      }
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    if (seen) {
      // A process ended by a signal has no exit status; a value here would mean that it had caught
      // the signal and left by itself.
      EXPECT_EQ(ending->exitStatus, std::nullopt);
      EXPECT_EQ(ending->signal, signal);
    }
    // Checked after each attempt, so runs that finished undisturbed must leave the folder empty
    // too.
    EXPECT_EQ(namesBesidesTheSanitizers(tmpdir.path()), std::vector<std::string>{});
  }
  EXPECT_TRUE(seen) << "the tool was never seen holding the decrypted catalogue in the temporary folder";
}

// A sound backup must not be called damaged because the system offers no safe temporary folder:
// here TMPDIR is empty, there is no runtime folder, and /tmp (in a mount namespace of the tool's
// own) is a folder anyone may write to without the sticky bit.
TEST(AnEncryptedCatalogueWithNoSafeTemporaryFolder, IsSaidToLackOneAndNotToBeDamaged) {
  LogCapture log;
  TemporaryFolder root;
  EncryptedBackupWriter writer(kPassword, KeybagScheme::Current);
  fixtures::writeEncryptedCurrentBackup(root.path() / "backup", writer,
                                        {{"Media/DCIM/100APPLE/IMG_0001.JPG", toBytes("jpeg")}});
  writeText(root.path() / "password", kPassword);
  // The mode is set by a separate chmod, because the umask may take away the write permission for
  // others when a folder is created.
  std::filesystem::create_directory(root.path() / "open");
  ::chmod((root.path() / "open").c_str(), 0777);
  const auto errors = root.path() / "errors";

  ChildProcess::Options options;
  // The tool reaches its files from its working folder, which the new /tmp does not hide.
  options.arguments = {FOTOLODE_CLI_PATH, "photos", "backup", "--password-file", "password"};
  options.workingFolder = root.path();
  options.privateTmp = root.path() / "open";
  // The empty string keeps TMPDIR set but empty, while nullopt takes the other variable out of the
  // environment.
  options.variables = {{"TMPDIR", ""}, {"XDG_RUNTIME_DIR", std::nullopt}};
  options.output = "/dev/null";
  options.errors = errors;
  ChildProcess tool = ChildProcess::start(options, ChildProcess::Input::Piped);
  tool.closeInput();
  const ChildProcess::Ending ending = tool.wait();
  // Some systems do not let the test have a mount namespace; the child reports that with a status
  // of its own, and the case is skipped rather than failed.
  if (ending.exitStatus == ChildProcess::kNoMountNamespace) GTEST_SKIP() << "no mount namespace of its own here";
  EXPECT_EQ(ending.exitStatus, kUsage);
  const std::string said = readText(errors);
  EXPECT_NE(said.find("no temporary folder can hold a private Manifest.db"), std::string::npos) << said;
  EXPECT_NE(said.find("/tmp: others may write to it and it lacks the sticky bit"), std::string::npos) << said;
  // These are the words for a broken catalogue, as the commands use them elsewhere; they must not
  // appear when only the temporary folder is at fault.
  EXPECT_EQ(said.find("cannot be read"), std::string::npos) << said;
  EXPECT_EQ(said.find("damaged"), std::string::npos) << said;
}

TEST(TheToolEndedBySigterm, LeavesNoDecryptedCatalogueInTheTemporaryFolder) {
  // SIGTERM can be caught, so this run also shows that the tool still ends by the signal and not
  // with an exit status.
  endTheToolWhileItHoldsTheDecryptedCatalogue(SIGTERM);
}

// No handler runs for SIGKILL: only a file without a name is sure to go.
TEST(TheToolEndedBySigkill, LeavesNoDecryptedCatalogueInTheTemporaryFolder) {
  endTheToolWhileItHoldsTheDecryptedCatalogue(SIGKILL);
}

}  // namespace
}  // namespace fotolode::cli
