#pragma once

#include <QByteArray>
#include <QImage>

namespace fotolode::ui {

// Turns a photo's bytes into a thumbnail that fits a square of `edge` pixels, upright as the
// photo's orientation says. JPEG decodes at a reduced scale, so a 12-megapixel photo costs a
// fraction of a full decode; HEIC uses the file's own thumbnail when it is large enough. A null
// image means the bytes are no picture we can read. Safe on any thread.
class ThumbnailDecoder {
 public:
  static QImage decode(const QByteArray& bytes, int edge);
  static bool looksLikeHeif(const QByteArray& bytes);

 private:
  static QImage decodeWithImageReader(const QByteArray& bytes, int edge);
  static QImage decodeHeif(const QByteArray& bytes, int edge);
};

}  // namespace fotolode::ui
