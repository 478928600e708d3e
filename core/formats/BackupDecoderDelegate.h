#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "formats/LoadOutcome.h"
#include "platform/ByteStream.h"
#include "platform/Bytes.h"
#include "platform/ReadOnlyFile.h"
#include "platform/TimePoint.h"

namespace fotolode {

class BackupKeys;

// What the backup model needs of a manifest layout: load the photo list once, then hand out the
// photos' bytes by unique path. One decoder per backup; after the load it is only read, from any
// thread.
class BackupDecoderDelegate {
 public:
  virtual ~BackupDecoderDelegate() = default;

  // The complete stored bytes of the photo with this unique path, or none (unknown path, bytes
  // unreadable, or contents not loaded yet). Never loads.
  virtual std::optional<Bytes> dataForFileAtPath(const std::string& uniquePath) const = 0;
  // The unique paths of the photos, in the decoder's order; loads first on the calling thread if
  // nothing is loaded.
  virtual const std::vector<std::string>& imageFilePaths() = 0;
  // Reads the manifest, decides `encrypted` and builds the photo list. May take long.
  virtual void loadContents() = 0;
  // False until loadContents has run.
  virtual bool encrypted() const = 0;
  // How the last load went: which catalogue file was read and whether to its end, or why there is
  // no photo list. NotLoaded until loadContents has run. A readable catalogue without photos is
  // Complete, so "no photos" is never said of a catalogue that could not be read.
  virtual LoadOutcome loadOutcome() const = 0;

  // The photo's own date where the layout records one, so an exported copy keeps it; none where
  // it records none. Never loads.
  virtual std::optional<TimePoint> dateForFileAtPath(const std::string& uniquePath) const {
    (void)uniquePath;
    return std::nullopt;
  }
  // The photo's size in bytes, or none when the backup gives no bytes for it. Layouts that keep
  // each photo in a file of its own answer without reading it. Never loads.
  virtual std::optional<std::uint64_t> sizeOfFileAtPath(const std::string& uniquePath) const {
    auto bytes = dataForFileAtPath(uniquePath);
    if (!bytes) return std::nullopt;
    return bytes->size();
  }
  // The file inside the backup that holds exactly the photo's bytes, opened read-only, so an
  // export can copy it in pieces instead of holding it whole; none where the layout keeps a
  // photo inside a larger file, or where there is no such file. Never loads.
  virtual std::optional<ReadOnlyFile> openFileAtPath(const std::string& uniquePath) const {
    (void)uniquePath;
    return std::nullopt;
  }
  // The photo's bytes in pieces, where its file holds them only in another form (an unlocked
  // backup's encrypted file), so an export need not hold the photo whole either; none where
  // openFileAtPath or dataForFileAtPath serve. Never loads.
  virtual std::unique_ptr<ByteStream> openStreamAtPath(const std::string& uniquePath) const {
    (void)uniquePath;
    return nullptr;
  }

  // Whether the layout keeps the keys of an encrypted backup in a keybag that the backup password
  // unlocks (iOS 4 and later).
  virtual bool canUnlock() const { return false; }
  // Takes the keys the backup password gave (BackupUnlocker); from then on photos are handed out
  // decrypted, and a photo whose file does not decrypt to the catalogue's size gives none. Answers
  // whether the catalogue itself was encrypted and must be loaded again. Called with no load
  // running; photos may be read meanwhile from other threads.
  virtual bool unlockWithKeys(std::shared_ptr<const BackupKeys> keys) {
    (void)keys;
    return false;
  }
  // Whether unlockWithKeys has been given the keys.
  virtual bool unlocked() const { return false; }
};

}  // namespace fotolode
