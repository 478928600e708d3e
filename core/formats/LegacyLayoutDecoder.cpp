#include "formats/LegacyLayoutDecoder.h"

#include <algorithm>

#include "formats/MediaKinds.h"
#include "formats/UniquePath.h"

namespace fotolode {

std::optional<MediaRecord> LegacyLayoutDecoder::recordOf(BackupFileModel file) {
  auto kind = mediaKindOf(LayoutFamily::Legacy, file.path());
  if (!kind) return std::nullopt;
  MediaRecord record;
  record.kind = *kind;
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
  std::stable_sort(records.begin(), records.end(), [](const MediaRecord& a, const MediaRecord& b) {
    if (!a.date || !b.date) return a.date.has_value() && !b.date.has_value();
    return *a.date > *b.date;
  });
  publish(std::make_shared<const MediaList>(backupPath_, std::move(records)));
}

}  // namespace fotolode
