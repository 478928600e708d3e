/*
 * Maps the outcome of loading a catalogue to a line on standard error, a status or a word for JSON
 * output.
 */
#include "CatalogueReport.h"

#include "ExitStatus.h"

namespace fotolode::cli {

std::optional<int> reportCatalogue(const Command& command, const BackupModel& backup, std::ostream& err) {
  LoadOutcome outcome = backup.loadOutcome();
  switch (outcome.status) {
    case LoadStatus::Complete:
    case LoadStatus::Encrypted:
      return std::nullopt;
    case LoadStatus::Truncated:
      err << "fotolode " << command.name << ": " << outcome.describe() << "\n";
      return std::nullopt;
    case LoadStatus::NotLoaded:
    case LoadStatus::CatalogueMissing:
    case LoadStatus::CatalogueDamaged:
      break;
  }
  err << "fotolode " << command.name << ": " << outcome.describe() << "\n";
  return kNothingFound;
}

// NotLoaded, CatalogueMissing and CatalogueDamaged also give "complete" here, so call this once
// reportCatalogue has answered nullopt, which rules those three out.
std::string_view catalogueJsonValue(LoadStatus status) {
  switch (status) {
    case LoadStatus::Truncated:
      return "truncated";
    case LoadStatus::Encrypted:
      return "encrypted";
    default:
      return "complete";
  }
}

}  // namespace fotolode::cli
