#pragma once

#include <optional>

#include <QByteArray>
#include <QColor>
#include <QImage>

namespace fotolode::ui::testing {

// An image of two colours, `left` on the left half and `right` on the right.
QImage twoColourImage(int width, int height, QColor left, QColor right);
// Encoded by Qt, in "JPG" or "PNG".
QByteArray encoded(const QImage& image, const char* format);
// A JPEG of progressive scans, which a decoder holds whole in memory whatever the scale it decodes at.
QByteArray progressiveJpeg(const QImage& image);
// The JPEG with its frame header altered to claim `width` by `height` pixels; the scans stay.
QByteArray withFrameSize(QByteArray jpeg, int width, int height);
// A JPEG whose EXIF block says how to turn it upright (1 upright, 6 turn a quarter clockwise).
QByteArray jpegWithOrientation(const QImage& image, int orientation);
// A HEIC of `primary`, carrying `thumbnail` scaled into a square of `thumbnailEdge` as its embedded
// thumbnail; none where no HEVC encoder is installed.
std::optional<QByteArray> heicWithThumbnail(const QImage& primary, const QImage& thumbnail, int thumbnailEdge);
// The colour at the centre of an image's region, for checking which picture was decoded.
QColor colourAt(const QImage& image, double x, double y);

}  // namespace fotolode::ui::testing
