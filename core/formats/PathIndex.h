#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "formats/MediaRecord.h"

namespace fotolode {

// The records of a list by their unique paths, in one flat table of eight bytes a slot: a list of
// a million records is looked up by path without a node per record. Of two records with one path,
// the later answers. The records are the list's and must stay as they are while it is used.
class PathIndex {
 public:
  PathIndex() = default;
  explicit PathIndex(const std::vector<MediaRecord>& records);

  // The position of the record with `uniquePath` in `records` (the ones indexed); none if no
  // record has it.
  std::optional<std::size_t> find(const std::vector<MediaRecord>& records, std::string_view uniquePath) const;

 private:
  struct Slot {
    std::uint32_t hash = 0;
    // The record's position plus one; 0 is an empty slot.
    std::uint32_t position = 0;
  };
  // Positions above this do not fit a slot; a list so long (billions of records) is beyond any
  // memory, but its last records are still found, by looking at them one by one.
  static constexpr std::size_t kIndexed = 0xFFFFFFFEu;

  std::vector<Slot> slots_;
};

}  // namespace fotolode
