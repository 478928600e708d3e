#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "formats/BackupDecoderDelegate.h"
#include "formats/MediaRecord.h"

namespace fotolode {

// What the iOS 4 and later layouts share: a catalogue that lists every file, each record naming
// the content file that holds its bytes (encrypted under a key of its own in an encrypted
// backup), an encryption flag in manifest.plist, and keys that a backup password unlocks. A
// layout's decoder reads its catalogue into records; the loading, the unlocking and the reading
// are done here.
class ContentFileLayoutDecoder : public BackupDecoderDelegate {
 public:
  ~ContentFileLayoutDecoder() override;

  // Decides `encrypted` from manifest.plist and publishes the records the layout's catalogue
  // gives, read with the keys of an earlier unlock; where it gives no list, nothing is published,
  // so the next request loads again.
  void loadContents() final;
  bool encrypted() const override { return encrypted_; }
  LoadOutcome loadOutcome() const override { return outcome_; }
  bool canUnlock() const override { return true; }
  // The records already published are read decrypted from now on, as a list published anew;
  // answers whether the catalogue itself was encrypted and must be loaded again.
  bool unlockWithKeys(std::shared_ptr<const BackupKeys> keys) final;
  bool unlocked() const override { return currentKeys() != nullptr; }

 protected:
  explicit ContentFileLayoutDecoder(std::filesystem::path backupPath);

  // Reads the catalogue and sets outcome_; the records of its items in the layout's order, or
  // none where there is no list to remember.
  virtual std::optional<std::vector<MediaRecord>> readRecords() = 0;
  // Whether the records read so far came from an encrypted catalogue that the keys now open, so
  // that they must be read again; a layout then forgets what it read.
  virtual bool catalogueNeedsKeys() { return false; }

  // A record of a file whose bytes lie in `contentFile` (see BackupFileBytes); `storedKey` is the
  // catalogue's wrapped file key where it keeps one, `size` its size of the plain bytes.
  static MediaRecord recordOf(MediaKind kind, std::string uniquePath, BackupFileBytes contentFile,
                              std::optional<std::uint64_t> size, std::optional<TimePoint> date);

  std::shared_ptr<const BackupKeys> currentKeys() const;

  std::filesystem::path backupPath_;
  // The order a listing shows the records readRecords gave, where it is not theirs (MediaList).
  std::optional<std::vector<std::size_t>> listing_;
  bool encrypted_ = false;
  LoadOutcome outcome_;

 private:
  // Set once by an unlock, read by every thread that reads a record.
  mutable std::mutex keysMutex_;
  std::shared_ptr<const BackupKeys> keys_;
};

}  // namespace fotolode
