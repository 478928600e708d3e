#include "ui/viewer/MediaDevice.h"

#include <variant>

#include <QBuffer>

#include "ui/thumbnails/BackupFileDevice.h"

namespace fotolode::ui {

namespace {

// A buffer that owns what it reads from, so the bytes go with the device.
std::unique_ptr<QIODevice> bufferOver(QByteArray bytes) {
  auto buffer = std::make_unique<QBuffer>();
  buffer->setData(bytes);
  if (!buffer->open(QIODevice::ReadOnly)) return nullptr;
  return buffer;
}

}  // namespace

std::optional<QByteArray> MediaDevice::bytesInMemory(MediaContent content, qint64 largest) {
  if (auto* stream = std::get_if<std::unique_ptr<ByteStream>>(&content)) {
    if (!*stream) return std::nullopt;
    QByteArray bytes;
    for (;;) {
      auto piece = (*stream)->next();
      if (!piece) return std::nullopt;
      if (piece->empty()) return bytes;
      if (bytes.size() + static_cast<qint64>(piece->size()) > largest) return std::nullopt;
      bytes.append(reinterpret_cast<const char*>(piece->data()), static_cast<qsizetype>(piece->size()));
    }
  }
  auto* bytes = std::get_if<Bytes>(&content);
  if (!bytes || static_cast<qint64>(bytes->size()) > largest) return std::nullopt;
  return QByteArray(reinterpret_cast<const char*>(bytes->data()), static_cast<qsizetype>(bytes->size()));
}

std::unique_ptr<QIODevice> MediaDevice::open(MediaContent content, qint64 largest) {
  if (auto* file = std::get_if<ReadOnlyFile>(&content)) {
    auto device = std::make_unique<BackupFileDevice>(std::move(*file));
    if (!device->open(QIODevice::ReadOnly)) return nullptr;
    return device;
  }
  std::optional<QByteArray> bytes = bytesInMemory(std::move(content), largest);
  if (!bytes) return nullptr;
  return bufferOver(std::move(*bytes));
}

}  // namespace fotolode::ui
