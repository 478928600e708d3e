#include "ui/thumbnails/ThumbnailDecoder.h"

#include <algorithm>
#include <memory>

#include <libheif/heif.h>
#include <QBuffer>
#include <QImageReader>
#include <QSemaphore>

#include "platform/HeifHandles.h"

namespace fotolode::ui {

namespace {

QSize fitInto(QSize size, int edge) {
  QSize fitted = size.scaled(edge, edge, Qt::KeepAspectRatio);
  return fitted.expandedTo(QSize(1, 1));
}

QImage scaledToFit(const QImage& image, int edge) {
  if (image.width() <= edge && image.height() <= edge) return image;
  return image.scaled(fitInto(image.size(), edge), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// A HEIC without a large enough thumbnail is decoded whole, four bytes a pixel: 48 MB for 12
// megapixels. So that the workers together cannot hold several gigabytes, only a few such decodes
// run at once (libheif spreads each over threads of its own), and a picture larger than any
// camera's is refused outright: a backup is outside input and its header may say anything.
constexpr qint64 kLargestPixels = qint64{64} * 1000 * 1000;
QSemaphore& fullDecodes() {
  static QSemaphore permits(4);
  return permits;
}

int longerSide(const heif_image_handle* handle) {
  return std::max(heif_image_handle_get_width(handle), heif_image_handle_get_height(handle));
}

// The smallest embedded thumbnail that still fills the edge, so that no picture is enlarged.
heif::ImageHandle thumbnailAtLeast(heif_image_handle* primary, int edge) {
  int count = heif_image_handle_get_number_of_thumbnails(primary);
  if (count <= 0) return nullptr;
  std::vector<heif_item_id> ids(static_cast<std::size_t>(count));
  count = heif_image_handle_get_list_of_thumbnail_IDs(primary, ids.data(), count);
  heif::ImageHandle best;
  for (int i = 0; i < count; ++i) {
    heif_image_handle* candidate = nullptr;
    if (heif_image_handle_get_thumbnail(primary, ids[static_cast<std::size_t>(i)], &candidate).code != heif_error_Ok) {
      continue;
    }
    heif::ImageHandle owned(candidate);
    if (longerSide(candidate) < edge) continue;
    if (!best || longerSide(candidate) < longerSide(best.get())) best = std::move(owned);
  }
  return best;
}

}  // namespace

bool ThumbnailDecoder::looksLikeHeif(const QByteArray& bytes) {
  if (bytes.size() < 12) return false;
  heif_filetype_result kind =
      heif_check_filetype(reinterpret_cast<const uint8_t*>(bytes.constData()), static_cast<int>(bytes.size()));
  return kind == heif_filetype_yes_supported || kind == heif_filetype_yes_unsupported;
}

QImage ThumbnailDecoder::decode(const QByteArray& bytes, int edge) {
  if (bytes.isEmpty() || edge <= 0) return {};
  if (looksLikeHeif(bytes)) return decodeHeif(bytes, edge);
  return decodeWithImageReader(bytes, edge);
}

QImage ThumbnailDecoder::decodeWithImageReader(const QByteArray& bytes, int edge) {
  QByteArray data = bytes;  // shares, never copies: QBuffer wants a non-const array
  QBuffer buffer(&data);
  if (!buffer.open(QIODevice::ReadOnly)) return {};
  QImageReader reader(&buffer);
  reader.setAutoTransform(true);
  // The size before the orientation is applied; a fit into a square stays a fit once turned.
  QSize size = reader.size();
  if (size.isValid() && (size.width() > edge || size.height() > edge)) {
    // Set before read(), so the JPEG decoder skips the detail it would throw away.
    reader.setScaledSize(fitInto(size, edge));
  }
  QImage image = reader.read();
  if (image.isNull()) return {};
  return scaledToFit(image, edge);
}

QImage ThumbnailDecoder::decodeHeif(const QByteArray& bytes, int edge) {
  heif::Context context(heif_context_alloc());
  if (!context) return {};
  if (heif_context_read_from_memory_without_copy(context.get(), bytes.constData(),
                                                 static_cast<std::size_t>(bytes.size()), nullptr)
          .code != heif_error_Ok) {
    return {};
  }
  heif_image_handle* primaryHandle = nullptr;
  if (heif_context_get_primary_image_handle(context.get(), &primaryHandle).code != heif_error_Ok) return {};
  heif::ImageHandle primary(primaryHandle);
  heif::ImageHandle thumbnail = thumbnailAtLeast(primary.get(), edge);
  heif_image_handle* chosen = thumbnail ? thumbnail.get() : primary.get();

  const qint64 pixels = qint64{heif_image_handle_get_width(chosen)} * qint64{heif_image_handle_get_height(chosen)};
  if (pixels <= 0 || pixels > kLargestPixels) return {};

  // Held until the full-size pixels are gone, at the end of this function.
  QSemaphoreReleaser permit;
  if (!thumbnail) {
    fullDecodes().acquire();
    permit = QSemaphoreReleaser(fullDecodes());
  }
  heif_image* decodedImage = nullptr;
  if (heif_decode_image(chosen, &decodedImage, heif_colorspace_RGB, heif_chroma_interleaved_RGBA, nullptr).code !=
      heif_error_Ok) {
    return {};
  }
  heif::Image decoded(decodedImage);
  int stride = 0;
  const uint8_t* plane = heif_image_get_plane_readonly(decoded.get(), heif_channel_interleaved, &stride);
  int width = heif_image_get_width(decoded.get(), heif_channel_interleaved);
  int height = heif_image_get_height(decoded.get(), heif_channel_interleaved);
  if (!plane || width <= 0 || height <= 0) return {};
  // Wraps libheif's plane; scaling or the conversion below makes the copy that outlives it.
  QImage wrapped(plane, width, height, stride, QImage::Format_RGBA8888);
  QImage fitted = scaledToFit(wrapped, edge);
  return fitted.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

}  // namespace fotolode::ui
