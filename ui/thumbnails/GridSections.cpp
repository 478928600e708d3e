/*
 * Maps grid rows to item indexes and back. The constructor lays the runs out one after another and
 * keeps the row each starts at. Row lookups search those starts; item lookups read a table filled
 * from the same layout on first use.
 */
#include "ui/thumbnails/GridSections.h"

#include <algorithm>

namespace fotolode::ui {

GridSections::GridSections(std::vector<std::size_t> shown, std::vector<TimelineSection> runs, std::size_t itemCount)
    : shown_(std::move(shown)), runs_(std::move(runs)), itemCount_(itemCount) {
  // A lone run of undated items needs no header to say so.
  headers_ = !(runs_.empty() || (runs_.size() == 1 && !runs_.front().month));
  firstRows_.reserve(runs_.size());
  int row = 0;
  // With headers, runs of 3 and 2 items start at rows 0 and 4, and the grid has 7 rows.
  for (const TimelineSection& run : runs_) {
    firstRows_.push_back(row);
    if (headers_) ++row;
    const std::size_t end = std::min(run.first + run.count, shown_.size());
    row += static_cast<int>(end > run.first ? end - run.first : 0);
  }
  rowCount_ = row;
}

std::size_t GridSections::sectionOfRow(int row) const {
  if (firstRows_.empty()) return 0;
  // Finds the first run starting after the row; the one before it holds the row. With starts 0 and
  // 4, row 3 lies in section 0 and row 4 in section 1.
  auto after = std::upper_bound(firstRows_.begin(), firstRows_.end(), row);
  if (after == firstRows_.begin()) return 0;
  return static_cast<std::size_t>(after - firstRows_.begin() - 1);
}

bool GridSections::isHeader(int row) const {
  if (!headers_ || row < 0 || row >= rowCount_) return false;
  return firstRows_[sectionOfRow(row)] == row;
}

std::optional<std::size_t> GridSections::itemAt(int row) const {
  if (row < 0 || row >= rowCount_) return std::nullopt;
  const std::size_t section = sectionOfRow(row);
  const int offset = row - firstItemRowOf(section);
  // A header lies one row above its section's first item, so its offset is -1.
  if (offset < 0) return std::nullopt;
  const std::size_t position = runs_[section].first + static_cast<std::size_t>(offset);
  if (position >= shown_.size()) return std::nullopt;
  return shown_[position];
}

std::optional<int> GridSections::rowOfItem(std::size_t item) const {
  if (item >= itemCount_) return std::nullopt;
  // The check above leaves itemCount_ greater than zero, so an empty table can only mean it is not
  // filled yet.
  if (rowOfItem_.empty()) {
    rowOfItem_.assign(itemCount_, -1);
    for (std::size_t section = 0; section < runs_.size(); ++section) {
      const TimelineSection& run = runs_[section];
      int row = firstItemRowOf(section);
      for (std::size_t position = run.first; position < run.first + run.count && position < shown_.size(); ++position) {
        if (shown_[position] < rowOfItem_.size()) rowOfItem_[shown_[position]] = row;
        ++row;
      }
    }
  }
  if (rowOfItem_[item] < 0) return std::nullopt;
  return rowOfItem_[item];
}

}  // namespace fotolode::ui
