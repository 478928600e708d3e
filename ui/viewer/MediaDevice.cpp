#include "ui/viewer/MediaDevice.h"

#include <variant>

#include <QBuffer>

#include "ui/thumbnails/BackupFileDevice.h"
#include "ui/thumbnails/ContentBytes.h"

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

std::unique_ptr<QIODevice> MediaDevice::open(MediaContent content, qint64 largest) {
  if (auto* file = std::get_if<ReadOnlyFile>(&content)) {
    auto device = std::make_unique<BackupFileDevice>(std::move(*file));
    if (!device->open(QIODevice::ReadOnly)) return nullptr;
    return device;
  }
  std::optional<QByteArray> bytes = contentBytesInMemory(std::move(content), largest);
  if (!bytes) return nullptr;
  return bufferOver(std::move(*bytes));
}

}  // namespace fotolode::ui
