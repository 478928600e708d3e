#pragma once

#include <filesystem>
#include <vector>

#include "items/ExportError.h"
#include "items/ExportRequest.h"
#include "items/ExportWriter.h"
#include "platform/Result.h"

namespace fotolode {

// Exports a request for another program (a clipboard or a drag that wants files): each photo into
// a private folder of its own (mode 0700) beneath the request's destination, so every file keeps
// its own name, through the same stages as any export. Runs on the calling thread, photo after
// photo, so call it off the window's thread. The path written for each photo, in the request's
// order, or why nothing was. A copy for another program need not survive a power cut, so no folder is
// synced.
std::vector<Result<std::filesystem::path, ExportError>> exportIntoPrivateFolders(const ExportRequest& request,
                                                                                 ExportWriter writer = ExportWriter());

}  // namespace fotolode
