#include "formats/MediaList.h"

#include "formats/BackupKeys.h"
#include "formats/ContentDecryption.h"
#include "formats/ContentFile.h"
#include "formats/DataSHA1.h"
#include "formats/DecryptingFile.h"
#include "platform/FailedStream.h"

namespace fotolode {
namespace {

// open, read and sizeOf all name the file through this, since a hashed entry is not itself a file
// name.
std::string entryOf(const BackupFileBytes& file) {
  return file.hashed ? SHA1(asBytes(file.entry)) : file.entry;
}

// Encrypted, a file is its plain bytes padded to whole blocks of 16, by 1 to 16 bytes.
bool canHoldEncrypted(std::uint64_t fileSize, std::uint64_t plainSize) {
  // A plain size of 100 needs a file of 112, and 96 also needs 112, since whole blocks still gain
  // 16. The larger-than test stands before the subtraction, which is unsigned and would wrap.
  return fileSize % 16 == 0 && fileSize > plainSize && fileSize - plainSize <= 16;
}

}  // namespace

MediaList::MediaList(std::filesystem::path backupFolder, std::vector<MediaRecord> records,
                     std::shared_ptr<const BackupKeys> keys)
    : shared_(makeShared(std::move(backupFolder), std::move(records), std::nullopt)), keys_(std::move(keys)) {}

MediaList::MediaList(std::filesystem::path backupFolder, std::vector<MediaRecord> records,
                     std::shared_ptr<const BackupKeys> keys, std::vector<std::size_t> listing)
    : shared_(makeShared(std::move(backupFolder), std::move(records), std::move(listing))), keys_(std::move(keys)) {}

std::shared_ptr<const MediaList::Shared> MediaList::makeShared(std::filesystem::path backupFolder,
                                                               std::vector<MediaRecord> records,
                                                               std::optional<std::vector<std::size_t>> listing) {
  auto shared = std::make_shared<Shared>();
  shared->backupFolder = std::move(backupFolder);
  shared->records = std::move(records);
  shared->indexByPath = PathIndex(shared->records);
  if (listing) {
    for (std::size_t index : *listing) {
      if (index < shared->records.size()) shared->listing.push_back(index);
    }
  } else {
    shared->listing.resize(shared->records.size());
    for (std::size_t i = 0; i < shared->listing.size(); ++i) shared->listing[i] = i;
  }
  return shared;
}

std::shared_ptr<const MediaList> MediaList::copy() const {
  return std::shared_ptr<const MediaList>(new MediaList(shared_, keys_, fileSizes_));
}

std::shared_ptr<const MediaList> MediaList::withKeys(std::shared_ptr<const BackupKeys> keys) const {
  return std::shared_ptr<const MediaList>(new MediaList(shared_, std::move(keys), fileSizes_));
}

std::shared_ptr<const MediaList> MediaList::withRecords(std::vector<MediaRecord> records) const {
  return std::shared_ptr<const MediaList>(
      new MediaList(makeShared(shared_->backupFolder, std::move(records), shared_->listing), keys_, fileSizes_));
}

std::shared_ptr<const std::vector<std::uint64_t>> MediaList::sizesOf(std::vector<std::uint64_t> fileSizes,
                                                                     std::size_t records) {
  if (fileSizes.size() != records) return nullptr;
  return std::make_shared<const std::vector<std::uint64_t>>(std::move(fileSizes));
}

std::shared_ptr<const MediaList> MediaList::withFileSizes(std::vector<std::uint64_t> fileSizes) const {
  return std::shared_ptr<const MediaList>(new MediaList(shared_, keys_, sizesOf(std::move(fileSizes), size())));
}

std::shared_ptr<const MediaList> MediaList::withRecords(std::vector<MediaRecord> records,
                                                        std::vector<std::uint64_t> fileSizes) const {
  auto sizes = sizesOf(std::move(fileSizes), records.size());
  return std::shared_ptr<const MediaList>(
      new MediaList(makeShared(shared_->backupFolder, std::move(records), shared_->listing), keys_, std::move(sizes)));
}

std::uint64_t MediaList::measuredFileSize(const MediaRecord& record) const {
  if (!fileSizes_) return kNotMeasured;
  const std::vector<MediaRecord>& all = records();
  // A companion, or a record of another list, is not among these records.
  const std::less<const MediaRecord*> before;
  if (all.empty() || before(&record, all.data()) || !before(&record, all.data() + all.size())) return kNotMeasured;
  return (*fileSizes_)[static_cast<std::size_t>(&record - all.data())];
}

std::vector<std::string> MediaList::uniquePaths() const {
  std::vector<std::string> paths;
  paths.reserve(size());
  for (const MediaRecord& record : records()) {
    // A path listed twice comes out twice here, though find answers with the last record.
    if (record.inLayoutList) paths.push_back(record.uniquePath);
  }
  return paths;
}

const MediaRecord* MediaList::find(std::string_view uniquePath) const {
  auto found = shared_->indexByPath.find(shared_->records, uniquePath);
  return found ? &shared_->records[*found] : nullptr;
}

MediaContent MediaList::open(std::string_view uniquePath) const {
  const MediaRecord* record = find(uniquePath);
  if (!record) return {};
  return open(*record);
}

MediaContent MediaList::open(const MediaRecord& record) const {
  return open(record, [&](const std::string& name) { return ReadOnlyFile::openBeneath(shared_->backupFolder, name); });
}

MediaContent MediaList::open(const MediaRecord& record, ContentFolders& folders) const {
  return open(record, [&](const std::string& name) { return folders.open(name); });
}

MediaContent MediaList::open(const MediaRecord& record, ContentFolders& folders, std::uint64_t& fileSize) const {
  fileSize = kNotMeasured;
  return open(record, [&](const std::string& name) {
    auto opened = folders.open(name);
    if (opened) {
      fileSize = opened->size();
    } else if (opened.error() == FileReadError::NotFound || opened.error() == FileReadError::NotRegularFile) {
      // What sizeOf would find too: no file, or none it may read (a link, a folder, a FIFO). A file
      // it could not read for another reason may still have a size.
      fileSize = kNoFile;
    }
    return opened;
  });
}

std::uint64_t MediaList::measureFileSize(const MediaRecord& record, ContentFolders& folders) const {
  const auto* file = std::get_if<BackupFileBytes>(&record.access);
  if (!file) return kNotMeasured;
  auto size = folders.sizeOf(entryOf(*file));
  return size ? *size : kNoFile;
}

MediaContent MediaList::open(
    const MediaRecord& record,
    const std::function<Result<ReadOnlyFile, FileReadError>(const std::string& name)>& openFile) const {
  if (const auto* held = std::get_if<HeldBytes>(&record.access)) {
    if (!held->bytes) return {};
    return Bytes(*held->bytes);
  }
  const auto* file = std::get_if<BackupFileBytes>(&record.access);
  if (!file) return {};
  if (!keys_) {
    auto opened = openFile(entryOf(*file));
    if (!opened) return {};
    return std::move(*opened);
  }
  // Unlocked, the file holds the encrypted bytes, which exist decrypted only as they are read.
  if (!file->storedKey || file->storedKey->empty() || !record.size) return {};
  auto opened = openFile(entryOf(*file));
  if (!opened) return {};
  // The file's own key, unwrapped for this read only. A key that is there but does not unwrap is
  // damage, not content the backup lacks.
  auto key = keys_->unwrapStoredKey(asBytes(*file->storedKey));
  if (!key) return std::make_unique<FailedStream>(StreamFailure{0, key.error()});
  std::unique_ptr<ByteStream> stream = DecryptingFile::create(std::move(*opened), *key, *record.size);
  if (!stream) return {};
  return stream;
}

std::optional<Bytes> MediaList::read(const MediaRecord& record) const {
  if (const auto* held = std::get_if<HeldBytes>(&record.access)) {
    if (!held->bytes) return std::nullopt;
    return *held->bytes;
  }
  const auto* file = std::get_if<BackupFileBytes>(&record.access);
  if (!file) return std::nullopt;
  auto bytes = readContentFile(shared_->backupFolder, entryOf(*file));
  // Locked, the bytes go out as stored; a file that could not be read ends here too.
  if (!keys_ || !bytes) return bytes;
  // A record without a key gives nothing rather than bytes that are still encrypted.
  if (!file->storedKey || !record.size) return std::nullopt;
  auto key = keys_->unwrapStoredKey(asBytes(*file->storedKey));
  // Unlike open, which passes the reason on in a stream, this drops it and gives none.
  if (!key) return std::nullopt;
  auto plain = decryptContent(*key, std::move(*bytes), *record.size);
  if (!plain) return std::nullopt;
  return std::move(*plain);
}

std::optional<std::uint64_t> MediaList::sizeOf(const MediaRecord& record) const {
  return sizeOf(record, [&](const std::string& name) { return contentFileSize(shared_->backupFolder, name); });
}

std::optional<std::uint64_t> MediaList::sizeOf(const MediaRecord& record, ContentFolders& folders) const {
  return sizeOf(record, [&](const std::string& name) { return folders.sizeOf(name); });
}

std::optional<std::uint64_t> MediaList::sizeOf(
    const MediaRecord& record,
    const std::function<std::optional<std::uint64_t>(const std::string& name)>& fileSize) const {
  if (const auto* held = std::get_if<HeldBytes>(&record.access)) {
    if (!held->bytes) return std::nullopt;
    return held->bytes->size();
  }
  const auto* file = std::get_if<BackupFileBytes>(&record.access);
  if (!file) return std::nullopt;
  std::optional<std::uint64_t> size;
  if (const std::uint64_t measured = measuredFileSize(record); measured != kNotMeasured) {
    if (measured != kNoFile) size = measured;
  } else {
    size = fileSize(entryOf(*file));
  }
  if (!size || !keys_) return size;
  if (!file->storedKey || !record.size || !canHoldEncrypted(*size, *record.size)) return std::nullopt;
  return *record.size;
}

}  // namespace fotolode
