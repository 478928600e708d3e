#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <string>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "TemporaryFolder.h"
#include "TemporaryRoot.h"
#include "platform/PrivateTemporaryFile.h"

namespace fotolode {
namespace {

mode_t modeOf(const std::filesystem::path& path) {
  struct stat status {};
  ::lstat(path.c_str(), &status);
  return status.st_mode & 07777;
}

TEST(APrivateTemporaryFile, IsOnlyItsOwnersAndGoesWithItsFolderWhenItGoes) {
  fixtures::TemporaryRoot temporary;
  std::filesystem::path file;
  std::filesystem::path folder;
  {
    auto made = PrivateTemporaryFile::create("Manifest.db");
    ASSERT_TRUE(made) << made.error();
    file = made->path();
    folder = made->folder();
    EXPECT_EQ(folder.parent_path(), temporary.path());
    EXPECT_EQ(modeOf(folder), 0700u);
    EXPECT_EQ(modeOf(file), 0600u);
    std::string reason;
    EXPECT_TRUE(made->write(asBytes("SQLite format 3"), reason));
    made->closeForWriting();
    EXPECT_EQ(std::filesystem::file_size(file), 15u);
  }
  EXPECT_FALSE(std::filesystem::exists(file));
  EXPECT_TRUE(temporary.empty());
}

TEST(APrivateTemporaryFile, RefusesANameThatIsNotPlain) {
  for (const char* name : {"", "a/b", "..", "."}) EXPECT_FALSE(PrivateTemporaryFile::create(name)) << name;
}

// A child makes a file and then waits; the test ends it and looks at what is left.
class AProgramWithAPrivateTemporaryFile : public ::testing::TestWithParam<int> {
 protected:
  // The child's fate: `finish` runs in it once the file exists.
  template <typename Finish>
  int runChild(Finish finish) {
    int channel[2];
    EXPECT_EQ(::pipe(channel), 0);
    pid_t pid = ::fork();
    if (pid == 0) {
      ::close(channel[0]);
      auto made = PrivateTemporaryFile::create("Manifest.db");
      char ready = made ? 'y' : 'n';
      if (::write(channel[1], &ready, 1) != 1) std::_Exit(3);
      finish();
      std::_Exit(2);
    }
    ::close(channel[1]);
    char ready = 0;
    EXPECT_EQ(::read(channel[0], &ready, 1), 1);
    EXPECT_EQ(ready, 'y');
    ::close(channel[0]);
    // The file exists while the child runs.
    EXPECT_FALSE(temporary_.empty());
    return pid;
  }

  fixtures::TemporaryRoot temporary_;
};

TEST_P(AProgramWithAPrivateTemporaryFile, EndedByTheSignalLeavesNothingAndEndsByThatSignal) {
  pid_t pid = runChild([] {
    for (;;) ::pause();
  });
  ::kill(pid, GetParam());
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFSIGNALED(status)) << status;
  EXPECT_EQ(WTERMSIG(status), GetParam());
  EXPECT_TRUE(temporary_.empty());
}

INSTANTIATE_TEST_SUITE_P(Signals, AProgramWithAPrivateTemporaryFile, ::testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const auto& param) { return std::string(sigabbrev_np(param.param)); });

TEST(AProgramThatExits, LeavesNoPrivateTemporaryFileItStillHeld) {
  fixtures::TemporaryRoot temporary;
  pid_t pid = ::fork();
  if (pid == 0) {
    // Never destroyed: only the exit can remove it.
    auto* made = new auto(PrivateTemporaryFile::create("Manifest.db"));
    std::exit(*made ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(temporary.empty());
}

}  // namespace
}  // namespace fotolode
