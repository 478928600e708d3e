#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <stop_token>
#include <vector>

#include "platform/Result.h"

namespace fotolode {

class BackupModel;
class ImageItem;

// Why a merge gave no library.
enum class DeviceLibraryFailure {
  Cancelled,  // a stop was requested through the merge's stop token
};

// One library of everything the backups of one device hold: each photo once, however many of its
// backups hold it. Two items of different backups are one photo when both carry the phone's
// library identity (its UUID) and it is the same; where one of them carries none, when they have
// the same size and the same bytes (a SHA-256, worked out only where sizes match, and kept in a
// DigestCache). A name the phone used again for another photo (after a restore) is another photo.
// Within one backup no two items are ever one photo.
//
// The newest copy speaks for a photo (its bytes, its flags, its albums). The library owns no
// records and no items: it points into the backups' own items, which live as long as the backups.
class DeviceLibrary {
 public:
  struct Photo {
    // The copy of the newest backup that holds it.
    const ImageItem* item = nullptr;
    // Every backup that holds it, the newest first; the first holds `item`.
    std::vector<const BackupModel*> backups;
    // False for a photo only older backups hold: deleted from the phone since.
    bool inNewestBackup = true;
  };

  enum class LeftOutReason {
    Locked,               // encrypted, and not unlocked
    CatalogueUnreadable,  // its catalogue is missing or cannot be read
  };
  struct LeftOut {
    const BackupModel* backup = nullptr;
    LeftOutReason reason = LeftOutReason::Locked;
  };

  struct Options {
    // Where digests are kept between runs; none keeps none.
    std::optional<std::filesystem::path> cacheFolder;
    // How many photos are read at once for their digests; 0 lets the merge choose.
    unsigned digestThreads = 0;
  };

  // How much reading the merge took, for a caller that wants to say so (and the tests).
  struct Reading {
    std::size_t digestsWorkedOut = 0;
    std::size_t digestsFromCache = 0;
  };

  // Loads each backup with its own load (the times taken read too; a backup loaded already is not
  // read again) and merges what they hold. The backups are taken newest first by their dates as
  // the catalogue dates them, whatever order they come in. An encrypted backup that is not
  // unlocked, and one whose catalogue cannot be read, are left out and named in leftOut().
  static Result<DeviceLibrary, DeviceLibraryFailure> merge(std::vector<BackupModel*> backups, const Options& options,
                                                           const std::stop_token& stop = {});

  // The newest backup's photos in its order, then those only older backups hold, backup by
  // backup in theirs.
  const std::vector<Photo>& photos() const { return photos_; }
  // The backups merged, newest first.
  const std::vector<BackupModel*>& backups() const { return backups_; }
  const std::vector<LeftOut>& leftOut() const { return leftOut_; }
  std::size_t onlyInOlderBackupsCount() const;
  const Reading& reading() const { return reading_; }

 private:
  DeviceLibrary() = default;

  std::vector<Photo> photos_;
  std::vector<BackupModel*> backups_;
  std::vector<LeftOut> leftOut_;
  Reading reading_;
};

}  // namespace fotolode
