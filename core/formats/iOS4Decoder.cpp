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
  auto media = records.find("MediaDomain");
  if (media == records.end()) return;

  std::vector<const MBDBXRow*> photos;
  for (const MBDBXRow& row : media->second) {
    if (row.type() == MBDBXRow::kFile && hasPhotoSuffix(row.path())) photos.push_back(&row);
  }
  photosByPath_.clear();
  for (const MBDBXRow* photo : photos) photosByPath_.insert_or_assign(photo->uniquePath(), photo);
  mediaDomain_ = std::move(photos);
}

const std::vector<std::string>& iOS4Decoder::imageFilePaths() {
  static const std::vector<std::string> kNone;
  if (imageFilePaths_) return *imageFilePaths_;
  if (!mediaDomain_) loadContents();
  if (!mediaDomain_) return kNone;
  std::vector<std::string> paths;
  paths.reserve(mediaDomain_->size());
  for (const MBDBXRow* photo : *mediaDomain_) paths.push_back(photo->uniquePath());
  imageFilePaths_ = std::move(paths);
  return *imageFilePaths_;
}

const MBDBXRow* iOS4Decoder::photoAtPath(const std::string& uniquePath) const {
  auto found = photosByPath_.find(uniquePath);
  return found == photosByPath_.end() ? nullptr : found->second;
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
