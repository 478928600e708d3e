/*
 * Exports the merged photos of one device, each once. It opens and merges the backups, refuses a
 * destination that conflicts with one of them, selects photos by name and filter, and hands the
 * selection to runExport. The checks all come before that call, so a refused destination or an
 * unknown photo name ends the command before the export starts. The selected pointers borrow from
 * what `opened` holds, which therefore has to live until runExport returns.
 */
#include "DeviceExportCommand.h"

#include <set>
#include <string>

#include "CatalogueReport.h"
#include "DeviceOpening.h"
#include "DevicesCommand.h"
#include "ExitStatus.h"
#include "ExportRun.h"
#include "catalogue/BackupModel.h"
#include "catalogue/UserTexts.h"
#include "items/ExportDestination.h"
#include "items/ImageItem.h"

namespace fotolode::cli {

int runDeviceExport(const Command& command, const ArgumentParser& parser, const ItemFilter& filter,
                    const ExportOptions& options, CommandStreams streams) {
  if (parser.positional().empty()) return usageError(command, streams, "expects a destination after --device NAME");
  const std::filesystem::path destination = parser.positional()[0];
  // The + 1 relies on the test above that a destination was given. The set folds a name given
  // twice into one.
  const std::set<std::string> names(parser.positional().begin() + 1, parser.positional().end());
  // Dereferenced untested: this function may be called only when --device has a value.
  const std::string device = *parser.value("--device");
  const std::filesystem::path root = parser.value("--root").value_or(defaultBackupRoot().string());

  OpenedDevice opened;
  if (auto status = openDevice(command, device, root, parser.value("--password-file"), streams, opened)) return *status;
  // No backup of the device is ever written, not even by an export into it.
  for (const auto& backup : opened.device->backups()) {
    if (auto refusal = ExportDestination::refusal(destination, backup->path())) {
      return usageError(command, streams, std::string(user_texts::describe(*refusal)));
    }
  }
  if (auto status = statusWhenNothingMerged(command, opened, streams.err)) return *status;

  const bool onlyOlder = parser.has("--not-in-newest");
  std::vector<const ImageItem*> selected;
  std::set<std::string> matched;
  for (const DeviceLibrary::Photo& photo : opened.library->photos()) {
    // Skipped before names are matched, so with --not-in-newest a named photo that the newest
    // backup holds ends up reported as not found.
    if (onlyOlder && photo.inNewestBackup) continue;
    const ImageItem& item = *photo.item;
    if (!names.empty()) {
      const bool byPath = names.count(item.path()) != 0;
      const bool byName = names.count(item.fileName()) != 0;
      if (!byPath && !byName) continue;
      // Recorded before the filter is asked, so a named photo that the filter drops does not count
      // as unknown. A file name can match several photos, and all of them are taken.
      if (byPath) matched.insert(item.path());
      if (byName) matched.insert(item.fileName());
    }
    if (filter.keeps(item)) selected.push_back(&item);
  }
  for (const std::string& name : names) {
    if (!matched.count(name)) {
      streams.err << "fotolode " << command.name << ": no photo named " << name << " in the backups of " << device
                  << "\n";
      return kNothingFound;
    }
  }

  // One truncated backup is enough to mark the whole export as truncated in the JSON output.
  LoadStatus worst = LoadStatus::Complete;
  for (const BackupModel* backup : opened.library->backups()) {
    if (backup->loadOutcome().status == LoadStatus::Truncated) worst = LoadStatus::Truncated;
  }
  return runExport(command, selected, destination, options, catalogueJsonValue(worst), parser.has("--json"), streams);
}

}  // namespace fotolode::cli
