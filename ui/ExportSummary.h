#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

#include <QString>

#include "platform/TranslatableText.h"

namespace fotolode {
class ExportBatch;
}

namespace fotolode::ui {

// What one export did, as the message at its end tells it: how many photos were written, found
// there already or not written, and why the first of those was not.
struct ExportSummary {
  std::filesystem::path destination;
  std::size_t total = 0;
  std::size_t written = 0;
  std::size_t skipped = 0;
  // Not written for a reason of their own; those left out by a stop are not counted here.
  std::size_t failed = 0;
  // The person stopped the export before its end.
  bool cancelled = false;
  // Why the first photo that failed was not written, translated when the message is shown.
  TranslatableText reason;
  // Why the folder's names may not have reached the disk, when that failed: the photos stand
  // written but may not survive a power cut. Empty when they reached it.
  TranslatableText notSynced{};

  // Valid for a batch that has finished.
  static ExportSummary of(const ExportBatch& batch);

  // The destination as a person finds it: relative to the home folder where it lies beneath it
  // ("Pictures/Anna"), else the whole path.
  static QString placeText(const std::filesystem::path& destination, const std::filesystem::path& home);

  // The message's title and the text under it; counts grouped as the locale groups digits.
  QString title(const std::filesystem::path& home) const;
  QString informativeText(const std::filesystem::path& home) const;
  // Whether the message warns rather than informs.
  bool warns() const { return failed != 0 || cancelled || !notSynced.empty(); }

  bool operator==(const ExportSummary&) const = default;
};

}  // namespace fotolode::ui
