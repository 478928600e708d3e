/*
 * Checks the text readableByteCount gives for sizes from zero to the largest 64-bit count, in
 * steps of a thousand.
 */
#include <gtest/gtest.h>

#include "platform/ByteCountText.h"

namespace fotolode {
namespace {

struct ByteCountCase {
  std::uint64_t bytes;
  const char* text;
};

class AByteCount : public ::testing::TestWithParam<ByteCountCase> {};

TEST_P(AByteCount, ReadsAsAPersonSaysIt) {
  EXPECT_EQ(readableByteCount(GetParam().bytes), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Sizes, AByteCount,
                         ::testing::Values(ByteCountCase{0, "0 bytes"}, ByteCountCase{1, "1 byte"},
                                           ByteCountCase{999, "999 bytes"}, ByteCountCase{1000, "1.0 kB"},
                                           ByteCountCase{2'100'000, "2.1 MB"}, ByteCountCase{14'000'000'000, "14 GB"},
                                           ByteCountCase{999'999, "1.0 MB"}, ByteCountCase{999'400, "999 kB"},
                                           ByteCountCase{18'446'744'073'709'551'615u, "18 EB"},
                                           ByteCountCase{9'949'999, "9.9 MB"}, ByteCountCase{9'950'000, "10 MB"},
                                           ByteCountCase{1'250'000, "1.2 MB"}, ByteCountCase{1'350'000, "1.4 MB"}));

}  // namespace
}  // namespace fotolode
