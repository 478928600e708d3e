#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "formats/MediaContent.h"
#include "formats/MediaRecord.h"
#include "items/ExportWriter.h"
#include "items/PhotoSource.h"
#include "platform/Bytes.h"
#include "platform/Result.h"

namespace fotolode {

// The kinds of data a photo offers to a clipboard or a drag.
enum class PasteboardType { FileUrl, Jpeg, Png };

// One photo of one backup: its record, which the backup's load made, and the backup, asked for
// the bytes each time they are needed. The record must outlive the item (a backup keeps the lists
// its items were built from).
class ImageItem {
 public:
  ImageItem(const MediaRecord& record, const PhotoSource& delegate) : record_(&record), delegate_(&delegate) {}

  const MediaRecord& record() const { return *record_; }
  const std::string& path() const { return record_->uniquePath; }
  const PhotoSource& delegate() const { return *delegate_; }

  // The photo's file name as the device stored it ("beach.JPG").
  std::string fileName() const { return record_->name; }
  // Its extension without the dot, in its stored case ("JPG").
  std::string imageFileType() const;
  std::string description() const { return fileName(); }

  const std::string& imageUID() const { return record_->uniquePath; }
  std::string imageTitle() const { return fileName(); }
  // The photo's bytes, fetched from the backup again on every call.
  std::optional<Bytes> imageRepresentation() const;
  // The photo's bytes as the backup keeps them: a file, a stream or bytes.
  MediaContent open() const { return delegate_->open(*record_); }

  // Writes the photo into `destination` through the export's one pipeline (ExportPipeline) with
  // no options: under its own name, or the first free numbered name;
  // never replaces a file. The bytes are on the disk before the name shows; the name itself is
  // made durable by the caller's ExportWriter::syncFolder (ExportBatch does it once per batch).
  // Where the backup keeps the photo in a file of its own, the bytes are copied in pieces (and
  // decrypted in pieces, from an unlocked backup), so the memory used does not grow with the
  // photo. Logs the failure line, with the system's error number, when nothing was written. The
  // name written, or why nothing was.
  Result<std::string, ExportError> extract(const std::filesystem::path& destination) const;
  Result<std::string, ExportError> extract(const std::filesystem::path& destination, const ExportWriter& writer) const;
  // Writes the photo into a private folder of its own under the user's temporary folder, for a
  // clipboard or a drag that wants a file; the path ends in fileName().
  Result<std::filesystem::path, ExportError> extractToTemporaryFolder() const;
  // The same beneath `parent`, so that a caller can remove every such folder at once.
  Result<std::filesystem::path, ExportError> extractToTemporaryFolder(const std::filesystem::path& parent) const;

  // The file URL first, then JPEG or PNG by the extension, in any letter case.
  std::vector<PasteboardType> writableTypes() const;

 private:
  const MediaRecord* record_;
  const PhotoSource* delegate_;
};

}  // namespace fotolode
