/*
 * Writes the same photo into a backup of each supported layout, opens the backup through
 * BackupModel::create() and exports the one item found. What open() returns decides the route: a
 * ReadOnlyFile is copied in ranges, while Bytes are written from memory. The test checks both the
 * type and the calls that reach the file system, then compares the exported file with the
 * original.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "BackupFixture.h"
#include "LegacyLayoutWriter.h"
#include "LimitedFileSystem.h"
#include "ManifestDatabaseWriter.h"
#include "MbdbWriter.h"
#include "SampleImages.h"
#include "TemporaryFolder.h"
#include "catalogue/BackupModel.h"
#include "items/ImageItem.h"
#include "platform/LogCapture.h"
#include "platform/NotificationCenter.h"
#include "platform/ReadOnlyFile.h"

namespace fotolode {
namespace {

using fixtures::BackupFixture;
using fixtures::LimitedFileSystem;
using fixtures::TemporaryFolder;

// The same path in each layout, so the cases differ only in domain and storage.
constexpr const char* kPhotoPath = "Media/DCIM/100APPLE/IMG_0001.JPG";

// One layout: the version for Info.plist, a function that lays down the files, and the route the
// export must take.
struct LayoutCase {
  const char* name;
  const char* version;
  std::function<void(BackupFixture&, const Bytes&)> write;
  // Whether the layout keeps the photo in a file of its own, which the export copies in pieces.
  bool ownFile;
};

class AnExportFromEachLayout : public ::testing::TestWithParam<LayoutCase> {};

// The photo is the only item in the backup, so a layout that is misread shows up as a wrong item
// count before anything is exported.
TEST_P(AnExportFromEachLayout, CopiesAPhotoInAFileOfItsOwnInPiecesAndTheRestFromMemory) {
  const LayoutCase& c = GetParam();
  LogCapture log;
  TemporaryFolder root;
  TemporaryFolder destination;
  BackupFixture backup(root.path() / "backup");
  backup.info(fixtures::infoPlist("iPhone", c.version, fixtures::utcDate(2012, 1, 1)));
  const Bytes photo = fixtures::sampleJpeg(64, 48, 9);
  c.write(backup, photo);

  // Declared before the model so that it is destroyed after it.
  NotificationCenter center;
  auto model = BackupModel::create(backup.path(), center);
  ASSERT_NE(model, nullptr);
  ASSERT_EQ(model->imageItems().size(), 1u);
  const ImageItem& item = *model->imageItems()[0];
  MediaContent content = item.open();
  // Points into content, which must therefore stay alive and unchanged while the pointer is used.
  auto* file = std::get_if<ReadOnlyFile>(&content);
  // Stops the test on a mismatch, since the later checks rely on the route being the expected one.
  ASSERT_EQ(file != nullptr, c.ownFile);
  // The rest is held in memory, and open() hands it over as bytes.
  EXPECT_EQ(std::holds_alternative<Bytes>(content), !c.ownFile);
  if (file) {
    // The open file must be the photo itself, with no container or header around it.
    EXPECT_EQ(file->size(), photo.size());
  }

  // Used with its default limits, here to count the calls by name.
  LimitedFileSystem fileSystem;
  auto written = item.extract(destination.path(), ExportWriter(fileSystem));
  ASSERT_TRUE(written);
  // The result of extract() is a name within the destination, so it is joined to the folder before
  // reading back.
  EXPECT_EQ(ReadOnlyFile::readAll(destination.path() / *written)->bytes, photo);
  // Equal bytes alone would not show the route, as both give the same file. At least one copyRange
  // call is expected for a photo in its own file, and none for one held in memory.
  EXPECT_EQ(fileSystem.calls("copyRange") > 0, c.ownFile);
}

// The last argument names each test after its layout. GoogleTest requires such names to be unique
// and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Layouts, AnExportFromEachLayout,
    ::testing::Values(
        LayoutCase{"iOS10ManifestDb", "16.1",
                   [](BackupFixture& b, const Bytes& photo) {
                     fixtures::DatabaseRow row;
                     row.relativePath = kPhotoPath;
                     // The size is stored apart from the content, so it has to be set to match.
                     row.size = photo.size();
                     row.lastModified = fixtures::utcDate(2022, 3, 4);
                     row.content = photo;
                     fixtures::writeManifestDatabase(b.path(), {row});
                   },
                   true},
        LayoutCase{"iOS5ManifestMbdb", "6.1.3",
                   [](BackupFixture& b, const Bytes& photo) {
                     fixtures::MbdbWriter mbdb;
                     // The manifest only describes the photo. Its bytes are written separately
                     // below, under the same domain and path, and the two must agree for the photo
                     // to be found.
                     mbdb.record(fixtures::fileRecord("CameraRollDomain", kPhotoPath, photo.size(),
                                                      fixtures::utcDate(2013, 1, 1)));
                     fixtures::writeMbdb(b, mbdb);
                     fixtures::writeContentFile(b, "CameraRollDomain", kPhotoPath, photo);
                   },
                   true},
        LayoutCase{"iOS4", "4.3.5",
                   [](BackupFixture& b, const Bytes& photo) {
                     // The same manifest format as the case above, but with the photo under
                     // MediaDomain, so the item must be found in that domain too.
                     fixtures::MbdbWriter mbdb;
                     mbdb.record(
                         fixtures::fileRecord("MediaDomain", kPhotoPath, photo.size(), fixtures::utcDate(2011, 1, 1)));
                     fixtures::writeMbdb(b, mbdb);
                     fixtures::writeContentFile(b, "MediaDomain", kPhotoPath, photo);
                   },
                   true},
        LayoutCase{"iOS3", "3.1.3",
                   [](BackupFixture& b, const Bytes& photo) {
                     // The chain must end with writeManifest(), after the media file has been
                     // added.
                     fixtures::LegacyLayoutWriter(b)
                         .mediaFile(fixtures::legacyFileKey("a"), "MediaDomain", kPhotoPath,
                                    fixtures::utcDate(2010, 1, 1), photo)
                         .writeManifest();
                   },
                   true},
        LayoutCase{"iOS2MdinfoAndMddata", "2.2",
                   [](BackupFixture& b, const Bytes& photo) {
                     // The pair keeps the photo's bytes in a file apart from its description, so
                     // the file can be opened and copied directly.
                     fixtures::LegacyLayoutWriter(b).mdinfoPair("a", "HomeDomain", kPhotoPath, photo).writeManifest();
                   },
                   true},
        LayoutCase{"iOS2Mdbackup", "2.2",
                   [](BackupFixture& b, const Bytes& photo) {
                     // The one case without a separate photo file: open() has to hand over bytes,
                     // and the export must not call copyRange.
                     fixtures::LegacyLayoutWriter(b).mdbackupFile("a", "HomeDomain", kPhotoPath, photo).writeManifest();
                   },
                   false}),
    [](const ::testing::TestParamInfo<LayoutCase>& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace fotolode
