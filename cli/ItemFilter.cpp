/*
 * Turns --album and --kind into a test run on one item at a time: declare() must precede the
 * parse, and fromArguments() reads what it found.
 */
#include "ItemFilter.h"

#include <algorithm>

namespace fotolode::cli {

void ItemFilter::declare(ArgumentParser& parser) {
  parser.option("--album");
  parser.option("--kind");
}

std::optional<ItemFilter> ItemFilter::fromArguments(const ArgumentParser& parser, std::string& problem) {
  ItemFilter filter;
  if (auto album = parser.value("--album")) filter.album_ = *album;
  if (auto kind = parser.value("--kind")) {
    if (*kind == "photo") {
      filter.kind_ = MediaKind::Photo;
    } else if (*kind == "video") {
      filter.kind_ = MediaKind::Video;
    } else {
      // An unknown word is refused rather than ignored, so a typing error cannot list everything.
      problem = "--kind takes photo or video, not " + *kind;
      return std::nullopt;
    }
  }
  return filter;
}

bool ItemFilter::keeps(const ImageItem& item) const {
  const MediaRecord& record = item.record();
  // Both conditions must hold; an unset one lets the item through, and the album name must match
  // exactly.
  if (kind_ && record.kind != *kind_) return false;
  if (album_ && std::find(record.albums.begin(), record.albums.end(), *album_) == record.albums.end()) return false;
  return true;
}

const char* kindWord(MediaKind kind) {
  return kind == MediaKind::Video ? "video" : "photo";
}

}  // namespace fotolode::cli
