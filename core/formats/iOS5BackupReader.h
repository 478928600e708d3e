#pragma once

#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "formats/BackupKeys.h"
#include "formats/LoadOutcome.h"
#include "formats/RecordDictionary.h"

namespace fotolode {

struct ManifestDatabaseEntry;

// The catalogue of an iOS 5 or later backup: every backed-up file with content, grouped by domain
// in Manifest.mbdb order (or Manifest.db order, where the folder has no Manifest.mbdb), each record completed with
// "filename" (its content file) and "uniquePath" (its identity in the rest of the system).
class iOS5BackupReader {
 public:
  // A deque rather than a vector: it grows without moving its records, and whoever takes the
  // catalogue can let its records go from the front, a few at a time, while it uses them.
  using Catalogue = std::unordered_map<std::string, std::deque<RecordDictionary>>;

  // Reads nothing yet.
  explicit iOS5BackupReader(std::filesystem::path backupFolderPath);

  // Built from Manifest.mbdb on the first call and kept; the file's buffer is let go once built.
  // Unless records are added, they do not move afterwards.
  const Catalogue& records();
  // The catalogue handed over whole, built first where it is not yet, so that its taker may let
  // each record go once used; the reader holds no records afterwards.
  Catalogue takeRecords();

  // Keeps, of a Manifest.mbdb, only the records of `domain`, the others passed over as the file is
  // read; set before records() is first called. A Manifest.db is read for the Camera Roll alone
  // in any case.
  void keepOnlyDomain(std::string domain) { keptDomain_ = std::move(domain); }

  // Where a Manifest.db load may hand over the Camera Roll's originals (its regular files under
  // Media/DCIM/ with content) as they are read rather than keep them: a load that wants only the
  // photo list then never holds the catalogue whole beside it.
  struct OriginalsTaker {
    // Asked once, with the catalogue of the photo library's files (read first): true keeps the
    // originals in the catalogue after all, as for a library that is read, which looks its files
    // up by path.
    std::function<bool(const Catalogue& libraryFiles)> keepOriginals;
    // Before the first original: the originals are read in consecutive ranges of the path index
    // at once, and each range hands over at most as many as given here for it.
    std::function<void(const std::vector<std::size_t>& atMost)> expect;
    // One original with its range's number, on that range's own thread; within a range in the
    // path index's order. Its rowid gives the catalogue's.
    std::function<void(std::size_t range, const ManifestDatabaseEntry&)> take;
  };
  // The fewest rows of the path index worth a range, and a thread, of their own.
  static constexpr std::size_t kRowsPerRange = 2048;
  // Set before records() is first called. A Manifest.mbdb is read as ever; a failed read of the
  // originals leaves the catalogue empty, and whatever was handed over is then of no use.
  void handOriginalsTo(OriginalsTaker taker) { originalsTaker_ = std::move(taker); }
  // How many originals were handed over rather than kept.
  std::size_t originalsHandedOver() const { return originalsHandedOver_; }

  // Gives the record its "uniquePath" (and "filename") and appends it to its domain's list.
  void addBackupRowToRecords(RecordDictionary record);

  const std::filesystem::path& backupFolderPath() const { return *backupFolderPath_; }

  // The keys of an encrypted backup, set before the catalogue is built: an encrypted Manifest.db
  // is then decrypted into a private temporary file, read, and removed at once, so the decrypted
  // catalogue lies on a disk only while it is read.
  void setKeys(std::shared_ptr<const BackupKeys> keys) { keys_ = std::move(keys); }

  // Whether the catalogue came from Manifest.db (backups since iOS 10) rather than Manifest.mbdb.
  // It then holds the Camera Roll originals (the regular files under Media/DCIM/) and the files of
  // the photo library (kPhotoLibraryPrefixes) alone.
  bool fromManifestDatabase() const { return fromManifestDatabase_; }

  // How building the catalogue went; NotLoaded until records() has been called. Never Encrypted:
  // only manifest.plist can tell an encrypted catalogue from a damaged one (see iOS5Decoder).
  const LoadOutcome& outcome() const { return outcome_; }

  // Where a backup keeps its photos: the domain, and the folder of the originals within it.
  static constexpr std::string_view kCameraRollDomain = "CameraRollDomain";
  static constexpr std::string_view kOriginalsPrefix = "Media/DCIM/";
  static constexpr const char* kPhotoLibraryPrefixes[] = {"Media/PhotoData/Photos.sqlite", "Media/PhotoData/Mutations/",
                                                          "Media/PhotoData/CPLAssets/"};

  // The reason given when Manifest.db has a write-ahead log beside it that holds changes. The
  // immutable open, the only one that writes nothing beside the backup, does not read that log, so
  // the catalogue read is older than the backup and may lack rows.
  static constexpr std::string_view kUnreadLogReason =
      "the catalogue's recent changes are in Manifest.db-wal, which is not read";

 private:
  void readManifestDatabase(const std::optional<std::filesystem::path>& path);

  // Shared with every kept record, which derives its unique path from it.
  std::shared_ptr<const std::filesystem::path> backupFolderPath_;
  std::shared_ptr<const BackupKeys> keys_;
  std::optional<std::string> keptDomain_;
  std::optional<OriginalsTaker> originalsTaker_;
  std::size_t originalsHandedOver_ = 0;
  Catalogue records_;
  bool built_ = false;
  bool fromManifestDatabase_ = false;
  LoadOutcome outcome_;
  // Real catalogues list a domain's files together; this spares a hash lookup per record.
  std::deque<RecordDictionary>* lastList_ = nullptr;
};

}  // namespace fotolode
