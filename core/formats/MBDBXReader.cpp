/*
 * Reads Manifest.mbdb from start to end once, in the constructor, and turns each record into a row
 * filed under its domain. The rows are sorted by date after the last record, and the record
 * reader's own outcome becomes the catalogue's.
 */
#include "formats/MBDBXReader.h"

#include <algorithm>

#include "formats/ContentFile.h"
#include "formats/FormatMessages.h"
#include "formats/UniquePath.h"
#include "platform/CaseInsensitiveLookup.h"

namespace fotolode {
namespace {

Result<iOS5MBDBReader, ReadFailure> openCatalogueFile(const std::filesystem::path& backupFolder) {
  if (auto path = CaseInsensitiveLookup::find(backupFolder, "Manifest.mbdb")) return iOS5MBDBReader::open(*path);
  return ReadFailure{ReadFailure::Kind::Missing, backupFolder / "Manifest.mbdb", "no such file"};
}

}  // namespace

MBDBXReader::MBDBXReader(const std::filesystem::path& backupFolder)
    : MBDBXReader(backupFolder, openCatalogueFile(backupFolder)) {}

// Takes the opened result as a parameter so that both the initializer and the body can use it;
// after a failure mbdb_ wraps an empty buffer.
MBDBXReader::MBDBXReader(const std::filesystem::path& backupFolder, Result<iOS5MBDBReader, ReadFailure> opened)
    : mbdb_(opened ? std::move(opened).value() : iOS5MBDBReader(Bytes{})) {
  if (!opened) {
    outcome_ = opened.error().outcome();
    return;
  }
  std::vector<MBDBXRow>* list = nullptr;
  LimitedLog otherModes(format_messages::kOtherModeLimit, format_messages::kOtherModeSuppressed);
  while (auto record = mbdb_.nextEntry()) {
    MBDBXRow row;
    row.setHash(contentFileName(record->domain(), record->path()));
    row.setPath(record->path());
    // Needs the path set above, which the log line for an unknown mode names.
    row.setTypeFromMode(record->mode(), &otherModes);
    // A record with content counts as a file whatever its mode said.
    if (record->filelength() != 0) row.setType(MBDBXRow::kFile);
    row.setUniquePath(uniquePath(backupFolder, record->path()));
    row.setDomain(record->domain());
    row.setModificationDate(record->modificationDate());
    row.setCreationDate(record->creationDate());
    if (row.domain() == kPhotoDomain) row.setEncryption(record->encryptionKey(), record->filelength());
    // Real catalogues list a domain's files together; this spares a hash lookup per record.
    if (list == nullptr || list->front().domain() != row.domain()) list = &records_[row.domain()];
    // Pushed right after the list is chosen, so front() above never meets an empty list. The
    // pointer stays good as domains are added, since an unordered_map does not move its elements.
    list->push_back(std::move(row));
  }
  otherModes.finish();
  for (auto& [domain, rows] : records_) {
    std::stable_sort(rows.begin(), rows.end(),
                     [](const MBDBXRow& a, const MBDBXRow& b) { return a.modificationDate() < b.modificationDate(); });
  }
  outcome_ = mbdb_.outcome();
}

}  // namespace fotolode
