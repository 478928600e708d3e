/*
 * Writes a set of sample backups into a temporary folder and reads each listed case back through
 * BackupModel. The folder name picks the backup, the model chooses its decoder, and the paths the
 * decoder lists become the keys for asking it for bytes, size and date. The load comes before
 * those questions, and the names gathered on the way are compared at the end.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "SampleBackups.h"
#include "TemporaryFolder.h"
#include "catalogue/BackupModel.h"
#include "formats/UniquePath.h"
#include "platform/LogCapture.h"

namespace fotolode {
namespace {

struct SampleCase {
  const char* folder;
  DecoderKind kind;
  std::vector<std::string> names;
};

void PrintTo(const SampleCase& c, std::ostream* out) {
  *out << decoderName(c.kind) << " sample " << c.folder;
}

bool isJpegOrPng(const Bytes& bytes) {
  // Looks at 8 bytes at most, the length of the PNG signature, and at fewer when the file is
  // shorter. A 2-byte file gives a 2-byte head, which matches neither signature.
  std::string_view head = asText(ByteView(bytes).first(std::min<std::size_t>(bytes.size(), 8)));
  return head.starts_with("\xFF\xD8\xFF") || head.starts_with("\x89PNG\r\n\x1A\n");
}

class TheDemosSampleBackup : public ::testing::TestWithParam<SampleCase> {};

TEST_P(TheDemosSampleBackup, ListsRealPhotosThroughItsDecoder) {
  fixtures::TemporaryFolder root;
  samples::writeSampleBackupRoot(root.path());
  LogCapture log;
  auto model = BackupModel::create(root.path() / GetParam().folder);
  // A fatal check, since the lines below dereference the model; the one on `bytes` in the loop is
  // fatal for the same reason.
  ASSERT_NE(model, nullptr);
  EXPECT_EQ(model->decoderKind(), GetParam().kind);
  BackupDecoderDelegate& decoder = model->delegate();
  decoder.loadContents();
  EXPECT_FALSE(decoder.encrypted());
  std::vector<std::string> names;
  for (const std::string& path : decoder.imageFilePaths()) {
    names.emplace_back(lastPathComponent(path));
    auto bytes = decoder.dataForFileAtPath(path);
    ASSERT_TRUE(bytes) << path;
    EXPECT_TRUE(isJpegOrPng(*bytes)) << path;
    EXPECT_EQ(decoder.sizeOfFileAtPath(path), bytes->size());
    EXPECT_LT(decoder.dateForFileAtPath(path), model->date());
  }
  // Vector equality covers order and count as well as the names.
  EXPECT_EQ(names, GetParam().names);
}

// The first two folder names differ only in the suffix, and the suffixed one holds just four of
// the six photos, so opening the wrong one fails on the names.
INSTANTIATE_TEST_SUITE_P(Backups, TheDemosSampleBackup,
                         ::testing::Values(SampleCase{"3f1c2b7e9a0d4c5b8e6f7a8b9c0d1e2f3a4b5c6d",
                                                      DecoderKind::iOS5,
                                                      {"IMG_0001.JPG", "IMG_0002.JPG", "IMG_0003.JPG", "IMG_0004.PNG",
                                                       "IMG_0005.JPG", "IMG_0006.JPG"}},
                                           SampleCase{"3f1c2b7e9a0d4c5b8e6f7a8b9c0d1e2f3a4b5c6d-20130301-101500",
                                                      DecoderKind::iOS5,
                                                      {"IMG_0001.JPG", "IMG_0002.JPG", "IMG_0003.JPG", "IMG_0004.PNG"}},
                                           SampleCase{"8a7b6c5d4e3f2a1b0c9d8e7f6a5b4c3d2e1f0a9b",
                                                      DecoderKind::iOS4,
                                                      {"IMG_0001.JPG", "IMG_0002.JPG", "IMG_0003.JPG", "IMG_0004.PNG",
                                                       "IMG_0005.JPG"}}));

}  // namespace
}  // namespace fotolode
