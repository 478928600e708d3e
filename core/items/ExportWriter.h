#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "platform/Bytes.h"
#include "platform/Result.h"
#include "platform/TimePoint.h"

namespace fotolode {

struct ExportError {
  std::string description;
};

// Puts a photo's bytes into a folder without ever replacing a file there and without a partial
// file ever showing under a final name. The bytes go to a private temporary file inside the
// folder (one the kernel never names, where the file system allows it), which then gets the first
// free name of: the photo's name, then "name 1.ext" to "name 50.ext". Placing a name never
// replaces an existing file, so writers running at once into one folder never overwrite each other.
class ExportWriter {
 public:
  static constexpr int kNumberedNames = 50;

  // The name written, or why nothing was.
  static Result<std::string, ExportError> write(const std::filesystem::path& folder, const std::string& fileName,
                                                ByteView bytes, std::optional<TimePoint> modified);

  // "beach.JPG", 3 -> "beach 3.JPG".
  static std::string numberedName(const std::string& fileName, int number);

  // The name a file from a backup may take in a folder: none for a name that would reach outside
  // it or name no file ("", ".", "..", or holding a separator or a NUL byte).
  static bool isPlainFileName(const std::string& fileName);

  // Tests turn unnamed temporaries off to run the named-temporary path that some file systems need.
  static void setUnnamedTemporaries(bool enabled);
};

}  // namespace fotolode
