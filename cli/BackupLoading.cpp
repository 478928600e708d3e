#include "BackupLoading.h"

#include <ostream>
#include <system_error>

namespace fotolode::cli {

std::unique_ptr<BackupModel> openAndLoadBackup(const std::filesystem::path& folder) {
  auto backup = BackupModel::create(folder);
  if (!backup) return nullptr;
  loadBackup(*backup);
  return backup;
}

std::unique_ptr<BackupModel> openAndLoadBackup(const Command& command, const std::filesystem::path& folder,
                                               std::ostream& err) {
  std::error_code error;
  if (!std::filesystem::exists(folder, error) && !error) {
    err << "fotolode " << command.name << ": " << folder.string() << " does not exist\n";
    return nullptr;
  }
  return openAndLoadBackup(folder);
}

void loadBackup(BackupModel& backup) {
  (void)backup.loadAndWait();
  // Every listing and export of the tool shows or keeps when a photo was taken.
  backup.readCaptureTimes();
}

}  // namespace fotolode::cli
