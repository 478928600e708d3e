/*
 * Checks which types a set of photos offers to the clipboard, and at what moment their bytes are
 * read and their files written. CountingSource keeps the bytes by path and counts the requests for
 * them, which lets a test prove that something was not read. The fixture's dataOf() fills that
 * source, makes items over it and wraps them in a PhotoMimeData, which writes its files through
 * the shared TemporaryPhotoFiles inside a temporary folder of the test.
 */
#include <atomic>
#include <deque>
#include <map>
#include <memory>

#include <gtest/gtest.h>
#include <QUrl>

#include "SampleImages.h"
#include "TemporaryFolder.h"
#include "formats/UniquePath.h"
#include "items/ImageItem.h"
#include "items/PhotoSource.h"
#include "platform/ReadOnlyFile.h"
#include "ui/BackgroundWork.h"
#include "ui/PhotoMimeData.h"
#include "ui/TemporaryPhotoFiles.h"

namespace fotolode::ui::testing {
namespace {

// Photos by their unique paths, counting every time their bytes are asked for.
class CountingSource : public PhotoSource {
 public:
  void add(const std::string& path, Bytes bytes) { photos_[path] = std::move(bytes); }
  int reads() const { return reads_.load(); }

  // The call is counted before the lookup, so a request for a photo that is not there counts too.
  // An unknown path gives an empty MediaContent, which means that there are no bytes.
  MediaContent open(const MediaRecord& record) const override {
    ++reads_;
    auto found = photos_.find(record.uniquePath);
    if (found == photos_.end()) return {};
    return found->second;
  }
  // The record an item of this source refers to; it lives as long as the source.
  const MediaRecord& record(const std::string& path) {
    MediaRecord& record = records_.emplace_back();
    record.uniquePath = path;
    record.name = std::string(lastPathComponent(path));
    return record;
  }

 private:
  std::map<std::string, Bytes> photos_;
  // A deque leaves its elements where they are when another is added at the end. A vector could
  // move them, and the records that earlier items refer to would be gone.
  std::deque<MediaRecord> records_;
  // Atomic because copies read on worker threads, and mutable because open() is const.
  mutable std::atomic<int> reads_{0};
};

// Copies the bytes, so the result does not depend on the original. The size is passed along
// because image data may contain zero bytes, at which a plain C string would end.
QByteArray asQt(const Bytes& bytes) {
  return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}

class PhotosOnTheClipboard : public ::testing::Test {
 protected:
  // Photos of those device paths, each with bytes of its own.
  std::unique_ptr<PhotoMimeData> dataOf(const std::vector<std::string>& devicePaths) {
    std::uint32_t seed = 1;
    for (const std::string& devicePath : devicePaths) {
      std::string path = "/backups/b/" + devicePath;
      Bytes bytes = fixtures::sampleJpeg(8, 8, seed++);
      source.add(path, bytes);
      bytesOf[path] = bytes;
      items.push_back(std::make_unique<ImageItem>(source.record(path), source));
    }
    // Takes in all the items the fixture holds, not just those of this call, so a second call
    // would offer the earlier photos as well.
    std::vector<const ImageItem*> pointers;
    for (const auto& item : items) pointers.push_back(item.get());
    return std::make_unique<PhotoMimeData>(pointers, files);
  }

  fixtures::TemporaryFolder temporary;
  CountingSource source;
  std::map<std::string, Bytes> bytesOf;
  std::vector<std::unique_ptr<ImageItem>> items;
  // After the photos, so that no copy still reads them once they are gone.
  BackgroundWork work;
  std::shared_ptr<TemporaryPhotoFiles> files = std::make_shared<TemporaryPhotoFiles>(work, temporary.path());
};

// The name becomes part of the test's name, so it may hold only letters, digits and underscores.
// The order of the expected types counts.
struct TypesCase {
  const char* name;
  std::vector<std::string> devicePaths;
  QStringList expected;
};

// Uses WithParamInterface because the fixture already derives from ::testing::Test, and
// TestWithParam would bring in that base a second time.
class OfferedTypes : public PhotosOnTheClipboard, public ::testing::WithParamInterface<TypesCase> {};

// The files always; an image type for each kind of photo present, in the photos' order.
TEST_P(OfferedTypes, FollowThePhotosExtensions) {
  auto data = dataOf(GetParam().devicePaths);
  EXPECT_EQ(data->formats(), GetParam().expected);
  for (const QString& type : GetParam().expected) EXPECT_TRUE(data->hasFormat(type)) << type.toStdString();
  EXPECT_FALSE(data->hasFormat(QStringLiteral("text/plain")));
  // The types follow from the file names alone, so listing them must not touch a single photo.
  EXPECT_EQ(source.reads(), 0);
}

// Both type names are spelled out here and not taken from PhotoMimeData, so a changed name makes
// these tests fail.
const QString kUris = QStringLiteral("text/uri-list");
const QString kCopied = QStringLiteral("x-special/gnome-copied-files");

// In Mixed, b.JPG puts image/jpeg in second place and d.JPG adds nothing more. In OtherKinds, a
// GIF, a ".jpeg" and a name without extension add no image type but are still offered as files.
// Without photos, even the two file types are missing.
INSTANTIATE_TEST_SUITE_P(Table, OfferedTypes,
                         ::testing::Values(TypesCase{"Jpeg", {"a.JPG"}, {kUris, kCopied, "image/jpeg"}},
                                           TypesCase{
                                               "JpegInAnyCase", {"a.jpg", "b.Jpg"}, {kUris, kCopied, "image/jpeg"}},
                                           TypesCase{"Png", {"a.png"}, {kUris, kCopied, "image/png"}},
                                           TypesCase{"Heic", {"a.HEIC"}, {kUris, kCopied, "image/heic"}},
                                           TypesCase{"Mixed",
                                                     {"a.PNG", "b.JPG", "c.heic", "d.JPG"},
                                                     {kUris, kCopied, "image/png", "image/jpeg", "image/heic"}},
                                           TypesCase{"OtherKinds", {"a.GIF", "b.jpeg", "c"}, {kUris, kCopied}},
                                           TypesCase{"Nothing", {}, {}}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(PhotosOnTheClipboard, ReadsAPhotoOnlyWhenItsImageIsAskedFor) {
  auto data = dataOf({"100APPLE/a.PNG", "100APPLE/b.JPG", "100APPLE/c.JPG"});
  EXPECT_EQ(source.reads(), 0);
  EXPECT_FALSE(files->folder().has_value());
  // The first photo of the type asked for, with its exact bytes.
  EXPECT_EQ(data->data(QStringLiteral("image/jpeg")), asQt(bytesOf["/backups/b/100APPLE/b.JPG"]));
  // One read although two photos are JPEGs: c.JPG is left alone.
  EXPECT_EQ(source.reads(), 1);
  EXPECT_EQ(data->data(QStringLiteral("image/png")), asQt(bytesOf["/backups/b/100APPLE/a.PNG"]));
  EXPECT_EQ(source.reads(), 2);
  // Asking for images writes no files.
  EXPECT_FALSE(files->folder().has_value());
}

TEST_F(PhotosOnTheClipboard, WritesTheFilesOnceHoweverOftenTheirUrisAreAskedFor) {
  // Two photos of one name, from two folders of the device.
  auto data = dataOf({"100APPLE/IMG_0001.JPG", "101APPLE/IMG_0001.JPG", "101APPLE/IMG_0002.PNG"});
  QList<QUrl> first = data->urls();
  // The first request reads the three photos. The two texts and the second urls() are then served
  // from the files already written, so the count is still 3 below.
  EXPECT_EQ(source.reads(), 3);
  QByteArray list = data->data(kUris);
  QByteArray copied = data->data(kCopied);
  EXPECT_EQ(data->urls(), first);
  EXPECT_EQ(source.reads(), 3);

  ASSERT_EQ(first.size(), 3);
  const char* names[] = {"IMG_0001.JPG", "IMG_0001.JPG", "IMG_0002.PNG"};
  const char* paths[] = {"/backups/b/100APPLE/IMG_0001.JPG", "/backups/b/101APPLE/IMG_0001.JPG",
                         "/backups/b/101APPLE/IMG_0002.PNG"};
  // Both texts are built from the same URLs but separate them differently. The list ends each one
  // with CR LF, while the other starts with "copy" and puts a line feed before each, so it has
  // none at the end.
  QByteArray expectedList;
  QByteArray expectedCopied = "copy";
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(first[i].isLocalFile());
    std::filesystem::path file = first[i].toLocalFile().toStdString();
    EXPECT_EQ(file.filename(), names[i]);
    // Inside the folder of the run, never beside it.
    EXPECT_EQ(file.parent_path().parent_path(), *files->folder());
    EXPECT_EQ(ReadOnlyFile::readAll(file)->bytes, bytesOf[paths[i]]);
    expectedList += first[i].toEncoded() + "\r\n";
    expectedCopied += "\n" + first[i].toEncoded();
  }
  // The file names are equal, so the folders must differ, or the second photo would have
  // overwritten the first.
  EXPECT_NE(first[0], first[1]);
  EXPECT_EQ(list, expectedList);
  EXPECT_EQ(copied, expectedCopied);
}

TEST_F(PhotosOnTheClipboard, LeavesOutAPhotoTheBackupHasNoBytesFor) {
  auto data = dataOf({"a.JPG"});
  // The source has a record for this path but no bytes. The photo is placed ahead of a.JPG below,
  // so passing over it must not keep the one behind it from being written.
  items.push_back(std::make_unique<ImageItem>(source.record("/backups/b/gone.JPG"), source));
  PhotoMimeData both({items[1].get(), items[0].get()}, files);
  QList<QUrl> urls = both.urls();
  ASSERT_EQ(urls.size(), 1);
  EXPECT_EQ(std::filesystem::path(urls[0].toLocalFile().toStdString()).filename(), "a.JPG");
  // The missing photo's image is no image, not an empty one.
  EXPECT_TRUE(both.data(QStringLiteral("image/jpeg")) == asQt(bytesOf["/backups/b/a.JPG"]));
}

TEST_F(PhotosOnTheClipboard, AreRemovedWithTheTemporaryFiles) {
  auto data = dataOf({"a.JPG", "b.JPG"});
  QList<QUrl> urls = data->urls();
  ASSERT_EQ(urls.size(), 2);
  // The path is copied out now, because files is gone by the time it is checked.
  std::filesystem::path folder = *files->folder();
  EXPECT_TRUE(std::filesystem::exists(urls[0].toLocalFile().toStdString()));
  // The data was given a share in the files, so both are let go before the folder is expected to
  // be gone.
  data.reset();
  files.reset();
  EXPECT_FALSE(std::filesystem::exists(folder));
  EXPECT_TRUE(std::filesystem::is_empty(temporary.path()));
}

}  // namespace
}  // namespace fotolode::ui::testing
