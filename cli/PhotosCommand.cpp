#include "PhotosCommand.h"

#include <cstdint>
#include <optional>

#include "ArgumentParser.h"
#include "BackupLoading.h"
#include "BackupUnlocking.h"
#include "CatalogueReport.h"
#include "CommandLine.h"
#include "CountText.h"
#include "DeviceOpening.h"
#include "DevicePhotosCommand.h"
#include "ExitStatus.h"
#include "ItemFilter.h"
#include "ItemJsonFields.h"
#include "JsonWriter.h"
#include "KeptUntilExit.h"
#include "catalogue/UserTexts.h"
#include "formats/ContentFolders.h"
#include "formats/MediaCaptureTimes.h"
#include "items/ImageItem.h"
#include "platform/ByteCountText.h"

namespace fotolode::cli {
using namespace user_texts;

int runPhotosCommand(const std::vector<std::string>& arguments, CommandStreams streams) {
  const Command& command = *findCommand("photos");
  ArgumentParser parser;
  parser.flag("--json").alias("-j", "--json");
  parser.option("--password-file");
  parser.flag("--bytes");
  ItemFilter::declare(parser);
  declareDeviceOptions(parser);
  std::string problem;
  if (!parser.parse(arguments, problem)) return usageError(command, streams, problem);
  auto filter = ItemFilter::fromArguments(parser, problem);
  if (!filter) return usageError(command, streams, problem);
  if (parser.value("--device")) return runDevicePhotos(command, parser, *filter, streams);
  if (auto alone = deviceOptionsAlone(parser)) return usageError(command, streams, *alone);
  if (parser.positional().size() != 1) return usageError(command, streams, "expects one backup folder");

  auto backup = openAndLoadBackup(command, parser.positional().front(), streams.err);
  if (!backup) return kNothingFound;
  // Declared before everything that points into the backup, so that it is the last to go.
  const KeptUntilExit keptUntilExit(backup);
  if (auto status = unlockIfEncrypted(command, *backup, parser.value("--password-file"), streams)) return *status;
  if (auto status = reportCatalogue(command, *backup, streams.err)) return *status;
  std::vector<const ImageItem*> items;
  for (const auto& item : backup->imageItems()) {
    if (filter->keeps(*item)) items.push_back(item.get());
  }
  // Each size as an export would write it, from the list the backup publishes now: decrypted,
  // once unlocked.
  auto media = backup->media();
  // Every size the pass that read the times did not find (an item the library dated, whose file it
  // never opened) looked up before the lines, many at once.
  if (media) media = withMeasuredFileSizes(*media);
  // The backup's folders opened once for the whole listing, not once for each photo.
  std::optional<ContentFolders> folders;
  if (media) folders.emplace(media->contentFolders());
  auto sizeOf = [&](const ImageItem& item) -> std::optional<std::uint64_t> {
    if (!media) return std::nullopt;
    return media->sizeOf(item.record(), *folders);
  };
  auto companionSize = [&](const MediaRecord& record) -> std::optional<std::uint64_t> {
    if (!media) return std::nullopt;
    return media->sizeOf(record);
  };
  // What a locked backup lists (its names, where its catalogue is not encrypted) is shown all the
  // same, but the status says that the photos cannot be had.
  const bool locked = backup->encrypted() && !backup->unlocked();
  auto finish = [&] {
    if (!locked) return static_cast<int>(kSuccess);
    adviseOnLockedBackup(*backup, streams.err);
    return static_cast<int>(kEncrypted);
  };

  if (parser.has("--json")) {
    JsonWriter json;
    json.beginObject()
        .nameField("path", backup->path().string())
        .key("decoder")
        .value(decoderName(backup->decoderKind()))
        .key("encrypted")
        .value(backup->encrypted())
        .key("catalogue")
        .value(catalogueJsonValue(backup->loadOutcome().status))
        .key("photos")
        .beginArray();
    for (const ImageItem* item : items) {
      json.beginObject();
      writeItemFields(json, *item, [&](const MediaRecord& record, bool companion) {
        return companion ? companionSize(record) : sizeOf(*item);
      });
      json.endObject();
    }
    json.endArray();
    if (backup->encrypted()) json.key("unlocked").value(backup->unlocked());
    json.endObject();
    streams.out << json.text() << "\n";
    return finish();
  }

  const bool exactSizes = parser.has("--bytes");
  auto sizeText = [&](std::optional<std::uint64_t> size) {
    if (!size) return std::string("-");
    return exactSizes ? std::to_string(*size) : readableByteCount(*size);
  };
  // The lines go out in pieces of many lines each rather than a few words at a time, which a
  // listing of tens of thousands of photos would otherwise spend more on than on the lines.
  constexpr std::size_t kOutputPiece = 64 * 1024;
  std::string text;
  text.reserve(kOutputPiece + 1024);
  std::uint64_t photos = 0;
  std::uint64_t videos = 0;
  for (const ImageItem* item : items) {
    const MediaRecord& record = item->record();
    ++(record.kind == MediaKind::Video ? videos : photos);
    text += record.name;
    text += "  ";
    text += sizeText(sizeOf(*item));
    text += "  ";
    text += kindWord(record.kind);
    text += "  ";
    text += record.taken ? iso8601Utc(*record.taken) : std::string("-");
    text += '\n';
    if (text.size() >= kOutputPiece) {
      streams.out.write(text.data(), static_cast<std::streamsize>(text.size()));
      text.clear();
    }
  }
  text += photoAndVideoCount(photos, videos);
  if (locked) {
    text += ", ";
    text += kBackupIsEncrypted;
  }
  text += '\n';
  streams.out.write(text.data(), static_cast<std::streamsize>(text.size()));
  return finish();
}

}  // namespace fotolode::cli
