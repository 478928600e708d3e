/*
 * Scans the direct subfolders of a root once, groups the backups found by device name and sorts
 * the devices by their newest backup.
 */
#include "catalogue/BackupController.h"

#include <algorithm>

#include <unistd.h>

#include "platform/FileAttributes.h"
#include "platform/FolderListing.h"

namespace fotolode {

BackupController::BackupController(std::filesystem::path basePath) : basePath_(std::move(basePath)) {
  scan();
}

void BackupController::scan() {
  // An unreadable or missing root ends the scan here and leaves the device list empty.
  if (::access(basePath_.c_str(), R_OK) != 0) return;

  std::vector<std::unique_ptr<DeviceModel>> found;
  if (auto names = FolderListing::names(basePath_)) {
    for (const std::string& name : *names) {
      std::filesystem::path entry = basePath_ / name;
      auto attributes = FileAttributes::ofPath(entry);
      if (!attributes || attributes->type != FileType::Directory) continue;
      auto backup = BackupModel::create(entry);
      // Folders that yield no backup model are passed over without a message.
      if (!backup) continue;
      auto device = std::find_if(found.begin(), found.end(),
                                 [&](const auto& candidate) { return candidate->name() == backup->deviceName(); });
      if (device == found.end()) {
        found.push_back(std::make_unique<DeviceModel>(backup->deviceName()));
        // push_back may move the vector's storage, so the iterator is taken afresh before it is
        // used below.
        device = std::prev(found.end());
      }
      (*device)->addBackup(std::move(backup));
    }
  }

  // Same dates: by name, so the order does not depend on how the folder was listed.
  std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
    // A device without any dated backup counts as the oldest and sorts last.
    auto dateA = a->mostRecentBackupDate().value_or(TimePoint::min());
    auto dateB = b->mostRecentBackupDate().value_or(TimePoint::min());
    if (dateA != dateB) return dateA > dateB;
    return a->name() < b->name();
  });
  setDevices(std::move(found));
}

}  // namespace fotolode
