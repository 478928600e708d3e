#include <gtest/gtest.h>

#include "EncryptedBackupWriter.h"
#include "TemporaryFolder.h"
#include "catalogue/BackupModel.h"
#include "platform/LogCapture.h"
#include "ui/BackupUnlockTask.h"

namespace fotolode::ui {
namespace {

using fixtures::EncryptedBackupWriter;
using fixtures::KeybagScheme;

constexpr const char* kPassword = "correct horse battery staple";

// Quitting destroys the tasks still deriving a key; the window must not wait for their rounds.
TEST(ABackupUnlockTask, DestroyedWhileItDerivesStopsTheDerivationAndLeavesTheBackupLocked) {
  LogCapture log;
  fixtures::TemporaryFolder root;
  // Rounds enough for the derivation to be under way when the task goes, as it would be for the
  // seconds a real backup takes.
  EncryptedBackupWriter writer(kPassword, KeybagScheme::Legacy, 1'000'000);
  const auto folder = root.path() / "backup";
  fixtures::writeEncryptedLegacyBackup(folder, writer, {{"Media/DCIM/100APPLE/IMG_0001.JPG", toBytes("jpeg")}});
  auto backup = BackupModel::create(folder);
  ASSERT_TRUE(backup);
  (void)backup->imagePaths();
  { BackupUnlockTask task(*backup, SecureBytes::fromText(kPassword)); }
  EXPECT_FALSE(backup->unlocked());
}

}  // namespace
}  // namespace fotolode::ui
