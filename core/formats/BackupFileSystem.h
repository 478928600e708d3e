#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "formats/BackupFileModel.h"

namespace fotolode {

// The photo records of an iOS 2 or iOS 3 backup, newest first, with their unique paths in the same
// order and an index from unique path to record. Built once by the loading thread, then only read.
class BackupFileSystem {
 public:
  BackupFileSystem() = default;
  // Orders the records by modification date, newest first; records of equal date keep their order
  // and records without a date go last.
  explicit BackupFileSystem(std::vector<BackupFileModel> records);

  const std::vector<BackupFileModel>& records() const { return records_; }
  const std::vector<std::string>& uniquePaths() const { return uniquePaths_; }

  // The last record in list order with this unique path, or none.
  const BackupFileModel* find(const std::string& uniquePath) const;

 private:
  std::vector<BackupFileModel> records_;
  std::vector<std::string> uniquePaths_;
  std::unordered_map<std::string, std::size_t> indexByUniquePath_;
};

}  // namespace fotolode
