#pragma once

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <utility>
#include <vector>

namespace fotolode {

// Puts `items` in the order of their rowids (which are unique; rowids[i] belongs to items[i]),
// moved in place: a permutation followed cycle by cycle, so that no second list of items is ever
// held. Catalogue rows read along an index come out of the catalogue's own order, and SQLite's
// sort would first hold a copy of every row.
template <typename Item>
void putInRowidOrder(std::vector<Item>& items, const std::vector<std::int64_t>& rowids) {
  if (items.size() != rowids.size() || std::is_sorted(rowids.begin(), rowids.end())) return;
  std::vector<std::size_t> order(items.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return rowids[a] < rowids[b]; });
  // order[i] is the item that belongs at i.
  for (std::size_t start = 0; start < order.size(); ++start) {
    if (order[start] == start) continue;
    Item held = std::move(items[start]);
    std::size_t at = start;
    while (order[at] != start) {
      const std::size_t from = order[at];
      items[at] = std::move(items[from]);
      order[at] = at;
      at = from;
    }
    items[at] = std::move(held);
    order[at] = at;
  }
}

}  // namespace fotolode
