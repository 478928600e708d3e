/*
 * Lists the merged photos of one device, as text or as JSON. After opening the device it filters
 * the library once into a list of pointers, and both output forms walk that list in the same
 * order. Sizes come from a per-backup cache filled on first use and shared by all entries. The
 * pointers refer into `opened`, which is left unchanged while they are in use.
 */
#include "DevicePhotosCommand.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>

#include "CountText.h"
#include "DeviceOpening.h"
#include "DevicesCommand.h"
#include "ExitStatus.h"
#include "ItemJsonFields.h"
#include "JsonWriter.h"
#include "catalogue/BackupModel.h"
#include "formats/ContentFolders.h"
#include "items/ImageItem.h"
#include "platform/ByteCountText.h"

namespace fotolode::cli {
namespace {

// Each size as an export would write it, from the list each backup publishes now; each backup's
// folders opened once for the whole listing.
class SizesByBackup {
 public:
  // Looks a size up in the media list of the given backup, fetching that list and its folders on
  // the first call for the backup. No media list means no size; the entry then stays empty, so a
  // later call asks the backup again.
  std::optional<std::uint64_t> of(const BackupModel& backup, const MediaRecord& record, bool companion) {
    auto& entry = lists_[&backup];
    if (!entry.media) {
      entry.media = backup.media();
      if (!entry.media) return std::nullopt;
      // Made from the list just stored, so the folders and the records looked up through them
      // belong together.
      entry.folders.emplace(entry.media->contentFolders());
    }
    // Only the main file is looked up through the folders opened once; a companion takes the
    // overload without them.
    return companion ? entry.media->sizeOf(record) : entry.media->sizeOf(record, *entry.folders);
  }

 private:
  // The shared pointer keeps the fetched list alive as long as the cache, so one listing works
  // with one list per backup throughout.
  struct Lists {
    std::shared_ptr<const MediaList> media;
    std::optional<ContentFolders> folders;
  };
  std::map<const BackupModel*, Lists> lists_;
};

void writeEntry(JsonWriter& json, const DeviceLibrary::Photo& photo, SizesByBackup& sizes) {
  const ImageItem& item = *photo.item;
  // Sizes are taken from the first holder, the newest one, as the export takes its photos from
  // there. front() needs at least one holder.
  const BackupModel& backup = *photo.backups.front();
  json.beginObject();
  writeItemFields(json, item, [&](const MediaRecord& of, bool companion) { return sizes.of(backup, of, companion); });
  json.key("backups").beginArray();
  for (const BackupModel* holder : photo.backups) json.value(holder->path().string());
  json.endArray();
  json.key("inNewestBackup").value(photo.inNewestBackup);
  json.endObject();
}

}  // namespace

int runDevicePhotos(const Command& command, const ArgumentParser& parser, const ItemFilter& filter,
                    CommandStreams streams) {
  if (!parser.positional().empty()) {
    return usageError(command, streams, "takes no backup folder with --device: " + parser.positional().front());
  }
  // Unless --root is given, the default backup folder is searched.
  const std::filesystem::path root = parser.value("--root").value_or(defaultBackupRoot().string());
  OpenedDevice opened;
  if (auto status =
          openDevice(command, *parser.value("--device"), root, parser.value("--password-file"), streams, opened)) {
    return *status;
  }
  if (auto status = statusWhenNothingMerged(command, opened, streams.err)) return *status;

  const bool onlyOlder = parser.has("--not-in-newest");
  std::vector<const DeviceLibrary::Photo*> photos;
  std::size_t older = 0;
  for (const DeviceLibrary::Photo& photo : opened.library->photos()) {
    if (onlyOlder && photo.inNewestBackup) continue;
    if (!filter.keeps(*photo.item)) continue;
    photos.push_back(&photo);
    // Counted after both tests, so the number covers only listed photos. With --not-in-newest it
    // equals the length of the list, which is why the closing line then leaves it out.
    if (!photo.inNewestBackup) ++older;
  }
  SizesByBackup sizes;

  if (parser.has("--json")) {
    JsonWriter json;
    // The top-level "backups" holds those that were merged and "leftOut" the rest, so a script can
    // tell when the list of photos does not cover the whole device.
    json.beginObject().key("device").value(opened.device->name()).key("backups").beginArray();
    for (const BackupModel* backup : opened.library->backups()) json.value(backup->path().string());
    json.endArray().key("leftOut").beginArray();
    for (const auto& leftOut : opened.library->leftOut()) json.value(leftOut.backup->path().string());
    json.endArray().key("photos").beginArray();
    for (const DeviceLibrary::Photo* photo : photos) writeEntry(json, *photo, sizes);
    json.endArray().endObject();
    streams.out << json.text() << "\n";
    return kSuccess;
  }

  const bool exactSizes = parser.has("--bytes");
  for (const DeviceLibrary::Photo* photo : photos) {
    const MediaRecord& record = photo->item->record();
    auto size = sizes.of(*photo->backups.front(), record, false);
    // An unknown size prints as "-" whether or not --bytes is given, so each line keeps the same
    // order of columns.
    streams.out << photo->item->fileName() << "  "
                << (!size        ? std::string("-")
                    : exactSizes ? std::to_string(*size)
                                 : readableByteCount(*size))
                << "  " << kindWord(record.kind) << "  "
                << (record.taken ? iso8601Utc(*record.taken) : std::string("-"));
    if (!photo->inNewestBackup) streams.out << "  only in older backups";
    streams.out << "\n";
  }
  // Videos counted apart, as in the listing of one backup and the window's count of a device.
  std::uint64_t videos = 0;
  for (const DeviceLibrary::Photo* photo : photos) {
    if (photo->item->record().kind == MediaKind::Video) ++videos;
  }
  // `photos` holds videos too, so they are subtracted first: five entries with two videos and one
  // older item end as "3 photos, 2 videos, 1 only in older backups".
  const std::string count = photoAndVideoCount(photos.size() - videos, videos);
  if (onlyOlder) {
    streams.out << count << " only in older backups\n";
  } else {
    streams.out << count << ", " << groupedCount(older) << " only in older backups\n";
  }
  return kSuccess;
}

}  // namespace fotolode::cli
