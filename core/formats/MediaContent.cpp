/*
 * Collects an item's content into one block of memory, whichever of the variant's forms it comes
 * in; a failure part way gives none, never a shortened result.
 */
#include "formats/MediaContent.h"

namespace fotolode {

std::optional<Bytes> wholeBytes(MediaContent content) {
  if (auto* bytes = std::get_if<Bytes>(&content)) return std::move(*bytes);
  if (auto* file = std::get_if<ReadOnlyFile>(&content)) {
    auto all = file->readAll();
    if (!all) return std::nullopt;
    return std::move(*all);
  }
  if (auto* stream = std::get_if<std::unique_ptr<ByteStream>>(&content)) {
    if (!*stream) return std::nullopt;
    Bytes whole;
    for (;;) {
      auto piece = (*stream)->next();
      if (!piece) return std::nullopt;
      // An empty piece marks the end of the stream.
      if (piece->empty()) return whole;
      whole.insert(whole.end(), piece->begin(), piece->end());
    }
  }
  return std::nullopt;
}

}  // namespace fotolode
