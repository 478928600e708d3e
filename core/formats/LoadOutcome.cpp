/*
 * Builds the line shown to a person from a fixed phrase for the status, followed by the file and
 * the reason where these are set.
 */
#include "formats/LoadOutcome.h"

namespace fotolode {

std::string LoadOutcome::describe() const {
  std::string text;
  switch (status) {
    case LoadStatus::NotLoaded:
      text = "the catalogue has not been read";
      break;
    case LoadStatus::Complete:
      text = "the catalogue was read";
      break;
    case LoadStatus::Truncated:
      text = "the catalogue ends early; the photos before that point are listed";
      break;
    case LoadStatus::CatalogueMissing:
      text = "the catalogue is missing";
      break;
    case LoadStatus::CatalogueDamaged:
      text = "the catalogue cannot be read";
      break;
    case LoadStatus::Encrypted:
      text = "the catalogue is encrypted";
      break;
  }
  // A missing catalogue may read "the catalogue is missing: backup/Manifest.mbdb: no such file";
  // an empty part leaves out its colon too.
  if (!file.empty()) text += ": " + file.string();
  if (!reason.empty()) text += ": " + reason;
  return text;
}

}  // namespace fotolode
