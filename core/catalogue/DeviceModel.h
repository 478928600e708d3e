#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/BackupModel.h"

namespace fotolode {

// The backups that share one device name, newest first.
class DeviceModel {
 public:
  DeviceModel() = default;
  explicit DeviceModel(std::optional<std::string> name) : name_(std::move(name)) {}

  const std::optional<std::string>& name() const { return name_; }
  void setName(std::optional<std::string> name) { name_ = std::move(name); }

  const std::vector<std::unique_ptr<BackupModel>>& backups() const { return backups_; }
  // Appends, then keeps the list in date order, newest first.
  void addBackup(std::unique_ptr<BackupModel> backup);
  // The date of the newest backup.
  std::optional<TimePoint> mostRecentBackupDate() const;

 private:
  std::optional<std::string> name_;
  std::vector<std::unique_ptr<BackupModel>> backups_;
};

}  // namespace fotolode
