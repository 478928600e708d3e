#pragma once

#include <memory>
#include <string>
#include <vector>

#include "GatedDecoder.h"
#include "catalogue/BackupModel.h"
#include "platform/NotificationCenter.h"

namespace fotolode::ui::testing {

// A backup of `count` small JPEGs over a gated decoder; the photos named in `broken` have
// damaged bytes and those in `missing` none at all.
struct PhotoBackup {
  explicit PhotoBackup(int count, std::vector<int> broken = {}, std::vector<int> missing = {},
                       std::string folder = "/backups/thumbnails");

  const std::vector<std::unique_ptr<ImageItem>>& items() { return backup->imageItems(); }
  std::string fileName(int index) const;

  NotificationCenter center;
  GatedDecoder* decoder = nullptr;
  std::unique_ptr<BackupModel> backup;
};

}  // namespace fotolode::ui::testing
