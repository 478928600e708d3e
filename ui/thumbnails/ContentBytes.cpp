/*
 * Gathers content held as a stream or as one block into a single QByteArray, or gives none if it
 * is larger than the limit.
 */
#include "ui/thumbnails/ContentBytes.h"

#include <cstdint>
#include <memory>
#include <variant>

namespace fotolode::ui {

std::optional<QByteArray> contentBytesInMemory(MediaContent content, qint64 largest) {
  if (auto* stream = std::get_if<std::unique_ptr<ByteStream>>(&content)) {
    if (!*stream) return std::nullopt;
    QByteArray bytes;
    for (;;) {
      auto piece = (*stream)->next();
      if (!piece) return std::nullopt;
      // An empty piece ends the stream.
      if (piece->empty()) return bytes;
      // Checked before appending: with a limit of 10 and 8 bytes gathered, a piece of 3 gives
      // none.
      if (bytes.size() + static_cast<qint64>(piece->size()) > largest) return std::nullopt;
      bytes.append(reinterpret_cast<const char*>(piece->data()), static_cast<qsizetype>(piece->size()));
    }
  }
  auto* bytes = std::get_if<Bytes>(&content);
  if (!bytes || static_cast<std::uint64_t>(bytes->size()) > static_cast<std::uint64_t>(largest)) return std::nullopt;
  return QByteArray(reinterpret_cast<const char*>(bytes->data()), static_cast<qsizetype>(bytes->size()));
}

}  // namespace fotolode::ui
