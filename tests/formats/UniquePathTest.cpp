/*
 * Checks how a backup folder and a device path are joined into one path, and how the file name is
 * taken off its end.
 */
#include <gtest/gtest.h>

#include "formats/UniquePath.h"

namespace fotolode {
namespace {

TEST(AUniquePath, JoinsFolderAndDevicePathWithOneSeparator) {
  EXPECT_EQ(uniquePath("/b/x", "Media/DCIM/100APPLE/IMG_0001.JPG"), "/b/x/Media/DCIM/100APPLE/IMG_0001.JPG");
  EXPECT_EQ(uniquePath("/b/x/", "Media/a.png"), "/b/x/Media/a.png");
  EXPECT_EQ(uniquePath("/b/x", "/Media/a.png"), "/b/x/Media/a.png");
  EXPECT_EQ(uniquePath("/", "a.png"), "/a.png");
  // An empty folder adds no separator, which would turn the relative path into an absolute one.
  EXPECT_EQ(uniquePath("", "a.png"), "a.png");
}

TEST(AUniquePath, EndsInThePhotosFileName) {
  EXPECT_EQ(lastPathComponent("/b/x/Media/DCIM/100APPLE/IMG_0001.JPG"), "IMG_0001.JPG");
  EXPECT_EQ(lastPathComponent("beach.JPG"), "beach.JPG");
}

}  // namespace
}  // namespace fotolode
