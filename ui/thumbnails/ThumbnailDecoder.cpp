#include "ui/thumbnails/ThumbnailDecoder.h"

#include <algorithm>
#include <memory>
#include <optional>

#include <libheif/heif.h>
#include <QBuffer>
#include <QImageReader>
#include <QSemaphore>
#include <QTransform>

#include "items/VideoFrameDecoder.h"
#include "platform/HeifHandles.h"
#include "ui/thumbnails/JpegScaledDecoder.h"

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
// megapixels. Only a few such decodes run at once, as libheif spreads each over threads of its own.
QSemaphore& fullDecodes() {
  static QSemaphore permits(4);
  return permits;
}

// Enough of a file's start for libheif to tell its kind, and for a JPEG's frame header to show
// after the metadata before it.
constexpr qint64 kKindBytes = 1024;
constexpr qint64 kHeaderBytes = 256 * 1024;
// The decoded picture (four bytes a pixel) and libheif's planes (one and a half) before it.
constexpr qint64 kHeifBytesPerPixel = 6;
// A video decoder holds its reference pictures (one and a half bytes a pixel, a handful of them)
// and the picture being scaled; a movie that does not say its size is taken as 4K.
constexpr qint64 kVideoBytesPerPixel = 12;
constexpr qint64 kUnstatedVideoPixels = qint64{3840} * 2160;

// What a JPEG's frame header says of how it decodes: the number of colour components and whether
// its scans are progressive; none when `head` shows no frame header.
struct JpegFrame {
  int components = 0;
  bool progressive = false;
};

std::optional<JpegFrame> jpegFrameOf(const QByteArray& head) {
  const auto byteAt = [&](qsizetype at) { return static_cast<unsigned char>(head[at]); };
  if (head.size() < 4 || byteAt(0) != 0xFF || byteAt(1) != 0xD8) return std::nullopt;
  qsizetype at = 2;
  while (at + 4 <= head.size()) {
    if (byteAt(at) != 0xFF) return std::nullopt;
    const unsigned marker = byteAt(at + 1);
    if (marker == 0xFF) {
      ++at;  // fill byte
      continue;
    }
    const qsizetype length = (qsizetype{byteAt(at + 2)} << 8) | byteAt(at + 3);
    // The start-of-frame markers, all but DHT (C4), JPG (C8) and DAC (CC).
    const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (frame) {
      if (at + 10 > head.size()) return std::nullopt;
      JpegFrame found;
      found.components = byteAt(at + 9);
      found.progressive = marker == 0xC2 || marker == 0xC6 || marker == 0xCA || marker == 0xCE;
      return found;
    }
    if (marker == 0xDA || length < 2) return std::nullopt;
    at += 2 + length;
  }
  return std::nullopt;
}

// The memory a decode of a picture of `size` needs at most, read at `scaled` where valid. A
// progressive JPEG keeps every coefficient of the whole picture, two bytes each, whatever the
// scale; a baseline JPEG decodes at the scale asked; other formats decode whole and then scale.
qint64 decodeCost(const QByteArray& head, QSize size, QSize scaled) {
  const qint64 scaledBytes = scaled.isValid() ? qint64{scaled.width()} * scaled.height() * 4 : 0;
  if (!size.isValid()) return ThumbnailDecoder::kLargestPixels * 4;
  const qint64 pixels = qint64{size.width()} * size.height();
  if (std::optional<JpegFrame> frame = jpegFrameOf(head)) {
    if (frame->progressive) return pixels * std::max(frame->components, 1) * 2 + scaledBytes;
    if (scaled.isValid()) return scaledBytes * 2;
  }
  return pixels * 4 + scaledBytes;
}

// The picture turned as the photo's orientation says, as QImageReader's own transform does.
QImage turned(QImage image, QImageIOHandler::Transformations turn) {
  if (turn == QImageIOHandler::TransformationNone) return image;
  if (turn == QImageIOHandler::TransformationRotate270) return image.transformed(QTransform().rotate(270));
  image = image.mirrored(turn & QImageIOHandler::TransformationMirror, turn & QImageIOHandler::TransformationFlip);
  if (turn & QImageIOHandler::TransformationRotate90) image = image.transformed(QTransform().rotate(90));
  return image;
}

int longerSide(const heif_image_handle* handle) {
  const auto* libheif = heif::HeifLibrary::functions();
  return std::max(libheif->heif_image_handle_get_width(handle), libheif->heif_image_handle_get_height(handle));
}

// The smallest embedded thumbnail that still fills the edge, so that no picture is enlarged.
heif::ImageHandle thumbnailAtLeast(heif_image_handle* primary, int edge) {
  const auto* libheif = heif::HeifLibrary::functions();
  int count = libheif->heif_image_handle_get_number_of_thumbnails(primary);
  if (count <= 0) return nullptr;
  std::vector<heif_item_id> ids(static_cast<std::size_t>(count));
  count = libheif->heif_image_handle_get_list_of_thumbnail_IDs(primary, ids.data(), count);
  heif::ImageHandle best;
  for (int i = 0; i < count; ++i) {
    heif_image_handle* candidate = nullptr;
    if (libheif->heif_image_handle_get_thumbnail(primary, ids[static_cast<std::size_t>(i)], &candidate).code !=
        heif_error_Ok) {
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
  const auto* kindBytes = reinterpret_cast<const unsigned char*>(bytes.constData());
  if (!heif::HeifLibrary::beginsWithFileType(kindBytes, static_cast<std::size_t>(bytes.size()))) return false;
  const auto* libheif = heif::HeifLibrary::functions();
  if (!libheif) return false;
  heif_filetype_result kind = libheif->heif_check_filetype(kindBytes, static_cast<int>(bytes.size()));
  return kind == heif_filetype_yes_supported || kind == heif_filetype_yes_unsupported;
}

QImage ThumbnailDecoder::decode(const QByteArray& bytes, int edge) {
  return decode(bytes, edge, DecodeBudgets::shared().decodeBytes);
}

QImage ThumbnailDecoder::decode(const QByteArray& bytes, int edge, ByteBudget& decodeBytes) {
  if (bytes.isEmpty() || edge <= 0) return {};
  if (looksLikeHeif(bytes)) return decodeHeif(bytes, edge, decodeBytes);
  QByteArray data = bytes;  // shares, never copies: QBuffer wants a non-const array
  QBuffer buffer(&data);
  if (!buffer.open(QIODevice::ReadOnly)) return {};
  return decodeWithImageReader(buffer, edge, decodeBytes);
}

QImage ThumbnailDecoder::decode(QIODevice& device, int edge, DecodeBudgets& budgets) {
  if (edge <= 0 || !device.isReadable()) return {};
  if (!looksLikeHeif(device.peek(kKindBytes))) return decodeWithImageReader(device, edge, budgets.decodeBytes);
  const qint64 size = device.size();
  if (size <= 0 || size > kLargestEncodedBytes) return {};
  ByteBudget::Lease held = budgets.encodedBytes.acquire(size);
  QByteArray bytes = device.read(size);
  if (bytes.size() != size) return {};
  return decodeHeif(bytes, edge, budgets.decodeBytes);
}

QImage ThumbnailDecoder::decodeVideo(MediaContent content, std::optional<std::uint64_t> streamSize, int edge,
                                     ByteBudget& decodeBytes) {
  if (edge <= 0) return {};
  auto admit = [&decodeBytes](std::uint32_t width, std::uint32_t height) -> std::shared_ptr<void> {
    const qint64 pixels = width > 0 && height > 0 ? qint64{width} * qint64{height} : kUnstatedVideoPixels;
    return std::make_shared<ByteBudget::Lease>(decodeBytes.acquire(pixels * kVideoBytesPerPixel));
  };
  auto frame = VideoFrameDecoder::firstFrame(std::move(content), streamSize, edge, admit);
  if (!frame) return {};
  const QImage wrapped(reinterpret_cast<const uchar*>(frame->rgb.data()), static_cast<int>(frame->width),
                       static_cast<int>(frame->height), static_cast<qsizetype>(frame->width) * 3,
                       QImage::Format_RGB888);
  // The conversion makes the copy that outlives the frame, in the format cells paint fastest.
  return wrapped.convertToFormat(QImage::Format_RGB32);
}

QImage ThumbnailDecoder::decodeWithImageReader(QIODevice& device, int edge, ByteBudget& decodeBytes) {
  const QByteArray head = device.peek(kHeaderBytes);
  const qint64 start = device.pos();
  QImageReader reader(&device);
  reader.setAutoTransform(true);
  // Qt's own ceiling for what any decoder may allocate for the picture, in megabytes.
  reader.setAllocationLimit(static_cast<int>(kLargestPixels * 4 / (1024 * 1024)));
  // The size before the orientation is applied; a fit into a square stays a fit once turned. A
  // picture that does not say its size is left to the allocation limit.
  QSize size = reader.size();
  if (!size.isValid() && !reader.canRead()) return {};
  QSize scaled;
  if (size.isValid()) {
    if (qint64{size.width()} * size.height() > kLargestPixels) return {};
    // Set before read(), so the JPEG decoder skips the detail it would throw away.
    if (size.width() > edge || size.height() > edge) scaled = fitInto(size, edge);
  }
  if (scaled.isValid()) reader.setScaledSize(scaled);
  ByteBudget::Lease held = decodeBytes.acquire(decodeCost(head, size, scaled));
  // A JPEG larger than the cell goes to libjpeg-turbo directly, read through a buffer large enough
  // for its fast path; only the orientation is asked of Qt's reader, from the header it has read.
  const std::optional<JpegFrame> frame = jpegFrameOf(head);
  if (scaled.isValid() && frame && (frame->components == 1 || frame->components == 3) && !device.isSequential()) {
    const QImageIOHandler::Transformations turn = reader.transformation();
    if (!device.seek(start)) return {};
    QImage image = JpegScaledDecoder::decode(device, scaled);
    if (image.isNull()) return {};
    if (image.size() != scaled) image = image.scaled(scaled, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return turned(std::move(image), turn);
  }
  QImage image = reader.read();
  if (image.isNull()) return {};
  return scaledToFit(image, edge);
}

QImage ThumbnailDecoder::decodeHeif(const QByteArray& bytes, int edge, ByteBudget& decodeBytes) {
  const auto* libheif = heif::HeifLibrary::functions();
  if (!libheif) return {};
  heif::Context context(libheif->heif_context_alloc());
  if (!context) return {};
  if (libheif
          ->heif_context_read_from_memory_without_copy(context.get(), bytes.constData(),
                                                       static_cast<std::size_t>(bytes.size()), nullptr)
          .code != heif_error_Ok) {
    return {};
  }
  heif_image_handle* primaryHandle = nullptr;
  if (libheif->heif_context_get_primary_image_handle(context.get(), &primaryHandle).code != heif_error_Ok) return {};
  heif::ImageHandle primary(primaryHandle);
  heif::ImageHandle thumbnail = thumbnailAtLeast(primary.get(), edge);
  heif_image_handle* chosen = thumbnail ? thumbnail.get() : primary.get();

  const qint64 pixels =
      qint64{libheif->heif_image_handle_get_width(chosen)} * qint64{libheif->heif_image_handle_get_height(chosen)};
  if (pixels <= 0 || pixels > kLargestPixels) return {};

  // Held until the full-size pixels are gone, at the end of this function: the decoded picture,
  // four bytes a pixel, and libheif's planes before it.
  QSemaphoreReleaser permit;
  if (!thumbnail) {
    fullDecodes().acquire();
    permit = QSemaphoreReleaser(fullDecodes());
  }
  ByteBudget::Lease held = decodeBytes.acquire(pixels * kHeifBytesPerPixel);
  heif_image* decodedImage = nullptr;
  if (libheif->heif_decode_image(chosen, &decodedImage, heif_colorspace_RGB, heif_chroma_interleaved_RGBA, nullptr)
          .code != heif_error_Ok) {
    return {};
  }
  heif::Image decoded(decodedImage);
  int stride = 0;
  const uint8_t* plane = libheif->heif_image_get_plane_readonly(decoded.get(), heif_channel_interleaved, &stride);
  int width = libheif->heif_image_get_width(decoded.get(), heif_channel_interleaved);
  int height = libheif->heif_image_get_height(decoded.get(), heif_channel_interleaved);
  if (!plane || width <= 0 || height <= 0) return {};
  // Wraps libheif's plane; scaling or the conversion below makes the copy that outlives it.
  QImage wrapped(plane, width, height, stride, QImage::Format_RGBA8888);
  QImage fitted = scaledToFit(wrapped, edge);
  return fitted.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

}  // namespace fotolode::ui
