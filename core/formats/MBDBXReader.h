#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "formats/LoadOutcome.h"
#include "formats/MBDBXRow.h"
#include "formats/iOS5MBDBReader.h"

namespace fotolode {

// The catalogue of an iOS 4 backup, built from Manifest.mbdb alone: one row for every record,
// directories, links and empty files included, grouped by domain and each domain's rows in
// ascending order of modification date (rows of one date keep their file order). The key field of
// a record is kept for the photo domain alone: no other file is ever read.
class MBDBXReader {
 public:
  using Catalogue = std::unordered_map<std::string, std::vector<MBDBXRow>>;
  // The domain that holds the photos; only its rows keep an encrypted file's key and plain size.
  static constexpr std::string_view kPhotoDomain = "MediaDomain";

  // Builds the whole catalogue.
  explicit MBDBXReader(const std::filesystem::path& backupFolder);

  const Catalogue& records() const { return records_; }
  // The record reader, kept with its buffer for the reader's life.
  iOS5MBDBReader& mbdb() { return mbdb_; }
  // How reading Manifest.mbdb went: Complete, Truncated, or why there is no catalogue at all.
  const LoadOutcome& outcome() const { return outcome_; }

 private:
  MBDBXReader(const std::filesystem::path& backupFolder, Result<iOS5MBDBReader, ReadFailure> opened);

  iOS5MBDBReader mbdb_;
  Catalogue records_;
  LoadOutcome outcome_;
};

}  // namespace fotolode
