#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "items/ExportError.h"
#include "platform/ByteStream.h"
#include "platform/Bytes.h"
#include "platform/ReadOnlyFile.h"
#include "platform/Result.h"
#include "platform/StagedFileSystem.h"
#include "platform/TimePoint.h"

namespace fotolode {

// Puts a photo's bytes into a folder without ever replacing a file there and without a partial
// file ever showing under a final name. The bytes go to a private temporary file inside the
// folder (one the kernel never names, where the file system allows it, else one under a random
// name that only this writer uses), reach the disk, and only then does the file get the first
// free name of: the photo's name, then "name 1.ext" to "name 50.ext". Giving a name never
// replaces a file, so writers running at once into one folder never overwrite each other. Where
// the file system can only rename by replacing (exFAT through FUSE), a writer holds the folder's
// advisory lock from finding the name free until the rename, and so do the writers of any other
// process running this code.
//
// The writer removes nothing but the temporary file it made itself. A writer that is killed
// leaves at most such a temporary behind, never a file under a final name.
class ExportWriter {
 public:
  static constexpr int kNumberedNames = 50;
  // Bytes copied at a time from a photo's file when the kernel cannot copy them itself.
  static constexpr std::size_t kCopyChunk = std::size_t{1} << 20;
  // Named temporaries: this prefix and 32 hexadecimal digits of a random 128-bit number.
  static constexpr std::string_view kTemporaryPrefix = ".fotolode-staged-";

  explicit ExportWriter(StagedFileSystem& fileSystem = StagedFileSystem::system()) : fileSystem_(&fileSystem) {}

  // The name written, or why nothing was.
  Result<std::string, ExportError> write(const std::filesystem::path& folder, const std::string& fileName,
                                         ByteView bytes, std::optional<TimePoint> modified) const;
  // The same from an open file, copied in chunks so that memory does not grow with its size.
  Result<std::string, ExportError> write(const std::filesystem::path& folder, const std::string& fileName,
                                         const ReadOnlyFile& file, std::optional<TimePoint> modified) const;
  // The same from a stream, written piece by piece. A stream that fails leaves nothing under any
  // name: the failure is the photo's, with the stream's error number (0 for bytes that did not
  // check out) and reason.
  Result<std::string, ExportError> write(const std::filesystem::path& folder, const std::string& fileName,
                                         ByteStream& stream, std::optional<TimePoint> modified) const;
  // Writes the names given in `folder` to the disk. Once after the last photo of a batch: a name
  // given before it may be lost by a power cut, but never holds a partial photo.
  std::optional<ExportError> syncFolder(const std::filesystem::path& folder) const;

  // "beach.JPG", 3 -> "beach 3.JPG"; "IMG", 1 -> "IMG 1".
  static std::string numberedName(const std::string& fileName, int number);

  // The name a file from a backup may take in a folder: none for a name that would reach outside
  // it or name no file ("", ".", "..", or holding a separator or a NUL byte).
  static bool isPlainFileName(const std::string& fileName);
  // Whether `name` has the form of this writer's named temporaries.
  static bool isTemporaryName(std::string_view name);

 private:
  struct Source;
  Result<std::string, ExportError> write(const std::filesystem::path& folder, const std::string& fileName,
                                         const Source& source, std::optional<TimePoint> modified) const;

  StagedFileSystem* fileSystem_;
};

}  // namespace fotolode
