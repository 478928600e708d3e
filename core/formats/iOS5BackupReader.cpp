#include "formats/iOS5BackupReader.h"

#include "formats/ContentDecryption.h"
#include "formats/ManifestDatabase.h"
#include "formats/iOS5MBDBReader.h"
#include "platform/CaseInsensitiveLookup.h"
#include "platform/FileAttributes.h"
#include "platform/PrivateTemporaryFile.h"
#include "platform/ReadOnlyFile.h"

namespace fotolode {
namespace {

// Decrypts an encrypted Manifest.db into a private temporary file, never inside `backup`; the
// reason when it cannot.
Result<PrivateTemporaryFile, std::string> decryptCatalogue(const std::filesystem::path& path, const SecureBytes& key,
                                                           const std::filesystem::path& backup) {
  auto encrypted = ReadOnlyFile::readAll(path);
  if (!encrypted) return std::string(describe(encrypted.error()));
  auto decryptor = ContentDecryptor::create(key);
  if (!decryptor) return std::string("the catalogue's key is not a 256-bit key");
  auto file = PrivateTemporaryFile::create("Manifest.db", backup);
  if (!file) return file.error();
  const ByteView bytes = encrypted->bytes;
  if (bytes.empty() || bytes.size() % 16 != 0) {
    return "the encrypted catalogue's " + std::to_string(bytes.size()) + " bytes are not whole blocks of 16";
  }
  constexpr std::size_t kPiece = std::size_t{1} << 20;
  std::string reason;
  for (std::size_t done = 0; done < bytes.size(); done += kPiece) {
    auto plain = decryptor->update(bytes.subspan(done, std::min(kPiece, bytes.size() - done)));
    if (!plain) return plain.error().reason;
    if (!file->write(*plain, reason)) return reason;
  }
  auto last = decryptor->finish();
  if (!last) return "the catalogue does not decrypt with the backup's key: " + last.error().reason;
  if (!file->write(*last, reason)) return reason;
  file->closeForWriting();
  return file;
}

}  // namespace

iOS5BackupReader::iOS5BackupReader(std::filesystem::path backupFolderPath)
    : backupFolderPath_(std::make_shared<const std::filesystem::path>(std::move(backupFolderPath))) {}

const iOS5BackupReader::Catalogue& iOS5BackupReader::records() {
  if (built_) return records_;
  built_ = true;
  auto mbdbPath = CaseInsensitiveLookup::find(*backupFolderPath_, "Manifest.mbdb");
  if (!mbdbPath) {
    readManifestDatabase();
    return records_;
  }
  auto mbdb = iOS5MBDBReader::open(*mbdbPath);
  if (!mbdb) {
    outcome_ = mbdb.error().outcome();
    return records_;
  }
  while (auto record = mbdb->nextEntry()) {
    // Directories and files without content have nothing to give.
    if (record->filelength() == 0) continue;
    addBackupRowToRecords(std::move(*record));
  }
  lastList_ = nullptr;
  outcome_ = mbdb->outcome();
  return records_;
}

void iOS5BackupReader::readManifestDatabase() {
  auto path = CaseInsensitiveLookup::find(*backupFolderPath_, "Manifest.db");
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
  if (!database) {
    return damaged(decrypted ? "its decrypted copy cannot be read: " + database.error().reason
                             : database.error().reason);
  }
  // Only the rows the photo list can use are fetched: a real catalogue has hundreds of thousands.
  auto rows = database->regularFiles("CameraRollDomain", "Media/DCIM/");
  if (!rows) return damaged(rows.error().reason);
  // With the log unread, rows may be missing: the photos found are listed with a warning, and none
  // found is no proof that there are none.
  if (unreadLog) {
    if (rows->empty()) return damaged({});
    outcome_ = LoadOutcome{LoadStatus::Truncated, *path, std::string(kUnreadLogReason)};
  } else {
    outcome_ = LoadOutcome{LoadStatus::Complete, *path, {}};
  }
  for (ManifestDatabaseRow& row : *rows) {
    if (row.file.size == 0) continue;
    std::string location = row.contentLocation();
    addBackupRowToRecords(RecordDictionary::fromCatalogueRow(std::move(row.domain), std::move(row.relativePath),
                                                             row.file.size, row.file.lastModified, row.file.birth,
                                                             std::move(location), row.file.encryptionKey));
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
