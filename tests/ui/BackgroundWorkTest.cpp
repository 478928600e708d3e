#include <gtest/gtest.h>

#include "EncryptedBackupWriter.h"
#include "TemporaryFolder.h"
#include "catalogue/BackupModel.h"
#include "platform/LogCapture.h"
#include "ui/BackgroundWork.h"

namespace fotolode::ui {
namespace {

using fixtures::EncryptedBackupWriter;
using fixtures::KeybagScheme;

constexpr const char* kPassword = "correct horse battery staple";

// Quitting destroys the window's background work while a key is still being derived; the window
// must not wait for the derivation's rounds.
TEST(AnUnlockInTheBackground, StopsItsDerivationWhenTheWorkGoesAndLeavesTheBackupLocked) {
  LogCapture log;
  fixtures::TemporaryFolder root;
  // Rounds enough for the derivation to be under way when the work goes, as it would be for the
  // seconds a real backup takes.
  EncryptedBackupWriter writer(kPassword, KeybagScheme::Legacy, 1'000'000);
  const auto folder = root.path() / "backup";
  fixtures::writeEncryptedLegacyBackup(folder, writer, {{"Media/DCIM/100APPLE/IMG_0001.JPG", toBytes("jpeg")}});
  auto backup = BackupModel::create(folder);
  ASSERT_TRUE(backup);
  (void)backup->imagePaths();
  std::optional<UnlockFailure::Kind> ended;
  {
    BackgroundWork work(1);
    QFuture<int> running = work.run<int>([&, stop = work.stopToken()] {
      auto result = backup->unlock(SecureBytes::fromText(kPassword), stop);
      if (!result) ended = result.error().kind;
      return 0;
    });
    (void)running;
  }
  EXPECT_FALSE(backup->unlocked());
  // Either it never began, or it began and was stopped; it never ran to its end.
  if (ended) {
    EXPECT_EQ(*ended, UnlockFailure::Kind::Cancelled);
  }
}

}  // namespace
}  // namespace fotolode::ui
