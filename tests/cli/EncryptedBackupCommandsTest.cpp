#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "BackupUnlocking.h"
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

std::string textOf(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The real tool as a child: its standard input fed from `input`, its temporary folder `tmpdir`,
// its standard error into `errors` where one is given.
struct Child {
  pid_t pid = -1;
  int input = -1;  // the write end of the child's standard input
};

Child startTool(const std::vector<std::string>& arguments, const std::filesystem::path& tmpdir,
                const std::filesystem::path& errors = {}) {
  int in[2];
  if (::pipe(in) != 0) return {};
  pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(in[0], STDIN_FILENO);
    ::close(in[0]);
    ::close(in[1]);
    int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, STDOUT_FILENO);
    int err = errors.empty() ? null : ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(err, STDERR_FILENO);
    ::setenv("TMPDIR", tmpdir.c_str(), 1);
    std::vector<char*> argv{const_cast<char*>(FOTOLODE_CLI_PATH)};
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    ::execv(FOTOLODE_CLI_PATH, argv.data());
    std::_Exit(127);
  }
  ::close(in[0]);
  return {pid, in[1]};
}

int waitFor(const Child& child) {
  int status = 0;
  ::waitpid(child.pid, &status, 0);
  return status;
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
  const std::string first = "IMG_0001.JPG  " + std::to_string(photos_[0].plain.size()) + "  photo  ";
  const std::string second = "\nIMG_0002.PNG  " + std::to_string(photos_[1].plain.size()) + "  photo  ";
  ASSERT_EQ(result.out.substr(0, first.size()), first) << result.out;
  EXPECT_NE(result.out.find(second), std::string::npos) << result.out;
  EXPECT_TRUE(result.out.ends_with("\n2 photos\n")) << result.out;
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
  Child child = startTool({"export", backup(), destination()}, tmpdir_.path());
  ::close(child.input);
  int status = waitFor(child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), kEncrypted);
  EXPECT_FALSE(std::filesystem::exists(destination()));
}

TEST_P(AnEncryptedBackupOnTheCommandLine, ListedWithoutAPasswordEndsEncryptedAndNamesThePasswordFile) {
  for (const char* json : {"", "--json"}) {
    const auto errors = root_.path() / "errors";
    std::vector<std::string> arguments{"photos", backup()};
    if (*json) arguments.push_back(json);
    Child child = startTool(arguments, tmpdir_.path(), errors);
    ::close(child.input);
    int status = waitFor(child);
    ASSERT_TRUE(WIFEXITED(status)) << json;
    EXPECT_EQ(WEXITSTATUS(status), kEncrypted) << json;
    const std::string said = textOf(errors);
    EXPECT_NE(said.find("--password-file"), std::string::npos) << said;
    EXPECT_EQ(said.find("iTunes"), std::string::npos) << said;
  }
}

TEST_P(AnEncryptedBackupOnTheCommandLine, UnlockedWithTheRightPasswordSaysNothingOfAnEncryptedCatalogue) {
  const auto errors = root_.path() / "errors";
  Child child = startTool({"photos", backup(), "--password-file", passwordFile()}, tmpdir_.path(), errors);
  ::close(child.input);
  int status = waitFor(child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), kSuccess);
  EXPECT_EQ(textOf(errors), "");
}

TEST_P(AnEncryptedBackupOnTheCommandLine, ReadsThePasswordFromStandardInput) {
  Child child = startTool({"export", backup(), destination(), "--password-file", "-"}, tmpdir_.path());
  std::string line = std::string(kPassword) + "\n";
  ASSERT_EQ(::write(child.input, line.data(), line.size()), static_cast<ssize_t>(line.size()));
  ::close(child.input);
  int status = waitFor(child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), kSuccess);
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

// The names in `folder`, but for the files ThreadSanitizer keeps there for itself ("tsan.*").
std::vector<std::string> namesBesidesTheSanitizers(const std::filesystem::path& folder) {
  std::vector<std::string> names = fixtures::namesIn(folder);
  std::erase_if(names, [](const std::string& name) { return name.rfind("tsan.", 0) == 0; });
  return names;
}

// Whether process `pid` holds a file whose storage lies in `folder` (the kernel names an unnamed
// one "<folder>/#<inode> (deleted)").
bool holdsAFileIn(pid_t pid, const std::filesystem::path& folder) {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
    auto target = std::filesystem::read_symlink(entry.path(), error).string();
    if (!error && target.rfind(folder.string() + "/", 0) == 0) return true;
  }
  return false;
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
    Child child =
        startTool({"photos", backup.string(), "--password-file", (root.path() / "password").string()}, tmpdir.path());
    ::close(child.input);
    int status = 0;
    pid_t ended = 0;
    while ((ended = ::waitpid(child.pid, &status, WNOHANG)) == 0) {
      if (holdsAFileIn(child.pid, tmpdir.path())) {
        seen = true;
        // Held, and named nowhere.
        EXPECT_EQ(namesBesidesTheSanitizers(tmpdir.path()), std::vector<std::string>{});
        ::kill(child.pid, signal);
        ended = ::waitpid(child.pid, &status, 0);
        break;
      }
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    ASSERT_EQ(ended, child.pid);
    if (seen) {
      ASSERT_TRUE(WIFSIGNALED(status)) << status;
      EXPECT_EQ(WTERMSIG(status), signal);
    }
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
  std::filesystem::create_directory(root.path() / "open");
  ::chmod((root.path() / "open").c_str(), 0777);
  const auto errors = root.path() / "errors";

  pid_t pid = ::fork();
  if (pid == 0) {
    // The tool reaches its files from its working folder, which the new /tmp does not hide.
    // The tool itself too, which may lie under /tmp.
    int err = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int null = ::open("/dev/null", O_RDWR);
    int tool = ::open(FOTOLODE_CLI_PATH, O_RDONLY | O_CLOEXEC);
    if (err < 0 || null < 0 || tool < 0 || ::chdir(root.path().c_str()) != 0) std::_Exit(98);
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount((root.path() / "open").c_str(), "/tmp", nullptr, MS_BIND, nullptr) != 0) {
      std::_Exit(99);
    }
    ::dup2(null, STDIN_FILENO);
    ::dup2(null, STDOUT_FILENO);
    ::dup2(err, STDERR_FILENO);
    ::setenv("TMPDIR", "", 1);
    ::unsetenv("XDG_RUNTIME_DIR");
    char* const argv[] = {const_cast<char*>(FOTOLODE_CLI_PATH), const_cast<char*>("photos"),
                          const_cast<char*>("backup"),          const_cast<char*>("--password-file"),
                          const_cast<char*>("password"),        nullptr};
    ::fexecve(tool, argv, environ);
    std::_Exit(127);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 99) GTEST_SKIP() << "no mount namespace of its own here";
  EXPECT_EQ(WEXITSTATUS(status), kUsage);
  const std::string said = textOf(errors);
  EXPECT_NE(said.find("no temporary folder can hold a private Manifest.db"), std::string::npos) << said;
  EXPECT_NE(said.find("/tmp: others may write to it and it lacks the sticky bit"), std::string::npos) << said;
  EXPECT_EQ(said.find("cannot be read"), std::string::npos) << said;
  EXPECT_EQ(said.find("damaged"), std::string::npos) << said;
}

TEST(TheToolEndedBySigterm, LeavesNoDecryptedCatalogueInTheTemporaryFolder) {
  endTheToolWhileItHoldsTheDecryptedCatalogue(SIGTERM);
}

// No handler runs for SIGKILL: only a file without a name is sure to go.
TEST(TheToolEndedBySigkill, LeavesNoDecryptedCatalogueInTheTemporaryFolder) {
  endTheToolWhileItHoldsTheDecryptedCatalogue(SIGKILL);
}

}  // namespace
}  // namespace fotolode::cli
