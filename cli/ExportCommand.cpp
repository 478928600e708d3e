/*
 * Exports the chosen photos of one backup into a folder and reports on each. Arguments and the
 * destination are checked first; then the backup is opened, unlocked and its catalogue judged, and
 * only then is anything selected or a folder created. The selected vector fixes the order for all
 * that follows: the batch's results and outcomes are read by the same index. An operation queue
 * does the writing, and the reports are made once it has finished.
 */
#include "ExportCommand.h"

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <system_error>

#include <unistd.h>

#include "ArgumentParser.h"
#include "BackupLoading.h"
#include "BackupUnlocking.h"
#include "CatalogueReport.h"
#include "CommandLine.h"
#include "CountText.h"
#include "ExitStatus.h"
#include "ItemFilter.h"
#include "JsonWriter.h"
#include "ProgressBar.h"
#include "catalogue/UserTexts.h"
#include "items/ExportBatch.h"
#include "items/ExportDestination.h"
#include "items/ImageItem.h"
#include "items/ItemMessages.h"
#include "platform/OperationQueue.h"
#include "platform/SystemLog.h"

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

// A stable word for each kind of failure, for scripts reading --json.
std::string_view reasonWord(ExportFailure failure) {
  switch (failure) {
    case ExportFailure::NoBytes:
      return "no-bytes";
    case ExportFailure::NotAFileName:
      return "not-a-file-name";
    case ExportFailure::NoFolder:
      return "no-folder";
    case ExportFailure::NameTaken:
      return "name-taken";
    case ExportFailure::NotWritable:
      return "not-writable";
    case ExportFailure::NoSpace:
      return "no-space";
    case ExportFailure::Io:
      return "io";
  }
  // Reached only by a value outside the enumerators; the switch has no default, so compilers can
  // warn when a new kind is not handled.
  return "io";
}

// While an export runs, a photo that fails is told of once, by the command's own line with its
// path; the pipeline's log line for it still reaches the system log. --verbose keeps every line.
class ExtractFailuresLeftToTheCommand {
 public:
  ExtractFailuresLeftToTheCommand() {
    if (SystemLog::standardErrorEcho() == StandardErrorEcho::Everything) return;
    // The filter recognises the log line by the fixed text around its two placeholders. A pattern
    // shaped like "Item %d failed: %@" would give the opening "Item " and the middle " failed: ";
    // each placeholder is two characters long, hence the 2 in both sums. The message must keep
    // both placeholders, with %d first, for this to work.
    const std::string_view pattern = item_messages::kExtractFailed;
    const std::size_t number = pattern.find("%d");
    const std::size_t reason = pattern.find("%@");
    std::string opening(pattern.substr(0, number));
    std::string middle(pattern.substr(number + 2, reason - number - 2));
    SystemLog::setStandardErrorFilter([opening, middle](const std::string& line) {
      // False holds a line back from standard error. The search for the middle starts after the
      // opening, so the two cannot match the same characters.
      return !(line.starts_with(opening) && line.find(middle, opening.size()) != std::string::npos);
    });
    installed_ = true;
  }
  ~ExtractFailuresLeftToTheCommand() {
    // Clears the filter only if this object set one, so with --verbose nothing is touched.
    if (installed_) SystemLog::setStandardErrorFilter(nullptr);
  }
  ExtractFailuresLeftToTheCommand(const ExtractFailuresLeftToTheCommand&) = delete;
  ExtractFailuresLeftToTheCommand& operator=(const ExtractFailuresLeftToTheCommand&) = delete;

 private:
  bool installed_ = false;
};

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
  // The filter adds its own options to the parser, so this must come before parse(), which would
  // refuse them as unknown.
  ItemFilter::declare(parser);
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
  // The uses of positional()[0], positional()[1] and begin() + 2 below all depend on this check.
  if (parser.positional().size() < 2) return usageError(command, streams, "expects a backup folder and a destination");
  const std::filesystem::path destination = parser.positional()[1];
  const std::vector<std::string> names(parser.positional().begin() + 2, parser.positional().end());

  // A backup is never written, not even by an export into it.
  if (auto refusal = ExportDestination::refusal(destination, parser.positional()[0])) {
    return usageError(command, streams, std::string(describe(*refusal)));
  }
  auto backup = openAndLoadBackup(command, parser.positional()[0], streams.err);
  if (!backup) return kNothingFound;
  // The order of these three checks matters. Unlocking may load the catalogue again, so its
  // outcome is judged afterwards, and reportCatalogue lets an encrypted one pass, which leaves a
  // backup still locked to the last check.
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
  // Filtering comes after the names are matched, so a named photo that the filter turns away is
  // dropped quietly instead of being reported as not in the backup.
  std::erase_if(selected, [&](const ImageItem* item) { return !filter->keeps(*item); });
  std::error_code error;
  // Left until the names have been matched, so a mistyped one leaves no new folder behind. A
  // destination that exists already is no error.
  std::filesystem::create_directories(destination, error);
  if (error) {
    streams.err << "fotolode export: cannot create " << destination.string() << ": " << error.message() << "\n";
    return kSomeFailed;
  }

  auto batch = ExportBatch::create(ExportRequest{selected, destination, options});
  {
    // Locals are destroyed in reverse order, so the log filter outlives the queue and covers all
    // of its work.
    ExtractFailuresLeftToTheCommand oneReportEach;
    OperationQueue queue;
    ProgressBar progress(streams.err, ::isatty(STDERR_FILENO) == 1, selected.size());
    queue.setChangeCallback([&](std::size_t remaining) { progress.show(remaining); });
    batch->addTo(queue);
    // The results must not be read before this returns, since the operations fill them in while
    // the queue runs.
    queue.waitUntilAllOperationsAreFinished();
    // The callback holds a reference to progress, which is destroyed before the queue, so it is
    // taken out first.
    queue.setChangeCallback(nullptr);
  }
  const auto& results = batch->results();

  std::size_t failures = 0;
  // Built even when text is asked for, because the loop over failed items also counts the failures
  // that the text line and the exit status use.
  JsonWriter json;
  json.beginObject().key("catalogue").value(catalogueJsonValue(backup->loadOutcome().status));
  const auto& outcomes = batch->outcomes();
  // A Live Photo's video is named beside its still's file.
  auto fileEntry = [&](std::size_t i) -> JsonWriter& {
    // Call this only for an index whose result holds a value; it dereferences results[i]
    // unchecked.
    json.beginObject().nameField("uniquePath", selected[i]->path()).nameField("file", *results[i]);
    if (outcomes[i] && outcomes[i]->files.size() > 1) {
      json.key("live").beginObject().nameField("file", outcomes[i]->files[1]).endObject();
    }
    return json.endObject();
  };
  json.key("exported").beginArray();
  for (std::size_t i = 0; i < selected.size(); ++i) {
    // A skipped photo counts as a success in results, so its outcome is needed to tell it from one
    // written now. The result is tested first, as the outcome is dereferenced without a test of
    // its own.
    if (results[i] && !outcomes[i]->skipped) fileEntry(i);
  }
  json.endArray();
  // Only asked for skipping: the report of an export without it stays as it was.
  if (options.skipExisting) {
    json.key("skipped").beginArray();
    for (std::size_t i = 0; i < selected.size(); ++i) {
      if (results[i] && outcomes[i]->skipped) fileEntry(i);
    }
    json.endArray();
  }
  json.key("failed").beginArray();
  for (std::size_t i = 0; i < selected.size(); ++i) {
    if (results[i]) continue;
    ++failures;
    const ExportError& failure = results[i].error();
    json.beginObject()
        .nameField("uniquePath", selected[i]->path())
        .key("error")
        .value(failure.description)
        .key("reason")
        .value(std::string(reasonWord(failure.kind)))
        .key("errno")
        .value(static_cast<std::int64_t>(failure.error))
        .endObject();
  }
  json.endArray().endObject();

  // Failures go to standard error in both formats, so that someone at a terminal sees them with
  // --json too.
  for (std::size_t i = 0; i < selected.size(); ++i) {
    if (!results[i])
      streams.err << "not exported: " << selected[i]->path() << ": " << results[i].error().description << "\n";
  }
  if (parser.has("--json")) {
    streams.out << json.text() << "\n";
  } else {
    const std::size_t skipped = batch->skippedCount();
    // Failed and skipped items are both taken off the total: of 10 selected, with 1 failed and 2
    // skipped, this prints "Exported 7 of 10 photos".
    streams.out << "Exported " << groupedCount(selected.size() - failures - skipped) << " of "
                << groupedCount(selected.size()) << " photos to " << destination.string();
    if (skipped > 0) streams.out << " (" << groupedCount(skipped) << " already there, skipped)";
    streams.out << "\n";
  }
  // Tested after the report is out, so the user still sees what was exported. It gives a failing
  // status even when no single photo failed.
  if (batch->folderSyncError()) {
    streams.err << "fotolode export: " << kFolderNotSynced << ": " << batch->folderSyncError()->description << "\n";
    return kSomeFailed;
  }
  return failures == 0 ? kSuccess : kSomeFailed;
}

}  // namespace fotolode::cli
