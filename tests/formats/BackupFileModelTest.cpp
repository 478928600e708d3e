/*
 * Checks that a backup record's full path stays as it was when first asked for, and that, for the
 * legacy layout, the text after a path's last dot alone decides whether it is a photo. The first
 * test changes one record after that point; the second runs a table of paths through mediaKindOf.
 */
#include <gtest/gtest.h>

#include "formats/BackupFileModel.h"
#include "formats/MediaKinds.h"

namespace fotolode {
namespace {

TEST(ABackupFileModel, KeepsTheUniquePathItComputedFirst) {
  BackupFileModel record;
  record.setBackupFolder("/backups/c0ffee");
  record.setPath("Media/DCIM/100APPLE/IMG_0001.JPG");
  EXPECT_EQ(record.uniquePath(), "/backups/c0ffee/Media/DCIM/100APPLE/IMG_0001.JPG");

  // uniquePath() was called just above, so both setters come too late; computing it again would
  // give /elsewhere/Media/DCIM/100APPLE/IMG_0002.JPG.
  record.setBackupFolder("/elsewhere");
  record.setPath("Media/DCIM/100APPLE/IMG_0002.JPG");
  EXPECT_EQ(record.uniquePath(), "/backups/c0ffee/Media/DCIM/100APPLE/IMG_0001.JPG");
  BackupFileModel copy = record;
  EXPECT_EQ(copy.uniquePath(), "/backups/c0ffee/Media/DCIM/100APPLE/IMG_0001.JPG");
}

struct ExtensionCase {
  const char* path;
  bool photo;
};

void PrintTo(const ExtensionCase& c, std::ostream* out) {
  *out << '"' << c.path << "\" -> " << c.photo;
}

class APhotoExtension : public ::testing::TestWithParam<ExtensionCase> {};

TEST_P(APhotoExtension, IsThePartAfterTheLastDotInAnyLetterCase) {
  EXPECT_EQ(mediaKindOf(LayoutFamily::Legacy, GetParam().path).has_value(), GetParam().photo);
}

// Near misses fail for different reasons: in "Media/a.jpg/IMG_0001" the last dot sits in a folder
// name, leaving "jpg/IMG_0001", and "a.jpg " keeps its trailing space.
INSTANTIATE_TEST_SUITE_P(Paths, APhotoExtension,
                         ::testing::Values(ExtensionCase{"Media/DCIM/100APPLE/IMG_0001.JPG", true},
                                           ExtensionCase{"a.Jpg", true}, ExtensionCase{"a.png", true},
                                           ExtensionCase{"a.PnG", true},
                                           ExtensionCase{"Library/Caches/snap.tar.jpg", true},
                                           ExtensionCase{".jpg", true}, ExtensionCase{"a.jpeg", false},
                                           ExtensionCase{"a.mov", false}, ExtensionCase{"a.THM", false},
                                           ExtensionCase{"a.jpg.zip", false}, ExtensionCase{"jpg", false},
                                           ExtensionCase{"Media/a.jpg/IMG_0001", false}, ExtensionCase{"a.jpg ", false},
                                           ExtensionCase{"a.", false}, ExtensionCase{"", false}));

}  // namespace
}  // namespace fotolode
