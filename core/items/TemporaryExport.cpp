/*
 * Runs the requested items one after another through a single pipeline and collects one result for
 * each, so a failed item leaves its error in place and the next still runs.
 */
#include "items/TemporaryExport.h"

#include "items/ExportPipeline.h"

namespace fotolode {

std::vector<Result<std::filesystem::path, ExportError>> exportIntoPrivateFolders(const ExportRequest& request,
                                                                                 ExportWriter writer) {
  ExportPipeline pipeline(request.options, writer);
  std::vector<Result<std::filesystem::path, ExportError>> written;
  written.reserve(request.items.size());
  for (const ImageItem* item : request.items)
    written.push_back(pipeline.runIntoPrivateFolder(*item, request.destination));
  return written;
}

}  // namespace fotolode
