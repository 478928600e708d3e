/*
 * Works out where a sectioned grid's rows lie from the sections' tops and one cell size, storing
 * no rect per item. layOut() comes first and must run again when the sections change: it keeps a
 * pointer to the caller's GridSections, which has to outlive the queries, beside tops derived from
 * it. Queries by height find the section by binary search in sectionAt(), then divide by the cell
 * height to get a line.
 */
#include "ui/thumbnails/SectionedGridLayout.h"

#include <algorithm>

namespace fotolode::ui {

void SectionedGridLayout::layOut(const GridSections& sections, int width, QSize cell, int headerEdge) {
  sections_ = &sections;
  // At least one pixel each way, as both sides serve as divisors.
  cell_ = QSize(std::max(1, cell.width()), std::max(1, cell.height()));
  width_ = std::max(width, cell_.width());
  columns_ = std::max(1, width_ / cell_.width());
  // A width of 1000 with cells 300 wide gives 3 columns of 333, each cell starting 16 pixels into
  // its column.
  columnWidth_ = std::max(cell_.width(), width_ / columns_);
  headerHeight_ = std::max(0, headerEdge);
  // Set before the loop below, whose headerHeight() reads it; linesOf() likewise needs `sections_`
  // and `columns_` in place.
  headers_ = sections.hasHeaders();
  tops_.clear();
  tops_.reserve(sections.sectionCount());
  int top = 0;
  for (std::size_t section = 0; section < sections.sectionCount(); ++section) {
    tops_.push_back(top);
    top += headerHeight() + linesOf(section) * cell_.height();
  }
  height_ = top;
}

int SectionedGridLayout::linesOf(std::size_t section) const {
  const auto count = static_cast<int>(sections_->section(section).count);
  // Rounds up, so a part-filled last line counts: 7 items in 3 columns take 3 lines.
  return (count + columns_ - 1) / columns_;
}

QRect SectionedGridLayout::rectOfRow(int row) const {
  if (!sections_ || row < 0 || row >= sections_->rowCount()) return {};
  const std::size_t section = sections_->sectionOfRow(row);
  if (sections_->isHeader(row)) return {0, tops_[section], width_, headerHeight_};
  const int offset = row - sections_->firstItemRowOf(section);
  const int line = offset / columns_;
  const int column = offset % columns_;
  // Each cell centred in its share of the line.
  const int x = column * columnWidth_ + (columnWidth_ - cell_.width()) / 2;
  return {x, itemsTop(section) + line * cell_.height(), cell_.width(), cell_.height()};
}

std::size_t SectionedGridLayout::sectionAt(int y) const {
  if (tops_.empty()) return 0;
  // Finds the first top below `y`, so the section before it holds `y`; a height equal to a top
  // belongs to the section starting there.
  auto after = std::upper_bound(tops_.begin(), tops_.end(), y);
  if (after == tops_.begin()) return 0;
  return static_cast<std::size_t>(after - tops_.begin() - 1);
}

std::optional<int> SectionedGridLayout::rowAt(QPoint point) const {
  if (!sections_ || tops_.empty() || point.y() < 0 || point.y() >= height_ || point.x() < 0 || point.x() >= width_) {
    return std::nullopt;
  }
  const std::size_t section = sectionAt(point.y());
  if (point.y() < itemsTop(section)) return sections_->firstRowOf(section);
  const int line = (point.y() - itemsTop(section)) / cell_.height();
  // The division can leave a few pixels over at the right: with 3 columns of 333 in 1000, x = 999
  // gives column 3, held to 2.
  const int column = std::min(columns_ - 1, point.x() / columnWidth_);
  const int offset = line * columns_ + column;
  if (offset >= static_cast<int>(sections_->section(section).count)) return std::nullopt;
  const int row = sections_->firstItemRowOf(section) + offset;
  // The column's spare width beside the centred cell is empty space, not part of the row.
  if (!rectOfRow(row).contains(point)) return std::nullopt;
  return row;
}

std::optional<std::pair<int, int>> SectionedGridLayout::rowsBetween(int top, int bottom) const {
  if (!sections_ || tops_.empty() || bottom < 0 || top >= height_ || bottom < top) return std::nullopt;
  top = std::max(top, 0);
  // `bottom` is inclusive, so the last height with content is height_ - 1.
  bottom = std::min(bottom, height_ - 1);
  auto firstRowFrom = [this](int y) {
    const std::size_t section = sectionAt(y);
    if (y < itemsTop(section)) return sections_->firstRowOf(section);
    const int line = (y - itemsTop(section)) / cell_.height();
    return sections_->firstItemRowOf(section) + line * columns_;
  };
  auto lastRowTo = [this](int y) {
    const std::size_t section = sectionAt(y);
    if (y < itemsTop(section)) return sections_->firstRowOf(section);
    const int line = (y - itemsTop(section)) / cell_.height();
    const int last = std::min(static_cast<int>(sections_->section(section).count) - 1, (line + 1) * columns_ - 1);
    return sections_->firstItemRowOf(section) + last;
  };
  const int first = firstRowFrom(top);
  const int last = lastRowTo(bottom);
  if (first > last) return std::nullopt;
  return std::pair{first, last};
}

std::optional<int> SectionedGridLayout::rowOnLine(int row, int lines) const {
  if (!sections_ || row < 0 || row >= sections_->rowCount() || sections_->isHeader(row)) return std::nullopt;
  std::size_t section = sections_->sectionOfRow(row);
  const int offset = row - sections_->firstItemRowOf(section);
  const int column = offset % columns_;
  // `line` may now lie outside the section, negative when going up; the loops below bring it back
  // into range.
  int line = offset / columns_ + lines;
  // Walk across section boundaries, keeping the column where the line is long enough.
  while (line < 0) {
    if (section == 0) return std::nullopt;
    --section;
    line += linesOf(section);
  }
  while (line >= linesOf(section)) {
    line -= linesOf(section);
    if (++section >= sections_->sectionCount()) return std::nullopt;
  }
  const int count = static_cast<int>(sections_->section(section).count);
  const int target = std::min(count - 1, line * columns_ + column);
  return sections_->firstItemRowOf(section) + target;
}

}  // namespace fotolode::ui
