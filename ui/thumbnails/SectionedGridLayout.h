#pragma once

#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

#include <QPoint>
#include <QRect>
#include <QSize>

#include "ui/thumbnails/GridSections.h"

namespace fotolode::ui {

// Where each row of a sectioned grid lies, in the coordinates of the whole content: every
// section's header across the full width, then its items in uniform cells, line by line, each
// section starting on a line of its own. Only the sections' tops are kept, so laying out costs
// O(months) and every answer O(log months), whatever the number of items.
class SectionedGridLayout {
 public:
  // Lays the rows out for a content `width` wide; a row's spare width is shared out among its
  // cells, so the grid fills the width instead of leaving a strip on the right.
  void layOut(const GridSections& sections, int width, QSize cell, int headerEdge);

  int contentHeight() const { return height_; }
  int columns() const { return columns_; }
  int columnWidth() const { return columnWidth_; }
  QSize cellSize() const { return cell_; }
  int headerHeight() const { return headers_ ? headerHeight_ : 0; }

  QRect rectOfRow(int row) const;
  // The row whose rect holds the point; none on empty space.
  std::optional<int> rowAt(QPoint point) const;
  // The first and last rows that reach into the band of content from `top` to `bottom`; none
  // when no row does.
  std::optional<std::pair<int, int>> rowsBetween(int top, int bottom) const;
  // The section whose band of content holds that height (the last one below the content).
  std::size_t sectionAt(int y) const;
  int sectionTop(std::size_t section) const { return tops_[section]; }
  std::size_t sectionCount() const { return tops_.size(); }
  // The row straight above or below an item row, a line up or down, across sections; none past
  // either end.
  std::optional<int> rowOnLine(int row, int lines) const;

 private:
  int linesOf(std::size_t section) const;
  int itemsTop(std::size_t section) const { return tops_[section] + headerHeight(); }

  const GridSections* sections_ = nullptr;
  std::vector<int> tops_;
  int width_ = 0;
  int height_ = 0;
  int columns_ = 1;
  int columnWidth_ = 1;
  QSize cell_{1, 1};
  int headerHeight_ = 0;
  bool headers_ = false;
};

}  // namespace fotolode::ui
