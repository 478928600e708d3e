/*
 * Checks how log patterns are filled from their arguments and that lines written on different
 * threads reach one LogCapture.
 */
#include <gtest/gtest.h>

#include <thread>

#include "platform/LogCapture.h"
#include "platform/SystemLog.h"

namespace fotolode {
namespace {

TEST(TheSystemLog, FillsPrintfStylePatterns) {
  // An argument that is present but empty of a value prints as "(null)"; an argument missing from
  // the list, as in the last check, leaves nothing.
  std::optional<std::string> absent;
  EXPECT_EQ(SystemLog::format("processing %@ for %@ at version %@", {"/b/1", "Office iPad", "6.1"}),
            "processing /b/1 for Office iPad at version 6.1");
  EXPECT_EQ(SystemLog::format("no decoder available for version %@ backup %@", {absent, "/b/2"}),
            "no decoder available for version (null) backup /b/2");
  EXPECT_EQ(SystemLog::format("OTHER! %u for path: %@", {128u, "a/b"}), "OTHER! 128 for path: a/b");
  EXPECT_EQ(SystemLog::format("failed (%d) to extract the file: %@", {0, "disk full"}),
            "failed (0) to extract the file: disk full");
  // "%%" takes no argument, so 50 goes to "%ld".
  EXPECT_EQ(SystemLog::format("%ld%% done", {std::int64_t{50}}), "50% done");
  EXPECT_EQ(SystemLog::format("%@ and %@", {"only one"}), "only one and ");
}

TEST(TheSystemLog, HandsEveryLineToACaptureFromAnyThread) {
  LogCapture capture;
  std::thread other([] { SystemLog::write("from %@", {"a worker"}); });
  // Joining before the next write fixes the order of the two lines.
  other.join();
  SystemLog::write("from %@", {"the test"});
  EXPECT_EQ(capture.lines(), (std::vector<std::string>{"from a worker", "from the test"}));
}

}  // namespace
}  // namespace fotolode
