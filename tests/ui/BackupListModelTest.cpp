/*
 * Checks the model behind the window's source list: which rows it has, what they say and when they
 * spin. The tree has devices at the top and, under a device of several backups, an All Backups row
 * followed by the backups. Each index carries its item as an internal pointer, which backupAt()
 * and allBackupsAt() resolve, giving null for an item of another kind. The first fixture adds its
 * backups during launch, the second writes them to disk beforehand.
 */
#include <QSignalSpy>

#include "BackupFixture.h"
#include "WindowTestSupport.h"
#include "ui/BackupListModel.h"

namespace fotolode::ui::testing {
namespace {

class TheSourceListModel : public AWindow {
 protected:
  void SetUp() override {
    // The backups are added from within the launch, and the pointers kept in the fields let the
    // tests name a row by its backup.
    launch([&](SMAppDelegate& delegate) {
      office = addTestBackup(delegate, "Office", 2);
      home = addTestBackup(delegate, "Home", 1);
    });
  }
  BackupListModel& model() { return window().sourceListModel(); }

  HeldBackup office{}, home{};
};

TEST_F(TheSourceListModel, ListsTheDevicesWithTheirBackupsUnderThem) {
  // The test backups name no device of their own: the library groups them under one.
  ASSERT_EQ(model().rowCount(), 1);
  QModelIndex device = model().index(0, 0);
  // The list in the window must show the same device text as the model that is asked directly.
  EXPECT_EQ(device.data().toString(), window().sourceList()->model()->index(0, 0).data().toString());
  EXPECT_EQ(model().backupAt(device.internalPointer()), nullptr);
  EXPECT_FALSE(device.data(BackupListModel::BusyRole).toBool());
  // The device's All Backups row first, then its two backups.
  ASSERT_EQ(model().rowCount(device), 3);
  QModelIndex all = model().index(0, 0, device);
  ASSERT_NE(model().allBackupsAt(all.internalPointer()), nullptr);
  EXPECT_EQ(all.data().toString(), QStringLiteral("All Backups"));
  EXPECT_EQ(window().sourceList()->itemAtRow(1), all.internalPointer());
  // Starts at 1, as row 0 is the All Backups row. The list also counts the device above them, so
  // row 1 of the model is row 2 of the list.
  for (int row = 1; row < 3; ++row) {
    QModelIndex backup = model().index(row, 0, device);
    EXPECT_EQ(backup.parent(), device);
    EXPECT_FALSE(backup.data(Qt::DecorationRole).isNull());
    EXPECT_EQ(model().indexOf(backup.internalPointer()), backup);
    EXPECT_EQ(backup.data().toString(), QString::fromStdString(model().backupAt(backup.internalPointer())->name()));
    EXPECT_EQ(window().sourceList()->itemAtRow(1 + row), backup.internalPointer());
    // Either order of the two is accepted here.
    EXPECT_TRUE(backup.internalPointer() == office.backup || backup.internalPointer() == home.backup);
  }
}

// The spinner follows the busy role alone: nothing else starts or stops its timer.
TEST_F(TheSourceListModel, RunsTheSpinnerWhileAnyBackupIsBusy) {
  KLVSourceList* list = window().sourceList();
  // Set up before the first change so that every dataChanged is counted, one for each row whose
  // state really turns.
  QSignalSpy changed(&model(), &QAbstractItemModel::dataChanged);
  EXPECT_FALSE(list->isAnimating());
  model().setBusy(office.backup, true);
  model().setBusy(home.backup, true);
  EXPECT_TRUE(list->isAnimating());
  EXPECT_EQ(list->animatingRows(), (std::vector<SourceListItem>{office.backup, home.backup}));
  EXPECT_TRUE(model().indexOf(office.backup).data(BackupListModel::BusyRole).toBool());
  ASSERT_EQ(changed.size(), 2);
  // The signal's first argument is the index that changed and its third the roles, so the change
  // is shown to be limited to one row and one role.
  EXPECT_EQ(changed[0][0].value<QModelIndex>(), model().indexOf(office.backup));
  EXPECT_EQ(changed[0][2].value<QList<int>>(), QList<int>{BackupListModel::BusyRole});

  // Told again, nothing changes.
  model().setBusy(office.backup, true);
  EXPECT_EQ(changed.size(), 2);
  model().setBusy(office.backup, false);
  // One backup is still busy, so the spinner runs on; it stops only with the last.
  EXPECT_TRUE(list->isAnimating());
  model().setBusy(home.backup, false);
  EXPECT_FALSE(list->isAnimating());
  EXPECT_FALSE(model().anyBusy());
  EXPECT_EQ(list->spinState(), KLVSourceList::kSpinStateAtRest);
}

// Two backups of one iPad made on one day, the later one encrypted: the rows tell them apart.
class TwoBackupsOfADay : public AWindow {
 protected:
  void SetUp() override {
    morning = writeCameraRollBackup(root(), "morning", "Anna's iPad", fixtures::utcDate(2013, 3, 1, 9, 0), 2);
    evening = writeCameraRollBackup(root(), "evening", "Anna's iPad", fixtures::utcDate(2013, 3, 1, 18, 0), 1, true);
    for (const auto& folder : {morning, evening}) {
      // Both folders get the same general dates and differ only in lastBackupDate, 9:00 against
      // 18:00, so that is the date the tests can tell them apart by. The property lists are
      // replaced before launch(), which reads them.
      fixtures::InfoPlist info = fixtures::infoPlist("Anna's iPad", "6.1.3", fixtures::utcDate(2026, 12, 18));
      info.lastBackupDate = fixtures::utcDate(2013, 3, 1, folder == morning ? 9 : 18, 0);
      info.productType = "iPad3,4";
      fixtures::BackupFixture(folder).info(info);
    }
    launch();
  }
  BackupListModel& model() { return window().sourceListModel(); }
  // The All Backups row yields no backup and is passed over. The local variable hides the method
  // of the same name, hence this->model(). An unknown folder gives an invalid index.
  QModelIndex rowOfFolder(const std::filesystem::path& folder) {
    QModelIndex device = model().index(0, 0);
    for (int row = 0; row < model().rowCount(device); ++row) {
      QModelIndex backup = model().index(row, 0, device);
      const BackupModel* model = this->model().backupAt(backup.internalPointer());
      if (model && model->path() == folder) return backup;
    }
    return {};
  }

  std::filesystem::path morning, evening;
};

TEST_F(TwoBackupsOfADay, ShowTheirTimeOfDayAndTheirRecordedOrder) {
  ASSERT_EQ(model().rowCount(), 1);
  QModelIndex device = model().index(0, 0);
  ASSERT_EQ(model().rowCount(device), 3);
  // Copied today, both keep the day the iPad recorded, the later one first, under the row of both.
  EXPECT_NE(model().allBackupsAt(model().index(0, 0, device).internalPointer()), nullptr);
  ASSERT_NE(model().backupAt(model().index(1, 0, device).internalPointer()), nullptr);
  EXPECT_EQ(model().backupAt(model().index(1, 0, device).internalPointer())->path(), evening);
  QString morningTitle = rowOfFolder(morning).data().toString();
  QString eveningTitle = rowOfFolder(evening).data().toString();
  EXPECT_TRUE(morningTitle.startsWith(QStringLiteral("March 1, 2013, "))) << morningTitle.toStdString();
  // Both titles name the same day, so only the time after it can make them differ.
  EXPECT_NE(morningTitle, eveningTitle);
}

TEST_F(TwoBackupsOfADay, DescribeThemselvesInTheirTooltipsAndMarkTheEncryptedOne) {
  QString tip = rowOfFolder(evening).data(Qt::ToolTipRole).toString();
  EXPECT_TRUE(tip.contains(QStringLiteral("iOS 6.1.3"))) << tip.toStdString();
  EXPECT_TRUE(tip.contains(QStringLiteral("Model: iPad3,4"))) << tip.toStdString();
  EXPECT_TRUE(tip.contains(QStringLiteral("\nEncrypted"))) << tip.toStdString();
  EXPECT_TRUE(rowOfFolder(morning).data(Qt::ToolTipRole).toString().contains(QStringLiteral("Not encrypted")));
  // Measured off the main thread, the size joins the tooltip when it is known.
  EXPECT_TRUE(waitUntil([&] {
    return rowOfFolder(morning).data(Qt::ToolTipRole).toString().contains(QStringLiteral("Size on disk: "));
  }));

  // Copies of one QIcon share a cache key, while icons built separately have different ones, so
  // equal keys mean that the row uses that very icon.
  auto iconKey = [](const QModelIndex& index) {
    return qvariant_cast<QIcon>(index.data(Qt::DecorationRole)).cacheKey();
  };
  EXPECT_EQ(iconKey(rowOfFolder(morning)), BackupListModel::backupIcon().cacheKey());
  EXPECT_EQ(iconKey(rowOfFolder(evening)), BackupListModel::lockedBackupIcon().cacheKey());
  QIcon ipad = qvariant_cast<QIcon>(model().index(0, 0).data(Qt::DecorationRole));
  EXPECT_FALSE(ipad.pixmap(16, 16).isNull());
  // A product type without a picture gives a null icon rather than a substitute.
  EXPECT_TRUE(BackupListModel::deviceIcon(std::string("Watch3,1")).isNull());
}

TEST_F(TwoBackupsOfADay, CountPhotosInTheTooltipOnceLoaded) {
  BackupModel* backup = model().backupAt(rowOfFolder(morning).internalPointer());
  // The numbers are known only after the photos have been read, so the backup is loaded before its
  // tooltip is asked for.
  selectAndLoad(backup);
  EXPECT_TRUE(rowOfFolder(morning).data(Qt::ToolTipRole).toString().contains(QStringLiteral("2 photos and 0 videos")));
}

}  // namespace
}  // namespace fotolode::ui::testing
