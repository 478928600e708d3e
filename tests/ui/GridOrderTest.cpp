/*
 * Loads a backup of two photos whose file dates and EXIF times disagree, and waits until the grid
 * has gone over to the order of the EXIF times. One photo is selected before that wait, and must
 * still be the selected one after it. Both helper lambdas turn the browser's indexes into file
 * names, which tell the photos apart wherever they stand in the grid.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "BackupFixture.h"
#include "ManifestDatabaseWriter.h"
#include "SampleCaptureTimes.h"
#include "SampleImages.h"
#include "WindowTestSupport.h"
#include "items/ImageItem.h"

namespace fotolode::ui::testing {
namespace {

using fixtures::utcDate;

class AWindowsGrid : public AWindow {};

// A backup without a photo library: its files' dates say b.JPG came first, but a.JPG's own EXIF
// says it was taken half a year before either.
TEST_F(AWindowsGrid, ReordersByTheTimesThePhotosSayAndKeepsTheSelection) {
  fixtures::BackupFixture backup(root() / "backup");
  backup.info(fixtures::infoPlist("iPhone", "14.3", utcDate(2024, 2, 1)));
  auto row = [](std::string name, TimePoint modified, Bytes content) {
    fixtures::DatabaseRow r;
    r.relativePath = "Media/DCIM/100APPLE/" + name;
    // Taken before content is moved into the row below; after the move its size could no longer be
    // relied on.
    r.size = content.size();
    r.lastModified = modified;
    r.content = std::move(content);
    return r;
  };
  fixtures::writeManifestDatabase(
      backup.path(),
      {row("a.JPG", utcDate(2024, 1, 10), fixtures::jpegWithExif(fixtures::exifTiff("2023:06:01 10:00:00", "+02:00"))),
       row("b.JPG", utcDate(2023, 12, 5), fixtures::sampleJpeg(16, 12, 3))});
  launch();
  auto* model = static_cast<BackupModel*>(window().sourceList()->itemAtRow(1));
  ASSERT_NE(model, nullptr);
  selectAndLoad(model);
  auto shownNames = [&] {
    std::vector<std::string> names;
    for (std::size_t index : window().browser()->shownItemIndexes()) {
      names.push_back(model->imageItems()[index]->fileName());
    }
    return names;
  };
  auto selectedNames = [&] {
    std::vector<std::string> names;
    for (std::size_t index : window().browser()->selectionIndexes()) {
      names.push_back(model->imageItems()[index]->fileName());
    }
    return names;
  };
  // Selected before the times are read, or after: the same photo either way.
  for (std::size_t index : window().browser()->shownItemIndexes()) {
    if (model->imageItems()[index]->fileName() == "b.JPG") window().browser()->setSelectionIndexes({index});
  }
  // The EXIF time, 10:00 at +02:00 on 1 June 2023, is 08:00 UTC and so earlier than b.JPG's 5
  // December. The new order comes while the event loop runs, hence the wait.
  ASSERT_TRUE(waitUntil([&] {
    return shownNames() == std::vector<std::string>{"a.JPG", "b.JPG"};
  })) << shownNames().front();
  EXPECT_EQ(selectedNames(), std::vector<std::string>{"b.JPG"});
  // The model's first row is a month's heading. Going by the files' dates it would read December
  // 2023, from b.JPG.
  EXPECT_EQ(window().browser()->model()->index(0, 0).data(Qt::DisplayRole).toString(), "June 2023");
}

}  // namespace
}  // namespace fotolode::ui::testing
