#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "ChildProcess.h"
#include "TemporaryFolder.h"
#include "TemporaryRoot.h"
#include "platform/PrivateTemporaryFile.h"

namespace fotolode {
namespace {

using fixtures::ChildProcess;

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
  ChildProcess runChild(Finish finish) {
    int channel[2];
    EXPECT_EQ(::pipe(channel), 0);
    ChildProcess child = ChildProcess::fork([&] {
      ::close(channel[0]);
      auto made = PrivateTemporaryFile::create("Manifest.db");
      char ready = made ? 'y' : 'n';
      if (::write(channel[1], &ready, 1) != 1) return 3;
      finish();
      return 2;
    });
    ::close(channel[1]);
    char ready = 0;
    EXPECT_EQ(::read(channel[0], &ready, 1), 1);
    EXPECT_EQ(ready, 'y');
    ::close(channel[0]);
    // The file exists while the child runs.
    EXPECT_FALSE(temporary_.empty());
    return child;
  }

  fixtures::TemporaryRoot temporary_;
};

TEST_P(AProgramWithAPrivateTemporaryFile, EndedByTheSignalLeavesNothingAndEndsByThatSignal) {
  ChildProcess child = runChild([] {
    for (;;) ::pause();
  });
  child.signal(GetParam());
  const ChildProcess::Ending ending = child.wait();
  ASSERT_TRUE(ending.signal) << ending.exitStatus.value_or(-1);
  EXPECT_EQ(*ending.signal, GetParam());
  EXPECT_TRUE(temporary_.empty());
}

INSTANTIATE_TEST_SUITE_P(Signals, AProgramWithAPrivateTemporaryFile, ::testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const auto& param) { return std::string(sigabbrev_np(param.param)); });

TEST(AProgramThatExits, LeavesNoPrivateTemporaryFileItStillHeld) {
  fixtures::TemporaryRoot temporary;
  ChildProcess child = ChildProcess::fork([]() -> int {
    // Never destroyed: only the exit can remove it. Held by a static, so the leak checker that
    // runs at the exit still finds it reachable.
    static auto* made = new auto(PrivateTemporaryFile::create("Manifest.db"));
    std::exit(*made ? 0 : 1);
  });
  EXPECT_EQ(child.wait().exitStatus, 0);
  EXPECT_TRUE(temporary.empty());
}

}  // namespace
}  // namespace fotolode
