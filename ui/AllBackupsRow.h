#pragma once

#include "catalogue/BackupLibrary.h"

namespace fotolode::ui {

// The source list's first row under a device with two or more backups: every photo of them as
// one library. The item the list passes around for that row; one per device, kept by the model.
class AllBackupsRow {
 public:
  explicit AllBackupsRow(const BackupLibrary::Device& device) : device_(&device) {}

  const BackupLibrary::Device& device() const { return *device_; }

 private:
  const BackupLibrary::Device* device_;
};

}  // namespace fotolode::ui
