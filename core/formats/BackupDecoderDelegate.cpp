/*
 * Answers questions about a backup's records from the media list published at the moment of the
 * call. Calls by unique path go through find, which takes the list pointer once and looks the
 * record up in that same list, so the two belong together even if another thread publishes
 * meanwhile. Before anything is published the queries answer with an empty result; imageFilePaths
 * alone starts a load.
 */
#include "formats/BackupDecoderDelegate.h"

#include "formats/MediaCaptureTimes.h"

namespace fotolode {

MediaContent BackupDecoderDelegate::open(const MediaRecord& record) const {
  auto list = media();
  if (!list) return {};
  return list->open(record);
}

std::optional<Bytes> BackupDecoderDelegate::read(const MediaRecord& record) const {
  auto list = media();
  if (!list) return std::nullopt;
  return list->read(record);
}

std::vector<std::string> BackupDecoderDelegate::imageFilePaths() {
  if (!media()) loadContents();
  // Taken again, since a load may end without publishing a list.
  auto list = media();
  return list ? list->uniquePaths() : std::vector<std::string>{};
}

BackupDecoderDelegate::Found BackupDecoderDelegate::find(const std::string& uniquePath) const {
  Found found{media(), nullptr};
  if (found.list) found.record = found.list->find(uniquePath);
  return found;
}

std::optional<Bytes> BackupDecoderDelegate::dataForFileAtPath(const std::string& uniquePath) const {
  Found found = find(uniquePath);
  // What the layout's photo list names, and nothing beside it.
  if (!found.record || !found.record->inLayoutList) return std::nullopt;
  // read takes the published list afresh, and it may be newer than found.list; found keeps the
  // record alive until the call returns.
  return read(*found.record);
}

std::optional<TimePoint> BackupDecoderDelegate::dateForFileAtPath(const std::string& uniquePath) const {
  Found found = find(uniquePath);
  if (!found.record) return std::nullopt;
  return found.record->date;
}

std::optional<std::uint64_t> BackupDecoderDelegate::sizeOfFileAtPath(const std::string& uniquePath) const {
  Found found = find(uniquePath);
  if (!found.record) return std::nullopt;
  return found.list->sizeOf(*found.record);
}

MediaContent BackupDecoderDelegate::openAtPath(const std::string& uniquePath) const {
  Found found = find(uniquePath);
  if (!found.record) return {};
  return open(*found.record);
}

void BackupDecoderDelegate::publishCaptureTimes() {
  if (auto list = media()) publish(withCaptureTimes(*list));
}

}  // namespace fotolode
