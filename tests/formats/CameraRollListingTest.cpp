/*
 * Checks how a camera roll is completed from files that a layout's own rule does not list. The
 * first part asks additionalMediaKindOf which paths to add for each layout family. The second
 * passes the layout's records and the added ones to cameraRollListing, and checks the order, the
 * pairing of live photos and the mark that tells the two sources apart.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "formats/CameraRollListing.h"
#include "formats/MediaKinds.h"

namespace fotolode {
namespace {

struct AdditionCase {
  LayoutFamily family;
  const char* path;
  // Empty when nothing is to be added, either because the layout's rule already lists the file or
  // because it is not camera roll media.
  std::optional<MediaKind> added;
};

class TheCameraRollAdditions : public ::testing::TestWithParam<AdditionCase> {};

TEST_P(TheCameraRollAdditions, AddOnlyWhatTheRuleLeavesOutOfTheCameraRollFolder) {
  EXPECT_EQ(additionalMediaKindOf(GetParam().family, GetParam().path), GetParam().added) << GetParam().path;
}

// The extension counts in any letter case but needs a dot in the file name itself, so "MOV" and
// "100.MOV/IMG_0001" add nothing. A fitting extension is not enough outside Media/DCIM, even below
// another folder called DCIM.
INSTANTIATE_TEST_SUITE_P(
    Every, TheCameraRollAdditions,
    ::testing::Values(
        AdditionCase{LayoutFamily::ManifestDatabase, "Media/DCIM/100APPLE/IMG_0001.MOV", MediaKind::Video},
        AdditionCase{LayoutFamily::ManifestMbdb, "Media/DCIM/100APPLE/IMG_0001.mp4", MediaKind::Video},
        AdditionCase{LayoutFamily::Legacy, "Media/DCIM/100APPLE/IMG_0001.M4V", MediaKind::Video},
        AdditionCase{LayoutFamily::ManifestMbdb, "Media/DCIM/100APPLE/IMG_0001.jpeg", MediaKind::Photo},
        AdditionCase{LayoutFamily::ManifestMbdb, "Media/DCIM/100APPLE/IMG_0001.GIF", MediaKind::Photo},
        AdditionCase{LayoutFamily::ManifestDatabase, "Media/DCIM/100APPLE/IMG_0001.DNG", MediaKind::Photo},
        AdditionCase{LayoutFamily::ManifestDatabase, "Media/DCIM/100APPLE/IMG_0001.heif", MediaKind::Photo},
        AdditionCase{LayoutFamily::ManifestDatabase, "Media/DCIM/100APPLE/IMG_0001.TIF", MediaKind::Photo},
        // The iOS 5 to 9 rule misses HEIC; the later one lists it itself.
        AdditionCase{LayoutFamily::ManifestMbdb, "Media/DCIM/100APPLE/IMG_0001.HEIC", MediaKind::Photo},
        AdditionCase{LayoutFamily::ManifestDatabase, "Media/DCIM/100APPLE/IMG_0001.HEIC", std::nullopt},
        AdditionCase{LayoutFamily::ManifestDatabase, "Media/DCIM/100APPLE/IMG_0001.JPG", std::nullopt},
        AdditionCase{LayoutFamily::ManifestDatabase, "Media/DCIM/100APPLE/IMG_0001.AAE", std::nullopt},
        AdditionCase{LayoutFamily::ManifestDatabase, "Media/DCIM/100APPLE/MOV", std::nullopt},
        AdditionCase{LayoutFamily::ManifestDatabase, "Media/DCIM/100.MOV/IMG_0001", std::nullopt},
        AdditionCase{LayoutFamily::ManifestMbdb, "Media/PhotoData/Metadata/DCIM/IMG_0001.MOV", std::nullopt},
        AdditionCase{LayoutFamily::ManifestMbdb, "Media/PhotoData/Thumbnails/x.gif", std::nullopt},
        AdditionCase{LayoutFamily::ManifestMbdb, "Media/PhotoData/Caches/x.MOV", std::nullopt}));

// The full path keeps the folder, which tells equal names in 100APPLE and 101APPLE apart. For a
// path without a slash, rfind gives npos, and npos + 1 wraps to 0, so the name is the whole path.
MediaRecord record(const std::string& path, MediaKind kind) {
  MediaRecord r;
  r.kind = kind;
  r.uniquePath = "/backup/" + path;
  r.name = path.substr(path.rfind('/') + 1);
  return r;
}

// Shows top-level entries only, so a video attached to its still is missing from the result.
std::vector<std::string> names(const std::vector<MediaRecord>& records) {
  std::vector<std::string> result;
  for (const MediaRecord& r : records) result.push_back(r.name);
  return result;
}

TEST(TheCameraRollListing, KeepsTheLayoutsPhotosFirstAndPairsLivePhotosByName) {
  // Two layout photos and five additions give six entries, not seven, because one video moves into
  // its still. Both groups keep the order they were passed in, so IMG_0002 stays ahead of
  // IMG_0001.
  auto listing = cameraRollListing({record("Media/DCIM/100APPLE/IMG_0002.JPG", MediaKind::Photo),
                                    record("Media/DCIM/100APPLE/IMG_0001.JPG", MediaKind::Photo)},
                                   {record("Media/DCIM/100APPLE/IMG_0003.MOV", MediaKind::Video),
                                    record("Media/DCIM/100APPLE/IMG_0001.MOV", MediaKind::Video),
                                    record("Media/DCIM/101APPLE/IMG_0002.MOV", MediaKind::Video),
                                    record("Media/DCIM/100APPLE/IMG_0004.GIF", MediaKind::Photo),
                                    record("Media/DCIM/100APPLE/IMG_0004.MOV", MediaKind::Video)});
  // IMG_0001.MOV rides with its still; IMG_0002.MOV of another folder and the GIF's MOV do not.
  EXPECT_EQ(names(listing), (std::vector<std::string>{"IMG_0002.JPG", "IMG_0001.JPG", "IMG_0003.MOV", "IMG_0002.MOV",
                                                      "IMG_0004.GIF", "IMG_0004.MOV"}));
  ASSERT_TRUE(listing[1].liveVideo);
  EXPECT_EQ(listing[1].liveVideo->name, "IMG_0001.MOV");
  EXPECT_FALSE(listing[0].liveVideo);
  // record() does not set this flag, so the listing has to derive it from the argument a record
  // came in.
  EXPECT_TRUE(listing[0].inLayoutList);
  EXPECT_FALSE(listing[2].inLayoutList);
}

}  // namespace
}  // namespace fotolode
