/*
 * Drives the window over backups written to a temporary folder and follows an encrypted one from
 * its alert through the password dialog to its photos, a second question or a refusal. The backups
 * go to disk before the window is launched, and each test then finds its backup again by folder
 * path. Entering a password only starts the work, so the busy state is checked first and the
 * outcome is waited for by turning the event loop. Most of the tests run once for each encryption
 * scheme; the rest cover slow derivations, missing keys and cancelling.
 */
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include "BackupFixture.h"
#include "EncryptedBackupWriter.h"
#include "FewWordsTranslator.h"
#include "SampleImages.h"
#include "WindowTestSupport.h"
#include "catalogue/UserTexts.h"
#include "formats/FormatMessages.h"
#include "items/ImageItem.h"
#include "platform/LogCapture.h"
#include "platform/PropertyList.h"
#include "ui/BackupListModel.h"
#include "ui/WindowTexts.h"
#include "ui/platform/PasswordDialog.h"

namespace fotolode::ui::testing {
namespace {

using fixtures::EncryptedBackupWriter;
using fixtures::EncryptedLayout;
using fixtures::KeybagScheme;
using fixtures::utcDate;
using texts::toQt;

constexpr const char* kPassword = "correct horse battery staple";
// Differs from the right password only in the case of its first letter, so a comparison that
// ignored case would be noticed.
constexpr const char* kWrong = "Correct horse battery staple";

// The ways devices have encrypted a backup: since iOS 10.2 the catalogue too, before only the files
// (in the catalogue of iOS 5 to 9, or the one of iOS 4).
struct Scheme {
  // Becomes the last part of the test's name, so it may hold only letters, digits and underscores
  // and must be unique among the schemes.
  const char* name;
  // Decides how the writer encrypts, while the layout decides which catalogue is written around
  // it; the two are chosen as a pair in the list of schemes below.
  KeybagScheme scheme;
  EncryptedLayout layout;
};

// GoogleTest finds this by the type's namespace and prints the name in failure messages; without
// it the struct would appear as raw bytes.
void PrintTo(const Scheme& scheme, std::ostream* out) {
  *out << scheme.name;
}

// Returns the first visible dialog at any depth below the window, or null. A dialog that has been
// closed may still be a child of the window, so existing is not enough to count as open.
PasswordDialog* openPasswordDialog(QWidget* window) {
  for (PasswordDialog* dialog : window->findChildren<PasswordDialog*>()) {
    if (dialog->isVisible()) return dialog;
  }
  return nullptr;
}

// Types the password and presses Unlock, without turning the event loop: what the window does
// before the answer can come back is still to be seen.
void enter(PasswordDialog* dialog, const char* password) {
  // The keys go to the field one by one, as typing would. That matters for the next step: the
  // button is disabled while the field is empty, and click() does nothing on a disabled button.
  QTest::keyClicks(dialog->field(), QString::fromUtf8(password));
  dialog->unlockButton()->click();
}

// Writes the backups, then works the window as a person would. Whoever uses it has to write the
// backups first and launch afterwards, because the backups are expected in the list as soon as the
// launch returns.
class AnEncryptedBackupWindow : public AWindow {
 protected:
  void writeBackups(KeybagScheme scheme, EncryptedLayout layout) {
    EncryptedBackupWriter writer(kPassword, scheme);
    // The two photos differ in size and content. A test compares the first one byte for byte with
    // sampleJpeg(40, 30, 1), so a change here has to be made there too.
    std::vector<fixtures::EncryptedPhoto> photos{{"Media/DCIM/100APPLE/IMG_0001.JPG", fixtures::sampleJpeg(40, 30, 1)},
                                                 {"Media/DCIM/100APPLE/IMG_0002.JPG", fixtures::sampleJpeg(16, 12, 2)}};
    encryptedFolder_ = root() / "encrypted";
    fixtures::writeEncryptedBackup(layout, encryptedFolder_, writer, photos);
    // A second, unencrypted backup gives the tests somewhere else to go in the list.
    writeCameraRollBackup(root(), "plain", "iPhone", utcDate(2013, 5, 2), 1);
  }
  // Walks the rows from the top until one holds a backup with this path. Rows without a backup
  // give null and are passed over, and a folder that is not listed gives null as well.
  BackupModel* backupAt(const std::filesystem::path& folder) {
    for (int row = 0; row < window().sourceList()->numberOfRows(); ++row) {
      BackupModel* backup = window().sourceListModel().backupAt(window().sourceList()->itemAtRow(row));
      if (backup && backup->path() == folder) return backup;
    }
    return nullptr;
  }
  // Looked up afresh on each call, so no test has to keep the pointer while the list changes.
  BackupModel* encrypted() { return backupAt(encryptedFolder_); }
  BackupModel* plain() { return backupAt(root() / "plain"); }

  // The panel and the grid must exclude each other, so both halves are checked: two visible at
  // once, or neither, makes both this and browserShown() false.
  bool panelShown() { return window().textView()->isVisible() && !window().browser()->isVisible(); }
  bool browserShown() { return window().browser()->isVisible() && !window().textView()->isVisible(); }
  bool rowSpins(BackupModel* backup) {
    // No answer for the row counts as not spinning.
    return window().sourceListItemIsProcessing(*window().sourceList(), backup).value_or(false);
  }
  // Selects the encrypted backup and presses Unlock… in its alert.
  PasswordDialog* askToUnlock() {
    // Loading must have finished before the alert is looked for, since it is the loaded state that
    // tells the window the backup is encrypted.
    selectAndLoad(encrypted());
    auto alerts = openAlerts(window().window());
    EXPECT_EQ(alerts.size(), 1u);
    // ASSERT macros cannot be used in a function that returns a value, so the failure is recorded
    // above and null is handed back. Callers assert that the dialog is there before they touch it.
    if (alerts.size() != 1) return nullptr;
    EXPECT_TRUE(pressButton(alerts[0], toQt(texts::kUnlock)));
    return openPasswordDialog(window().window());
  }
  // Launches, asks to unlock the encrypted backup with `password`, and waits until the unlock has
  // ended: the alerts then open. None where no password dialog came.
  std::vector<QMessageBox*> alertsAfterUnlockingWith(const char* password) {
    // Launches by itself, so a test that calls this must have written its backup and set
    // encryptedFolder_ beforehand, and must not launch on its own.
    launch();
    PasswordDialog* dialog = askToUnlock();
    EXPECT_NE(dialog, nullptr);
    if (!dialog) return {};
    enter(dialog, password);
    // The end of the unlock is awaited whether it succeeds or not; judging the outcome is left to
    // the caller, from the alerts.
    EXPECT_TRUE(waitUntil([&] { return !window().unlocking(encrypted()); }));
    // One more turn of the loop lets an alert that was queued at the end of the unlock open before
    // they are gathered.
    QCoreApplication::processEvents();
    return openAlerts(window().window());
  }
  // Waits until the grid shows the encrypted backup's photos.
  bool photosShown() {
    // A visible grid alone would prove little, because it could still hold the backup selected
    // before; its backup is therefore compared too.
    return waitUntil([&] { return browserShown() && window().browser()->backup() == encrypted(); });
  }

  // Set by writeBackups(), or by a test that writes its own backup. encrypted() finds the row
  // through it.
  std::filesystem::path encryptedFolder_;
};

// Runs its tests once per scheme, with the window already launched. The check for the backup is
// fatal: if the scheme's catalogue was not recognised, the test's body is not run at all.
class EitherScheme : public AnEncryptedBackupWindow, public ::testing::WithParamInterface<Scheme> {
 protected:
  void SetUp() override {
    writeBackups(GetParam().scheme, GetParam().layout);
    launch();
    ASSERT_NE(encrypted(), nullptr);
  }
};

TEST_P(EitherScheme, OffersUnlockAsTheDefaultAndNamesThePasswordThatOpensIt) {
  // The click on the row both selects the backup and opens its alert, while the panel behind it
  // already tells that the backup is encrypted.
  selectAndLoad(encrypted());
  EXPECT_TRUE(panelShown());
  EXPECT_EQ(window().text()->text(), toQt(user_texts::kBackupIsEncrypted));
  auto alerts = openAlerts(window().window());
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0]->text(), toQt(user_texts::kEncryptedTitle));
  EXPECT_EQ(alerts[0]->informativeText(), toQt(user_texts::kEncryptedUnlockableText));
  // The default comes first in the row of buttons.
  EXPECT_EQ(buttonTexts(alerts[0]), (QStringList{toQt(texts::kUnlock), "OK"}));
  // Unlock… is the default; Escape still only dismisses.
  EXPECT_EQ(alerts[0]->defaultButton()->text(), toQt(texts::kUnlock));
  EXPECT_EQ(alerts[0]->escapeButton()->text(), "OK");
  pressButton(alerts[0], "OK");
  // Dismissing the alert must not lead on to the password: only Unlock… does.
  EXPECT_EQ(openPasswordDialog(window().window()), nullptr);
}

TEST_P(EitherScheme, AsksForThePasswordInAMaskedFieldAndShowsThePhotosOnceItUnlocks) {
  PasswordDialog* dialog = askToUnlock();
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(dialog->isModal());
  EXPECT_EQ(dialog->field()->echoMode(), QLineEdit::Password);
  EXPECT_EQ(dialog->field()->accessibleName(), toQt(texts::kPasswordFieldName));
  EXPECT_FALSE(dialog->problem()->isVisible());
  // Nothing has been typed yet, so there is nothing to try.
  EXPECT_FALSE(dialog->unlockButton()->isEnabled());

  // From here until photosShown() no call turns the event loop, so the answer cannot be delivered
  // in between. The checks of the busy state therefore hold even where the key is derived at once.
  enter(dialog, kPassword);
  // Busy while the key is derived: on the panel and on the backup's row.
  EXPECT_TRUE(window().unlocking(encrypted()));
  EXPECT_TRUE(panelShown());
  EXPECT_EQ(window().text()->text(), toQt(texts::kUnlocking));
  EXPECT_TRUE(window().unlockSpinner()->isVisible());
  // A maximum of 0, with the minimum also 0, makes a QProgressBar show a busy indicator instead of
  // a percentage.
  EXPECT_EQ(window().unlockSpinner()->maximum(), 0);
  EXPECT_TRUE(rowSpins(encrypted()));

  ASSERT_TRUE(photosShown());
  EXPECT_TRUE(encrypted()->unlocked());
  EXPECT_FALSE(window().unlockSpinner()->isVisible());
  EXPECT_EQ(window().centreText()->text(), "2 Photos");
  // Compares the bytes themselves: a wrong key or leftover padding would show here, although the
  // count of photos would still be right.
  EXPECT_EQ(encrypted()->imageItems()[0]->imageRepresentation(), fixtures::sampleJpeg(40, 30, 1));
  EXPECT_TRUE(openAlerts(window().window()).empty());
  // The row may go on spinning for a moment after the photos appear, so its end is waited for
  // rather than checked once.
  EXPECT_TRUE(waitUntil([&] { return !rowSpins(encrypted()); }));
}

TEST_P(EitherScheme, SaysAWrongPasswordDoesNotUnlockAndAsksAgain) {
  // Created before the first password is entered, so that the lines of both attempts are captured.
  LogCapture log;
  PasswordDialog* dialog = askToUnlock();
  ASSERT_NE(dialog, nullptr);
  enter(dialog, kWrong);
  PasswordDialog* again = nullptr;
  // The condition also stores the dialog it finds, so the one that ended the wait is the one
  // examined below.
  ASSERT_TRUE(waitUntil([&] { return (again = openPasswordDialog(window().window())) != nullptr; }));
  EXPECT_FALSE(encrypted()->unlocked());
  EXPECT_FALSE(window().unlocking(encrypted()));
  EXPECT_EQ(again->problem()->text(), toQt(texts::kWrongPassword));
  EXPECT_TRUE(again->problem()->isVisible());
  // The refused password is not left in the field; keys typed afterwards would be added to it and
  // the right password would fail as well.
  EXPECT_TRUE(again->field()->text().isEmpty());
  EXPECT_EQ(window().text()->text(), toQt(user_texts::kBackupIsEncrypted));
  EXPECT_FALSE(window().unlockSpinner()->isVisible());
  EXPECT_TRUE(openAlerts(window().window()).empty());

  enter(again, kPassword);
  ASSERT_TRUE(photosShown());
  // Neither password reaches the log or the settings.
  settings->sync();
  // QSettings keeps changes in memory until it syncs, so the file is read only after the sync
  // above; before it, a stored password could be missed.
  std::ifstream stored(home.path() / "settings.ini");
  std::string settingsText((std::istreambuf_iterator<char>(stored)), std::istreambuf_iterator<char>());
  // The search respects case, and the passwords differ only in case, so finding neither takes a
  // search for each.
  for (const std::string& secret : {std::string(kPassword), std::string(kWrong)}) {
    for (const std::string& line : log.lines()) EXPECT_EQ(line.find(secret), std::string::npos) << line;
    EXPECT_EQ(settingsText.find(secret), std::string::npos);
  }
}

TEST_P(EitherScheme, OnceUnlockedShowsItsPhotosWhenSelectedAgainWithoutAsking) {
  PasswordDialog* dialog = askToUnlock();
  ASSERT_NE(dialog, nullptr);
  enter(dialog, kPassword);
  ASSERT_TRUE(photosShown());
  // Leaving for another backup must not lock this one again; the key won by the first unlock has
  // to serve the second visit.
  selectAndLoad(plain());
  EXPECT_TRUE(browserShown());
  selectAndLoad(encrypted());
  EXPECT_TRUE(photosShown());
  EXPECT_EQ(window().centreText()->text(), "2 Photos");
  EXPECT_TRUE(openAlerts(window().window()).empty());
  EXPECT_EQ(openPasswordDialog(window().window()), nullptr);
}

TEST_P(EitherScheme, CancelledLeavesTheBackupLockedAndTheWindowAsItWas) {
  PasswordDialog* dialog = askToUnlock();
  ASSERT_NE(dialog, nullptr);
  // The right password is typed before cancelling. If Cancel tried it all the same, the backup
  // would unlock and the checks below would fail.
  QTest::keyClicks(dialog->field(), QString::fromUtf8(kPassword));
  dialog->cancelButton()->click();
  QCoreApplication::processEvents();
  EXPECT_FALSE(window().unlocking(encrypted()));
  EXPECT_FALSE(encrypted()->unlocked());
  EXPECT_TRUE(panelShown());
  EXPECT_EQ(window().text()->text(), toQt(user_texts::kBackupIsEncrypted));
  EXPECT_FALSE(window().unlockSpinner()->isVisible());
}

TEST_P(EitherScheme, OffersUnlockOnThePanelAndInTheRowsMenuOnceTheAlertIsDismissed) {
  selectAndLoad(encrypted());
  auto alerts = openAlerts(window().window());
  ASSERT_EQ(alerts.size(), 1u);
  // With the alert gone, the panel's button and the row's menu are the ways left to reach the
  // password dialog.
  pressButton(alerts[0], "OK");
  auto* button = window().window()->findChild<QPushButton*>(QStringLiteral("panelButton"));
  ASSERT_NE(button, nullptr);
  EXPECT_TRUE(button->isVisible());
  EXPECT_EQ(button->text(), toQt(texts::kUnlock));

  clickRow(rowOf(encrypted()), Qt::RightButton);
  QMenu* menu = window().sourceList()->contextMenu();
  ASSERT_NE(menu, nullptr);
  // Unlock… has to be the first entry of the menu, not merely present.
  EXPECT_EQ(menu->actions().front()->text(), toQt(texts::kUnlock));
  EXPECT_TRUE(menu->actions().front()->isEnabled());
  menu->close();

  // Leads straight to the password dialog, with no alert in between.
  button->click();
  PasswordDialog* dialog = openPasswordDialog(window().window());
  ASSERT_NE(dialog, nullptr);
  // The toggle shows what was typed, and hides it again.
  dialog->showPasswordToggle()->setChecked(true);
  EXPECT_EQ(dialog->field()->echoMode(), QLineEdit::Normal);
  dialog->showPasswordToggle()->setChecked(false);
  EXPECT_EQ(dialog->field()->echoMode(), QLineEdit::Password);
  enter(dialog, kPassword);
  EXPECT_TRUE(photosShown());
}

// Walking the list with the arrow keys stops at no alert; Enter opens it.
TEST_P(EitherScheme, ReachedByTheArrowKeysOpensItsAlertOnlyOnEnter) {
  selectAndLoad(plain());
  window().sourceList()->setFocus();
  // The order of the two rows is not assumed. With the plain backup on row 3 and the encrypted one
  // on row 1, the loop sends Up twice; the other way round, it sends Down twice.
  const int from = rowOf(plain());
  const int to = rowOf(encrypted());
  for (int step = from; step != to; step += to > from ? 1 : -1) {
    QTest::keyClick(window().sourceList(), to > from ? Qt::Key_Down : Qt::Key_Up);
  }
  ASSERT_EQ(window().selectedBackup(), encrypted());
  // Only waits for the load. selectAndLoad() would click the row, and a click opens the alert that
  // must stay away here.
  finishLoading(*encrypted());
  EXPECT_EQ(window().text()->text(), toQt(user_texts::kBackupIsEncrypted));
  EXPECT_TRUE(openAlerts(window().window()).empty());
  QTest::keyClick(window().sourceList(), Qt::Key_Return);
  EXPECT_EQ(openAlerts(window().window()).size(), 1u);
}

// The function at the end takes the scheme's name in place of a number, which gives names such as
// Schemes/EitherScheme.<test>/iOS8ManifestMbdb.
INSTANTIATE_TEST_SUITE_P(
    Schemes, EitherScheme,
    ::testing::Values(Scheme{"iOS14ManifestDb", KeybagScheme::Current, EncryptedLayout::ManifestDatabase},
                      Scheme{"iOS8ManifestMbdb", KeybagScheme::Legacy, EncryptedLayout::ManifestMbdb},
                      Scheme{"iOS4ManifestMbdx", KeybagScheme::Legacy, EncryptedLayout::ManifestMbdx}),
    [](const auto& param) { return std::string(param.param.name); });

// Rounds enough that the derivation is still running while the test looks: most of a second.
TEST_F(AnEncryptedBackupWindow, WhileItsPasswordIsTriedStaysBusyOnlyWhileSelectedAndAsksNothingMore) {
  EncryptedBackupWriter slow(kPassword, KeybagScheme::Legacy, 800'000);
  encryptedFolder_ = root() / "encrypted";
  fixtures::writeEncryptedLegacyBackup(encryptedFolder_, slow,
                                       {{"Media/DCIM/100APPLE/IMG_0001.JPG", fixtures::sampleJpeg(16, 12, 1)}});
  // Has no photos, so it shows a panel of its own. The text and the spinner then tell whose panel
  // is on screen.
  const auto empty = writeCameraRollBackup(root(), "empty", "iPhone", utcDate(2013, 5, 2), 0);
  launch();
  PasswordDialog* dialog = askToUnlock();
  ASSERT_NE(dialog, nullptr);
  enter(dialog, kPassword);
  ASSERT_TRUE(window().unlockSpinner()->isVisible());

  selectAndLoad(backupAt(empty));
  // Selecting and loading turn the event loop, so on a fast machine the answer may already have
  // come. The busy state can no longer be seen then, and the test is skipped rather than failed.
  if (!window().unlocking(encrypted())) GTEST_SKIP() << "the key was derived before the test could look";
  EXPECT_TRUE(panelShown());
  EXPECT_EQ(window().text()->text(), toQt(user_texts::kNoPhotosFound));
  EXPECT_FALSE(window().unlockSpinner()->isVisible());
  // The panel's spinner follows the selected backup, while the row's spinner stays with the backup
  // being unlocked.
  EXPECT_TRUE(rowSpins(encrypted()));

  // Coming back in the middle of the derivation shows the busy panel again, without the alert or
  // the question that a locked backup would bring.
  selectAndLoad(encrypted());
  if (!window().unlocking(encrypted())) GTEST_SKIP() << "the key was derived before the test could look";
  EXPECT_EQ(window().text()->text(), toQt(texts::kUnlocking));
  EXPECT_TRUE(window().unlockSpinner()->isVisible());
  EXPECT_TRUE(openAlerts(window().window()).empty());
  EXPECT_EQ(openPasswordDialog(window().window()), nullptr);

  // The unlock outlasts both changes of selection and still ends by opening the photos.
  ASSERT_TRUE(photosShown());
  EXPECT_EQ(window().centreText()->text(), "1 Photo");
}

// Marked encrypted, with no keybag: no password can unlock it, and the reason says why.
TEST_F(AnEncryptedBackupWindow, WithoutUsableKeysSaysItCannotBeUnlocked) {
  encryptedFolder_ = writeCameraRollBackup(root(), "nokeys", "iPhone", utcDate(2014, 5, 2), 2, true);
  auto alerts = alertsAfterUnlockingWith(kPassword);
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0]->text(), toQt(texts::kCannotUnlockTitle));
  // Any reason will do here; its wording is checked in the test that follows.
  EXPECT_FALSE(alerts[0]->informativeText().isEmpty());
  EXPECT_EQ(openPasswordDialog(window().window()), nullptr);
  EXPECT_EQ(window().text()->text(), toQt(user_texts::kBackupIsEncrypted));
}

// The reason comes from the core, and reads in the person's language where it is translated.
TEST_F(AnEncryptedBackupWindow, SaysWhyItCannotBeUnlockedInThePersonsLanguage) {
  // Maps this one message only, and stays in scope until the alert has been read.
  const FewWordsTranslator translator(
      {{std::string(format_messages::kNoKeybag), QStringLiteral("Manifest.plist enthält keinen Schlüsselbund")}});
  encryptedFolder_ = writeCameraRollBackup(root(), "nokeys", "iPhone", utcDate(2014, 5, 2), 2, true);
  // Marked encrypted, with no keybag at all.
  fixtures::BackupFixture(encryptedFolder_)
      .propertyListFile("Manifest.plist", PropertyList(PropertyList::Dictionary{{"IsEncrypted", true}}));
  // The manifest is replaced before this call because the launch happens inside it.
  auto alerts = alertsAfterUnlockingWith(kPassword);
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0]->informativeText(), QStringLiteral("Manifest.plist enthält keinen Schlüsselbund"))
      << alerts[0]->informativeText().toStdString();
}

// Layouts before iOS 4 keep no keybag: their alert offers nothing to unlock.
TEST_F(AnEncryptedBackupWindow, WhoseLayoutKeepsNoKeysOffersOnlyOk) {
  HeldBackup held{};
  // The backup is added in the callback, when the delegate exists but has not finished launching.
  // It comes from a test decoder rather than from a catalogue on disk.
  launch([&](SMAppDelegate& delegate) { held = addTestBackup(delegate, "Locked", 2, true); });
  selectAndLoad(held.backup);
  auto alerts = openAlerts(window().window());
  ASSERT_EQ(alerts.size(), 1u);
  // Compares the whole list, so any further button fails the test.
  EXPECT_EQ(buttonTexts(alerts[0]), QStringList{"OK"});
}

// A derivation can be stopped: the window no longer waits, and the answer that comes is dropped.
TEST_F(AnEncryptedBackupWindow, StopsWaitingForAPasswordWhenCancelledOnThePanel) {
  // Many rounds keep the derivation running long enough for Cancel to be pressed while it is under
  // way.
  EncryptedBackupWriter slow(kPassword, KeybagScheme::Legacy, 800'000);
  encryptedFolder_ = root() / "encrypted";
  fixtures::writeEncryptedLegacyBackup(encryptedFolder_, slow,
                                       {{"Media/DCIM/100APPLE/IMG_0001.JPG", fixtures::sampleJpeg(16, 12, 1)}});
  launch();
  PasswordDialog* dialog = askToUnlock();
  ASSERT_NE(dialog, nullptr);
  enter(dialog, kPassword);
  ASSERT_TRUE(window().unlocking(encrypted()));
  // One button plays both parts: Cancel while the key is derived, Unlock… while the backup is
  // locked. The same pointer is therefore checked before and after the click.
  auto* button = window().window()->findChild<QPushButton*>(QStringLiteral("panelButton"));
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->text(), toQt(texts::kCancel));
  button->click();
  // Checked without turning the event loop: cancelling takes effect within the click and does not
  // wait for the derivation to stop.
  EXPECT_FALSE(window().unlocking(encrypted()));
  EXPECT_EQ(window().text()->text(), toQt(user_texts::kBackupIsEncrypted));
  EXPECT_FALSE(window().unlockSpinner()->isVisible());
  EXPECT_EQ(button->text(), toQt(texts::kUnlock));
  // Whatever the stopped derivation answers, nothing opens and the panel stays.
  QCoreApplication::processEvents();
  EXPECT_TRUE(openAlerts(window().window()).empty());
  EXPECT_EQ(openPasswordDialog(window().window()), nullptr);
  EXPECT_TRUE(panelShown());
}

}  // namespace
}  // namespace fotolode::ui::testing
