#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <unistd.h>

#include "BackupUnlocking.h"
#include "ChildProcess.h"
#include "CliRun.h"
#include "EncryptedBackupWriter.h"
#include "ExitStatus.h"
#include "FolderSnapshot.h"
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
using fixtures::KeybagScheme;
using fixtures::TemporaryFolder;

constexpr const char* kPassword = "hunter2 and more";

Bytes contents(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return toBytes(text);
}

void writeText(const std::filesystem::path& file, const std::string& text) {
  std::ofstream(file, std::ios::binary) << text;
}

// The real tool as a child: its standard input a pipe the test writes to, its temporary folder
// `tmpdir`, and what it writes left unread.
ChildProcess startTool(const std::vector<std::string>& arguments, const std::filesystem::path& tmpdir) {
  ChildProcess::Options options;
  options.arguments.push_back(FOTOLODE_CLI_PATH);
  options.arguments.insert(options.arguments.end(), arguments.begin(), arguments.end());
  std::vector<std::string> environment;
  for (char** entry = environ; *entry; ++entry) {
    if (!std::string_view(*entry).starts_with("TMPDIR=")) environment.emplace_back(*entry);
  }
  environment.push_back("TMPDIR=" + tmpdir.string());
  options.environment = std::move(environment);
  options.output = "/dev/null";
  return ChildProcess::start(options, ChildProcess::Input::Piped);
}

struct Scheme {
  const char* name;
  KeybagScheme keybag;
  EncryptedLayout layout;
};

class AnEncryptedBackupOnTheCommandLine : public ::testing::TestWithParam<Scheme> {
 protected:
  void SetUp() override {
    photos_ = {{"Media/DCIM/100APPLE/IMG_0001.JPG", fixtures::sampleJpeg(32, 24, 1)},
               {"Media/DCIM/100APPLE/IMG_0002.PNG", fixtures::samplePng(16, 16, 2)}};
    fixtures::writeEncryptedBackup(GetParam().layout, backup(), writer_, photos_);
    writeText(passwordFile(), std::string(kPassword) + "\r\nsecond line\n");
  }

  std::string backup() const { return (root_.path() / "backup").string(); }
  std::string passwordFile() const { return (root_.path() / "password").string(); }
  std::string destination() const { return (destination_.path() / "out").string(); }

  LogCapture log_;
  TemporaryFolder root_;
  TemporaryFolder destination_;
  TemporaryFolder tmpdir_;
  EncryptedBackupWriter writer_{kPassword, GetParam().keybag};
  std::vector<EncryptedPhoto> photos_;
};

TEST_P(AnEncryptedBackupOnTheCommandLine, ListsItsPhotosWithThePasswordOfAFile) {
  CliRun result = run({"photos", backup(), "--password-file", passwordFile()});
  EXPECT_EQ(result.status, kSuccess) << result.err;
  EXPECT_EQ(result.out, "IMG_0001.JPG  " + std::to_string(photos_[0].plain.size()) + "\nIMG_0002.PNG  " +
                            std::to_string(photos_[1].plain.size()) + "\n2 photos\n");
  CliRun json = run({"photos", backup(), "--json", "--password-file=" + passwordFile()});
  EXPECT_NE(json.out.find("\"encrypted\":true,\"catalogue\":\"complete\""), std::string::npos) << json.out;
  EXPECT_NE(json.out.find("],\"unlocked\":true}"), std::string::npos) << json.out;
}

TEST_P(AnEncryptedBackupOnTheCommandLine, ExportsItsPhotosByteForByte) {
  CliRun result = run({"export", backup(), destination(), "--password-file", passwordFile()});
  EXPECT_EQ(result.status, kSuccess) << result.err;
  EXPECT_EQ(result.out, "Exported 2 of 2 photos to " + destination() + "\n");
  EXPECT_EQ(contents(destination() + "/IMG_0001.JPG"), photos_[0].plain);
  EXPECT_EQ(contents(destination() + "/IMG_0002.PNG"), photos_[1].plain);
}

TEST_P(AnEncryptedBackupOnTheCommandLine, RefusesAWrongPasswordWithItsLineAndStatusAndWritesNothing) {
  writeText(passwordFile(), "hunter2\n");
  for (const std::string command : {"photos", "export"}) {
    std::vector<std::string> arguments{command, backup()};
    if (command == "export") arguments.push_back(destination());
    arguments.insert(arguments.end(), {"--password-file", passwordFile()});
    CliRun result = run(arguments);
    EXPECT_EQ(result.status, kWrongPassword) << command;
    EXPECT_EQ(result.err, std::string(kWrongPasswordLine) + "\n") << command;
    EXPECT_EQ(result.out, "") << command;
  }
  EXPECT_FALSE(std::filesystem::exists(destination()));
}

TEST_P(AnEncryptedBackupOnTheCommandLine, WithoutAPasswordIsRefusedAsBefore) {
  ChildProcess child = startTool({"export", backup(), destination()}, tmpdir_.path());
  child.closeInput();
  EXPECT_EQ(child.wait().exitStatus, kEncrypted);
  EXPECT_FALSE(std::filesystem::exists(destination()));
}

TEST_P(AnEncryptedBackupOnTheCommandLine, ReadsThePasswordFromStandardInput) {
  ChildProcess child = startTool({"export", backup(), destination(), "--password-file", "-"}, tmpdir_.path());
  std::string line = std::string(kPassword) + "\n";
  ASSERT_EQ(::write(child.input(), line.data(), line.size()), static_cast<ssize_t>(line.size()));
  child.closeInput();
  EXPECT_EQ(child.wait().exitStatus, kSuccess);
  EXPECT_EQ(contents(destination() + "/IMG_0002.PNG"), photos_[1].plain);
  EXPECT_TRUE(std::filesystem::is_empty(tmpdir_.path()));
}

TEST_P(AnEncryptedBackupOnTheCommandLine, SaysWhenThePasswordFileCannotBeRead) {
  CliRun result = run({"photos", backup(), "--password-file", passwordFile() + ".missing"});
  EXPECT_EQ(result.status, kUsage);
  EXPECT_NE(result.err.find("cannot read the password from"), std::string::npos) << result.err;
}

INSTANTIATE_TEST_SUITE_P(
    EveryScheme, AnEncryptedBackupOnTheCommandLine,
    ::testing::Values(Scheme{"iOS14ManifestDb", KeybagScheme::Current, EncryptedLayout::ManifestDatabase},
                      Scheme{"iOS8ManifestMbdb", KeybagScheme::Legacy, EncryptedLayout::ManifestMbdb},
                      Scheme{"iOS4ManifestMbdx", KeybagScheme::Legacy, EncryptedLayout::ManifestMbdx}),
    [](const auto& param) { return std::string(param.param.name); });

// The decrypted catalogue lies in the temporary folder while it is read; a catalogue padded to
// 64 MB keeps it there long enough for the test to see it and end the tool.
TEST(TheToolEndedBySigterm, LeavesNoDecryptedCatalogueInTheTemporaryFolder) {
  LogCapture log;
  TemporaryFolder root;
  TemporaryFolder tmpdir;
  EncryptedBackupWriter writer(kPassword, KeybagScheme::Current);
  auto backup = root.path() / "backup";
  fixtures::writeEncryptedCurrentBackup(backup, writer, {{"Media/DCIM/100APPLE/IMG_0001.JPG", toBytes("jpeg")}});
  // Start again from the plain catalogue, padded.
  fixtures::writeManifestDatabase(backup, {});
  fixtures::writeSqliteDatabase(backup / "Manifest.db",
                                "CREATE TABLE Padding (b BLOB);"
                                "INSERT INTO Padding VALUES (zeroblob(64000000));");
  ASSERT_GT(std::filesystem::file_size(backup / "Manifest.db"), 64'000'000u);
  writer.encryptManifestDatabase(backup);
  writeText(root.path() / "password", kPassword);

  bool seen = false;
  for (int attempt = 0; attempt < 5 && !seen; ++attempt) {
    ChildProcess child =
        startTool({"photos", backup.string(), "--password-file", (root.path() / "password").string()}, tmpdir.path());
    child.closeInput();
    std::optional<ChildProcess::Ending> ending;
    while (!(ending = child.ended())) {
      if (!std::filesystem::is_empty(tmpdir.path())) {
        seen = true;
        child.signal(SIGTERM);
        ending = child.wait();
        break;
      }
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    if (seen) {
      ASSERT_TRUE(ending->signal) << ending->exitStatus.value_or(-1);
      EXPECT_EQ(*ending->signal, SIGTERM);
    }
    EXPECT_TRUE(std::filesystem::is_empty(tmpdir.path()));
  }
  EXPECT_TRUE(seen) << "the decrypted catalogue was never seen in the temporary folder";
}

}  // namespace
}  // namespace fotolode::cli
