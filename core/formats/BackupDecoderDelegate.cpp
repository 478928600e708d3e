#include "formats/BackupDecoderDelegate.h"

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
  auto list = media();
  return list ? list->uniquePaths() : std::vector<std::string>{};
}

std::optional<Bytes> BackupDecoderDelegate::dataForFileAtPath(const std::string& uniquePath) const {
  auto list = media();
  const MediaRecord* record = list ? list->find(uniquePath) : nullptr;
  if (!record) return std::nullopt;
  return read(*record);
}

std::optional<TimePoint> BackupDecoderDelegate::dateForFileAtPath(const std::string& uniquePath) const {
  auto list = media();
  const MediaRecord* record = list ? list->find(uniquePath) : nullptr;
  if (!record) return std::nullopt;
  return record->date;
}

std::optional<std::uint64_t> BackupDecoderDelegate::sizeOfFileAtPath(const std::string& uniquePath) const {
  auto list = media();
  const MediaRecord* record = list ? list->find(uniquePath) : nullptr;
  if (!record) return std::nullopt;
  return list->sizeOf(*record);
}

MediaContent BackupDecoderDelegate::openAtPath(const std::string& uniquePath) const {
  auto list = media();
  const MediaRecord* record = list ? list->find(uniquePath) : nullptr;
  if (!record) return {};
  return open(*record);
}

}  // namespace fotolode
