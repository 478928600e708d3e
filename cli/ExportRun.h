#pragma once

#include <filesystem>
#include <string_view>
#include <vector>

#include "Command.h"
#include "items/ExportRequest.h"

namespace fotolode::cli {

// Exports the photos chosen into `destination` (made where it is not there) on the operation
// queue, with a progress bar on a terminal, and reports as `export` does: each failure once on
// standard error, then the count, or with `json` what was exported, skipped and failed, beside
// "catalogue": `catalogue`. Answers the status to end with.
int runExport(const Command& command, const std::vector<const ImageItem*>& selected,
              const std::filesystem::path& destination, const ExportOptions& options, std::string_view catalogue,
              bool json, CommandStreams streams);

}  // namespace fotolode::cli
