#include "formats/iOS5Decoder.h"

#include "formats/BackupKeys.h"
#include "formats/ContentDecryption.h"
#include "formats/ContentFile.h"
#include "formats/DecryptingFile.h"
#include "formats/ManifestPlist.h"
#include "formats/PhotoSuffix.h"
#include "platform/FailedStream.h"

namespace fotolode {

iOS5Decoder::iOS5Decoder(std::filesystem::path backupPath) : backupPath_(std::move(backupPath)) {}

iOS5Decoder::~iOS5Decoder() = default;

iOS5BackupReader& iOS5Decoder::reader() {
  if (!reader_) {
    reader_ = std::make_unique<iOS5BackupReader>(backupPath_);
    reader_->setKeys(currentKeys());
  }
  return *reader_;
}

std::shared_ptr<const BackupKeys> iOS5Decoder::currentKeys() const {
  std::lock_guard lock(keysMutex_);
  return keys_;
}

bool iOS5Decoder::unlockWithKeys(std::shared_ptr<const BackupKeys> keys) {
  {
    std::lock_guard lock(keysMutex_);
    keys_ = std::move(keys);
  }
  // Manifest.mbdb is not encrypted: its photos stay as listed and are now read decrypted. An
  // encrypted Manifest.db gave no photos and is read again, decrypted.
  if (!reader_ || !reader_->fromManifestDatabase()) return false;
  reader_.reset();
  photos_.reset();
  outcome_ = LoadOutcome{};
  return true;
}

void iOS5Decoder::loadContents() {
  encrypted_ = manifestSaysEncrypted(backupPath_);
  const auto& records = reader().records();
  outcome_ = reader().outcome();
  // Since iOS 10 an encrypted backup encrypts Manifest.db itself, which then reads as damaged; only
  // manifest.plist tells the two apart.
  if (encrypted_ && !unlocked() && reader().fromManifestDatabase() && outcome_.status == LoadStatus::CatalogueDamaged) {
    outcome_ = LoadOutcome{LoadStatus::Encrypted, outcome_.file,
                           "manifest.plist marks the backup encrypted, and the catalogue cannot be read without its "
                           "password"};
  }
  // Without a Camera Roll nothing is remembered, so the next request loads again.
  auto cameraRoll = records.find("CameraRollDomain");
  if (cameraRoll == records.end()) return;

  std::vector<const RecordDictionary*> photos;
  std::vector<std::string> paths;
  const bool current = reader().fromManifestDatabase();
  for (const RecordDictionary& record : cameraRoll->second) {
    if (!(current ? hasCurrentPhotoSuffix(record.path()) : hasPhotoSuffix(record.path()))) continue;
    photos.push_back(&record);
    paths.push_back(*record.uniquePath());
  }
  photos_.emplace(photos, std::move(paths));
}

const std::vector<std::string>& iOS5Decoder::imageFilePaths() {
  static const std::vector<std::string> kNone;
  if (!photos_) loadContents();
  return photos_ ? photos_->uniquePaths() : kNone;
}

const RecordDictionary* iOS5Decoder::photoAtPath(const std::string& uniquePath) const {
  return photos_ ? photos_->find(uniquePath) : nullptr;
}

std::optional<Bytes> iOS5Decoder::dataForFileAtPath(const std::string& uniquePath) const {
  const RecordDictionary* photo = photoAtPath(uniquePath);
  if (photo == nullptr) return std::nullopt;
  auto bytes = readContentFile(backupPath_, *photo->filename());
  auto keys = currentKeys();
  if (!keys || !bytes) return bytes;
  // The file's own key, unwrapped for this read only.
  auto key = keys->unwrapStoredKey(photo->encryptionKey());
  if (!key) return std::nullopt;
  auto plain = decryptContent(*key, std::move(*bytes), photo->filelength());
  if (!plain) return std::nullopt;
  return std::move(*plain);
}

std::optional<TimePoint> iOS5Decoder::dateForFileAtPath(const std::string& uniquePath) const {
  const RecordDictionary* photo = photoAtPath(uniquePath);
  if (photo == nullptr) return std::nullopt;
  // In Manifest.mbdb the first stamp is the file's last modification; Manifest.db names it.
  return photo->isCatalogueRow() ? photo->modificationDate() : photo->creationDate();
}

std::optional<std::uint64_t> iOS5Decoder::sizeOfFileAtPath(const std::string& uniquePath) const {
  const RecordDictionary* photo = photoAtPath(uniquePath);
  if (photo == nullptr) return std::nullopt;
  auto size = contentFileSize(backupPath_, *photo->filename());
  if (!size || !unlocked()) return size;
  // Encrypted, the file is the plain bytes padded to whole blocks of 16, by 1 to 16 bytes.
  const std::uint64_t plain = photo->filelength();
  if (*size % 16 != 0 || *size <= plain || *size - plain > 16) return std::nullopt;
  return plain;
}

std::optional<ReadOnlyFile> iOS5Decoder::openFileAtPath(const std::string& uniquePath) const {
  const RecordDictionary* photo = photoAtPath(uniquePath);
  // Decrypted bytes exist only in memory: an unlocked backup's photo is not copied as a file.
  if (photo == nullptr || unlocked()) return std::nullopt;
  return openContentFile(backupPath_, *photo->filename());
}

std::unique_ptr<ByteStream> iOS5Decoder::openStreamAtPath(const std::string& uniquePath) const {
  const RecordDictionary* photo = photoAtPath(uniquePath);
  auto keys = currentKeys();
  if (photo == nullptr || !keys) return nullptr;
  auto file = openContentFile(backupPath_, *photo->filename());
  if (!file) return nullptr;
  // A record that keeps no key gives nothing, as it would in one piece.
  if (photo->encryptionKey().empty()) return nullptr;
  // The file's own key, unwrapped for this read only. A key that is there but does not unwrap is
  // damage, not content the backup lacks.
  auto key = keys->unwrapStoredKey(photo->encryptionKey());
  if (!key) return std::make_unique<FailedStream>(StreamFailure{0, key.error()});
  return DecryptingFile::create(std::move(*file), *key, photo->filelength());
}

}  // namespace fotolode
