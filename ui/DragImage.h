#pragma once

#include <cstddef>

#include <QImage>
#include <QPixmap>

namespace fotolode::ui {

// The picture under the pointer while photos are dragged: the first photo's thumbnail (or a
// file icon while it has none) in a square, and, for more than one photo, their number in a
// badge at its corner, as file managers show a drag of many files.
class DragImage {
 public:
  static constexpr int kEdge = 64;

  // `fallback` stands in for the thumbnail while it is null.
  static QPixmap compose(const QImage& thumbnail, const QPixmap& fallback, std::size_t count,
                         qreal devicePixelRatio = 1.0);
  // The badge's text: the count as the locale groups digits; empty for a single photo.
  static QString badgeText(std::size_t count);
};

}  // namespace fotolode::ui
