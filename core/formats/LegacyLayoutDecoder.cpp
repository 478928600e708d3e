#include "formats/LegacyLayoutDecoder.h"

#include <algorithm>

#include "formats/CameraRollListing.h"
#include "formats/MediaKinds.h"
#include "formats/UniquePath.h"

namespace fotolode {

std::optional<MediaRecord> LegacyLayoutDecoder::recordOf(BackupFileModel file) {
  auto kind = mediaKindOf(LayoutFamily::Legacy, file.path());
  // An iOS 2 catalogue file carries its bytes inside: a video found beside the photos would be held
  // in memory whole, so only items whose bytes lie in a file of their own are added.
  auto extra = kind || file.data() ? std::nullopt : additionalMediaKindOf(LayoutFamily::Legacy, file.path());
  if (!kind && !extra) return std::nullopt;
  MediaRecord record;
  record.kind = kind ? *kind : *extra;
  record.inLayoutList = kind.has_value();
  record.uniquePath = file.uniquePath();
  // As the name of the unique path, so that a device path without one names the same file.
  record.name = std::string(lastPathComponent(record.uniquePath));
  record.date = file.modificationDate();
  if (file.data()) {
    auto bytes = std::make_shared<const Bytes>(std::move(*file.takeData()));
    record.size = bytes->size();
    record.access = HeldBytes{std::move(bytes)};
  } else if (!file.backupFileName().ends_with(".mdbackup")) {
    if (auto entry = file.backupFileEntry()) record.access = BackupFileBytes{std::move(*entry), std::nullopt};
  }
  return record;
}

void LegacyLayoutDecoder::publishNewestFirst(std::vector<MediaRecord> records) {
  auto newestFirst = [](const MediaRecord& a, const MediaRecord& b) {
    if (!a.date || !b.date) return a.date.has_value() && !b.date.has_value();
    return *a.date > *b.date;
  };
  std::vector<MediaRecord> photos;
  std::vector<MediaRecord> additions;
  for (MediaRecord& record : records) (record.inLayoutList ? photos : additions).push_back(std::move(record));
  std::stable_sort(photos.begin(), photos.end(), newestFirst);
  std::stable_sort(additions.begin(), additions.end(), newestFirst);
  publish(std::make_shared<const MediaList>(backupPath_, cameraRollListing(std::move(photos), std::move(additions))));
}

}  // namespace fotolode
