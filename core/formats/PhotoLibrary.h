#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "formats/MediaList.h"
#include "formats/PhotoLibraryAsset.h"
#include "platform/Result.h"

namespace fotolode {

// The phone's own catalogue of its photos (Media/PhotoData/Photos.sqlite, a Core Data store),
// read as untrusted input: only tables, never views; only the columns a version has; the join of
// albums and assets found from the schema, since its numbers change with every iOS.
class PhotoLibrary {
 public:
  // At most this many assets are read; a library claiming more is read that far.
  static constexpr std::size_t kMostAssets = 10'000'000;

  // The assets of the SQLite database at `database`, each with its user albums' titles, rows that
  // name no file they may name skipped; the reason in plain words where it is no library.
  static Result<std::vector<PhotoLibraryAsset>, std::string> read(const std::filesystem::path& database);

  // The assets of the library whose bytes `list` opens (`library`, and `log`, its -wal, where the
  // backup keeps one): both are copied first into a private folder under the names SQLite looks
  // for, so that the rows still only in the log are read and nothing is written beside the
  // backup; an unlocked list decrypts them on the way. The copy goes as soon as the rows are read.
  static Result<std::vector<PhotoLibraryAsset>, std::string> readFromBackup(const MediaList& list,
                                                                            const MediaRecord& library,
                                                                            const MediaRecord* log);
};

}  // namespace fotolode
