/*
 * Turns the options into the list of stages; the order of the pushes is the order in which the
 * pipeline runs them.
 */
#include "items/ExportTransform.h"

#include "items/CompatibleStillStage.h"
#include "items/EditedRenderingStage.h"
#include "items/MonthFolderStage.h"
#include "items/SkipExistingStage.h"

namespace fotolode {

ExportStages transformsFor(const ExportOptions& options) {
  ExportStages stages;
  if (options.edited) stages.push_back(std::make_shared<EditedRenderingStage>());
  if (options.compatible) stages.push_back(std::make_shared<CompatibleStillStage>());
  if (options.folders == ExportFolders::Month) stages.push_back(std::make_shared<MonthFolderStage>());
  // With compatible also set, this stage is handed the JPEG, not the HEIC.
  if (options.skipExisting) stages.push_back(std::make_shared<SkipExistingStage>());
  return stages;
}

}  // namespace fotolode
