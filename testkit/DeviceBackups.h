#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/TimePoint.h"

namespace fotolode::fixtures {

class EncryptedBackupWriter;

// One camera-roll photo of a device backup as a test states it.
struct DeviceShot {
  DeviceShot(std::string name_, std::string bytes_, std::optional<std::string> uuid_ = std::nullopt,
             bool favorite_ = false, std::vector<std::string> albums_ = {})
      : name(std::move(name_)),
        bytes(std::move(bytes_)),
        uuid(std::move(uuid_)),
        favorite(favorite_),
        albums(std::move(albums_)) {}

  std::string name;  // in DCIM/100APPLE
  std::string bytes;
  // The phone's library identity (ZUUID); a photo without one is not in the library.
  std::optional<std::string> uuid;
  bool favorite = false;
  std::vector<std::string> albums;
};

// One backup of a device: an iOS 14 Manifest.db backup with its photos' content files and, where
// any photo has an identity, a Photos.sqlite naming those photos.
struct DeviceBackupPlan {
  std::string deviceName = "iPhone";
  TimePoint date;
  std::vector<DeviceShot> shots;
  // Encrypts the whole backup with this writer's password.
  const EncryptedBackupWriter* encryption = nullptr;
};

void writeDeviceBackup(const std::filesystem::path& folder, const DeviceBackupPlan& plan);

}  // namespace fotolode::fixtures
