#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/BackedUpFileRecord.h"
#include "platform/Result.h"

struct sqlite3;

namespace fotolode {

enum class ManifestDatabaseError {
  Missing,
  NotADatabase,  // also what an encrypted backup's catalogue looks like
  Unreadable,
};

// The kind of failure and, in plain words, what SQLite or the file said ("no such table: Files").
struct ManifestDatabaseFailure {
  ManifestDatabaseError kind;
  std::string reason;
};

// One regular file of a Manifest.db catalogue.
struct ManifestDatabaseRow {
  std::string fileID;  // 40 hexadecimal digits: the content lies at <first two>/<fileID>
  std::string domain;
  std::string relativePath;
  BackedUpFileRecord file;

  // The content's place relative to the backup folder.
  std::string contentLocation() const { return fileID.substr(0, 2) + "/" + fileID; }
};

// The same file as its row holds it, valid only while it is visited: a reader that keeps few of its
// fields copies only those.
struct ManifestDatabaseEntry {
  std::string_view fileID;  // a plain digest
  std::string_view relativePath;
  BackedUpFileRecord::View file;
  // The row's place in the catalogue's order.
  std::int64_t rowid = 0;

  // The content's place relative to the backup folder.
  std::string contentLocation() const {
    std::string location;
    location.reserve(fileID.size() + 3);
    location.append(fileID.substr(0, 2)).append("/").append(fileID);
    return location;
  }
};

// The SQLite catalogue of backups made since iOS 10. Opened read-only and immutable: SQLite then
// writes nothing beside the backup (no journal, no shared-memory or lock file), even for a
// database in write-ahead-log mode in a folder that may not be written.
class ManifestDatabase {
 public:
  static Result<ManifestDatabase, ManifestDatabaseFailure> open(const std::filesystem::path& path);
  // A database held by descriptor alone (a decrypted copy, which has no name): read through that
  // descriptor, never by a path that could lead somewhere else by the time it is opened.
  static Result<ManifestDatabase, ManifestDatabaseFailure> openDescriptor(int descriptor);

  ManifestDatabase(ManifestDatabase&&) noexcept;
  ManifestDatabase& operator=(ManifestDatabase&&) noexcept;
  ~ManifestDatabase();

  // The regular files of a domain whose relative path starts with `pathPrefix`, in catalogue
  // order. Rows whose fileID is not a plain digest, or whose archive cannot be read, are left out.
  Result<std::vector<ManifestDatabaseRow>, ManifestDatabaseFailure> regularFiles(const std::string& domain,
                                                                                 const std::string& pathPrefix) const;

  // The same rows as regularFiles(), each handed to `visit` as it is read, in the path index's
  // order (their rowids give the catalogue's); nothing of them is held. How many were visited.
  Result<std::size_t, ManifestDatabaseFailure> forEachRegularFile(
      const std::string& domain, const std::string& pathPrefix,
      const std::function<void(const ManifestDatabaseEntry&)>& visit) const;

  // The same rows as forEachRegularFile(), read at once in up to `ranges` (at most kMostRanges)
  // consecutive ranges of the path index, each by a connection of its own on a thread of its own:
  // one thread reading the rows' pages is the whole of a large catalogue's load. `rows` is how many
  // rows of the index lie under the prefix (rowsUnderAtMost), from which the ranges are cut at
  // evenly spaced rows of the index. `plan` is told first, on this thread, at most how many rows
  // each range may visit; then `visit` is given each row with its range's number, on that range's
  // thread, ranges in the index's order one after another. Any range's failure is the read's, and
  // every thread has ended by the time this returns. How many were visited.
  Result<std::size_t, ManifestDatabaseFailure> forEachRegularFileInRanges(
      const std::string& domain, const std::string& pathPrefix, std::size_t rows, std::size_t ranges,
      const std::function<void(const std::vector<std::size_t>& atMost)>& plan,
      const std::function<void(std::size_t range, const ManifestDatabaseEntry&)>& visit) const;
  static constexpr std::size_t kMostRanges = 4;

  // At least as many as the rows of any domain whose relative path starts with `pathPrefix`, read
  // from the path index alone: room for a list of them made at once. None where it cannot be told,
  // as in a catalogue without a path index (hasPathIndex), which is then best read in one range.
  std::optional<std::size_t> rowsUnderAtMost(const std::string& pathPrefix) const;
  // Whether the catalogue has an index on the relative path that its reads can use, as every
  // catalogue a device writes has.
  bool hasPathIndex() const;

  // ?1 the domain, ?2 the path prefix, ?3 the prefix with its last byte raised by one. In the path
  // index's order: the rows are put in catalogue order (by rowid) once read, since SQLite's own sort
  // would first hold a copy of every row with its archive, the largest share of a catalogue.
  static constexpr const char* kRegularFilesQuery =
      "SELECT fileID, relativePath, file, rowid FROM Files "
      "WHERE relativePath >= ?2 AND relativePath < ?3 AND +domain = ?1 COLLATE BINARY AND +flags = 1";

  // "file:" URI of a path, with every byte that could change the URI's meaning percent-encoded.
  static std::string immutableUri(const std::filesystem::path& path);

 private:
  explicit ManifestDatabase(sqlite3* database) : database_(database) {}
  static Result<ManifestDatabase, ManifestDatabaseFailure> openUri(const std::string& uri, const char* vfs);
  // The rows of `domain` with paths from `low` up to (not including) `high`; stops early once `stop`
  // is set.
  static Result<std::size_t, ManifestDatabaseFailure> visitRange(
      sqlite3* database, const std::string& domain, const std::string& low, const std::string& high,
      const std::atomic<bool>* stop, const std::function<void(const ManifestDatabaseEntry&)>& visit);
  // Another connection to the same database, opened as this one was.
  Result<ManifestDatabase, ManifestDatabaseFailure> openedAgain() const;
  sqlite3* database_ = nullptr;
  // How this one was opened: by path (checked as ever) or by a descriptor this process holds.
  std::filesystem::path path_;
  int descriptor_ = -1;
};

}  // namespace fotolode
