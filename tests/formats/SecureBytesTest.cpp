/*
 * Checks what the Linux kernel reports about the memory behind SecureBytes, and that the buffer
 * keeps its contents through moves and shrinking. The kernel's view comes from mappingFlags, which
 * finds the mapping around the buffer's address.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

#include "formats/SecureBytes.h"

namespace fotolode {
namespace {

// The kernel's flags of the mapping that holds `address` ("rd wr mr mw me dd lo ..."), from
// /proc/self/smaps; empty when none holds it.
std::string mappingFlags(const void* address) {
  const auto at = reinterpret_cast<std::uintptr_t>(address);
  std::ifstream smaps("/proc/self/smaps");
  std::string line;
  bool inside = false;
  while (std::getline(smaps, line)) {
    std::uintptr_t start = 0;
    std::uintptr_t end = 0;
    char dash = 0;
    std::istringstream range(line);
    // A header line such as "7f00-7f10 rw-p 00000000 00:00 0" has its first space before its first
    // colon, while a field line such as "VmFlags: rd" has the colon first.
    if (range >> std::hex >> start >> dash >> end && dash == '-' && line.find(':') > line.find(' ')) {
      inside = start <= at && at < end;
      continue;
    }
    // The text after the colon starts with a space and one more is added at the end, so a search
    // for " dd " also finds the first or last flag.
    if (inside && line.rfind("VmFlags:", 0) == 0) return line.substr(8) + " ";
  }
  return {};
}

// A core dump of a running export once held every key it had unwrapped.
TEST(SecureBytes, AreLeftOutOfCoreDumps) {
  SecureBytes key(SecureBytes::fromText("a key of thirty-two bytes, 0123"));
  const std::string flags = mappingFlags(key.data());
  ASSERT_FALSE(flags.empty()) << "no mapping holds the key";
  EXPECT_NE(flags.find(" dd "), std::string::npos) << flags;
}

TEST(SecureBytes, AreLockedAgainstSwappingWhereTheLimitAllows) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizers answer mlock without locking";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
  GTEST_SKIP() << "the sanitizers answer mlock without locking";
#endif
#endif
  SecureBytes key(32);
  // Locking may fail under the process's limit, which is no fault of the class.
  if (!key.locked()) GTEST_SKIP() << "the limit of locked memory allows no more here";
  EXPECT_NE(mappingFlags(key.data()).find(" lo "), std::string::npos) << mappingFlags(key.data());
}

TEST(SecureBytes, HoldTheirBytesThroughAMoveAndAShrink) {
  SecureBytes key(SecureBytes::fromText("0123456789"));
  SecureBytes moved(std::move(key));
  EXPECT_TRUE(key.empty());
  EXPECT_EQ(key.data(), nullptr);
  moved.shrink(4);
  EXPECT_EQ(asText(moved.view()), "0123");
  SecureBytes none(0);
  EXPECT_TRUE(none.empty());
  // Assigning an empty buffer must also drop the four bytes still held.
  moved = std::move(none);
  EXPECT_TRUE(moved.empty());
}

}  // namespace
}  // namespace fotolode
