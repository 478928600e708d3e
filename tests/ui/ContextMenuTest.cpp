/*
 * Clicks rows of the launched window's source list and checks the context menu that comes up, or
 * that none does. Backups are added inside the launch callback, and a test then right-clicks a row
 * and reads the first action, which follows the load state, and the last one, which reveals the
 * folder. Tests about a loading backup hold its decoder before the click and release it with the
 * menu still open, so the menu is seen on both sides of the load's end. That order matters,
 * because the click also selects the backup.
 */
#include <QAction>
#include <QFileDialog>
#include <QMainWindow>
#include <QMenu>
#include <QTest>

#include "BackupFixture.h"
#include "WindowTestSupport.h"
#include "ui/WindowTexts.h"

namespace fotolode::ui::testing {
namespace {

using texts::toQt;

class AContextMenu : public AWindow {
 protected:
  // Asks the source list afresh on each call and is null when no menu was offered, so tests that
  // expect a menu assert on it before reading actions.
  QMenu* menu() { return window().sourceList()->contextMenu(); }
  // Writes a separator as "---", so that one list comparison checks the texts, their order and the
  // separator's place. It needs a menu that is not null.
  QStringList titles() {
    QStringList list;
    for (QAction* action : menu()->actions()) list << (action->isSeparator() ? QStringLiteral("---") : action->text());
    return list;
  }
  void rightClick(const BackupModel* backup) { clickRow(rowOf(backup), Qt::RightButton); }
};

TEST_F(AContextMenu, OnABackupStillLoadingSaysLoadingAndChangesInPlaceWhenItEnds) {
  HeldBackup held{};
  launch([&](SMAppDelegate& delegate) { held = addTestBackup(delegate, "Held", 4); });
  held.decoder->holdLoads();
  rightClick(held.backup);
  ASSERT_NE(menu(), nullptr);
  EXPECT_EQ(window().selectedBackup(), held.backup);
  EXPECT_EQ(titles(), (QStringList{toQt(texts::kLoading), "---", toQt(texts::kRevealInFinder)}));
  // The pointer is kept to prove below that the load's end rewrites this very action instead of
  // putting a new one in its place.
  QAction* pending = menu()->actions().front();
  EXPECT_FALSE(pending->isEnabled());
  EXPECT_EQ(window().pendingMenuItem(), pending);

  held.decoder->releaseLoads();
  finishLoading(*held.backup);
  EXPECT_TRUE(menu()->isVisible());
  EXPECT_EQ(menu()->actions().front(), pending);
  EXPECT_EQ(pending->text(), toQt(texts::kExportAll));
  EXPECT_TRUE(pending->isEnabled());
  menu()->close();
}

TEST_F(AContextMenu, OnALoadingBackupWithoutPhotosEndsAsNoPhotos) {
  HeldBackup held{};
  launch([&](SMAppDelegate& delegate) { held = addTestBackup(delegate, "Empty", 0); });
  held.decoder->holdLoads();
  rightClick(held.backup);
  held.decoder->releaseLoads();
  finishLoading(*held.backup);
  EXPECT_EQ(menu()->actions().front()->text(), toQt(texts::kNoPhotos));
  EXPECT_FALSE(menu()->actions().front()->isEnabled());
  menu()->close();
}

TEST_F(AContextMenu, OnALoadingEncryptedBackupKeepsWaiting) {
  HeldBackup held{};
  // The last argument makes the backup encrypted. The end of its load does not settle the first
  // action of an open menu, which stays disabled at the loading text.
  launch([&](SMAppDelegate& delegate) { held = addTestBackup(delegate, "Locked", 2, true); });
  held.decoder->holdLoads();
  rightClick(held.backup);
  held.decoder->releaseLoads();
  finishLoading(*held.backup);
  EXPECT_EQ(menu()->actions().front()->text(), toQt(texts::kLoading));
  EXPECT_FALSE(menu()->actions().front()->isEnabled());
  menu()->close();
}

TEST_F(AContextMenu, OnALoadedBackupOffersExportAllOrSaysNoPhotos) {
  HeldBackup photos{}, empty{}, locked{};
  launch([&](SMAppDelegate& delegate) {
    photos = addTestBackup(delegate, "Photos", 3);
    empty = addTestBackup(delegate, "Empty", 0);
    locked = addTestBackup(delegate, "Locked", 2, true);
  });
  // An encrypted backup offers the export once its load ended before the click, unlike one whose
  // menu was opened during the load.
  for (auto [backup, first, enabled] :
       {std::tuple{photos.backup, texts::kExportAll, true}, std::tuple{empty.backup, texts::kNoPhotos, false},
        std::tuple{locked.backup, texts::kExportAll, true}}) {
    selectAndLoad(backup);
    // Alerts opened by selecting the backup are closed first, so that none is in the way of the
    // right click.
    for (auto* alert : openAlerts(window().window())) alert->close();
    rightClick(backup);
    ASSERT_NE(menu(), nullptr);
    EXPECT_EQ(titles(), (QStringList{toQt(first), "---", toQt(texts::kRevealInFinder)}));
    EXPECT_EQ(menu()->actions().front()->isEnabled(), enabled);
    // Nothing waits for a load here, so no action is remembered for a later change.
    EXPECT_EQ(window().pendingMenuItem(), nullptr);
    menu()->close();
  }
}

TEST_F(AContextMenu, ExportAllOpensTheExportPanel) {
  HeldBackup photos{};
  launch([&](SMAppDelegate& delegate) { photos = addTestBackup(delegate, "Photos", 3); });
  selectAndLoad(photos.backup);
  rightClick(photos.backup);
  // Qt ignores a trigger on a disabled action, so the backup has to be loaded before the click.
  menu()->actions().front()->trigger();
  QFileDialog* panel = openPanel(window().window(), "exportPanel");
  ASSERT_NE(panel, nullptr);
  panel->reject();
}

TEST_F(AContextMenu, ComesWithControlClickToo) {
  HeldBackup photos{};
  launch([&](SMAppDelegate& delegate) { photos = addTestBackup(delegate, "Photos", 3); });
  clickRow(rowOf(photos.backup), Qt::LeftButton, Qt::ControlModifier);
  ASSERT_NE(menu(), nullptr);
  EXPECT_EQ(window().selectedBackup(), photos.backup);
  menu()->close();
}

TEST_F(AContextMenu, IsNotOfferedOnADeviceABareRowOrAPlainClick) {
  HeldBackup one{}, two{};
  launch([&](SMAppDelegate& delegate) {
    one = addTestBackup(delegate, "One", 1);
    two = addTestBackup(delegate, "Two", 1);
  });
  selectAndLoad(one.backup);
  // Row 0 is the device heading and -1 stands for no row. Neither click may open a menu or move
  // the selection away from the first backup.
  clickRow(0, Qt::RightButton);
  EXPECT_EQ(menu(), nullptr);
  clickRow(-1, Qt::RightButton);
  EXPECT_EQ(menu(), nullptr);
  EXPECT_EQ(window().selectedBackup(), one.backup);
  clickRow(rowOf(two.backup));
  EXPECT_EQ(menu(), nullptr);
  EXPECT_EQ(window().selectedBackup(), two.backup);
  // The plain click selected a backup not yet loaded, so its load is brought to an end before the
  // test leaves.
  finishLoading(*two.backup);
}

TEST_F(AContextMenu, RevealsTheBackupFolder) {
  HeldBackup photos{};
  launch([&](SMAppDelegate& delegate) { photos = addTestBackup(delegate, "Photos", 1); });
  std::vector<QUrl> opened;
  // The replaced opener records the URL instead of starting a file manager, and its true result
  // reports success. It holds a reference to the local vector.
  Workspace::setOpener([&](const QUrl& url) {
    opened.push_back(url);
    return true;
  });
  rightClick(photos.backup);
  menu()->actions().back()->trigger();
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0], QUrl::fromLocalFile(QString::fromStdString(photos.backup->path().string())));
  finishLoading(*photos.backup);
  menu()->close();
}

TEST_F(AContextMenu, SaysSoWhenNoFileManagerCanBeStarted) {
  HeldBackup photos{};
  launch([&](SMAppDelegate& delegate) { photos = addTestBackup(delegate, "Photos", 1); });
  // A false result stands for a file manager that did not start, which must lead to one alert
  // naming the folder.
  Workspace::setOpener([](const QUrl&) { return false; });
  rightClick(photos.backup);
  EXPECT_EQ(menu()->actions().back()->text(), toQt(texts::kRevealInFinder));
  menu()->actions().back()->trigger();
  auto alerts = openAlerts(window().window());
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0]->text(), toQt(texts::kNoFileManagerTitle));
  EXPECT_TRUE(alerts[0]->informativeText().contains(QString::fromStdString(photos.backup->path().string())));
  finishLoading(*photos.backup);
  menu()->close();
}

}  // namespace
}  // namespace fotolode::ui::testing
