/*
 * Checks the two older backup layouts on the written samples: BackupModel must recognise the
 * folder as iOS3 or iOS2, and its delegate must list the camera roll newest first. For each listed
 * path the delegate is then asked for bytes and size, which must agree with each other.
 */
#include <gtest/gtest.h>

#include "SampleBackups.h"
#include "TemporaryFolder.h"
#include "catalogue/BackupModel.h"
#include "formats/UniquePath.h"

namespace fotolode {
namespace {

struct SampleCase {
  const char* folder;
  DecoderKind kind;
  std::vector<std::string> photos;
};

void PrintTo(const SampleCase& c, std::ostream* out) {
  *out << decoderName(c.kind);
}

class ASampleBackupOfAnOldIphone : public ::testing::TestWithParam<SampleCase> {};

TEST_P(ASampleBackupOfAnOldIphone, ListsItsCameraRollNewestFirstWithRealImages) {
  fixtures::TemporaryFolder root;
  samples::writeSampleBackupRoot(root.path());
  auto model = BackupModel::create(root.path() / GetParam().folder);
  ASSERT_NE(model, nullptr);
  EXPECT_EQ(model->decoderKind(), GetParam().kind);

  std::vector<std::string> names;
  // The test never calls loadContents itself: asking for the paths has to be enough to make the
  // bytes and sizes available.
  for (const std::string& path : model->delegate().imageFilePaths()) {
    names.emplace_back(lastPathComponent(path));
    auto bytes = model->delegate().dataForFileAtPath(path);
    // The && keeps size() from being asked of a missing value, and more than 8 bytes puts both
    // indexed reads below in range.
    ASSERT_TRUE(bytes && bytes->size() > 8) << path;
    const bool jpeg = (*bytes)[0] == std::byte{0xFF} && (*bytes)[1] == std::byte{0xD8};
    const bool png = (*bytes)[0] == std::byte{0x89} && (*bytes)[1] == std::byte{'P'};
    EXPECT_TRUE(jpeg || png) << path;
    EXPECT_EQ(model->delegate().sizeOfFileAtPath(path), bytes->size());
  }
  EXPECT_EQ(names, GetParam().photos);
}

// The PNG sits at a different place in each list, third by number for iOS3 and fourth for iOS2.
INSTANTIATE_TEST_SUITE_P(Layouts, ASampleBackupOfAnOldIphone,
                         ::testing::Values(SampleCase{"c0ffee00c0ffee00c0ffee00c0ffee00c0ffee00",
                                                      DecoderKind::iOS3,
                                                      {"IMG_0004.JPG", "IMG_0003.PNG", "IMG_0002.JPG", "IMG_0001.JPG"}},
                                           SampleCase{
                                               "0123456789abcdef0123456789abcdef01234567",
                                               DecoderKind::iOS2,
                                               {"IMG_0004.PNG", "IMG_0003.JPG", "IMG_0002.JPG", "IMG_0001.JPG"}}));

}  // namespace
}  // namespace fotolode
