#include "catalogue/DeviceModel.h"

#include <algorithm>

namespace fotolode {

void DeviceModel::addBackup(std::unique_ptr<BackupModel> backup) {
  backups_.push_back(std::move(backup));
  // Same dates: by folder path, so the order does not depend on how the folder was listed.
  std::stable_sort(backups_.begin(), backups_.end(), [](const auto& a, const auto& b) {
    auto dateA = a->date().value_or(TimePoint::min());
    auto dateB = b->date().value_or(TimePoint::min());
    if (dateA != dateB) return dateA > dateB;
    return a->path() < b->path();
  });
}

std::optional<TimePoint> DeviceModel::mostRecentBackupDate() const {
  if (backups_.empty()) return std::nullopt;
  return backups_.front()->date();
}

}  // namespace fotolode
