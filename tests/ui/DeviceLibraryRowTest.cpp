/*
 * Checks the row that stands for all the backups of one device: where it sits in the list model,
 * when it appears, how it shows a running merge and what text the merged result gives. Backup
 * folders are written to disk, catalogued by the library and read through the model. The presenter
 * merges in the background and reports by signals, so a test waits on a spy before it reads a
 * result. Devices are told apart by address, so they must come from the same library object.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "BackupFixture.h"
#include "DeviceBackups.h"
#include "TemporaryFolder.h"
#include "catalogue/BackupLibrary.h"
#include "platform/LogCapture.h"
#include "ui/BackgroundWork.h"
#include "ui/BackupListModel.h"
#include "ui/DeviceLibraryPresenter.h"
#include "ui/WindowTexts.h"

namespace fotolode::ui::testing {
namespace {

using fixtures::DeviceBackupPlan;
using fixtures::utcDate;

// Two backups of an iPhone, a year apart, the photo of the older one deleted since; one backup of
// an iPad.
class ADeviceLibraryRow : public ::testing::Test {
 protected:
  void SetUp() override {
    write("newer", "iPhone", utcDate(2024, 2, 1), {{"IMG_0001.JPG", "kept"}, {"IMG_0002.JPG", "new"}});
    write("older", "iPhone", utcDate(2023, 2, 1), {{"IMG_0001.JPG", "kept"}, {"IMG_0003.JPG", "deleted"}});
    // The iPad's photo shares a file name with the iPhone's but has other bytes, and its single
    // backup makes it the device without a row for all backups.
    write("ipad", "iPad", utcDate(2022, 2, 1), {{"IMG_0001.JPG", "an iPad's"}});
    library_.addFolder(root_.path());
    model_.setShowsAllBackupsRows(true);
  }

  void write(const std::string& folder, const std::string& device, TimePoint date,
             std::vector<fixtures::DeviceShot> shots) {
    DeviceBackupPlan plan;
    plan.deviceName = device;
    plan.date = date;
    plan.shots = std::move(shots);
    fixtures::writeDeviceBackup(root_.path() / folder, plan);
  }

  // Row 0 is the iPhone and row 1 the iPad. The reference is to the library's own object, as the
  // tests compare devices by address.
  const BackupLibrary::Device& device(int row) const { return *library_.devices()[static_cast<std::size_t>(row)]; }

  LogCapture log_;
  fixtures::TemporaryFolder root_;
  fixtures::TemporaryFolder cache_;
  BackupLibrary library_;
  BackupListModel model_{library_};
};

TEST_F(ADeviceLibraryRow, ComesFirstUnderADeviceOfTwoOrMoreBackups) {
  ASSERT_EQ(model_.rowCount(), 2);
  QModelIndex phone = model_.index(0, 0);
  ASSERT_EQ(model_.rowCount(phone), 3);
  QModelIndex all = model_.index(0, 0, phone);
  EXPECT_EQ(all.data().toString(), texts::toQt(texts::kAllBackups));
  EXPECT_EQ(all.parent(), phone);
  EXPECT_EQ(model_.indexOf(all.internalPointer()), all);
  ASSERT_NE(model_.allBackupsAt(all.internalPointer()), nullptr);
  EXPECT_EQ(&model_.allBackupsAt(all.internalPointer())->device(), &device(0));
  // Nothing takes the row for a backup.
  EXPECT_EQ(model_.backupAt(all.internalPointer()), nullptr);
  // The backups follow, as the catalogue lists them.
  for (int row = 1; row < 3; ++row) {
    // Row 0 is taken by the row for all backups, so row 1 holds backups[0] and row 2 holds
    // backups[1].
    QModelIndex backup = model_.index(row, 0, phone);
    EXPECT_EQ(model_.backupAt(backup.internalPointer()), device(0).backups[static_cast<std::size_t>(row - 1)]);
    EXPECT_EQ(model_.indexOf(backup.internalPointer()), backup);
    EXPECT_EQ(backup.parent(), phone);
  }
  // A device of one backup has none.
  QModelIndex ipad = model_.index(1, 0);
  ASSERT_EQ(model_.rowCount(ipad), 1);
  EXPECT_EQ(model_.allBackupsAt(model_.index(0, 0, ipad).internalPointer()), nullptr);
  EXPECT_EQ(model_.allBackupsRowOf(device(1)), nullptr);
}

TEST_F(ADeviceLibraryRow, IsNotShownUntilAsked) {
  model_.setShowsAllBackupsRows(false);
  QModelIndex phone = model_.index(0, 0);
  ASSERT_EQ(model_.rowCount(phone), 2);
  EXPECT_EQ(model_.backupAt(model_.index(0, 0, phone).internalPointer()), device(0).backups[0]);
}

TEST_F(ADeviceLibraryRow, SpinsWhileItsBackupsMergeAndThenTellsTheCount) {
  BackgroundWork work;
  DeviceLibraryPresenter presenter(work, cache_.path() / "digests");
  // The model hears of a merge through this connection; without it BusyRole and dataChanged would
  // not follow the presenter.
  QObject::connect(&presenter, &DeviceLibraryPresenter::mergingChanged, &model_, &BackupListModel::setMerging);
  QSignalSpy merged(&presenter, &DeviceLibraryPresenter::merged);
  QSignalSpy changed(&model_, &QAbstractItemModel::dataChanged);
  const QModelIndex all = model_.index(0, 0, model_.index(0, 0));

  presenter.merge(device(0));
  EXPECT_TRUE(presenter.merging(&device(0)));
  EXPECT_TRUE(all.data(BackupListModel::BusyRole).toBool());
  // The start of the merge is one change, and its first argument, the top left index, must be this
  // very row.
  ASSERT_EQ(changed.size(), 1);
  EXPECT_EQ(changed[0][0].value<QModelIndex>(), all);
  // Asked again while it runs, it runs once.
  presenter.merge(device(0));

  ASSERT_TRUE(merged.wait(10000));
  EXPECT_EQ(merged.size(), 1);
  EXPECT_FALSE(all.data(BackupListModel::BusyRole).toBool());
  const DeviceLibrary* library = presenter.library(&device(0));
  ASSERT_NE(library, nullptr);
  // IMG_0001 has the same bytes in both backups and counts once. With IMG_0002 and IMG_0003 that
  // makes 3, and only IMG_0003 is missing from the newer backup.
  EXPECT_EQ(library->photos().size(), 3u);
  EXPECT_EQ(DeviceLibraryPresenter::centreText(*library), QStringLiteral("3 Photos, 1 Only in Older Backups"));
  // Each backup loaded with its own load: selecting one now reads nothing.
  for (const BackupModel* backup : device(0).backups) EXPECT_TRUE(backup->contentReady());
}

TEST_F(ADeviceLibraryRow, DropsTheResultOfAForgottenMerge) {
  BackgroundWork work;
  DeviceLibraryPresenter presenter(work, std::nullopt);
  QSignalSpy busy(&presenter, &DeviceLibraryPresenter::mergingChanged);
  presenter.merge(device(0));
  presenter.forget(&device(0));
  EXPECT_FALSE(presenter.merging(&device(0)));
  // One signal for the start of the merge and one for forgetting it, the second without waiting
  // for the work to end.
  ASSERT_EQ(busy.size(), 2);
  // A merge asked for afterwards is the one that counts.
  QSignalSpy merged(&presenter, &DeviceLibraryPresenter::merged);
  presenter.merge(device(0));
  ASSERT_TRUE(merged.wait(10000));
  EXPECT_EQ(merged.size(), 1);
  EXPECT_NE(presenter.library(&device(0)), nullptr);
}

// The number of photos in total, the number of those found only in older backups, and the expected
// text in UTF-8.
struct Count {
  std::size_t photos;
  std::size_t older;
  const char* text;
};

class ADeviceCentreText : public ::testing::TestWithParam<Count> {};

TEST_P(ADeviceCentreText, GroupsTheDigitsOfBothCounts) {
  EXPECT_EQ(DeviceLibraryPresenter::centreText(GetParam().photos, GetParam().older),
            QString::fromUtf8(GetParam().text));
}

// Just the count of one takes the singular: 1 gives "1 Photo" but 0 gives "0 Photos". The last
// case has both counts long enough to need a separator.
INSTANTIATE_TEST_SUITE_P(Every, ADeviceCentreText,
                         ::testing::Values(Count{1204, 37, "1,204 Photos, 37 Only in Older Backups"},
                                           Count{1, 0, "1 Photo, 0 Only in Older Backups"},
                                           Count{0, 0, "0 Photos, 0 Only in Older Backups"},
                                           Count{30000, 1204, "30,000 Photos, 1,204 Only in Older Backups"}));

}  // namespace
}  // namespace fotolode::ui::testing
