#pragma once

#include <climits>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "formats/ContentFolders.h"
#include "formats/MediaContent.h"
#include "formats/MediaRecord.h"
#include "formats/PathIndex.h"

namespace fotolode {

class BackupKeys;

// The items one load of a backup found, in the layout's order, and the one place that opens their
// bytes. Immutable once made, so a decoder publishes it whole and any thread may read it while a
// later load or an unlock publishes the next one.
class MediaList {
 public:
  // The records of the backup in `backupFolder`, read with `keys` where the backup is unlocked.
  MediaList(std::filesystem::path backupFolder, std::vector<MediaRecord> records,
            std::shared_ptr<const BackupKeys> keys = nullptr);
  // The same, with the order in which a listing shows them (`listing`, indexes into `records`),
  // where it is not the records' own: a photo library orders by the time taken, and a record that
  // only rides with another (an edited rendering the layout also lists) is not shown on its own.
  // Indexes out of range are dropped.
  MediaList(std::filesystem::path backupFolder, std::vector<MediaRecord> records,
            std::shared_ptr<const BackupKeys> keys, std::vector<std::size_t> listing);

  // The same list; the records themselves are shared.
  std::shared_ptr<const MediaList> copy() const;
  // The same records, read with the keys an unlock gave; the records themselves are shared.
  std::shared_ptr<const MediaList> withKeys(std::shared_ptr<const BackupKeys> keys) const;
  // Records in place of these, one for one (the same paths, what is known of them grown), with the
  // same keys, listing order and measured file sizes.
  std::shared_ptr<const MediaList> withRecords(std::vector<MediaRecord> records) const;

  // What a pass that opened the records' files found of each (fileSizes, one per record, by
  // index): the file's size, or one of these.
  static constexpr std::uint64_t kNotMeasured = UINT64_MAX;
  static constexpr std::uint64_t kNoFile = UINT64_MAX - 1;
  // The same records, with the sizes of their files as a pass that opened them found them, so
  // that sizeOf need not look each up again. Fewer or more sizes than records are ignored.
  std::shared_ptr<const MediaList> withFileSizes(std::vector<std::uint64_t> fileSizes) const;
  // Both at once.
  std::shared_ptr<const MediaList> withRecords(std::vector<MediaRecord> records,
                                               std::vector<std::uint64_t> fileSizes) const;

  const std::vector<MediaRecord>& records() const { return shared_->records; }
  std::size_t size() const { return shared_->records.size(); }
  bool empty() const { return shared_->records.empty(); }
  // The unique paths of the records the layout's own rule lists (inLayoutList), in list order.
  std::vector<std::string> uniquePaths() const;
  // What a listing of the backup's items shows, in its order: every record, in list order, unless
  // the load chose another.
  const std::vector<std::size_t>& listing() const { return shared_->listing; }
  const std::filesystem::path& backupFolder() const { return shared_->backupFolder; }
  // The record that answers for a unique path: the last one, where a catalogue lists it twice.
  const MediaRecord* find(std::string_view uniquePath) const;
  bool unlocked() const { return keys_ != nullptr; }

  // The bytes of a record of this backup: bytes held in memory as bytes, a file holding exactly
  // them as that file, and, once unlocked, an encrypted file as a stream that decrypts it.
  // Nothing where the bytes cannot be reached: no file, or, unlocked, no key that unwraps.
  MediaContent open(const MediaRecord& record) const;
  MediaContent open(std::string_view uniquePath) const;
  // The same for a pass over many records, each folder of the backup opened once in `folders`.
  MediaContent open(const MediaRecord& record, ContentFolders& folders) const;
  // The same, saying in `fileSize` what the open found of the record's file, as withFileSizes
  // takes it (kNotMeasured where no file of the backup was opened or the failure says nothing of
  // what sizeOf would find).
  MediaContent open(const MediaRecord& record, ContentFolders& folders, std::uint64_t& fileSize) const;
  // The size a pass measured of the file of `record`, where it is one of this list's records;
  // kNotMeasured where none did.
  std::uint64_t measuredFileSize(const MediaRecord& record) const;
  // What a look at the record's file in `folders` finds, as withFileSizes takes it, without
  // opening it: kNotMeasured where the record has no file of the backup.
  std::uint64_t measureFileSize(const MediaRecord& record, ContentFolders& folders) const;
  // All of a record's bytes at once, decrypted as a whole where unlocked; a file that does not
  // decrypt to the catalogue's size gives none.
  std::optional<Bytes> read(const MediaRecord& record) const;
  // The byte count an export of the record writes, from the file system without reading the file
  // (or from the size a pass that opened it measured, withFileSizes): once unlocked, the
  // catalogue's size where the encrypted file can hold it.
  std::optional<std::uint64_t> sizeOf(const MediaRecord& record) const;
  // The same for a pass over many records, each folder of the backup opened once in `folders`,
  // which contentFolders() of this list made.
  std::optional<std::uint64_t> sizeOf(const MediaRecord& record, ContentFolders& folders) const;
  ContentFolders contentFolders() const { return ContentFolders(shared_->backupFolder); }

 private:
  struct Shared {
    std::filesystem::path backupFolder;
    std::vector<MediaRecord> records;
    // Over the records' own paths, which never change once the list is made.
    PathIndex indexByPath;
    std::vector<std::size_t> listing;
  };
  MediaContent open(const MediaRecord& record,
                    const std::function<Result<ReadOnlyFile, FileReadError>(const std::string& name)>& openFile) const;
  std::optional<std::uint64_t> sizeOf(
      const MediaRecord& record,
      const std::function<std::optional<std::uint64_t>(const std::string& name)>& fileSize) const;

  // The sizes to keep beside `records` records: none unless there is one for each.
  static std::shared_ptr<const std::vector<std::uint64_t>> sizesOf(std::vector<std::uint64_t> fileSizes,
                                                                   std::size_t records);
  static std::shared_ptr<const Shared> makeShared(std::filesystem::path backupFolder, std::vector<MediaRecord> records,
                                                  std::optional<std::vector<std::size_t>> listing);
  MediaList(std::shared_ptr<const Shared> shared, std::shared_ptr<const BackupKeys> keys,
            std::shared_ptr<const std::vector<std::uint64_t>> fileSizes = nullptr)
      : shared_(std::move(shared)), keys_(std::move(keys)), fileSizes_(std::move(fileSizes)) {}

  std::shared_ptr<const Shared> shared_;
  std::shared_ptr<const BackupKeys> keys_;
  // Apart from the records, so that a pass that measured sizes but found no dates need not copy
  // them; the sizes are of the files as they are, encrypted or not, so they hold for every key.
  std::shared_ptr<const std::vector<std::uint64_t>> fileSizes_;
};

}  // namespace fotolode
