#include "formats/iOS5Decoder.h"

#include <algorithm>
#include <deque>
#include <iterator>
#include <unordered_map>

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include "formats/ContentFile.h"

#include "formats/CameraRollListing.h"
#include "formats/FormatMessages.h"
#include "formats/ManifestDatabase.h"
#include "formats/MediaKinds.h"
#include "formats/PhotoLibrary.h"
#include "formats/PhotoLibraryListing.h"
#include "formats/RowidOrder.h"
#include "formats/UniquePath.h"
#include "platform/SystemLog.h"

namespace fotolode {
namespace {

constexpr std::string_view kCameraRollDomain = iOS5BackupReader::kCameraRollDomain;
constexpr std::string_view kOriginalsPrefix = iOS5BackupReader::kOriginalsPrefix;
constexpr std::string_view kPhotoLibraryPath = "Media/PhotoData/Photos.sqlite";
constexpr std::string_view kPhotoLibraryLogPath = "Media/PhotoData/Photos.sqlite-wal";
// How many catalogue records a load lets go before it hands their memory back.
constexpr std::size_t kRecordsBetweenReturns = std::size_t{1} << 16;
// How many photos' room a load asks the system for at once.
constexpr std::size_t kPhotosPrefaultedAhead = 4096;

// Asks the system for the pages of a list about to be filled all at once, rather than one fault
// each as it fills: a list of tens of thousands of photos spans thousands of pages.
void prefault(void* start, std::size_t bytes) {
  const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  const auto from = (reinterpret_cast<std::uintptr_t>(start) + page - 1) & ~(page - 1);
  const auto to = (reinterpret_cast<std::uintptr_t>(start) + bytes) & ~(page - 1);
  if (to > from) (void)::madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE);
}

}  // namespace

iOS5Decoder::iOS5Decoder(std::filesystem::path backupPath) : ContentFileLayoutDecoder(std::move(backupPath)) {}

iOS5Decoder::~iOS5Decoder() = default;

iOS5BackupReader& iOS5Decoder::reader() {
  if (!reader_) {
    reader_ = std::make_unique<iOS5BackupReader>(backupPath_);
    reader_->setKeys(currentKeys());
  }
  return *reader_;
}

bool iOS5Decoder::catalogueNeedsKeys() {
  // A plain Manifest.mbdb stays as read, unless the photo library beside it waited for the keys.
  if (!readFromDatabase_ || (!*readFromDatabase_ && !libraryAwaitsKeys_)) return false;
  reader_.reset();
  readFromDatabase_.reset();
  libraryAwaitsKeys_ = false;
  return true;
}

std::optional<std::vector<MediaRecord>> iOS5Decoder::readRecords() {
  auto records = recordsOfCatalogue();
  // Everything the photo list needs is in its records now. The catalogue of every backed-up file
  // goes, so that the largest backups are not held twice: a load after this one reads it again.
  if (reader_) readFromDatabase_ = reader_->fromManifestDatabase();
  reader_.reset();
  return records;
}

std::optional<std::vector<MediaRecord>> iOS5Decoder::recordsOfCatalogue() {
  // The photos, their library and its files are all of the Camera Roll: the records of the rest of
  // the phone are not kept, not even while it is read.
  reader().keepOnlyDomain(std::string(kCameraRollDomain));
  // The catalogue's record of the photo library, the last where it lists one twice.
  auto libraryOf = [](const std::deque<RecordDictionary>& records) {
    const RecordDictionary* library = nullptr;
    for (const RecordDictionary& record : records) {
      if (record.path() == kPhotoLibraryPath) library = &record;
    }
    return library;
  };
  // A Manifest.db's originals become photos as they are read, unless a library is read, which
  // looks them up by path in the catalogue: the catalogue and the photo list are then never held
  // whole side by side.
  std::vector<MediaRecord> photos;
  std::vector<MediaRecord> additions;
  std::vector<std::int64_t> photoRowids;
  std::vector<std::int64_t> additionRowids;
  // Every unique path begins with the backup folder and one separator: joined once, then copied.
  const std::string folderPrefix = uniquePath(backupPath_, "");
  // Made in place, as a catalogue record of the same row would make it (recordFor below), with no
  // copy of a text it does not keep.
  auto fillRecordOfEntry = [&](MediaRecord& record, const ManifestDatabaseEntry& entry, MediaKind kind) {
    record.kind = kind;
    std::string_view devicePath = entry.relativePath;
    while (!devicePath.empty() && devicePath.front() == '/') devicePath.remove_prefix(1);
    record.uniquePath.reserve(folderPrefix.size() + devicePath.size());
    record.uniquePath.append(folderPrefix).append(devicePath);
    record.name = std::string(lastPathComponent(record.uniquePath));
    record.size = entry.file.size;
    record.date = RecordDictionary::dateFromStamp(RecordDictionary::stampOf(entry.file.lastModified));
    record.access = BackupFileBytes{entry.contentLocation(), std::string(asText(entry.file.encryptionKey)), false};
  };
  // The originals are read in ranges of the path index at once, each on its own thread: each range
  // fills a stretch of `photos` of its own, made at once beforehand, so that the photos need no
  // second list to be joined in; what a stretch has no room for waits in its range's own lists.
  struct alignas(64) RangeOriginals {
    std::size_t start = 0;
    std::size_t room = 0;
    std::size_t filled = 0;
    std::vector<MediaRecord> beyond;
    std::vector<std::int64_t> beyondRowids;
    std::vector<MediaRecord> additions;
    std::vector<std::int64_t> additionRowids;
  };
  std::vector<RangeOriginals> ranges;
  reader().handOriginalsTo(iOS5BackupReader::OriginalsTaker{
      [&](const iOS5BackupReader::Catalogue& libraryFiles) {
        // Kept exactly where the library is read below (keepsCatalogue).
        auto found = libraryFiles.find(std::string(kCameraRollDomain));
        const RecordDictionary* library = found == libraryFiles.end() ? nullptr : libraryOf(found->second);
        return library && !(encrypted_ && !unlocked());
      },
      [&](const std::vector<std::size_t>& atMost) {
        // Room for every original at once: a list grown by doubling would hold the largest ones
        // twice on the way.
        ranges.resize(atMost.size());
        std::size_t room = 0;
        for (std::size_t range = 0; range < atMost.size(); ++range) {
          ranges[range].start = room;
          ranges[range].room = atMost[range];
          room += atMost[range];
        }
        photos.reserve(room);
        prefault(photos.data(), photos.capacity() * sizeof(MediaRecord));
        photos.resize(room);
        photoRowids.resize(room);
      },
      [&](std::size_t range, const ManifestDatabaseEntry& entry) {
        // The path index may have been built to compare otherwise than as bytes.
        if (!entry.relativePath.starts_with(kOriginalsPrefix)) return;
        RangeOriginals& mine = ranges[range];
        if (auto kind = mediaKindOf(LayoutFamily::ManifestDatabase, entry.relativePath)) {
          if (mine.filled < mine.room) {
            const std::size_t at = mine.start + mine.filled++;
            fillRecordOfEntry(photos[at], entry, *kind);
            photoRowids[at] = entry.rowid;
          } else {
            fillRecordOfEntry(mine.beyond.emplace_back(), entry, *kind);
            mine.beyondRowids.push_back(entry.rowid);
          }
        } else if (auto extra = additionalMediaKindOf(LayoutFamily::ManifestDatabase, entry.relativePath)) {
          fillRecordOfEntry(mine.additions.emplace_back(), entry, *extra);
          mine.additionRowids.push_back(entry.rowid);
        }
      }});
  // Held here rather than by the reader, so that its records can go as they are used.
  iOS5BackupReader::Catalogue records = reader().takeRecords();
  outcome_ = reader().outcome();
  // Since iOS 10 an encrypted backup encrypts Manifest.db itself, which then reads as damaged; only
  // manifest.plist tells the two apart.
  if (encrypted_ && !unlocked() && reader().fromManifestDatabase() && outcome_.status == LoadStatus::CatalogueDamaged) {
    outcome_ = LoadOutcome{LoadStatus::Encrypted, outcome_.file,
                           "manifest.plist marks the backup encrypted, and the catalogue cannot be read without its "
                           "password"};
  }
  const bool handedOver = reader().originalsHandedOver() > 0;
  // The ranges' stretches closed up, in the ranges' order, then what did not fit them.
  std::size_t closed = 0;
  for (RangeOriginals& range : ranges) {
    for (std::size_t i = 0; i < range.filled; ++i, ++closed) {
      if (closed == range.start + i) continue;
      photos[closed] = std::move(photos[range.start + i]);
      photoRowids[closed] = photoRowids[range.start + i];
    }
  }
  photos.erase(photos.begin() + static_cast<std::ptrdiff_t>(closed), photos.end());
  photoRowids.resize(closed);
  for (RangeOriginals& range : ranges) {
    std::move(range.beyond.begin(), range.beyond.end(), std::back_inserter(photos));
    photoRowids.insert(photoRowids.end(), range.beyondRowids.begin(), range.beyondRowids.end());
    std::move(range.additions.begin(), range.additions.end(), std::back_inserter(additions));
    additionRowids.insert(additionRowids.end(), range.additionRowids.begin(), range.additionRowids.end());
  }
  ranges = {};
  auto cameraRoll = records.find(std::string(kCameraRollDomain));
  if (cameraRoll == records.end() && !handedOver) return std::nullopt;
  // In the catalogue's order, as the records of a catalogue would have been listed.
  putInRowidOrder(photos, photoRowids);
  putInRowidOrder(additions, additionRowids);
  photoRowids = {};
  additionRowids = {};
  std::deque<RecordDictionary> none;

  const LayoutFamily family =
      reader().fromManifestDatabase() ? LayoutFamily::ManifestDatabase : LayoutFamily::ManifestMbdb;
  // Manifest.db is read for the library's files too, but its photo list stays the originals'.
  const bool onlyOriginals = family == LayoutFamily::ManifestDatabase;
  auto recordFor = [&](const RecordDictionary& record, MediaKind kind) {
    // Manifest.db names each content file; Manifest.mbdb leaves the name to its digest. The key
    // field is read even where it is empty: an unlocked backup then gives nothing for the record,
    // never its encrypted bytes.
    BackupFileBytes file{
        record.isCatalogueRow() ? *record.filename() : contentFileDigestText(record.domain(), record.path()),
        std::string(asText(record.encryptionKey())), !record.isCatalogueRow()};
    return recordOf(kind, *record.uniquePath(), std::move(file), record.filelength(),
                    record.isCatalogueRow() ? record.modificationDate() : record.creationDate());
  };
  std::deque<RecordDictionary>& cameraRollRecords = cameraRoll == records.end() ? none : cameraRoll->second;
  const RecordDictionary* library = libraryOf(cameraRollRecords);
  // Its bytes are encrypted until the backup is unlocked; the folder listing stands until then.
  const bool libraryAwaitsKeys = library && encrypted_ && !unlocked();
  // Without a library to read, nothing needs the catalogue once the photos are made.
  const bool keepsCatalogue = library && !libraryAwaitsKeys;
  // Room for every record of the Camera Roll at once: most of them are photos, and a list grown by
  // doubling would hold the largest ones twice on the way.
  if (!handedOver) photos.reserve(cameraRollRecords.size());
  // The list's pages are asked for a stretch ahead of the photos made, so that the memory it takes
  // still grows as the catalogue's goes.
  std::size_t prefaulted = photos.size();
  auto prefaultAhead = [&] {
    if (photos.size() < prefaulted || prefaulted == photos.capacity()) return;
    const std::size_t until = std::min(photos.capacity(), photos.size() + kPhotosPrefaultedAhead);
    prefault(photos.data() + prefaulted, (until - prefaulted) * sizeof(MediaRecord));
    prefaulted = until;
  };
  auto list = [&](const RecordDictionary& record) {
    if (auto kind = mediaKindOf(family, record.path());
        kind && (!onlyOriginals || record.path().starts_with(kOriginalsPrefix))) {
      photos.push_back(recordFor(record, *kind));
    } else if (auto extra = additionalMediaKindOf(family, record.path())) {
      additions.push_back(recordFor(record, *extra));
    }
  };
  if (keepsCatalogue) {
    for (const RecordDictionary& record : cameraRollRecords) {
      prefaultAhead();
      list(record);
    }
  } else {
    // Each record goes as soon as its photo is made: the catalogue and the photo list are then
    // never held whole side by side.
    // The memory they leave lies between blocks still in use, which the allocator keeps unless
    // asked: handed back now and then, it is the system's again before the list is full.
    for (std::size_t made = 1; !cameraRollRecords.empty(); cameraRollRecords.pop_front(), ++made) {
      prefaultAhead();
      list(cameraRollRecords.front());
      if (made % kRecordsBetweenReturns == 0) ::malloc_trim(0);
    }
  }
  std::vector<MediaRecord> listed = cameraRollListing(std::move(photos), std::move(additions));
  listing_.reset();

  if (!library) return listed;
  if (libraryAwaitsKeys) {
    libraryAwaitsKeys_ = true;
    return listed;
  }
  // Only a backup with a library needs its Camera Roll by path.
  std::unordered_map<std::string_view, const RecordDictionary*> byPath;
  byPath.reserve(cameraRollRecords.size());
  for (const RecordDictionary& record : cameraRollRecords) byPath.insert_or_assign(record.path(), &record);
  std::vector<MediaRecord> libraryFiles{recordFor(*library, MediaKind::Photo)};
  if (auto log = byPath.find(kPhotoLibraryLogPath); log != byPath.end()) {
    libraryFiles.push_back(recordFor(*log->second, MediaKind::Photo));
  }
  MediaList files(backupPath_, std::move(libraryFiles), currentKeys());
  auto assets =
      PhotoLibrary::readFromBackup(files, files.records()[0], files.size() > 1 ? &files.records()[1] : nullptr);
  if (!assets) {
    SystemLog::write(format_messages::kPhotoLibraryUnreadable, {assets.error()});
    return listed;
  }
  auto fileRecord = [&](std::string_view devicePath, MediaKind kind) -> std::optional<MediaRecord> {
    auto found = byPath.find(devicePath);
    if (found == byPath.end()) return std::nullopt;
    MediaRecord record = recordFor(*found->second, kind);
    record.inLayoutList = false;
    return record;
  };
  auto uniquePathOf = [&](std::string_view devicePath) { return uniquePath(backupPath_, devicePath); };
  PhotoLibraryListing result = photoLibraryListing(std::move(listed), *assets, fileRecord, uniquePathOf);
  if (result.missing > 0) {
    SystemLog::write(format_messages::kLibraryItemsMissing,
                     {static_cast<std::uint64_t>(result.missing), result.missing == 1 ? "photo" : "photos",
                      result.missing == 1 ? "is" : "are"});
  }
  listing_ = std::move(result.listing);
  return std::move(result.records);
}

}  // namespace fotolode
