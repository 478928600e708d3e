/*
 * Compares SHA1 with known digests in lower-case hex, for no bytes, for short text and for the
 * strings of domain and path that name content files.
 */
#include <gtest/gtest.h>

#include <string>

#include "formats/DataSHA1.h"

namespace fotolode {
namespace {

TEST(ASHA1Digest, IsFortyLowerCaseDigitsEvenForNoBytes) {
  EXPECT_EQ(SHA1({}), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
  EXPECT_EQ(SHA1(asBytes("abc")), "a9993e364706816aba3e25717850c26c9cd0d89d");
}

TEST(ASHA1Digest, NamesTheContentFileOfABackedUpFile) {
  // The name a real iOS backup gives its SMS database.
  EXPECT_EQ(SHA1(asBytes("HomeDomain-Library/SMS/sms.db")), "3d0d7e5fb2ce288813306e4d4636395e047a3d28");
  EXPECT_EQ(SHA1(asBytes("CameraRollDomain-Media/DCIM/100APPLE/\xC3\x89t\xC3\xA9.JPG")),
            "7461e63853dbc42012e6662a114c0ae9e893f616");
}

TEST(ASHA1Digest, CoversEveryByteIncludingNul) {
  // The count of 30 keeps the NUL, which is the 25th byte, and the five bytes after it.
  std::string withNul("CameraRollDomain-Media/a\0b.JPG", 30);
  EXPECT_EQ(SHA1(asBytes(withNul)), "d26218ef8690910f816af599f06ce85aee84017c");
}

}  // namespace
}  // namespace fotolode
