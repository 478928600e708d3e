#include "ExportCommand.h"

#include <set>
#include <string>
#include <string_view>

#include "ArgumentParser.h"
#include "BackupLoading.h"
#include "BackupUnlocking.h"
#include "CatalogueReport.h"
#include "CommandLine.h"
#include "DeviceExportCommand.h"
#include "DeviceOpening.h"
#include "ExitStatus.h"
#include "ExportRun.h"
#include "ItemFilter.h"
#include "KeptUntilExit.h"
#include "catalogue/UserTexts.h"
#include "items/ExportDestination.h"
#include "items/ImageItem.h"

namespace fotolode::cli {
using namespace user_texts;
namespace {

// The items named on the command line, by unique path or by file name, in the backup's order; or
// every item when none is named. False, with the name, when a name matches nothing.
bool selectItems(const std::vector<std::unique_ptr<ImageItem>>& items, const std::vector<std::string>& names,
                 std::vector<const ImageItem*>& selected, std::string& unmatched) {
  // The sets make repeated names harmless. Naming one item by both its path and its file name
  // selects it once, while a file name shared by two items selects both. With no names, each item
  // is selected and the check below has nothing to test.
  std::set<std::string> wanted(names.begin(), names.end());
  std::set<std::string> matched;
  for (const auto& item : items) {
    bool byPath = wanted.count(item->path()) != 0;
    bool byName = wanted.count(item->fileName()) != 0;
    if (names.empty() || byPath || byName) selected.push_back(item.get());
    if (byPath) matched.insert(item->path());
    if (byName) matched.insert(item->fileName());
  }
  for (const std::string& name : names) {
    // Goes through names rather than the set, so the first unmatched name in the order typed is
    // the one reported.
    if (!matched.count(name)) {
      unmatched = name;
      return false;
    }
  }
  return true;
}

}  // namespace

int runExportCommand(const std::vector<std::string>& arguments, CommandStreams streams) {
  const Command& command = *findCommand("export");
  ArgumentParser parser;
  parser.flag("--json").alias("-j", "--json");
  parser.option("--password-file");
  parser.flag("--edited");
  parser.option("--folders");
  parser.flag("--compatible");
  parser.flag("--skip-existing");
  ItemFilter::declare(parser);
  declareDeviceOptions(parser);
  std::string problem;
  if (!parser.parse(arguments, problem)) return usageError(command, streams, problem);
  auto filter = ItemFilter::fromArguments(parser, problem);
  if (!filter) return usageError(command, streams, problem);
  ExportOptions options;
  options.edited = parser.has("--edited");
  options.compatible = parser.has("--compatible");
  options.skipExisting = parser.has("--skip-existing");
  if (auto folders = parser.value("--folders")) {
    if (*folders != "month") return usageError(command, streams, "--folders takes month");
    options.folders = ExportFolders::Month;
  }
  if (parser.value("--device")) return runDeviceExport(command, parser, *filter, options, streams);
  if (auto problemOfDevice = deviceOptionsAlone(parser)) {
    return usageError(command, streams, *problemOfDevice);
  }
  if (parser.positional().size() < 2) return usageError(command, streams, "expects a backup folder and a destination");
  const std::filesystem::path destination = parser.positional()[1];
  const std::vector<std::string> names(parser.positional().begin() + 2, parser.positional().end());

  // A backup is never written, not even by an export into it.
  if (auto refusal = ExportDestination::refusal(destination, parser.positional()[0])) {
    return usageError(command, streams, std::string(describe(*refusal)));
  }
  auto backup = openAndLoadBackup(command, parser.positional()[0], streams.err);
  if (!backup) return kNothingFound;
  // Declared before everything that points into the backup, so that it is the last to go.
  const KeptUntilExit keptUntilExit(backup);
  if (auto status = unlockIfEncrypted(command, *backup, parser.value("--password-file"), streams)) return *status;
  if (auto status = reportCatalogue(command, *backup, streams.err)) return *status;
  if (backup->encrypted() && !backup->unlocked()) {
    adviseOnLockedBackup(*backup, streams.err);
    return kEncrypted;
  }
  std::vector<const ImageItem*> selected;
  std::string unmatched;
  if (!selectItems(backup->imageItems(), names, selected, unmatched)) {
    streams.err << "fotolode export: no photo named " << unmatched << " in " << backup->path().string() << "\n";
    return kNothingFound;
  }
  std::erase_if(selected, [&](const ImageItem* item) { return !filter->keeps(*item); });
  return runExport(command, selected, destination, options, catalogueJsonValue(backup->loadOutcome().status),
                   parser.has("--json"), streams);
}

}  // namespace fotolode::cli
