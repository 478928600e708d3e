/*
 * Drives a BackupPresenter by hand, telling it of loads, unlocks, exports and vanished folders,
 * and checks what it then says of the selected backup. The presenter asks the fixture for the
 * selection through two callbacks, and its signals are recorded in vectors whose last entry is
 * what the window would show. The backups are real models that finished loading beforehand, so a
 * load here is only a pair of calls, loadingStarted and loadingFinished, whose order the test
 * chooses. The last tests need no presenter object: they call its static functions for the count
 * line and for whether a folder is available.
 */
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <QLocale>

#include "ChildProcess.h"
#include "SampleImages.h"
#include "TemporaryFolder.h"
#include "TestDecoder.h"
#include "catalogue/BackupModel.h"
#include "catalogue/UserTexts.h"
#include "platform/NotificationCenter.h"
#include "ui/BackupPresenter.h"
#include "ui/WindowTexts.h"

namespace fotolode::ui::testing {
namespace {

using State = BackupPresenter::State;
using Panel = BackupPresenter::Panel;
using texts::toQt;

// A backup of test photos, loaded before the presenter hears of it.
struct LoadedBackup {
  // Makes the photos, hands them to a decoder and loads the model to its end. Waiting here lets a
  // test call the presenter's methods in its own order without racing the model's load.
  LoadedBackup(int photos, bool encrypted, std::optional<LoadStatus> status) {
    std::vector<fixtures::TestDecoder::Photo> list;
    for (int i = 0; i < photos; ++i) {
      // The index in the name gives each photo a path of its own. With zero photos the loop does
      // not run and the backup is loaded empty.
      list.push_back({"Media/DCIM/100APPLE/IMG_" + std::to_string(i) + ".JPG",
                      fixtures::sampleJpeg(8, 8, static_cast<std::uint32_t>(i)), std::nullopt});
    }
    auto decoder = std::make_unique<fixtures::TestDecoder>(folder.path(), std::move(list), encrypted);
    // The outcome has to be set before the decoder is moved into the model on the next line.
    // Without a status the decoder keeps its own outcome; with one, the photos in the list stay,
    // which is how the Truncated row has both a failure and 2 photos.
    if (status) decoder->setOutcome(LoadOutcome{*status, folder.path() / "Manifest.mbdb", "not a manifest"});
    backup = std::make_unique<BackupModel>(folder.path(), std::move(decoder), DecoderKind::iOS5, center);
    backup->prepareContent();
    backup->waitForLoad();
  }

  // Declared before the model, so destroyed after it: the model is built with this folder's path
  // and with the notification centre, and both must still exist while it goes.
  fixtures::TemporaryFolder folder;
  NotificationCenter center;
  std::unique_ptr<BackupModel> backup;
};

struct PresenterCase {
  const char* name;
  int photos;
  bool encrypted;
  // None leaves the decoder's own outcome in place.
  std::optional<LoadStatus> status;
  // The password is being tried while the backup loads.
  bool unlocking;
  // Number of photos selected, not an index. Zero gives the plain total, \"12 Photos\"; 3 gives
  // \"3 of 12 Photos Selected\".
  std::size_t selected;
  State state;
  Panel panel;
  QString centreText;
};

class APresenterOfTheWindow : public ::testing::Test {
 protected:
  // The presenter is already built when this body runs, so the vectors hold what it emits from
  // here on, in order.
  APresenterOfTheWindow() {
    QObject::connect(&presenter, &BackupPresenter::panelChanged,
                     [this](const Panel& panel) { panels.push_back(panel); });
    QObject::connect(&presenter, &BackupPresenter::centreTextChanged,
                     [this](const QString& text) { centreTexts.push_back(text); });
  }

  // The presenter reads these two through its callbacks, so assigning them changes what it sees
  // without telling it. A test that changes the selection midway has to call a presenter method
  // before a new text can be recorded.
  BackupModel* selected = nullptr;
  std::size_t selection = 0;
  BackupPresenter presenter{[this] { return selected; }, [this] { return selection; }};
  std::vector<Panel> panels;
  std::vector<QString> centreTexts;
};

class APresenter : public APresenterOfTheWindow, public ::testing::WithParamInterface<PresenterCase> {};

// What the selected backup shows once its load has ended.
TEST_P(APresenter, ShowsTheSelectedBackupByItsState) {
  const PresenterCase& c = GetParam();
  LoadedBackup loaded(c.photos, c.encrypted, c.status);
  BackupModel* backup = loaded.backup.get();
  selected = backup;
  selection = c.selected;
  std::vector<State> shown;
  QObject::connect(&presenter, &BackupPresenter::shown, [&](BackupModel*, State state) { shown.push_back(state); });

  // The unlock begins before the load and is never finished here, so in the WhileUnlocking row the
  // load ends with the password still being tried.
  if (c.unlocking) presenter.unlockStarted(backup);
  presenter.loadingStarted(backup);
  // Whatever shows stays until the load ends; the panel's text waits for the next time it shows.
  ASSERT_FALSE(panels.empty());
  // The same in every row, WhileUnlocking included: its unlocking panel was recorded first, and
  // the loading panel comes after it.
  EXPECT_EQ(panels.back(), (Panel{toQt(texts::kLoading), std::nullopt, std::nullopt}));
  EXPECT_TRUE(presenter.busy(backup));

  presenter.loadingFinished(backup);
  EXPECT_EQ(presenter.state(backup), c.state);
  // The end of the load ends the busy state unless an unlock is still running.
  EXPECT_EQ(presenter.busy(backup), c.state == State::Unlocking);
  EXPECT_EQ(panels.back(), c.panel);
  EXPECT_EQ(BackupPresenter::panelFor(c.state), c.panel);
  ASSERT_FALSE(centreTexts.empty());
  EXPECT_EQ(centreTexts.back(), c.centreText);
  // Exactly one entry: neither unlockStarted nor loadingStarted may emit shown, only the end of
  // the load.
  EXPECT_EQ(shown, std::vector<State>{c.state});
}

// The panel for a Ready backup. Both flags are off, yet it still carries the loading text, because
// becoming ready does not replace the words.
const Panel kBrowser{toQt(texts::kLoading), false, false};

// The rows also fix which condition wins. A truncated catalogue that yielded photos counts as
// Ready, while a damaged or missing one is Unreadable. With zero photos, an Encrypted outcome
// gives Encrypted, but an encrypted backup whose load brought no such outcome gives NoPhotos. The
// count line follows the number of photos alone, so Unreadable rows say \"No Photos\" too.
INSTANTIATE_TEST_SUITE_P(
    Table, APresenter,
    ::testing::Values(
        PresenterCase{"Twelve", 12, false, std::nullopt, false, 0, State::Ready, kBrowser, "12 Photos"},
        PresenterCase{"ThreeOfTwelve", 12, false, std::nullopt, false, 3, State::Ready, kBrowser,
                      "3 of 12 Photos Selected"},
        PresenterCase{"One", 1, false, std::nullopt, false, 0, State::Ready, kBrowser, "1 Photo"},
        PresenterCase{"OneOfOne", 1, false, std::nullopt, false, 1, State::Ready, kBrowser, "1 of 1 Photos Selected"},
        PresenterCase{"NoPhotos", 0, false, std::nullopt, false, 0, State::NoPhotos,
                      Panel{toQt(user_texts::kNoPhotosFound), true, false}, "No Photos"},
        PresenterCase{"Truncated", 2, false, LoadStatus::Truncated, false, 0, State::Ready, kBrowser, "2 Photos"},
        PresenterCase{"Damaged", 0, false, LoadStatus::CatalogueDamaged, false, 0, State::Unreadable,
                      Panel{toQt(texts::kCatalogueUnreadable), true, false}, "No Photos"},
        PresenterCase{"Missing", 0, false, LoadStatus::CatalogueMissing, false, 0, State::Unreadable,
                      Panel{toQt(texts::kCatalogueUnreadable), true, false}, "No Photos"},
        // Photos are counted whether or not the backup is encrypted.
        PresenterCase{"EncryptedFiles", 3, true, std::nullopt, false, 0, State::Encrypted,
                      Panel{toQt(user_texts::kBackupIsEncrypted), true, false, BackupPresenter::Action::Unlock},
                      "3 Photos"},
        PresenterCase{"EncryptedCatalogue", 0, true, LoadStatus::Encrypted, false, 0, State::Encrypted,
                      Panel{toQt(user_texts::kBackupIsEncrypted), true, false, BackupPresenter::Action::Unlock},
                      "No Photos"},
        // An encrypted backup without photos says it has none.
        PresenterCase{"EncryptedWithoutPhotos", 0, true, std::nullopt, false, 0, State::NoPhotos,
                      Panel{toQt(user_texts::kNoPhotosFound), true, false}, "No Photos"},
        PresenterCase{"WhileUnlocking", 3, true, std::nullopt, true, 0, State::Unlocking,
                      Panel{toQt(texts::kUnlocking), true, true, BackupPresenter::Action::CancelUnlock}, "3 Photos"}),
    [](const auto& p) { return std::string(p.param.name); });

// Two backups with different counts, 2 photos and none. Both models are loaded, but the presenter
// has no state for either until a test reports something about it.
class APresenterOfTwoBackups : public APresenterOfTheWindow {
 protected:
  LoadedBackup first{2, false, std::nullopt};
  LoadedBackup second{0, false, std::nullopt};
};

TEST_F(APresenterOfTwoBackups, LeavesTheWindowToTheSelectedBackup) {
  selected = second.backup.get();
  presenter.loadingStarted(first.backup.get());
  // Only the end of the load is judged for the panel. The centre texts are not cleared, so they
  // must have stayed empty through both calls.
  panels.clear();
  presenter.loadingFinished(first.backup.get());
  EXPECT_TRUE(panels.empty());
  EXPECT_TRUE(centreTexts.empty());
  EXPECT_FALSE(presenter.busy(first.backup.get()));
  EXPECT_EQ(presenter.state(second.backup.get()), std::nullopt);
}

TEST_F(APresenterOfTwoBackups, IsBusyWhileLoadingOrUnlockingAndSaysSoOnce) {
  std::vector<std::pair<BackupModel*, bool>> changes;
  // Records each change of the busy state, to show that an unlock and a load that overlap count as
  // one busy stretch.
  QObject::connect(&presenter, &BackupPresenter::busyChanged,
                   [&](BackupModel* backup, bool busy) { changes.emplace_back(backup, busy); });
  BackupModel* backup = first.backup.get();
  selected = backup;
  presenter.unlockStarted(backup);
  EXPECT_EQ(panels.back(), (Panel{toQt(texts::kUnlocking), true, true, BackupPresenter::Action::CancelUnlock}));
  // Loading while its password is tried: still busy, still Unlocking.
  presenter.loadingStarted(backup);
  EXPECT_EQ(presenter.state(backup), State::Unlocking);
  presenter.unlockFinished(backup, true);
  // The unlocking panel had set the third field to true, so here it is false. A load that starts
  // by itself leaves that field empty, as the table test expects.
  EXPECT_EQ(panels.back(), (Panel{toQt(texts::kLoading), std::nullopt, false}));
  EXPECT_EQ(presenter.state(backup), State::Loading);
  presenter.loadingFinished(backup);
  EXPECT_EQ(presenter.state(backup), State::Ready);
  // Four calls, two changes: true at unlockStarted and false at loadingFinished. Compared before
  // the second unlock below, which is not part of this stretch.
  EXPECT_EQ(changes, (std::vector<std::pair<BackupModel*, bool>>{{backup, true}, {backup, false}}));

  // This backup was built unencrypted, so the Encrypted state that follows comes from the false
  // passed to unlockFinished, not from the model.
  presenter.unlockStarted(backup);
  presenter.unlockFinished(backup, false);
  EXPECT_EQ(presenter.state(backup), State::Encrypted);
  EXPECT_EQ(panels.back(), (Panel{toQt(user_texts::kBackupIsEncrypted), true, false, BackupPresenter::Action::Unlock}));
  EXPECT_FALSE(presenter.busy(backup));
}

TEST_F(APresenterOfTwoBackups, CountsTheExportsRemainingInPlaceOfThePhotos) {
  selected = first.backup.get();
  presenter.exportsRemainingChanged(3);
  EXPECT_EQ(centreTexts.back(), "Exporting: 3 Photos Remaining");
  // A selection change during an export writes the count until the next change of the queue.
  selection = 1;
  presenter.refreshCentreText();
  EXPECT_EQ(centreTexts.back(), "1 of 2 Photos Selected");
  // With nothing left to export the line counts photos again: 1 selected of the 2 in the first
  // backup.
  presenter.exportsRemainingChanged(0);
  EXPECT_EQ(centreTexts.back(), "1 of 2 Photos Selected");
}

TEST_F(APresenterOfTwoBackups, SaysTheFolderHasGoneWhateverItsLoadsSayUntilItReturns) {
  BackupModel* backup = first.backup.get();
  selected = backup;
  presenter.loadingStarted(backup);
  // The folder goes in the middle of a load. Unavailable replaces Loading and ends the busy state
  // at once, without waiting for loadingFinished.
  presenter.folderGone(backup);
  const Panel gone{toQt(texts::kFolderUnavailable), true, false};
  EXPECT_EQ(panels.back(), gone);
  EXPECT_EQ(BackupPresenter::panelFor(State::Unavailable), gone);
  EXPECT_EQ(presenter.state(backup), State::Unavailable);
  EXPECT_FALSE(presenter.busy(backup));
  // A load that ran as the folder went, or another backup's load, changes nothing of it.
  presenter.loadingFinished(backup);
  EXPECT_EQ(presenter.state(backup), State::Unavailable);
  EXPECT_EQ(panels.back(), gone);
  presenter.loadingStarted(second.backup.get());
  EXPECT_EQ(panels.back(), gone);
  // The return only clears the state; it does not bring back the Loading that was interrupted. A
  // fresh pair of load calls is needed to reach Ready.
  presenter.folderReturned(backup);
  EXPECT_EQ(presenter.state(backup), std::nullopt);
  presenter.loadingStarted(backup);
  presenter.loadingFinished(backup);
  EXPECT_EQ(presenter.state(backup), State::Ready);
  EXPECT_EQ(panels.back(), kBrowser);
}

TEST_F(APresenterOfTwoBackups, LetsABackupNotSelectedGoWithoutTouchingThePanel) {
  selected = second.backup.get();
  // The state is kept for each backup, selected or not; only the panel is reserved for the
  // selected one.
  presenter.folderGone(first.backup.get());
  EXPECT_TRUE(panels.empty());
  EXPECT_EQ(presenter.state(first.backup.get()), State::Unavailable);
  // Returned to a backup that was never gone: nothing happens.
  presenter.folderReturned(second.backup.get());
  EXPECT_EQ(presenter.state(second.backup.get()), std::nullopt);
}

// The numbers of the count line are grouped as the locale groups digits.
TEST(ACountLine, GroupsTheDigitsOfItsNumbersAsTheLocaleDoes) {
  // A default-constructed QLocale is the current default. That default belongs to the whole
  // process, so it is put back at the end; the checks are EXPECT rather than ASSERT, so a failure
  // does not skip that step.
  const QLocale before;
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  EXPECT_EQ(BackupPresenter::countText(30000, 0), "30,000 Photos");
  EXPECT_EQ(BackupPresenter::countText(30000, 1234), "1,234 of 30,000 Photos Selected");
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  EXPECT_EQ(BackupPresenter::countText(30000, 0), "30.000 Photos");
  QLocale::setDefault(before);
}

struct FolderCase {
  const char* name;
  // Makes what lies at the path beneath the folder.
  std::function<void(const std::filesystem::path&)> make;
  bool available;
};

class ABackupFolder : public ::testing::TestWithParam<FolderCase> {};

// The path does not exist until the row's make has run, so each row decides alone what is found
// there.
TEST_P(ABackupFolder, IsAvailableOnlyWhenItIsAFolderThatCanBeRead) {
  fixtures::TemporaryFolder place;
  const std::filesystem::path folder = place.path() / "backup";
  GetParam().make(folder);
  EXPECT_EQ(BackupPresenter::folderAvailable(folder), GetParam().available);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ABackupFolder,
    ::testing::Values(
        FolderCase{"AFolder", [](const std::filesystem::path& p) { std::filesystem::create_directory(p); }, true},
        FolderCase{"NothingThere", [](const std::filesystem::path&) {}, false},
        FolderCase{"AFile", [](const std::filesystem::path& p) { fixtures::writeText(p, "not a folder"); }, false},
        FolderCase{"ALinkToNothing",
                   [](const std::filesystem::path& p) {
                     // Nothing creates \"gone\", so the link exists while its target does not.
                     // Checking only that the path has an entry would wrongly accept it.
                     std::filesystem::create_directory_symlink(p.parent_path() / "gone", p);
                   },
                   false}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace fotolode::ui::testing
