#pragma once

#include <filesystem>
#include <memory>
#include <vector>

#include "catalogue/DeviceModel.h"

namespace fotolode {

// The catalogue: the backups under a root folder, grouped by device name, the most recently
// backed-up device first. Built once, at construction, reading only each folder's info.plist.
class BackupController {
 public:
  // Never fails: an unusable root gives no devices.
  explicit BackupController(std::filesystem::path basePath);

  const std::filesystem::path& basePath() const { return basePath_; }
  const std::vector<std::unique_ptr<DeviceModel>>& devices() const { return devices_; }
  void setDevices(std::vector<std::unique_ptr<DeviceModel>> devices) { devices_ = std::move(devices); }

 private:
  void scan();

  std::filesystem::path basePath_;
  std::vector<std::unique_ptr<DeviceModel>> devices_;
};

}  // namespace fotolode
