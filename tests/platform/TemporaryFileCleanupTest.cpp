#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <string>

#include <unistd.h>

#include "ChildProcess.h"
#include "TemporaryFolder.h"
#include "platform/TemporaryFileCleanup.h"

namespace fotolode {
namespace {

// A program started with a signal ignored (nohup ignores SIGHUP, a background job SIGINT) is
// meant to run through that signal: the files it still reads must stay.
class AProgramStartedWithASignalIgnored : public ::testing::TestWithParam<int> {};

TEST_P(AProgramStartedWithASignalIgnored, KeepsItsRegisteredFilesAndGoesOnThroughTheSignal) {
  fixtures::TemporaryFolder folder;
  const std::filesystem::path file = folder.path() / "in-use";
  std::ofstream(file) << "still read";
  const int signal = GetParam();
  fixtures::ChildProcess child = fixtures::ChildProcess::fork([&] {
    std::signal(signal, SIG_IGN);
    if (!TemporaryFileCleanup::add(file.string(), "")) return 3;
    ::raise(signal);
    struct sigaction now {};
    ::sigaction(signal, nullptr, &now);
    if (now.sa_handler != SIG_IGN) return 4;
    return ::access(file.c_str(), F_OK) == 0 ? 0 : 5;
  });
  EXPECT_EQ(child.wait().exitStatus, 0) << "3: no slot, 4: no longer ignored, 5: the file was removed";
  EXPECT_TRUE(std::filesystem::exists(file));
}

INSTANTIATE_TEST_SUITE_P(Signals, AProgramStartedWithASignalIgnored, ::testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const auto& param) { return std::string(sigabbrev_np(param.param)); });

}  // namespace
}  // namespace fotolode
