#pragma once

#include <optional>

#include <QByteArray>

#include "formats/MediaContent.h"

namespace fotolode::ui {

// The bytes of an item that has no file of its own to read from (one decrypted on the way, or
// kept inside a larger file), at most `largest` of them: none beyond, and none for a file, which
// is read in place instead.
std::optional<QByteArray> contentBytesInMemory(MediaContent content, qint64 largest);

}  // namespace fotolode::ui
