#include "formats/iOS4Decoder.h"

#include "formats/BackupKeys.h"
#include "formats/ContentDecryption.h"
#include "formats/ContentFile.h"
#include "formats/DecryptingFile.h"
#include "formats/ManifestPlist.h"
#include "formats/PhotoSuffix.h"
#include "platform/FailedStream.h"

namespace fotolode {

iOS4Decoder::iOS4Decoder(std::filesystem::path backupPath) : backupPath_(std::move(backupPath)) {}

iOS4Decoder::~iOS4Decoder() = default;

MBDBXReader& iOS4Decoder::reader() {
  if (!reader_) reader_ = std::make_unique<MBDBXReader>(backupPath_);
  return *reader_;
}

std::shared_ptr<const BackupKeys> iOS4Decoder::currentKeys() const {
  std::lock_guard lock(keysMutex_);
  return keys_;
}

bool iOS4Decoder::unlockWithKeys(std::shared_ptr<const BackupKeys> keys) {
  std::lock_guard lock(keysMutex_);
  keys_ = std::move(keys);
  return false;
}

void iOS4Decoder::loadContents() {
  encrypted_ = manifestSaysEncrypted(backupPath_);
  const auto& records = reader().records();
  outcome_ = reader().outcome();
  // Without a media domain nothing is remembered, so the next request loads again.
  auto media = records.find(std::string(MBDBXReader::kPhotoDomain));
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
  auto bytes = readContentFile(backupPath_, photo->hash());
  auto keys = currentKeys();
  if (!keys || !bytes) return bytes;
  // A record without a key gives nothing rather than bytes that are still encrypted.
  const MBDBXRow::Encryption* encryption = photo->encryption();
  if (encryption == nullptr) return std::nullopt;
  // The file's own key, unwrapped for this read only.
  auto key = keys->unwrapStoredKey(asBytes(encryption->storedKey));
  if (!key) return std::nullopt;
  auto plain = decryptContent(*key, std::move(*bytes), encryption->plainSize);
  if (!plain) return std::nullopt;
  return std::move(*plain);
}

std::optional<TimePoint> iOS4Decoder::dateForFileAtPath(const std::string& uniquePath) const {
  const MBDBXRow* photo = photoAtPath(uniquePath);
  if (photo == nullptr) return std::nullopt;
  return photo->creationDate();
}

std::optional<std::uint64_t> iOS4Decoder::sizeOfFileAtPath(const std::string& uniquePath) const {
  const MBDBXRow* photo = photoAtPath(uniquePath);
  if (photo == nullptr) return std::nullopt;
  auto size = contentFileSize(backupPath_, photo->hash());
  if (!size || !unlocked()) return size;
  const MBDBXRow::Encryption* encryption = photo->encryption();
  if (encryption == nullptr) return std::nullopt;
  // Encrypted, the file is the plain bytes padded to whole blocks of 16, by 1 to 16 bytes.
  const std::uint64_t plain = encryption->plainSize;
  if (*size % 16 != 0 || *size <= plain || *size - plain > 16) return std::nullopt;
  return plain;
}

std::optional<ReadOnlyFile> iOS4Decoder::openFileAtPath(const std::string& uniquePath) const {
  const MBDBXRow* photo = photoAtPath(uniquePath);
  // Decrypted bytes exist only in memory: an unlocked backup's photo is not copied as a file.
  if (photo == nullptr || unlocked()) return std::nullopt;
  return openContentFile(backupPath_, photo->hash());
}

std::unique_ptr<ByteStream> iOS4Decoder::openStreamAtPath(const std::string& uniquePath) const {
  const MBDBXRow* photo = photoAtPath(uniquePath);
  auto keys = currentKeys();
  if (photo == nullptr || !keys || photo->encryption() == nullptr) return nullptr;
  auto file = openContentFile(backupPath_, photo->hash());
  if (!file) return nullptr;
  // The file's own key, unwrapped for this read only. A key that is there but does not unwrap is
  // damage, not content the backup lacks.
  auto key = keys->unwrapStoredKey(asBytes(photo->encryption()->storedKey));
  if (!key) return std::make_unique<FailedStream>(StreamFailure{0, key.error()});
  return DecryptingFile::create(std::move(*file), *key, photo->encryption()->plainSize);
}

}  // namespace fotolode
