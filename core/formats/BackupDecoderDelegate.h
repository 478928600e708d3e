#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "formats/LoadOutcome.h"
#include "formats/MediaContent.h"
#include "formats/MediaList.h"
#include "platform/Bytes.h"
#include "platform/TimePoint.h"

namespace fotolode {

class BackupKeys;

// What the backup model needs of a manifest layout: a load that publishes the backup's list of
// media records in one step, and the opening of their bytes. One decoder per backup; a layout
// decides in its load what each record is and how its bytes are reached, and everything else is
// answered here from the published list, from any thread.
class BackupDecoderDelegate {
 public:
  virtual ~BackupDecoderDelegate() = default;

  // Reads the manifest, decides `encrypted` and publishes the list. May take long. Never runs
  // twice at once for one decoder (the backup model sees to it).
  virtual void loadContents() = 0;
  // False until loadContents has run.
  virtual bool encrypted() const = 0;
  // How the last load went: which catalogue file was read and whether to its end, or why there is
  // no list. NotLoaded until loadContents has run. A readable catalogue without photos is
  // Complete, so "no photos" is never said of a catalogue that could not be read.
  virtual LoadOutcome loadOutcome() const = 0;

  // The list the last load or unlock published; none before. Readers keep the list they took for
  // as long as they read it: a later publication never changes it.
  std::shared_ptr<const MediaList> media() const {
    std::lock_guard lock(mediaMutex_);
    return media_;
  }
  // The bytes of a record of this backup, read with the keys of the list published now. Virtual
  // for test decoders that count reads.
  virtual MediaContent open(const MediaRecord& record) const;
  virtual std::optional<Bytes> read(const MediaRecord& record) const;

  // The unique paths of the records, in the decoder's order; loads first on the calling thread if
  // nothing is published.
  std::vector<std::string> imageFilePaths();
  // The complete stored bytes of the record with this unique path, or none (unknown path, bytes
  // unreadable, or nothing published yet). Never loads.
  std::optional<Bytes> dataForFileAtPath(const std::string& uniquePath) const;
  // The record's own date where the layout records one. Never loads.
  std::optional<TimePoint> dateForFileAtPath(const std::string& uniquePath) const;
  // The record's size in bytes, or none when the backup gives no bytes for it; a file of its own
  // answers without being read. Never loads.
  std::optional<std::uint64_t> sizeOfFileAtPath(const std::string& uniquePath) const;
  // The bytes of the record with this unique path, as open(record) gives them.
  MediaContent openAtPath(const std::string& uniquePath) const;

  // Whether the layout keeps the keys of an encrypted backup in a keybag that the backup password
  // unlocks (iOS 4 and later).
  virtual bool canUnlock() const { return false; }
  // Takes the keys the backup password gave (BackupUnlocker); from then on records are handed out
  // decrypted, and one whose file does not decrypt to the catalogue's size gives none. Answers
  // whether the catalogue itself was encrypted and must be loaded again. Called with no load
  // running; records may be read meanwhile from other threads.
  virtual bool unlockWithKeys(std::shared_ptr<const BackupKeys> keys) {
    (void)keys;
    return false;
  }
  // Whether unlockWithKeys has been given the keys.
  virtual bool unlocked() const { return false; }

  // Publishes the list again with the times its items' own bytes say they were taken, where the
  // photo library said none (withCaptureTimes). Reads a little of each such item; like an unlock,
  // never called while a load runs.
  void publishCaptureTimes();

 protected:
  // Replaces the published list in one step; none takes it back until the next load.
  void publish(std::shared_ptr<const MediaList> list) {
    {
      std::lock_guard lock(mediaMutex_);
      media_.swap(list);
    }
    // The list replaced is let go here, outside the lock: freeing a large one must not keep its
    // readers waiting.
  }

 private:
  // The record of a unique path in the list published now, with the list that keeps it alive.
  struct Found {
    std::shared_ptr<const MediaList> list;
    const MediaRecord* record;
  };
  Found find(const std::string& uniquePath) const;

  // A mutex rather than std::atomic<std::shared_ptr>: libstdc++ 12's atomic load lets its lock go
  // with a relaxed store, which orders the reader's look at the pointer before nothing, so a
  // publish right after could overwrite it unordered (ThreadSanitizer reports it).
  mutable std::mutex mediaMutex_;
  std::shared_ptr<const MediaList> media_;
};

}  // namespace fotolode
