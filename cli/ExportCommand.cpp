#include "ExportCommand.h"

#include <algorithm>
#include <mutex>
#include <set>
#include <system_error>

#include <unistd.h>

#include "ArgumentParser.h"
#include "BackupLoading.h"
#include "CatalogueReport.h"
#include "CommandLine.h"
#include "ExitStatus.h"
#include "JsonWriter.h"
#include "ProgressBar.h"
#include "catalogue/UserTexts.h"
#include "items/ImageItem.h"
#include "platform/OperationQueue.h"

namespace fotolode::cli {
using namespace user_texts;
namespace {

// The items named on the command line, by unique path or by file name, in the backup's order; or
// every item when none is named. False, with the name, when a name matches nothing.
bool selectItems(const std::vector<std::unique_ptr<ImageItem>>& items, const std::vector<std::string>& names,
                 std::vector<const ImageItem*>& selected, std::string& unmatched) {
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
    if (!matched.count(name)) {
      unmatched = name;
      return false;
    }
  }
  return true;
}

// Whether `inner` is `outer` or lies below it, once both are resolved as far as they exist.
bool isWithin(const std::filesystem::path& inner, const std::filesystem::path& outer) {
  std::error_code error;
  auto resolvedInner = std::filesystem::weakly_canonical(inner, error);
  if (error) return false;
  auto resolvedOuter = std::filesystem::weakly_canonical(outer, error);
  if (error) return false;
  auto [outerEnd, innerAt] = std::mismatch(resolvedOuter.begin(), resolvedOuter.end(), resolvedInner.begin(),
                                           resolvedInner.end());
  return outerEnd == resolvedOuter.end();
}

}  // namespace

int runExportCommand(const std::vector<std::string>& arguments, CommandStreams streams) {
  const Command& command = *findCommand("export");
  ArgumentParser parser;
  parser.flag("--json");
  std::string problem;
  if (!parser.parse(arguments, problem)) return usageError(command, streams, problem);
  if (parser.positional().size() < 2) return usageError(command, streams, "expects a backup folder and a destination");
  const std::filesystem::path destination = parser.positional()[1];
  const std::vector<std::string> names(parser.positional().begin() + 2, parser.positional().end());

  // A backup is never written, not even by an export into it.
  if (isWithin(destination, parser.positional()[0])) {
    return usageError(command, streams, "the destination lies inside the backup, which is never written");
  }
  auto backup = openAndLoadBackup(parser.positional()[0]);
  if (!backup) return kNothingFound;
  if (auto status = reportCatalogue(command, *backup, streams.err)) return *status;
  if (backup->encrypted()) {
    streams.err << kEncryptedTitle << "\n" << kEncryptedText << "\n";
    return kEncrypted;
  }
  std::vector<const ImageItem*> selected;
  std::string unmatched;
  if (!selectItems(backup->imageItems(), names, selected, unmatched)) {
    streams.err << "fotolode export: no photo named " << unmatched << " in " << backup->path().string() << "\n";
    return kNothingFound;
  }
  std::error_code error;
  std::filesystem::create_directories(destination, error);
  if (error) {
    streams.err << "fotolode export: cannot create " << destination.string() << ": " << error.message() << "\n";
    return kSomeFailed;
  }

  std::vector<Result<std::string, ExportError>> results(selected.size(), ExportError{"not exported"});
  {
    OperationQueue queue;
    ProgressBar progress(streams.err, ::isatty(STDERR_FILENO) == 1, selected.size());
    queue.setChangeCallback([&](std::size_t remaining) { progress.show(remaining); });
    for (std::size_t i = 0; i < selected.size(); ++i) {
      queue.addOperation([&, i] { results[i] = selected[i]->extract(destination); });
    }
    queue.waitUntilAllOperationsAreFinished();
    queue.setChangeCallback(nullptr);
  }

  std::size_t failures = 0;
  JsonWriter json;
  json.beginObject().key("catalogue").value(catalogueJsonValue(backup->loadOutcome().status));
  json.key("exported").beginArray();
  for (std::size_t i = 0; i < selected.size(); ++i) {
    if (!results[i]) continue;
    json.beginObject().key("uniquePath").value(selected[i]->path()).key("file").value(*results[i]).endObject();
  }
  json.endArray().key("failed").beginArray();
  for (std::size_t i = 0; i < selected.size(); ++i) {
    if (results[i]) continue;
    ++failures;
    json.beginObject().key("uniquePath").value(selected[i]->path()).key("error").value(results[i].error().description)
        .endObject();
  }
  json.endArray().endObject();

  if (parser.has("--json")) {
    streams.out << json.text() << "\n";
  } else {
    for (std::size_t i = 0; i < selected.size(); ++i) {
      if (!results[i]) streams.err << "not exported: " << selected[i]->path() << ": " << results[i].error().description << "\n";
    }
    streams.out << "Exported " << selected.size() - failures << " of " << selected.size() << " photos to "
                << destination.string() << "\n";
  }
  return failures == 0 ? kSuccess : kSomeFailed;
}

}  // namespace fotolode::cli
