/*
 * Sorts the records once, then builds the path list and the index from the sorted order, so
 * position i means the same record in all three.
 */
#include "formats/BackupFileSystem.h"

#include <algorithm>

namespace fotolode {

BackupFileSystem::BackupFileSystem(std::vector<BackupFileModel> records) : records_(std::move(records)) {
  std::stable_sort(records_.begin(), records_.end(), [](const BackupFileModel& a, const BackupFileModel& b) {
    const auto& first = a.modificationDate();
    const auto& second = b.modificationDate();
    // Two undated records compare as equal, which the sort needs for a consistent order.
    if (!first || !second) return first.has_value() && !second.has_value();
    return *first > *second;
  });
  uniquePaths_.reserve(records_.size());
  indexByUniquePath_.reserve(records_.size());
  for (std::size_t i = 0; i < records_.size(); ++i) {
    uniquePaths_.push_back(records_[i].uniquePath());
    // A repeated path overwrites the earlier position: shared by records 2 and 5, it finds 5.
    indexByUniquePath_.insert_or_assign(records_[i].uniquePath(), i);
  }
}

const BackupFileModel* BackupFileSystem::find(const std::string& uniquePath) const {
  auto found = indexByUniquePath_.find(uniquePath);
  return found == indexByUniquePath_.end() ? nullptr : &records_[found->second];
}

}  // namespace fotolode
