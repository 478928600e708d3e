#include "formats/iOS5BackupReader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <span>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include <unistd.h>

#include "formats/BackupLayout.h"
#include "formats/ContentDecryption.h"
#include "formats/ManifestDatabase.h"
#include "formats/SecureBytes.h"
#include "formats/iOS5MBDBReader.h"
#include "platform/FileAttributes.h"
#include "platform/PrivateTemporaryFile.h"
#include "platform/ReadOnlyFile.h"

namespace fotolode {
namespace {

constexpr std::size_t kBlock = 16;
// Encrypted bytes read and decrypted at a time.
constexpr std::size_t kPiece = std::size_t{1} << 20;
// The largest encrypted catalogue taken. A phone's catalogue of hundreds of thousands of files
// holds a few hundred megabytes; a file beyond this is damage, and decrypting it would cost as
// much disk in the temporary folder.
constexpr std::uint64_t kLargestCatalogue = std::uint64_t{1} << 30;
// How every SQLite database begins, NUL included.
constexpr std::string_view kSQLiteHeader{"SQLite format 3\0", 16};

// The buffer of plain bytes, wiped when it goes: the catalogue's plain text stays only in the
// private temporary file.
class PlainBuffer {
 public:
  explicit PlainBuffer(std::size_t size) : bytes_(size) {}
  std::span<std::byte> span() { return {bytes_.data(), bytes_.size()}; }

 private:
  SecureBytes bytes_;
};

std::string readFailure(int error) {
  return "the encrypted catalogue cannot be read: " + std::string(std::strerror(error));
}

// Reads `count` bytes at `offset`, all of them or a reason.
std::optional<std::string> readPiece(const ReadOnlyFile& file, std::uint64_t offset, std::byte* into,
                                     std::size_t count) {
  std::size_t got = 0;
  while (got < count) {
    ssize_t read = ::pread(file.descriptor(), into + got, count - got, static_cast<off_t>(offset + got));
    if (read < 0) {
      if (errno == EINTR) continue;
      return readFailure(errno);
    }
    if (read == 0) return std::string("the encrypted catalogue ended before its size");
    got += static_cast<std::size_t>(read);
  }
  return std::nullopt;
}

// Decrypts an encrypted Manifest.db into a private temporary file, a piece at a time; the reason
// when it cannot. Everything that costs nothing is checked before anything is decrypted, and the
// first block must decrypt to a database's header before a byte reaches the temporary folder: a
// wrong key or a damaged file is found at once, whatever its size.
Result<PrivateTemporaryFile, std::string> decryptCatalogue(const std::filesystem::path& path, const SecureBytes& key,
                                                           const std::filesystem::path& backup) {
  auto encrypted = ReadOnlyFile::open(path);
  if (!encrypted) return std::string(describe(encrypted.error()));
  const std::uint64_t size = encrypted->size();
  if (size == 0 || size % kBlock != 0) {
    return "the encrypted catalogue's " + std::to_string(size) + " bytes are not whole blocks of 16";
  }
  if (size > kLargestCatalogue) {
    return "the encrypted catalogue's " + std::to_string(size) + " bytes are more than the " +
           std::to_string(kLargestCatalogue) + " a catalogue may hold";
  }
  auto decryptor = ContentDecryptor::create(key);
  if (!decryptor) return std::string("the catalogue's key is not a 256-bit key");

  // The block held back, then a piece decrypted in place, then the room the cipher asks for.
  PlainBuffer buffer(kBlock + kPiece + kBlock);
  std::optional<PrivateTemporaryFile> file;
  std::string reason;
  bool first = true;
  for (std::uint64_t offset = 0; offset < size;) {
    const std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(size - offset, kPiece));
    // The first piece goes where the plain bytes start; later ones after the block held back.
    std::byte* piece = buffer.span().data() + (first ? 0 : kBlock);
    if (auto failed = readPiece(*encrypted, offset, piece, count)) return *failed;
    auto plain = decryptor->update(ByteView(piece, count), buffer.span());
    if (!plain) return plain.error().reason;
    offset += count;
    if (first) {
      first = false;
      // A database is larger than one block, so its header is in the bytes already certain.
      if (*plain < kSQLiteHeader.size() ||
          std::memcmp(buffer.span().data(), kSQLiteHeader.data(), kSQLiteHeader.size()) != 0) {
        return std::string("the catalogue does not decrypt to an SQLite database with the backup's key");
      }
      // Never inside the backup, whatever the temporary folder says.
      auto created = PrivateTemporaryFile::create("Manifest.db", backup);
      if (!created) return created.error();
      file.emplace(std::move(*created));
    }
    if (!file->write(ByteView(buffer.span().data(), *plain), reason)) return reason;
  }
  auto last = decryptor->finish();
  if (!last) return "the catalogue does not decrypt with the backup's key: " + last.error().reason;
  if (!file->write(*last, reason)) return reason;
  file->closeForWriting();
  return std::move(*file);
}

}  // namespace

iOS5BackupReader::iOS5BackupReader(std::filesystem::path backupFolderPath)
    : backupFolderPath_(std::make_shared<const std::filesystem::path>(std::move(backupFolderPath))) {}

const iOS5BackupReader::Catalogue& iOS5BackupReader::records() {
  if (built_) return records_;
  built_ = true;
  CurrentCatalogue catalogue = findCurrentCatalogue(*backupFolderPath_);
  if (catalogue.family == LayoutFamily::ManifestDatabase) {
    readManifestDatabase(catalogue.file);
    // Its taker's lists are its own business once the catalogue is read.
    originalsTaker_.reset();
    return records_;
  }
  originalsTaker_.reset();
  // Streamed: the records are copied out as they are read, so the file need never be held whole.
  auto mbdb = iOS5MBDBReader::openStreamed(*catalogue.file);
  if (!mbdb) {
    outcome_ = mbdb.error().outcome();
    return records_;
  }
  auto next = [&] { return keptDomain_ ? mbdb->nextEntryOfDomain(*keptDomain_) : mbdb->nextEntry(); };
  while (auto record = next()) {
    // Directories and files without content have nothing to give.
    if (record->filelength() == 0) continue;
    addBackupRowToRecords(std::move(*record));
  }
  lastList_ = nullptr;
  outcome_ = mbdb->outcome();
  return records_;
}

iOS5BackupReader::Catalogue iOS5BackupReader::takeRecords() {
  (void)records();
  lastList_ = nullptr;
  return std::exchange(records_, Catalogue{});
}

void iOS5BackupReader::readManifestDatabase(const std::optional<std::filesystem::path>& path) {
  if (!path) {
    outcome_ = LoadOutcome{LoadStatus::CatalogueMissing, *backupFolderPath_ / "Manifest.db",
                           "no such file, and no Manifest.mbdb either"};
    return;
  }
  fromManifestDatabase_ = true;
  // SQLite names the log after the database file, letter case and all.
  auto log = FileAttributes::ofPath(path->string() + "-wal");
  const bool unreadLog = log && log->type == FileType::Regular && log->size > 0;
  auto damaged = [&](std::string reason) {
    outcome_ = LoadOutcome{LoadStatus::CatalogueDamaged, *path, unreadLog ? std::string(kUnreadLogReason) : reason};
  };
  // Lives until the rows are read; the database closes first, at the end of this function.
  std::optional<PrivateTemporaryFile> decrypted;
  if (keys_ && keys_->manifestKey()) {
    auto file = decryptCatalogue(*path, *keys_->manifestKey(), *backupFolderPath_);
    if (!file) return damaged(file.error());
    decrypted.emplace(std::move(*file));
  }
  auto database = decrypted ? ManifestDatabase::openDescriptor(decrypted->descriptor()) : ManifestDatabase::open(*path);
  // The catalogue is the backup's file; a failure of its decrypted copy says so.
  auto failure = [&](const std::string& reason) {
    return decrypted ? "its decrypted copy cannot be read: " + reason : reason;
  };
  if (!database) return damaged(failure(database.error().reason));
  // Only the rows the photo list can use are fetched: a real catalogue has hundreds of thousands.
  // The files of the phone's photo library with its log, the edited renderings and the originals
  // downloaded from iCloud that the library names come first, since whether the originals must be
  // kept in the catalogue depends on them; in the catalogue they stay after the originals.
  std::vector<ManifestDatabaseRow> libraryRows;
  for (const char* prefix : kPhotoLibraryPrefixes) {
    auto more = database->regularFiles(std::string(kCameraRollDomain), prefix);
    if (!more) continue;
    for (ManifestDatabaseRow& row : *more) libraryRows.push_back(std::move(row));
  }
  std::shared_ptr<const std::string> domain;
  auto keep = [&](ManifestDatabaseRow& row) {
    if (row.file.size == 0) return;
    std::string location = row.contentLocation();
    if (!domain || *domain != row.domain) domain = std::make_shared<const std::string>(std::move(row.domain));
    addBackupRowToRecords(RecordDictionary::fromCatalogueRow(domain, std::move(row.relativePath), row.file.size,
                                                             row.file.lastModified, row.file.birth, std::move(location),
                                                             row.file.encryptionKey));
    // What the record did not take goes now rather than with the last row, so that the rows and
    // the catalogue made of them are not held whole side by side.
    row = ManifestDatabaseRow{};
  };
  // The library's files as records of their own catalogue, until the originals are in.
  Catalogue libraryFiles;
  std::swap(libraryFiles, records_);
  for (ManifestDatabaseRow& row : libraryRows) keep(row);
  lastList_ = nullptr;
  std::swap(libraryFiles, records_);
  const bool handOver = originalsTaker_ && !originalsTaker_->keepOriginals(libraryFiles);
  std::size_t rowCount = libraryRows.size();
  libraryRows = {};
  if (handOver) {
    const std::size_t rows = database->rowsUnderAtMost(std::string(kOriginalsPrefix)).value_or(0);
    const std::size_t ranges = std::min<std::size_t>(
        {ManifestDatabase::kMostRanges, std::max(1u, std::thread::hardware_concurrency()), rows / kRowsPerRange});
    std::vector<std::size_t> handedInRange(ManifestDatabase::kMostRanges, 0);
    auto handed = database->forEachRegularFileInRanges(
        std::string(kCameraRollDomain), std::string(kOriginalsPrefix), rows, ranges,
        [&](const std::vector<std::size_t>& atMost) { originalsTaker_->expect(atMost); },
        [&](std::size_t range, const ManifestDatabaseEntry& entry) {
          if (entry.file.size == 0) return;
          originalsTaker_->take(range, entry);
          ++handedInRange[range];
        });
    for (std::size_t count : handedInRange) originalsHandedOver_ += count;
    if (!handed) {
      // What was handed over is no catalogue's.
      originalsHandedOver_ = 0;
      return damaged(failure(handed.error().reason));
    }
    rowCount += *handed;
  } else {
    auto rows = database->regularFiles(std::string(kCameraRollDomain), std::string(kOriginalsPrefix));
    if (!rows) return damaged(failure(rows.error().reason));
    rowCount += rows->size();
    for (ManifestDatabaseRow& row : *rows) keep(row);
  }
  // With the log unread, rows may be missing: the photos found are listed with a warning, and none
  // found is no proof that there are none.
  if (unreadLog) {
    if (rowCount == 0) return damaged({});
    outcome_ = LoadOutcome{LoadStatus::Truncated, *path, std::string(kUnreadLogReason)};
  } else {
    outcome_ = LoadOutcome{LoadStatus::Complete, *path, {}};
  }
  for (auto& [name, list] : libraryFiles) {
    for (RecordDictionary& record : list) addBackupRowToRecords(std::move(record));
  }
  lastList_ = nullptr;
}

void iOS5BackupReader::addBackupRowToRecords(RecordDictionary record) {
  record.setBackupFolder(backupFolderPath_);
  if (lastList_ == nullptr || lastList_->front().domain() != record.domain()) {
    lastList_ = &records_[record.domain()];
  }
  lastList_->push_back(std::move(record));
}

}  // namespace fotolode
