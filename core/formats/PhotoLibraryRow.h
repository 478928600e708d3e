#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace fotolode {

// One asset row of a phone's photo library as SQLite gave it, before anything is believed: every
// column may be missing or NULL, and a text may hold anything.
struct PhotoLibraryRow {
  std::optional<std::int64_t> primaryKey;
  std::optional<std::string> directory;
  std::optional<std::string> fileName;
  // Seconds since 2001-01-01 00:00:00 UTC.
  std::optional<double> dateCreated;
  std::optional<std::int64_t> kind;
  std::optional<std::int64_t> kindSubtype;
  std::optional<std::int64_t> trashedState;
  std::optional<std::int64_t> hidden;
  std::optional<std::int64_t> favorite;
  std::optional<std::int64_t> hasAdjustments;
  std::optional<double> latitude;
  std::optional<double> longitude;
  std::optional<double> duration;
  std::optional<std::int64_t> width;
  std::optional<std::int64_t> height;
  std::optional<std::string> uuid;
  std::optional<std::string> originalFileName;
  std::optional<std::string> timeZoneName;
};

}  // namespace fotolode
