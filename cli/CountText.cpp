/*
 * Builds the count texts from decimal digits and fixed English words, independent of the locale.
 */
#include "CountText.h"

namespace fotolode::cli {

std::string groupedCount(std::uint64_t count) {
  const std::string digits = std::to_string(count);
  std::string grouped;
  grouped.reserve(digits.size() + digits.size() / 3);
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A comma goes where the digits still to come are a multiple of three: "30000" gets one at i =
    // 2, with three left. The test for i = 0 prevents ",300".
    if (i != 0 && (digits.size() - i) % 3 == 0) grouped.push_back(',');
    grouped.push_back(digits[i]);
  }
  return grouped;
}

std::string photoAndVideoCount(std::uint64_t photos, std::uint64_t videos) {
  const std::string photoText = groupedCount(photos) + (photos == 1 ? " photo" : " photos");
  if (videos == 0) return photoText;
  const std::string videoText = groupedCount(videos) + (videos == 1 ? " video" : " videos");
  if (photos == 0) return videoText;
  return photoText + ", " + videoText;
}

}  // namespace fotolode::cli
