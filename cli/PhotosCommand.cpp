#include "PhotosCommand.h"

#include <cstdint>
#include <optional>

#include "ArgumentParser.h"
#include "BackupLoading.h"
#include "BackupUnlocking.h"
#include "CatalogueReport.h"
#include "CommandLine.h"
#include "ExitStatus.h"
#include "JsonWriter.h"
#include "catalogue/UserTexts.h"
#include "items/ImageItem.h"

namespace fotolode::cli {
using namespace user_texts;

int runPhotosCommand(const std::vector<std::string>& arguments, CommandStreams streams) {
  const Command& command = *findCommand("photos");
  ArgumentParser parser;
  parser.flag("--json").alias("-j", "--json");
  parser.option("--password-file");
  std::string problem;
  if (!parser.parse(arguments, problem)) return usageError(command, streams, problem);
  if (parser.positional().size() != 1) return usageError(command, streams, "expects one backup folder");

  auto backup = openAndLoadBackup(command, parser.positional().front(), streams.err);
  if (!backup) return kNothingFound;
  if (auto status = unlockIfEncrypted(command, *backup, parser.value("--password-file"), streams)) return *status;
  if (auto status = reportCatalogue(command, *backup, streams.err)) return *status;
  const auto& items = backup->imageItems();
  // Each size as an export would write it, from the list the backup publishes now: decrypted,
  // once unlocked.
  auto media = backup->media();
  auto sizeOf = [&](const ImageItem& item) -> std::optional<std::uint64_t> {
    if (!media) return std::nullopt;
    return media->sizeOf(item.record());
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
    for (const auto& item : items) {
      json.beginObject().nameField("uniquePath", item->path()).nameField("fileName", item->fileName()).key("size");
      if (auto size = sizeOf(*item)) json.value(*size);
      else json.null();
      json.endObject();
    }
    json.endArray();
    if (backup->encrypted()) json.key("unlocked").value(backup->unlocked());
    json.endObject();
    streams.out << json.text() << "\n";
    return finish();
  }

  for (const auto& item : items) {
    auto size = sizeOf(*item);
    streams.out << item->fileName() << "  " << (size ? std::to_string(*size) : std::string("-")) << "\n";
  }
  streams.out << items.size() << (items.size() == 1 ? " photo" : " photos");
  if (locked) streams.out << ", " << kBackupIsEncrypted;
  streams.out << "\n";
  return finish();
}

}  // namespace fotolode::cli
