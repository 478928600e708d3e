#include "formats/LoadOutcome.h"

#include "formats/FormatMessages.h"

namespace fotolode {
namespace {

std::string_view statusText(LoadStatus status) {
  switch (status) {
    case LoadStatus::NotLoaded:
      return format_messages::kNotLoaded;
    case LoadStatus::Complete:
      return format_messages::kComplete;
    case LoadStatus::Truncated:
      return format_messages::kTruncated;
    case LoadStatus::CatalogueMissing:
      return format_messages::kCatalogueMissing;
    case LoadStatus::CatalogueDamaged:
      return format_messages::kCatalogueDamaged;
    case LoadStatus::Encrypted:
      return format_messages::kCatalogueEncrypted;
  }
  return format_messages::kNotLoaded;
}

}  // namespace

std::string LoadOutcome::describe() const {
  return text().english();
}

TranslatableText LoadOutcome::text() const {
  TranslatableText state(statusText(status));
  std::vector<TranslatableText::Argument> about;
  if (!file.empty()) about.emplace_back(file.string());
  if (!reason.empty()) about.emplace_back(reason);
  if (about.empty()) return state;
  const std::string_view format =
      about.size() == 1 ? format_messages::kOutcomeAbout : format_messages::kOutcomeAboutFile;
  about.insert(about.begin(), std::move(state));
  return TranslatableText(format, std::move(about));
}

}  // namespace fotolode
