#include "formats/LegacyLayoutDecoder.h"

#include <algorithm>

#include "formats/MediaKinds.h"
#include "formats/UniquePath.h"

namespace fotolode {

std::optional<MediaRecord> LegacyLayoutDecoder::recordOf(const std::string& devicePath,
                                                         const std::optional<std::string>& entry,
                                                         std::optional<TimePoint> date) const {
  auto kind = mediaKindOf(LayoutFamily::Legacy, devicePath);
  if (!kind) return std::nullopt;
  MediaRecord record;
  record.kind = *kind;
  record.uniquePath = uniquePath(backupPath_, devicePath);
  // As the name of the unique path, so that a device path without one names the same file.
  record.name = std::string(lastPathComponent(record.uniquePath));
  record.date = date;
  if (entry) record.access = BackupFileBytes{*entry, std::nullopt};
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
