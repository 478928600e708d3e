#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "ChildProcess.h"
#include "FolderSnapshot.h"
#include "HeldFiles.h"
#include "ScopedVariable.h"
#include "TemporaryFolder.h"
#include "TemporaryRoot.h"
#include "platform/PrivateTemporaryFile.h"

namespace fotolode {
namespace {

using fixtures::ChildProcess;
using fixtures::holdsAFileIn;
using fixtures::ScopedVariable;

// The sanitizers keep their own handler for SIGSEGV and end the program by an exit of their own.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kCrashesEndByAnExit = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kCrashesEndByAnExit = true;
#else
constexpr bool kCrashesEndByAnExit = false;
#endif
#else
constexpr bool kCrashesEndByAnExit = false;
#endif

TEST(APrivateTemporaryFile, IsOnlyItsOwnersHasNoNameAndGoesWhenItGoes) {
  fixtures::TemporaryRoot temporary;
  {
    auto made = PrivateTemporaryFile::create("Manifest.db");
    ASSERT_TRUE(made) << made.error();
    EXPECT_EQ(made->folder(), temporary.path());
    struct stat status {};
    ASSERT_EQ(::fstat(made->descriptor(), &status), 0);
    EXPECT_TRUE(S_ISREG(status.st_mode));
    EXPECT_EQ(status.st_mode & 07777, 0600u);
    // No name: nobody can open, rename or replace it, and nothing of it can be left behind.
    EXPECT_EQ(status.st_nlink, 0u);
    EXPECT_TRUE(temporary.empty());
    EXPECT_TRUE(holdsAFileIn(::getpid(), temporary.path()));
    std::string reason;
    EXPECT_TRUE(made->write(asBytes("SQLite format 3"), reason));
    made->closeForWriting();
    EXPECT_FALSE(made->write(asBytes("more"), reason));
    // Its name for this process reaches its bytes.
    EXPECT_EQ(made->path(), "/proc/self/fd/" + std::to_string(made->descriptor()));
    EXPECT_EQ(std::filesystem::file_size(made->path()), 15u);
    std::ifstream in(made->path());
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "SQLite format 3");
  }
  EXPECT_FALSE(holdsAFileIn(::getpid(), temporary.path()));
  EXPECT_TRUE(temporary.empty());
}

TEST(APrivateTemporaryFile, RefusesANameThatIsNotPlain) {
  for (const char* name : {"", "a/b", "..", "."}) EXPECT_FALSE(PrivateTemporaryFile::create(name)) << name;
}

// A child makes a file and then waits; the test ends it and looks at what is left.
class AProgramWithAPrivateTemporaryFile : public ::testing::TestWithParam<int> {
 protected:
  // The child, to be ended by `signal`, once it holds the file.
  ChildProcess runChild(int signal) {
    ChildProcess child = ChildProcess::forkUntilReady([&](const ChildProcess::Ready& ready) {
      // A crash must not leave a core file in the test's folder.
      struct rlimit none {};
      ::setrlimit(RLIMIT_CORE, &none);
      // The program handles only these; a sanitizer's own handler for the others (which would end
      // the child by an exit of its own) is not the program's, nor the SIGPIPE a forked child
      // ignores. Before the word that it is ready, so that the signal cannot come first.
      if (signal != SIGINT && signal != SIGTERM && signal != SIGHUP) std::signal(signal, SIG_DFL);
      auto made = PrivateTemporaryFile::create("Manifest.db");
      ready(static_cast<bool>(made));
      for (;;) ::pause();
      return 2;
    });
    EXPECT_TRUE(child.readied());
    // The child holds the file there, and it has no name even while the child runs.
    EXPECT_TRUE(holdsAFileIn(child.pid(), temporary_.path()));
    EXPECT_TRUE(temporary_.empty());
    return child;
  }

  fixtures::TemporaryRoot temporary_;
};

// However the program ends, also by the signals no handler sees (SIGKILL) or that a crash raises.
TEST_P(AProgramWithAPrivateTemporaryFile, EndedByTheSignalLeavesNothingAndEndsByThatSignal) {
  const int signal = GetParam();
  ChildProcess child = runChild(signal);
  child.signal(GetParam());
  const ChildProcess::Ending ending = child.wait();
  if (!(kCrashesEndByAnExit && signal == SIGSEGV)) {
    EXPECT_EQ(ending.exitStatus, std::nullopt);
    EXPECT_EQ(ending.signal, GetParam());
  }
  EXPECT_TRUE(temporary_.empty());
}

INSTANTIATE_TEST_SUITE_P(Signals, AProgramWithAPrivateTemporaryFile,
                         ::testing::Values(SIGINT, SIGTERM, SIGHUP, SIGKILL, SIGSEGV, SIGABRT, SIGPIPE, SIGUSR1),
                         [](const auto& param) { return std::string(sigabbrev_np(param.param)); });

TEST(AProgramThatExits, LeavesNoPrivateTemporaryFileItStillHeld) {
  fixtures::TemporaryRoot temporary;
  ChildProcess child = ChildProcess::fork([] {
    // Never destroyed: only the exit can remove it.
    auto* made = new auto(PrivateTemporaryFile::create("Manifest.db"));
    std::exit(*made ? 0 : 1);
    return 1;
  });
  EXPECT_EQ(child.wait().exitStatus, 0);
  EXPECT_TRUE(temporary.empty());
}

// The folders a test offers: a backup, a folder of the user's own for XDG_RUNTIME_DIR, and room
// for the TMPDIR a case makes.
struct Places {
  std::filesystem::path backup;
  std::filesystem::path runtime;
  std::filesystem::path scratch;
};

enum class Chosen { Tmpdir, Runtime, Tmp };

struct FolderCase {
  const char* name;
  // Makes the case's TMPDIR and answers it.
  std::string (*tmpdir)(const Places& places);
  Chosen expected;
};

void PrintTo(const FolderCase& c, std::ostream* out) {
  *out << c.name;
}

std::filesystem::path folderWithMode(const std::filesystem::path& path, mode_t mode) {
  std::filesystem::create_directories(path);
  ::chmod(path.c_str(), mode);
  return path;
}

class APrivateTemporaryFilesFolder : public ::testing::TestWithParam<FolderCase> {};

TEST_P(APrivateTemporaryFilesFolder, IsTheFirstThatIsSafeAndOutsideTheBackup) {
  fixtures::TemporaryFolder root;
  const Places places{folderWithMode(root.path() / "backup", 0755), folderWithMode(root.path() / "runtime", 0700),
                      folderWithMode(root.path() / "scratch", 0700)};
  folderWithMode(places.backup / "ab", 0755);
  const std::string tmpdir = GetParam().tmpdir(places);
  const auto backupBefore = fixtures::snapshot(places.backup);
  ScopedVariable chosen("TMPDIR", tmpdir);
  ScopedVariable runtime("XDG_RUNTIME_DIR", places.runtime.string());

  auto made = PrivateTemporaryFile::create("Manifest.db", places.backup);
  ASSERT_TRUE(made) << made.error();
  const std::filesystem::path expected = GetParam().expected == Chosen::Tmpdir    ? std::filesystem::path(tmpdir)
                                         : GetParam().expected == Chosen::Runtime ? places.runtime
                                                                                  : "/tmp";
  EXPECT_EQ(made->folder(), expected);
  EXPECT_TRUE(holdsAFileIn(::getpid(), std::filesystem::canonical(expected)));
  std::string reason;
  EXPECT_TRUE(made->write(asBytes("bytes"), reason)) << reason;
  EXPECT_EQ(fixtures::snapshot(places.backup), backupBefore);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, APrivateTemporaryFilesFolder,
    ::testing::Values(
        FolderCase{"EmptyMeansTmp", [](const Places&) { return std::string(); }, Chosen::Tmp},
        FolderCase{"Missing", [](const Places& p) { return (p.scratch / "missing").string(); }, Chosen::Runtime},
        FolderCase{"AFile",
                   [](const Places& p) {
                     std::ofstream(p.scratch / "file") << "x";
                     return (p.scratch / "file").string();
                   },
                   Chosen::Runtime},
        FolderCase{"OthersMayWriteWithoutTheStickyBit",
                   [](const Places& p) { return folderWithMode(p.scratch / "open", 0777).string(); }, Chosen::Runtime},
        FolderCase{"GroupMayWriteWithoutTheStickyBit",
                   [](const Places& p) { return folderWithMode(p.scratch / "group", 0770).string(); }, Chosen::Runtime},
        FolderCase{"OthersMayWriteWithTheStickyBit",
                   [](const Places& p) { return folderWithMode(p.scratch / "sticky", 01777).string(); },
                   Chosen::Tmpdir},
        FolderCase{"TheBackupItself", [](const Places& p) { return p.backup.string(); }, Chosen::Runtime},
        FolderCase{"InsideTheBackup", [](const Places& p) { return (p.backup / "ab").string(); }, Chosen::Runtime},
        FolderCase{"ALinkIntoTheBackup",
                   [](const Places& p) {
                     std::filesystem::create_directory_symlink(p.backup / "ab", p.scratch / "link");
                     return (p.scratch / "link").string();
                   },
                   Chosen::Runtime},
        FolderCase{"ALinkToASafeFolder",
                   [](const Places& p) {
                     std::filesystem::create_directory_symlink(folderWithMode(p.scratch / "safe", 0700),
                                                               p.scratch / "safe-link");
                     return (p.scratch / "safe-link").string();
                   },
                   Chosen::Tmpdir},
        // Once refused as "too many private temporary files".
        FolderCase{"LongerThanAKilobyte",
                   [](const Places& p) {
                     std::filesystem::path deep = p.scratch;
                     for (int i = 0; i < 6; ++i) deep /= std::string(200, static_cast<char>('a' + i));
                     return folderWithMode(deep, 0700).string();
                   },
                   Chosen::Tmpdir}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(APrivateTemporaryFilesFolder, RefusedEverywhereSaysWhyForEachPlace) {
  fixtures::TemporaryFolder root;
  ScopedVariable chosen("TMPDIR", (root.path() / "missing").string());
  ScopedVariable runtime("XDG_RUNTIME_DIR", std::nullopt);
  // Every folder lies inside the root.
  auto made = PrivateTemporaryFile::create("Manifest.db", "/");
  ASSERT_FALSE(made);
  EXPECT_NE(made.error().find("no temporary folder can hold a private Manifest.db"), std::string::npos) << made.error();
  EXPECT_NE(made.error().find((root.path() / "missing").string() + ": No such file or directory"), std::string::npos)
      << made.error();
  EXPECT_NE(made.error().find("/tmp: it lies inside the backup"), std::string::npos) << made.error();
}

}  // namespace
}  // namespace fotolode
