#pragma once

#include <memory>
#include <optional>

#include <QByteArray>
#include <QIODevice>

#include "formats/MediaContent.h"

namespace fotolode::ui {

// An item's bytes as a device a decoder or a player reads, open for reading: its own file of the
// backup read in place, or bytes in memory (a stream is decrypted into memory, never onto the
// disk). None where there are no bytes, or a stream holds more than `largest`.
class MediaDevice {
 public:
  static std::unique_ptr<QIODevice> open(MediaContent content, qint64 largest);
};

}  // namespace fotolode::ui
