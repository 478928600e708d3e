#include "BackupLoading.h"

namespace fotolode::cli {

std::unique_ptr<BackupModel> openAndLoadBackup(const std::filesystem::path& folder) {
  auto backup = BackupModel::create(folder);
  if (!backup) return nullptr;
  loadBackup(*backup);
  return backup;
}

void loadBackup(BackupModel& backup) {
  (void)backup.loadAndWait();
}

}  // namespace fotolode::cli
