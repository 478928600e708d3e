#include "formats/iOS4Decoder.h"

#include "formats/ContentFile.h"
#include "formats/ManifestPlist.h"
#include "formats/PhotoSuffix.h"

namespace fotolode {

iOS4Decoder::iOS4Decoder(std::filesystem::path backupPath) : backupPath_(std::move(backupPath)) {}

iOS4Decoder::~iOS4Decoder() = default;

MBDBXReader& iOS4Decoder::reader() {
  if (!reader_) reader_ = std::make_unique<MBDBXReader>(backupPath_);
  return *reader_;
}

void iOS4Decoder::loadContents() {
  encrypted_ = manifestSaysEncrypted(backupPath_);
  const auto& records = reader().records();
  outcome_ = reader().outcome();
  // Without a media domain nothing is remembered, so the next request loads again.
  auto media = records.find("MediaDomain");
  if (media == records.end()) return;

  std::vector<const MBDBXRow*> photos;
  std::vector<std::string> paths;
  for (const MBDBXRow& row : media->second) {
    if (row.type() != MBDBXRow::kFile || !hasPhotoSuffix(row.path())) continue;
    photos.push_back(&row);
    paths.push_back(row.uniquePath());
  }
  photos_.emplace(photos, std::move(paths));
}

const std::vector<std::string>& iOS4Decoder::imageFilePaths() {
  static const std::vector<std::string> kNone;
  if (!photos_) loadContents();
  return photos_ ? photos_->uniquePaths() : kNone;
}

const MBDBXRow* iOS4Decoder::photoAtPath(const std::string& uniquePath) const {
  return photos_ ? photos_->find(uniquePath) : nullptr;
}

std::optional<Bytes> iOS4Decoder::dataForFileAtPath(const std::string& uniquePath) const {
  const MBDBXRow* photo = photoAtPath(uniquePath);
  if (photo == nullptr) return std::nullopt;
  return readContentFile(backupPath_, photo->hash());
}

std::optional<TimePoint> iOS4Decoder::dateForFileAtPath(const std::string& uniquePath) const {
  const MBDBXRow* photo = photoAtPath(uniquePath);
  if (photo == nullptr) return std::nullopt;
  return photo->creationDate();
}

std::optional<std::uint64_t> iOS4Decoder::sizeOfFileAtPath(const std::string& uniquePath) const {
  const MBDBXRow* photo = photoAtPath(uniquePath);
  if (photo == nullptr) return std::nullopt;
  return contentFileSize(backupPath_, photo->hash());
}

std::optional<ReadOnlyFile> iOS4Decoder::openFileAtPath(const std::string& uniquePath) const {
  const MBDBXRow* photo = photoAtPath(uniquePath);
  if (photo == nullptr) return std::nullopt;
  return openContentFile(backupPath_, photo->hash());
}

}  // namespace fotolode
