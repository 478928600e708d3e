#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "items/ItemTimeline.h"

namespace fotolode::ui {

// The rows of the grid: the items shown, in timeline order, each month's run led by a header row.
// A header row is an item of no photo; every other row is one item, known by its index into the
// backup's imageItems(). Where every item shown is undated there is one run and no header, so a
// backup without dates shows its items as plain rows. Lookups cost O(log months) from a row and
// O(1) from an item, so a grid of any size answers as fast; the map from items to rows is made
// when first asked, so that showing a backup costs no work per item here.
class GridSections {
 public:
  GridSections() = default;
  // `shown` holds item indexes below `itemCount`, cut into `runs` (ItemTimeline::sections).
  GridSections(std::vector<std::size_t> shown, std::vector<TimelineSection> runs, std::size_t itemCount);

  int rowCount() const { return rowCount_; }
  bool hasHeaders() const { return headers_; }
  std::size_t sectionCount() const { return runs_.size(); }
  const TimelineSection& section(std::size_t section) const { return runs_[section]; }
  // The section's first row: its header where it has one.
  int firstRowOf(std::size_t section) const { return firstRows_[section]; }
  // The section's first item row.
  int firstItemRowOf(std::size_t section) const { return firstRows_[section] + (headers_ ? 1 : 0); }
  // The section a row lies in; rows beyond the grid give the last.
  std::size_t sectionOfRow(int row) const;
  bool isHeader(int row) const;
  // The item of a row; none for a header or a row outside the grid.
  std::optional<std::size_t> itemAt(int row) const;
  // The row of an item; none for an item the grid does not show.
  std::optional<int> rowOfItem(std::size_t item) const;

  // The item indexes shown, in grid order.
  const std::vector<std::size_t>& shown() const { return shown_; }

 private:
  std::vector<std::size_t> shown_;
  std::vector<TimelineSection> runs_;
  std::vector<int> firstRows_;
  std::size_t itemCount_ = 0;
  // By item index: its row, or -1; empty until asked for.
  mutable std::vector<int> rowOfItem_;
  bool headers_ = false;
  int rowCount_ = 0;
};

}  // namespace fotolode::ui
