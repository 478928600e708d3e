#include "formats/PathIndex.h"

#include <algorithm>
#include <functional>

namespace fotolode {
namespace {

struct Hashed {
  std::size_t home;
  std::uint32_t check;
};

Hashed hashOf(std::string_view path, std::size_t mask) {
  const std::size_t hash = std::hash<std::string_view>{}(path);
  // The slot from the low bits, the check from the high ones, so that two paths in one slot are
  // mostly told apart without reading either.
  return {hash & mask, static_cast<std::uint32_t>(static_cast<std::uint64_t>(hash) >> 32)};
}

}  // namespace

PathIndex::PathIndex(const std::vector<MediaRecord>& records) {
  const std::size_t indexed = std::min(records.size(), kIndexed);
  // At most half full, so that a look-up finds its slot or an empty one within a few steps.
  std::size_t size = 8;
  while (size < indexed * 2) size *= 2;
  slots_.resize(size);
  const std::size_t mask = size - 1;
  for (std::size_t position = 0; position < indexed; ++position) {
    const std::string_view path = records[position].uniquePath;
    const Hashed hashed = hashOf(path, mask);
    for (std::size_t at = hashed.home;; at = (at + 1) & mask) {
      Slot& slot = slots_[at];
      if (slot.position == 0) {
        slot = Slot{hashed.check, static_cast<std::uint32_t>(position + 1)};
        break;
      }
      if (slot.hash == hashed.check && records[slot.position - 1].uniquePath == path) {
        slot.position = static_cast<std::uint32_t>(position + 1);
        break;
      }
    }
  }
}

std::optional<std::size_t> PathIndex::find(const std::vector<MediaRecord>& records, std::string_view uniquePath) const {
  for (std::size_t position = records.size(); position > kIndexed; --position) {
    if (records[position - 1].uniquePath == uniquePath) return position - 1;
  }
  if (slots_.empty()) return std::nullopt;
  const std::size_t mask = slots_.size() - 1;
  const Hashed hashed = hashOf(uniquePath, mask);
  for (std::size_t at = hashed.home;; at = (at + 1) & mask) {
    const Slot& slot = slots_[at];
    if (slot.position == 0) return std::nullopt;
    if (slot.hash == hashed.check && records[slot.position - 1].uniquePath == uniquePath) return slot.position - 1;
  }
}

}  // namespace fotolode
