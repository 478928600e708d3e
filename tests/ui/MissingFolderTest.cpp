#include <filesystem>
#include <system_error>

#include <QLabel>
#include <QMainWindow>

#include "BackupFixture.h"
#include "WindowTestSupport.h"
#include "items/ImageItem.h"
#include "ui/WindowTexts.h"
#include "ui/thumbnails/ThumbnailProvider.h"

namespace fotolode::ui::testing {
namespace {

using fixtures::utcDate;
using texts::toQt;

// Backups on a drive that can be unplugged: their folders go away while the window runs, and
// come back.
class ABackupOnADrive : public AWindow {
 protected:
  void SetUp() override {
    folder = writeCameraRollBackup(root(), "drive-backup", "Drive iPhone", utcDate(2024, 3, 1), 4);
    other = writeCameraRollBackup(root(), "other-backup", "Other iPhone", utcDate(2024, 2, 1), 2);
    launch();
    for (int row = 0; row < window().sourceList()->numberOfRows(); ++row) {
      auto* item = static_cast<BackupModel*>(window().sourceList()->itemAtRow(row));
      if (!window().library().deviceAt(item) && item->path() == folder) backup = item;
      if (!window().library().deviceAt(item) && item->path() == other) otherBackup = item;
    }
    ASSERT_NE(backup, nullptr);
    ASSERT_NE(otherBackup, nullptr);
  }

  void unplug() { std::filesystem::rename(folder, unplugged); }
  void plugBackIn() { std::filesystem::rename(unplugged, folder); }
  bool panelShown() { return window().textView()->isVisible() && !window().browser()->isVisible(); }
  bool browserShown() { return window().browser()->isVisible() && !window().textView()->isVisible(); }
  ThumbnailState thumbnailOf(std::size_t index) {
    const auto& item = backup->imageItems().at(index);
    return window().browser()->thumbnailProvider().thumbnail(QString::fromStdString(item->imageUID())).state;
  }
  // The grid asks for its thumbnails afresh, as it does when its cells change size.
  void askForThumbnailsAgain() {
    window().browser()->thumbnailProvider().clear();
    window().browser()->setZoomValue(window().browser()->zoomValue() + 0.05f);
  }

  std::filesystem::path folder;
  std::filesystem::path other;
  std::filesystem::path unplugged = home.path() / "unplugged";
  BackupModel* backup = nullptr;
  BackupModel* otherBackup = nullptr;
};

TEST_F(ABackupOnADrive, SaysItsFolderHasGoneAndShowsItsPhotosAgainOnceTheFolderIsBack) {
  selectAndLoad(backup);
  ASSERT_TRUE(browserShown());
  ASSERT_TRUE(waitUntil([&] { return thumbnailOf(0) == ThumbnailState::Ready; }));
  EXPECT_FALSE(window().lookingForMissingFolders());

  unplug();
  // What a person saw before: tiles that cannot be read.
  askForThumbnailsAgain();
  ASSERT_TRUE(waitUntil([&] { return thumbnailOf(0) == ThumbnailState::Broken; }));
  window().refreshBackups();
  EXPECT_EQ(window().presenter().state(backup), BackupPresenter::State::Unavailable);
  EXPECT_EQ(window().text()->text(), toQt(texts::kFolderUnavailable));
  EXPECT_TRUE(panelShown());
  // Photos that can no longer be shown or read are not counted beneath the panel.
  EXPECT_EQ(window().centreText()->text(), toQt(texts::kNoPhotos));
  EXPECT_TRUE(openAlerts(window().window()).empty());
  EXPECT_TRUE(window().lookingForMissingFolders());

  // Nothing tells the window the drive is back: it finds out by looking again by itself.
  plugBackIn();
  ASSERT_TRUE(waitUntil([&] { return browserShown(); }));
  EXPECT_EQ(window().presenter().state(backup), BackupPresenter::State::Ready);
  EXPECT_EQ(window().browser()->backup(), backup);
  EXPECT_NE(window().centreText()->text(), toQt(texts::kNoPhotos));
  EXPECT_FALSE(window().lookingForMissingFolders());
  // The tiles that failed are asked for again.
  EXPECT_TRUE(waitUntil([&] {
    for (std::size_t i = 0; i < backup->imageItems().size(); ++i) {
      if (thumbnailOf(i) != ThumbnailState::Ready) return false;
    }
    return true;
  }));
  EXPECT_TRUE(openAlerts(window().window()).empty());
}

TEST_F(ABackupOnADrive, WhoseFolderHasGoneSaysSoWhenSelectedInsteadOfLoading) {
  unplug();
  selectBackup(backup);
  EXPECT_EQ(window().text()->text(), toQt(texts::kFolderUnavailable));
  EXPECT_TRUE(panelShown());
  EXPECT_FALSE(backup->contentReady());
  EXPECT_TRUE(window().lookingForMissingFolders());
  // Another backup shows as ever, and the gone one says so again when selected again.
  selectAndLoad(otherBackup);
  EXPECT_TRUE(browserShown());
  selectBackup(backup);
  EXPECT_EQ(window().text()->text(), toQt(texts::kFolderUnavailable));
  EXPECT_TRUE(panelShown());

  plugBackIn();
  window().refreshBackups();
  finishLoading(*backup);
  EXPECT_TRUE(browserShown());
  EXPECT_EQ(window().browser()->backup(), backup);
  EXPECT_EQ(window().presenter().state(backup), BackupPresenter::State::Ready);
  EXPECT_EQ(backup->imageItems().size(), 4u);
}

// One file gone is a damaged backup, not a folder gone: the window does not say the folder is.
TEST_F(ABackupOnADrive, KeepsShowingItsPhotosWhenOneFileOfItGoes) {
  selectAndLoad(backup);
  std::filesystem::remove(folder / "Info.plist");
  window().refreshBackups();
  EXPECT_EQ(window().presenter().state(backup), BackupPresenter::State::Ready);
  EXPECT_TRUE(browserShown());
  EXPECT_FALSE(window().lookingForMissingFolders());
}

// A folder the window stopped looking in is no longer looked for.
TEST_F(ABackupOnADrive, StopsLookingOnceNoBackupIsMissing) {
  unplug();
  window().refreshBackups();
  EXPECT_TRUE(window().lookingForMissingFolders());
  plugBackIn();
  window().refreshBackups();
  EXPECT_FALSE(window().lookingForMissingFolders());
  EXPECT_EQ(window().presenter().state(backup), std::nullopt);
}

}  // namespace
}  // namespace fotolode::ui::testing
