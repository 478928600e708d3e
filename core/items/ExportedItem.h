#pragma once

#include <string>
#include <vector>

namespace fotolode {

// What an export did with one item.
struct ExportedItem {
  // Relative to the destination: the item's own file first, then those that left with it (a
  // Live Photo's video); for a skipped item, where the same bytes lay already.
  std::vector<std::string> files;
  // Nothing was written: the destination held every one of these files' bytes already.
  bool skipped = false;
};

}  // namespace fotolode
