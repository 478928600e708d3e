#pragma once

#include <cstdint>
#include <optional>

#include <QByteArray>
#include <QIODevice>
#include <QImage>

#include "formats/MediaContent.h"
#include "ui/thumbnails/DecodeBudgets.h"

namespace fotolode::ui {

// Turns a photo's bytes into a thumbnail that fits a square of `edge` pixels, upright as the
// photo's orientation says. JPEG decodes at a reduced scale, so a 12-megapixel photo costs a
// fraction of a full decode; HEIC uses the file's own thumbnail when it is large enough. A null
// image means the bytes are no picture we can read. Safe on any thread.
//
// A photo is outside input and its header may say anything: a picture larger than any camera's
// is refused from its header, before any decoding, and each decode takes its share of the
// budgets first (see DecodeBudgets).
class ThumbnailDecoder {
 public:
  // The most pixels decoded, in any format.
  static constexpr qint64 kLargestPixels = qint64{64} * 1000 * 1000;
  // The largest photo read whole into memory: a HEIC (libheif reads from memory), or a photo
  // without a file of its own.
  static constexpr qint64 kLargestEncodedBytes = qint64{64} * 1024 * 1024;

  static QImage decode(const QByteArray& bytes, int edge);
  // Bytes in memory that the caller has counted already: only the decode takes its share.
  static QImage decode(const QByteArray& bytes, int edge, ByteBudget& decodeBytes);
  // From a device open for reading, read only as far as the decoder needs.
  static QImage decode(QIODevice& device, int edge, DecodeBudgets& budgets);
  static bool looksLikeHeif(const QByteArray& bytes);
  // A video's tile: its first picture, scaled and turned upright (VideoFrameDecoder), decoding
  // within the decode budget. `streamSize` is the plain size of content that comes as a stream.
  static QImage decodeVideo(MediaContent content, std::optional<std::uint64_t> streamSize, int edge,
                            ByteBudget& decodeBytes);

 private:
  static QImage decodeWithImageReader(QIODevice& device, int edge, ByteBudget& decodeBytes);
  static QImage decodeHeif(const QByteArray& bytes, int edge, ByteBudget& decodeBytes);
};

}  // namespace fotolode::ui
