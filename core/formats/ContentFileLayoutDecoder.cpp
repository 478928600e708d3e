/*
 * Loads a layout's catalogue, publishes it as a MediaList and takes in the keys of an unlock. The
 * subclass supplies readRecords and catalogueNeedsKeys; loading and unlocking meet in keys_, which
 * its mutex guards.
 */
#include "formats/ContentFileLayoutDecoder.h"

#include "formats/BackupKeys.h"
#include "formats/ManifestPlist.h"
#include "formats/UniquePath.h"

namespace fotolode {

ContentFileLayoutDecoder::ContentFileLayoutDecoder(std::filesystem::path backupPath)
    : backupPath_(std::move(backupPath)) {}

ContentFileLayoutDecoder::~ContentFileLayoutDecoder() = default;

std::shared_ptr<const BackupKeys> ContentFileLayoutDecoder::currentKeys() const {
  // The pointer is copied under the lock, so a reader's keys stay alive even if an unlock replaces
  // them.
  std::lock_guard lock(keysMutex_);
  return keys_;
}

void ContentFileLayoutDecoder::loadContents() {
  encrypted_ = manifestSaysEncrypted(backupPath_);
  auto records = readRecords();
  if (!records) return;
  if (listing_) {
    publish(std::make_shared<const MediaList>(backupPath_, std::move(*records), currentKeys(), std::move(*listing_)));
  } else {
    publish(std::make_shared<const MediaList>(backupPath_, std::move(*records), currentKeys()));
  }
  // An optional that was moved from still has a value, so without this the next load could take
  // the emptied order for a real one.
  listing_.reset();
}

bool ContentFileLayoutDecoder::unlockWithKeys(std::shared_ptr<const BackupKeys> keys) {
  {
    std::lock_guard lock(keysMutex_);
    keys_ = keys;
  }
  // Asked after the keys are stored, so that the load that follows finds them.
  if (catalogueNeedsKeys()) {
    publish(nullptr);
    outcome_ = LoadOutcome{};
    return true;
  }
  // The catalogue was not encrypted: its items stay as listed and are now read decrypted.
  if (auto list = media()) publish(list->withKeys(std::move(keys)));
  return false;
}

MediaRecord ContentFileLayoutDecoder::recordOf(MediaKind kind, std::string uniquePath, BackupFileBytes contentFile,
                                               std::optional<std::uint64_t> size, std::optional<TimePoint> date) {
  MediaRecord record;
  record.kind = kind;
  record.name = std::string(lastPathComponent(uniquePath));
  record.uniquePath = std::move(uniquePath);
  record.size = size;
  record.date = date;
  record.access = std::move(contentFile);
  return record;
}

}  // namespace fotolode
