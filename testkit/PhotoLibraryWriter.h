#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/Bytes.h"

namespace fotolode::fixtures {

// One asset row of a Photos.sqlite as a test states it.
struct LibraryAsset {
  std::string directory = "DCIM/100APPLE";
  std::string fileName;
  // Seconds since 2001-01-01 UTC.
  std::optional<double> dateCreated;
  int kind = 0;
  int kindSubtype = 0;
  bool trashed = false;
  bool hidden = false;
  bool favorite = false;
  bool adjusted = false;
  double latitude = -180;
  double longitude = -180;
  double duration = 0;
  int width = 4032;
  int height = 3024;
  std::string uuid;
  std::optional<std::string> originalFileName;
  std::optional<std::string> timeZoneName;
  // The user albums' titles that hold it.
  std::vector<std::string> albums;
};

// The schema to write: iOS 14 and later name the asset table ZASSET and join albums through
// Z_26ASSETS (Z_26ALBUMS, Z_3ASSETS); iOS 13 names it ZGENERICASSET and joins through Z_26ASSETS
// (Z_26ALBUMS, Z_34ASSETS).
enum class LibrarySchema { iOS13, iOS14 };

struct PhotoLibraryPlan {
  LibrarySchema schema = LibrarySchema::iOS14;
  std::vector<LibraryAsset> assets;
  // Assets written only into the -wal log, as a backup made before the phone checkpointed it.
  std::vector<LibraryAsset> logged;
};

// The bytes of Photos.sqlite and of its -wal (empty where nothing is logged). A decoy table of the
// join's shape that joins other things is written too, as real libraries have.
struct PhotoLibraryFiles {
  Bytes database;
  Bytes log;
};
PhotoLibraryFiles writePhotoLibrary(const PhotoLibraryPlan& plan);

// Seconds since 2001-01-01 UTC of a UTC time given as Unix seconds.
inline double librarySeconds(std::int64_t unixSeconds) {
  return static_cast<double>(unixSeconds - 978307200);
}

}  // namespace fotolode::fixtures
