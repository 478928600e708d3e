#include <QSignalSpy>

#include "WindowTestSupport.h"
#include "ui/BackupListModel.h"

namespace fotolode::ui::testing {
namespace {

class TheSourceListModel : public AWindow {
 protected:
  void SetUp() override {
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
  EXPECT_EQ(device.data().toString(), window().sourceList()->model()->index(0, 0).data().toString());
  EXPECT_EQ(model().backupAt(device.internalPointer()), nullptr);
  EXPECT_FALSE(device.data(BackupListModel::BusyRole).toBool());
  ASSERT_EQ(model().rowCount(device), 2);
  for (int row = 0; row < 2; ++row) {
    QModelIndex backup = model().index(row, 0, device);
    EXPECT_EQ(backup.parent(), device);
    EXPECT_FALSE(backup.data(Qt::DecorationRole).isNull());
    EXPECT_EQ(model().indexOf(backup.internalPointer()), backup);
    EXPECT_EQ(backup.data().toString(), QString::fromStdString(model().backupAt(backup.internalPointer())->name()));
    EXPECT_EQ(window().sourceList()->itemAtRow(1 + row), backup.internalPointer());
  }
}

// The spinner follows the busy role alone: nothing else starts or stops its timer.
TEST_F(TheSourceListModel, RunsTheSpinnerWhileAnyBackupIsBusy) {
  KLVSourceList* list = window().sourceList();
  QSignalSpy changed(&model(), &QAbstractItemModel::dataChanged);
  EXPECT_FALSE(list->isAnimating());
  model().setBusy(office.backup, true);
  model().setBusy(home.backup, true);
  EXPECT_TRUE(list->isAnimating());
  EXPECT_EQ(list->animatingRows(), (std::vector<SourceListItem>{office.backup, home.backup}));
  EXPECT_TRUE(model().indexOf(office.backup).data(BackupListModel::BusyRole).toBool());
  ASSERT_EQ(changed.size(), 2);
  EXPECT_EQ(changed[0][0].value<QModelIndex>(), model().indexOf(office.backup));
  EXPECT_EQ(changed[0][2].value<QList<int>>(), QList<int>{BackupListModel::BusyRole});

  // Told again, nothing changes.
  model().setBusy(office.backup, true);
  EXPECT_EQ(changed.size(), 2);
  model().setBusy(office.backup, false);
  EXPECT_TRUE(list->isAnimating());
  model().setBusy(home.backup, false);
  EXPECT_FALSE(list->isAnimating());
  EXPECT_FALSE(model().anyBusy());
  EXPECT_EQ(list->spinState(), KLVSourceList::kSpinStateAtRest);
}

}  // namespace
}  // namespace fotolode::ui::testing
