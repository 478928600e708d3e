#pragma once

#include <filesystem>
#include <string>

#include "platform/TranslatableText.h"

namespace fotolode {

// How reading a backup's catalogue went. A damaged catalogue must never pass for an empty one:
// a person who sees "no photos" stops looking.
enum class LoadStatus {
  NotLoaded,         // nothing has been read yet
  Complete,          // the catalogue was read to its end
  Truncated,         // the catalogue ends early; the photos before that point are listed
  CatalogueMissing,  // the layout's catalogue file is not there
  CatalogueDamaged,  // the catalogue is there but cannot be read, or is not what the layout keeps
  Encrypted,         // the catalogue itself is encrypted, so no photo can be listed
};

struct LoadOutcome {
  LoadStatus status = LoadStatus::NotLoaded;
  // The catalogue file the outcome is about (empty when it names none).
  std::filesystem::path file;
  // What was wrong, in plain words ("not an SQLite database", "ends inside record 12").
  std::string reason;

  // Whether the photos listed, if any, can be trusted to be what the backup holds.
  bool listed() const { return status == LoadStatus::Complete || status == LoadStatus::Truncated; }
  // One line naming the file and the reason, for a person: text() in English.
  std::string describe() const;
  // The same for the window to translate; the file and the reason are shown as they are.
  TranslatableText text() const;
};

}  // namespace fotolode
