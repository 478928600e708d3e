#include "ExportRun.h"

#include <cstdint>
#include <string>
#include <system_error>

#include <unistd.h>

#include "CountText.h"
#include "ExitStatus.h"
#include "JsonWriter.h"
#include "ProgressBar.h"
#include "catalogue/UserTexts.h"
#include "items/ExportBatch.h"
#include "items/ImageItem.h"
#include "items/ItemMessages.h"
#include "platform/OperationQueue.h"
#include "platform/SystemLog.h"

namespace fotolode::cli {
using namespace user_texts;
namespace {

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
  return "io";
}

// While an export runs, a photo that fails is told of once, by the command's own line with its
// path; the pipeline's log line for it still reaches the system log. --verbose keeps every line.
class ExtractFailuresLeftToTheCommand {
 public:
  ExtractFailuresLeftToTheCommand() {
    if (SystemLog::standardErrorEcho() == StandardErrorEcho::Everything) return;
    const std::string_view pattern = item_messages::kExtractFailed;
    const std::size_t number = pattern.find("%d");
    const std::size_t reason = pattern.find("%@");
    std::string opening(pattern.substr(0, number));
    std::string middle(pattern.substr(number + 2, reason - number - 2));
    SystemLog::setStandardErrorFilter([opening, middle](const std::string& line) {
      return !(line.starts_with(opening) && line.find(middle, opening.size()) != std::string::npos);
    });
    installed_ = true;
  }
  ~ExtractFailuresLeftToTheCommand() {
    if (installed_) SystemLog::setStandardErrorFilter(nullptr);
  }
  ExtractFailuresLeftToTheCommand(const ExtractFailuresLeftToTheCommand&) = delete;
  ExtractFailuresLeftToTheCommand& operator=(const ExtractFailuresLeftToTheCommand&) = delete;

 private:
  bool installed_ = false;
};

}  // namespace

int runExport(const Command& command, const std::vector<const ImageItem*>& selected,
              const std::filesystem::path& destination, const ExportOptions& options, std::string_view catalogue,
              bool json, CommandStreams streams) {
  std::error_code error;
  std::filesystem::create_directories(destination, error);
  if (error) {
    streams.err << "fotolode " << command.name << ": cannot create " << destination.string() << ": " << error.message()
                << "\n";
    return kSomeFailed;
  }

  auto batch = ExportBatch::create(ExportRequest{selected, destination, options});
  {
    ExtractFailuresLeftToTheCommand oneReportEach;
    OperationQueue queue;
    ProgressBar progress(streams.err, ::isatty(STDERR_FILENO) == 1, selected.size());
    queue.setChangeCallback([&](std::size_t remaining) { progress.show(remaining); });
    batch->addTo(queue);
    queue.waitUntilAllOperationsAreFinished();
    queue.setChangeCallback(nullptr);
  }
  const auto& results = batch->results();

  std::size_t failures = 0;
  JsonWriter document;
  document.beginObject().key("catalogue").value(catalogue);
  const auto& outcomes = batch->outcomes();
  // A Live Photo's video is named beside its still's file.
  auto fileEntry = [&](std::size_t i) -> JsonWriter& {
    document.beginObject().nameField("uniquePath", selected[i]->path()).nameField("file", *results[i]);
    if (outcomes[i] && outcomes[i]->files.size() > 1) {
      document.key("live").beginObject().nameField("file", outcomes[i]->files[1]).endObject();
    }
    return document.endObject();
  };
  document.key("exported").beginArray();
  for (std::size_t i = 0; i < selected.size(); ++i) {
    if (results[i] && !outcomes[i]->skipped) fileEntry(i);
  }
  document.endArray();
  // Only asked for skipping: the report of an export without it stays as it was.
  if (options.skipExisting) {
    document.key("skipped").beginArray();
    for (std::size_t i = 0; i < selected.size(); ++i) {
      if (results[i] && outcomes[i]->skipped) fileEntry(i);
    }
    document.endArray();
  }
  document.key("failed").beginArray();
  for (std::size_t i = 0; i < selected.size(); ++i) {
    if (results[i]) continue;
    ++failures;
    const ExportError& failure = results[i].error();
    document.beginObject()
        .nameField("uniquePath", selected[i]->path())
        .key("error")
        .value(failure.description)
        .key("reason")
        .value(std::string(reasonWord(failure.kind)))
        .key("errno")
        .value(static_cast<std::int64_t>(failure.error))
        .endObject();
  }
  document.endArray().endObject();

  for (std::size_t i = 0; i < selected.size(); ++i) {
    if (!results[i])
      streams.err << "not exported: " << selected[i]->path() << ": " << results[i].error().description << "\n";
  }
  if (json) {
    streams.out << document.text() << "\n";
  } else {
    const std::size_t skipped = batch->skippedCount();
    streams.out << "Exported " << groupedCount(selected.size() - failures - skipped) << " of "
                << groupedCount(selected.size()) << " photos to " << destination.string();
    if (skipped > 0) streams.out << " (" << groupedCount(skipped) << " already there, skipped)";
    streams.out << "\n";
  }
  if (batch->folderSyncError()) {
    streams.err << "fotolode " << command.name << ": " << kFolderNotSynced << ": "
                << batch->folderSyncError()->description << "\n";
    return kSomeFailed;
  }
  return failures == 0 ? kSuccess : kSomeFailed;
}

}  // namespace fotolode::cli
