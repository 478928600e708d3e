/*
 * Makes the pictures that the thumbnail tests decode: plain two-colour images, and JPEG, PNG and
 * HEIC bytes with chosen properties. Qt does the ordinary encoding, and the JPEG variants then
 * patch or insert bytes in its output. HEIC goes through the libheif function table, which may be
 * absent, so that path reports failure with an empty optional. The two halves of each image let
 * colourAt tell whether a decoded picture was turned or mirrored.
 */
#include "TestImages.h"

#include <cstring>
#include <memory>

#include <libheif/heif.h>
#include <QBuffer>
#include <QImageWriter>
#include <QPainter>

#include "platform/HeifHandles.h"

namespace fotolode::ui::testing {

// The right half takes the odd pixel: at width 5 the left gets 2 columns and the right 3, so the
// whole image is painted.
QImage twoColourImage(int width, int height, QColor left, QColor right) {
  QImage image(width, height, QImage::Format_RGB32);
  QPainter painter(&image);
  painter.fillRect(0, 0, width / 2, height, left);
  painter.fillRect(width / 2, 0, width - width / 2, height, right);
  return image;
}

// An unknown format gives empty bytes. Quality 95 keeps JPEG colours close to those painted, which
// the colour comparisons of the tests rely on.
QByteArray encoded(const QImage& image, const char* format) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, format);
  writer.setQuality(95);
  writer.write(image);
  return bytes;
}

QByteArray progressiveJpeg(const QImage& image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "JPG");
  writer.setQuality(90);
  writer.setProgressiveScanWrite(true);
  writer.write(image);
  return bytes;
}

// Returns the bytes unchanged if no frame header is found. Each size is written as two big-endian
// bytes, so it must not exceed 65,535; 20000 becomes 4E 20.
QByteArray withFrameSize(QByteArray jpeg, int width, int height) {
  // Marker segments after SOI until a start-of-frame: FF Cn, length, precision, height, width.
  qsizetype at = 2;
  // The frame fields patched below end at offset 8 of the segment, so the bound keeps both reads
  // and the replacement inside the array.
  while (at + 9 < jpeg.size() && static_cast<unsigned char>(jpeg[at]) == 0xFF) {
    const auto marker = static_cast<unsigned char>(jpeg[at + 1]);
    if (marker == 0xC0 || marker == 0xC1 || marker == 0xC2) {
      const char size[] = {static_cast<char>(height >> 8), static_cast<char>(height & 0xFF),
                           static_cast<char>(width >> 8), static_cast<char>(width & 0xFF)};
      // Two marker bytes, two length bytes and one precision byte come before the height, hence
      // offset 5.
      jpeg.replace(at + 5, 4, size, 4);
      return jpeg;
    }
    // The length counts its own two bytes but not the marker's. A segment of length 16 at offset 2
    // puts the next one at 20.
    at += 2 + ((static_cast<unsigned char>(jpeg[at + 2]) << 8) | static_cast<unsigned char>(jpeg[at + 3]));
  }
  return jpeg;
}

// The segment is 36 bytes; its length field says 0x22 = 34, which leaves out the marker, and must
// change with the block's size. The SHORT value sits in the first two bytes of its four-byte
// field, so the orientation is followed by two zeros.
QByteArray jpegWithOrientation(const QImage& image, int orientation) {
  const QByteArray jpeg = encoded(image, "JPG");
  // APP1 "Exif": a big-endian TIFF header and one IFD with the single Orientation entry (0x0112,
  // SHORT, count 1).
  const unsigned char exif[] = {
      0xFF, 0xE1, 0x00, 0x22, 'E',  'x',  'i',  'f',  0x00, 0x00,
      'M',  'M',  0x00, 0x2A, 0x00, 0x00, 0x00, 0x08, 0x00, 0x01,
      0x01, 0x12, 0x00, 0x03, 0x00, 0x00, 0x00, 0x01, 0x00, static_cast<unsigned char>(orientation),
      0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
  // The Exif segment goes directly after SOI, ahead of the segments Qt wrote.
  QByteArray out = jpeg.left(2);  // SOI
  out.append(reinterpret_cast<const char*>(exif), sizeof exif);
  out.append(jpeg.mid(2));
  return out;
}

namespace {

// Needs the library to be loaded: the caller checks functions() for null first. The returned
// wrapper owns the image.
heif::Image heifImageOf(const QImage& source) {
  const auto* libheif = heif::HeifLibrary::functions();
  const QImage rgb = source.convertToFormat(QImage::Format_RGB888);
  heif_image* image = nullptr;
  libheif->heif_image_create(rgb.width(), rgb.height(), heif_colorspace_RGB, heif_chroma_interleaved_RGB, &image);
  libheif->heif_image_add_plane(image, heif_channel_interleaved, rgb.width(), rgb.height(), 8);
  int stride = 0;
  uint8_t* plane = libheif->heif_image_get_plane(image, heif_channel_interleaved, &stride);
  for (int y = 0; y < rgb.height(); ++y) {
    // Rows are copied one at a time because both sides may pad them: QImage aligns rows to 4
    // bytes, so 5 RGB pixels take 15 bytes of a 16-byte row, while libheif reports its own stride.
    std::memcpy(plane + static_cast<std::ptrdiff_t>(y) * stride, rgb.constScanLine(y),
                static_cast<std::size_t>(rgb.width()) * 3);
  }
  return heif::Image(image);
}

// Write callback for libheif: appends to the QByteArray that heif_context_write was handed as user
// data.
heif_error collect(heif_context*, const void* data, size_t size, void* userdata) {
  static_cast<QByteArray*>(userdata)->append(static_cast<const char*>(data), static_cast<qsizetype>(size));
  return heif_error{heif_error_Ok, heif_suberror_Unspecified, ""};
}

}  // namespace

// Gives nothing if the library, an HEVC encoder or any encoding step fails. Raw handles are
// wrapped as soon as they are known, so early returns release them. With an edge of 0 `thumbnail`
// is not looked at and may be a null image.
std::optional<QByteArray> heicWithThumbnail(const QImage& primary, const QImage& thumbnail, int thumbnailEdge) {
  const auto* libheif = heif::HeifLibrary::functions();
  if (!libheif) return std::nullopt;
  heif::Context context(libheif->heif_context_alloc());
  heif_encoder* rawEncoder = nullptr;
  if (libheif->heif_context_get_encoder_for_format(context.get(), heif_compression_HEVC, &rawEncoder).code !=
      heif_error_Ok) {
    return std::nullopt;
  }
  heif::Encoder encoder(rawEncoder);
  libheif->heif_encoder_set_lossy_quality(encoder.get(), 90);
  auto primaryImage = heifImageOf(primary);
  heif_image_handle* rawHandle = nullptr;
  if (libheif->heif_context_encode_image(context.get(), primaryImage.get(), encoder.get(), nullptr, &rawHandle).code !=
      heif_error_Ok) {
    return std::nullopt;
  }
  heif::ImageHandle handle(rawHandle);
  if (thumbnailEdge > 0) {
    auto thumbnailImage = heifImageOf(thumbnail);
    heif_image_handle* rawThumbnail = nullptr;
    heif_error encoded = libheif->heif_context_encode_thumbnail(context.get(), thumbnailImage.get(), handle.get(),
                                                                encoder.get(), nullptr, thumbnailEdge, &rawThumbnail);
    heif::ImageHandle thumbnailHandle(rawThumbnail);
    // libheif reports success with no handle when the image already fits the square, so the handle
    // is checked as well as the code.
    if (encoded.code != heif_error_Ok || !thumbnailHandle) return std::nullopt;
  }
  QByteArray out;
  heif_writer writer{1, &collect};
  if (libheif->heif_context_write(context.get(), &writer, &out).code != heif_error_Ok) return std::nullopt;
  return out;
}

// x and y are fractions from 0 to 1. Scaling by size - 1 keeps 1.0 on the last pixel: in a width
// of 128, 0.9 gives column 114.
QColor colourAt(const QImage& image, double x, double y) {
  return image.pixelColor(static_cast<int>(x * (image.width() - 1)), static_cast<int>(y * (image.height() - 1)));
}

}  // namespace fotolode::ui::testing
