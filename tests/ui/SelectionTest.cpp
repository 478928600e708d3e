/*
 * Drives the real window through its list of backups and checks what a selection brings into view:
 * the photo browser, or a message panel with, at times, an alert. A test puts backups on disk
 * before launch(), or adds them in launch()'s callback when it needs to hold a load half way. It
 * then selects one, lets the load finish and reads the browser, the panel, the centre text and the
 * open alerts. Tests that hold a decoder follow a fixed order: hold, select, wait until loading,
 * check, release, finish.
 */
#include <QAction>
#include <QLabel>
#include <QMainWindow>
#include <QTest>

#include "BackupFixture.h"
#include "SampleBackups.h"
#include "WindowTestSupport.h"
#include "catalogue/UserTexts.h"
#include "items/ImageItem.h"
#include "ui/BackupListModel.h"
#include "ui/WindowTexts.h"

namespace fotolode::ui::testing {
namespace {

using fixtures::utcDate;
using texts::formatted;
using texts::toQt;

class ASelectedBackup : public AWindow {
 protected:
  // The backup of that row; none for a device's row or its All Backups row.
  BackupModel* backupAtRow(int row) {
    // Rows count headings too: with one device holding one backup, row 0 is the device and row 1
    // the backup. That is why the tests with a single backup ask for row 1.
    return window().sourceListModel().backupAt(window().sourceList()->itemAtRow(row));
  }
  // The listed backup in that folder of the backup root, whatever row it has.
  BackupModel* backupInFolder(const std::string& folder) {
    for (const auto& device : window().library().devices()) {
      for (BackupModel* backup : device->backups) {
        if (backup->path().filename() == folder) return backup;
      }
    }
    // Callers assert on the result before they use it, so a folder that is not listed ends the
    // test instead of dereferencing null.
    return nullptr;
  }
  // Both views are asked, so this and browserShown() are both false when the two are visible
  // together or hidden together. A test that expects one of them thus also proves that the views
  // exclude each other.
  bool panelShown() { return window().textView()->isVisible() && !window().browser()->isVisible(); }
  bool browserShown() { return window().browser()->isVisible() && !window().textView()->isVisible(); }
};

// Every layout of the sample root, selected one after the other, shows its photos.
struct SampleCase {
  const char* name;
  const char* folder;
};

class EveryLayout : public ASelectedBackup, public ::testing::WithParamInterface<SampleCase> {};

TEST_P(EveryLayout, ShowsItsPhotosInTheBrowserWithTheirCount) {
  samples::writeSampleBackupRoot(root());
  launch();
  BackupModel* backup = backupInFolder(GetParam().folder);
  // Must be fatal: the lines below dereference the backup, and a sample whose folder was not
  // picked up would give null here.
  ASSERT_NE(backup, nullptr);
  selectAndLoad(backup);
  EXPECT_EQ(window().selectedBackup(), backup);
  EXPECT_EQ(window().browser()->backup(), backup);
  std::size_t photos = 0;
  std::size_t videos = 0;
  // The conditional yields one of the two counters itself, not a copy, so the increment lands in
  // it. Whatever is not a video counts as a photo.
  for (const auto& item : backup->imageItems()) ++(item->record().kind == MediaKind::Video ? videos : photos);
  // The expected texts below use the plural for photos, so a sample with a single photo would not
  // fit them. More than one photo also means the list of shown items, once its size is checked,
  // has a front to read.
  ASSERT_GT(photos, 1u);
  EXPECT_TRUE(browserShown());
  // The sample of a current iPhone has a video beside its photos.
  EXPECT_EQ(window().centreText()->text(),
            videos == 0   ? formatted(texts::kPhotos, {static_cast<long>(photos)})
            : videos == 1 ? formatted(texts::kPhotosOneVideo, {static_cast<long>(photos)})
                          : formatted(texts::kPhotosVideos, {static_cast<long>(photos), static_cast<long>(videos)}));
  EXPECT_TRUE(openAlerts(window().window()).empty());
  // The grid's cells name their photos for a screen reader, the first one shown as every other.
  const std::vector<std::size_t> shown = window().browser()->shownItemIndexes();
  // The values in shown are indexes into imageItems(), not positions in the grid, so the name is
  // looked up below through shown.front() rather than through item 0.
  ASSERT_EQ(shown.size(), backup->imageItems().size());
  QModelIndex first = window().browser()->modelIndexOfItem(shown.front());
  EXPECT_EQ(first.data(Qt::AccessibleTextRole).toString(),
            QString::fromStdString(backup->imageItems()[shown.front()]->fileName()));
}

// Each backup of the sample root by its folder: iOS 16, iOS 6 twice (the Office iPad's two, under
// its All Backups row), iOS 4, iOS 3, iOS 2.
INSTANTIATE_TEST_SUITE_P(SampleRoot, EveryLayout,
                         ::testing::Values(SampleCase{"iOS16", "00008110-001A2B3C4D5E801E"},
                                           SampleCase{"iOS6Newer", "3f1c2b7e9a0d4c5b8e6f7a8b9c0d1e2f3a4b5c6d"},
                                           SampleCase{"iOS6Older",
                                                      "3f1c2b7e9a0d4c5b8e6f7a8b9c0d1e2f3a4b5c6d-20130301-101500"},
                                           SampleCase{"iOS4", "8a7b6c5d4e3f2a1b0c9d8e7f6a5b4c3d2e1f0a9b"},
                                           SampleCase{"iOS3", "c0ffee00c0ffee00c0ffee00c0ffee00c0ffee00"},
                                           SampleCase{"iOS2", "0123456789abcdef0123456789abcdef01234567"}),
                         [](const auto& row) { return std::string(row.param.name); });

// One camera roll and one selection in it: selected holds item indexes, and an empty list stands
// for nothing selected, where the text gives the total alone.
struct CountCase {
  const char* name;
  int photos;
  std::vector<std::size_t> selected;
  QString expected;
};

class ACentreText : public ASelectedBackup, public ::testing::WithParamInterface<CountCase> {};

TEST_P(ACentreText, CountsThePhotosAndTheSelection) {
  const CountCase& c = GetParam();
  writeCameraRollBackup(root(), "a", "Office iPad", utcDate(2013, 5, 2), c.photos);
  launch();
  selectAndLoad(backupAtRow(1));
  window().browser()->setSelectionIndexes(c.selected);
  // Handles what the selection change may have left in the event queue before the text and the
  // action are read.
  QCoreApplication::processEvents();
  EXPECT_EQ(window().centreText()->text(), c.expected);
  // The same condition decides both: with {2, 5, 7} there is a selection and the export action is
  // enabled, with {} neither holds.
  EXPECT_EQ(window().hasSelection(), !c.selected.empty());
  EXPECT_EQ(window().action("actionExportSelected")->isEnabled(), !c.selected.empty());
}

// The singular appears only in the plain total: one photo reads "1 Photo", but selecting it gives
// "1 of 1 Photos Selected", since that text keeps its plural whatever the count.
INSTANTIATE_TEST_SUITE_P(Table, ACentreText,
                         ::testing::Values(CountCase{"OnePhoto", 1, {}, "1 Photo"},
                                           CountCase{"OneOfOne", 1, {0}, "1 of 1 Photos Selected"},
                                           CountCase{"Twelve", 12, {}, "12 Photos"},
                                           CountCase{"ThreeOfTwelve", 12, {2, 5, 7}, "3 of 12 Photos Selected"}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(ASelectedBackup, WithoutPhotosShowsTheMessagePanel) {
  writeCameraRollBackup(root(), "a", "Office iPad", utcDate(2013, 5, 2), 0);
  launch();
  selectAndLoad(backupAtRow(1));
  EXPECT_TRUE(panelShown());
  EXPECT_EQ(window().text()->text(), toQt(user_texts::kNoPhotosFound));
  EXPECT_EQ(window().centreText()->text(), toQt(texts::kNoPhotos));
}

// The second, unencrypted backup is there to be selected in between, so that the encrypted one is
// selected afresh in the second round.
TEST_F(ASelectedBackup, ThatIsEncryptedSaysSoEachTimeItIsSelectedAndStillCountsItsPhotos) {
  writeCameraRollBackup(root(), "a", "Office iPad", utcDate(2013, 5, 2), 3, true);
  writeCameraRollBackup(root(), "b", "Office iPad", utcDate(2013, 4, 2), 1);
  launch();
  // Two backups of one iPad: its All Backups row comes before them, so each is found by its folder.
  ASSERT_NE(backupInFolder("a"), nullptr);
  ASSERT_NE(backupInFolder("b"), nullptr);
  // Two rounds, because an alert shown only on the first load would pass a single one. Exactly one
  // alert is expected each time, so the second round also proves that the first round's alert is
  // gone.
  for (int time = 0; time < 2; ++time) {
    selectAndLoad(backupInFolder("a"));
    EXPECT_TRUE(panelShown());
    EXPECT_EQ(window().text()->text(), toQt(user_texts::kBackupIsEncrypted));
    EXPECT_EQ(window().centreText()->text(), "3 Photos");
    auto alerts = openAlerts(window().window());
    ASSERT_EQ(alerts.size(), 1u) << time;
    EXPECT_EQ(alerts[0]->text(), toQt(user_texts::kEncryptedTitle));
    EXPECT_EQ(alerts[0]->informativeText(), toQt(user_texts::kEncryptedUnlockableText));
    // The layout keeps its keys in a keybag: the alert offers to unlock it.
    EXPECT_EQ(buttonTexts(alerts[0]), (QStringList{toQt(texts::kUnlock), "OK"}));
    pressButton(alerts[0], "OK");
    selectAndLoad(backupInFolder("b"));
    EXPECT_TRUE(browserShown());
  }
}

// An absent value differs from an empty string: the first leaves no catalogue at all, the second
// would leave a file of no bytes.
struct UnreadableCase {
  const char* name;
  // What becomes of the catalogue: removed, or replaced by these bytes.
  std::optional<std::string> catalogue;
};

class AnUnreadableCatalogue : public ASelectedBackup, public ::testing::WithParamInterface<UnreadableCase> {};

// A catalogue that cannot be read must not pass for a backup without photos.
TEST_P(AnUnreadableCatalogue, SaysSoOnThePanelWithTheReasonInAnAlert) {
  auto folder = writeCameraRollBackup(root(), "a", "Office iPad", utcDate(2013, 5, 2), 2);
  // Removed in both cases, then written again only if the case brings bytes, so nothing of the
  // valid catalogue survives.
  std::filesystem::remove(folder / "Manifest.mbdb");
  if (GetParam().catalogue) fixtures::BackupFixture(folder).file("Manifest.mbdb", *GetParam().catalogue);
  launch();
  BackupModel* backup = backupAtRow(1);
  selectAndLoad(backup);
  EXPECT_TRUE(panelShown());
  EXPECT_EQ(window().text()->text(), toQt(texts::kCatalogueUnreadable));
  auto alerts = openAlerts(window().window());
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0]->text(), toQt(texts::kCatalogueUnreadableTitle));
  EXPECT_EQ(alerts[0]->informativeText(), QString::fromStdString(backup->loadOutcome().describe()));
  // Needed beside the comparison above, which two empty strings would also satisfy.
  EXPECT_FALSE(alerts[0]->informativeText().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Catalogues, AnUnreadableCatalogue,
                         ::testing::Values(UnreadableCase{"Missing", std::nullopt},
                                           UnreadableCase{"NotAManifest", std::string("this is no manifest at all")}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(ASelectedBackup, KeepsTheEarlierPhotosInViewWhileTheNextLoads) {
  HeldBackup first{}, second{};
  // The callback fills first and second by reference, and the lines after launch() rely on both
  // being set by then.
  launch([&](SMAppDelegate& delegate) {
    first = addTestBackup(delegate, "First", 2);
    second = addTestBackup(delegate, "Second", 3);
  });
  selectAndLoad(first.backup);
  ASSERT_TRUE(browserShown());

  // The hold comes before the selection: a load already under way could finish before the state in
  // between is checked.
  second.decoder->holdLoads();
  selectBackup(second.backup);
  second.decoder->waitUntilLoading();
  // Waits for the window to react to the load before looking at the browser. Checked sooner, the
  // earlier photos would be in view simply because nothing had happened yet.
  ASSERT_TRUE(waitUntil([&] { return window().text()->text() == toQt(texts::kLoading); }));
  EXPECT_EQ(window().browser()->backup(), first.backup);
  EXPECT_TRUE(browserShown());
  EXPECT_TRUE(second.backup->processing());

  second.decoder->releaseLoads();
  finishLoading(*second.backup);
  EXPECT_EQ(window().browser()->backup(), second.backup);
  EXPECT_EQ(window().centreText()->text(), "3 Photos");
}

// The two backups have opposite results, five photos against none, so a late finish wrongly
// applied would show as the browser replacing the panel or as a changed count.
TEST_F(ASelectedBackup, IgnoresTheFinishOfABackupNoLongerSelected) {
  HeldBackup slow{}, quick{};
  launch([&](SMAppDelegate& delegate) {
    slow = addTestBackup(delegate, "Slow", 5);
    quick = addTestBackup(delegate, "Quick", 0);
  });
  slow.decoder->holdLoads();
  selectBackup(slow.backup);
  slow.decoder->waitUntilLoading();
  selectAndLoad(quick.backup);
  // Makes sure the quick backup's result is in place before the slow load is let go; otherwise the
  // checks at the end could not tell which finish came last.
  ASSERT_EQ(window().text()->text(), toQt(user_texts::kNoPhotosFound));

  slow.decoder->releaseLoads();
  finishLoading(*slow.backup);
  EXPECT_EQ(window().browser()->backup(), quick.backup);
  EXPECT_EQ(window().text()->text(), toQt(user_texts::kNoPhotosFound));
  EXPECT_TRUE(panelShown());
  EXPECT_EQ(window().centreText()->text(), toQt(texts::kNoPhotos));
}

TEST_F(ASelectedBackup, ShowsItsSpinnerWhileLoadingAndStopsItAfterwards) {
  HeldBackup held{};
  launch([&](SMAppDelegate& delegate) { held = addTestBackup(delegate, "Held", 2); });
  held.decoder->holdLoads();
  selectBackup(held.backup);
  held.decoder->waitUntilLoading();
  // No one draws the row by hand: the started notification has it drawn with its spinner.
  EXPECT_TRUE(waitUntil([&] { return window().sourceList()->isAnimating(); }));
  EXPECT_EQ(window().sourceList()->badgeSizeForRow(rowOf(held.backup)), QSize(18, 18));

  held.decoder->releaseLoads();
  finishLoading(*held.backup);
  // Polled rather than read once, as the animation may stop a little after the load is done.
  EXPECT_TRUE(waitUntil([&] { return !window().sourceList()->isAnimating(); }));
}

TEST_F(ASelectedBackup, SelectsAllPhotosOnControlA) {
  writeCameraRollBackup(root(), "a", "Office iPad", utcDate(2013, 5, 2), 5);
  launch();
  selectAndLoad(backupAtRow(1));
  window().browser()->setFocus();
  // Qt maps this modifier to the Command key on macOS, so the same line covers the shortcut there.
  QTest::keyClick(window().browser(), Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(window().browser()->selectionIndexes().size(), 5u);
  EXPECT_EQ(window().centreText()->text(), "5 of 5 Photos Selected");
}

TEST_F(ASelectedBackup, LetsGoOfThePhotosChosenOnEscape) {
  writeCameraRollBackup(root(), "a", "Office iPad", utcDate(2013, 5, 2), 5);
  launch();
  selectAndLoad(backupAtRow(1));
  window().browser()->setFocus();
  QTest::keyClick(window().browser(), Qt::Key_A, Qt::ControlModifier);
  // Without a selection to begin with, the check for none after Escape would pass even if the key
  // did nothing.
  ASSERT_EQ(window().browser()->selectionIndexes().size(), 5u);
  QTest::keyClick(window().browser(), Qt::Key_Escape);
  EXPECT_EQ(window().browser()->selectionIndexes().size(), 0u);
  EXPECT_EQ(window().centreText()->text(), "5 Photos");
}

// Two devices with one backup each give the rows device, backup, device, backup. One press of Down
// from row 1 must therefore pass over the heading in row 2 and land on row 3.
TEST_F(ASelectedBackup, MovesToTheNextBackupWithTheArrowKeys) {
  writeCameraRollBackup(root(), "a", "Office iPad", utcDate(2013, 5, 2), 1);
  writeCameraRollBackup(root(), "b", "Home iPad", utcDate(2012, 5, 2), 2);
  launch();
  selectAndLoad(backupAtRow(1));
  window().sourceList()->setFocus();
  QTest::keyClick(window().sourceList(), Qt::Key_Down);
  BackupModel* next = window().selectedBackup();
  ASSERT_EQ(next, backupAtRow(3));
  // The key press only starts the selection, unlike selectAndLoad(), so the load is finished here
  // before the count is read. The backups hold one and two photos, so "2 Photos" cannot be left
  // over from the first.
  finishLoading(*next);
  EXPECT_EQ(window().centreText()->text(), "2 Photos");
}

}  // namespace
}  // namespace fotolode::ui::testing
