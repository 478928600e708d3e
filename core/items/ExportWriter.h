#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "formats/MediaContent.h"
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
// Files that leave together (a Live Photo's still and its video) get one number between them:
// "IMG_0002 1.HEIC" with "IMG_0002 1.MOV", the first number at which every one of their names is
// free. All are staged and on the disk before the first is named, and this process's writers keep
// off the names while the set is placed.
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
  // One file of a set that is written together.
  struct File {
    std::string fileName;
    // The bytes; nothing (std::monostate) is a failure of the whole set.
    MediaContent* content = nullptr;
    // The modification and access time the file keeps.
    std::optional<TimePoint> date;
  };
  // Writes `files` into `folder`, or into `subFolder` beneath it (made where missing, never
  // reached through a link), under one number between them: their own names, or "name n.ext"
  // for the first n at which every name is free. The names written, relative to `folder`, in
  // the order of `files`; or why nothing was. Should another process take one of the names in
  // the instant between the check and the naming, that file alone takes its next free number:
  // nothing is ever replaced.
  //
  // A stop asked through `stop` is heard between chunks of bytes and before the first name is
  // given: then nothing is named, the staged files are removed, and the answer is
  // ExportError::cancelled(). From the first name on, the set is placed whole.
  Result<std::vector<std::string>, ExportError> writeTogether(const std::filesystem::path& folder,
                                                              const std::filesystem::path& subFolder,
                                                              const std::vector<File>& files,
                                                              std::stop_token stop = {}) const;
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
  StagedFileSystem* fileSystem_;
};

}  // namespace fotolode
