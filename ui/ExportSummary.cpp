/*
 * Condenses a finished batch into counts and reasons, then words them for the closing message.
 * of() fills the summary, and title() and informativeText() build their texts from it alone. Both
 * look at cancellation first and then at failures; placeText() gives them the same wording for the
 * folder.
 */
#include "ui/ExportSummary.h"

#include <cstdint>

#include <QStringList>

#include "items/ExportBatch.h"
#include "ui/WindowTexts.h"

namespace fotolode::ui {
using texts::formatted;
using texts::toQt;
using texts::translated;

namespace {

// "%ld" groups a number's digits as the locale does.
std::uint64_t number(std::size_t count) {
  return static_cast<std::uint64_t>(count);
}

}  // namespace

ExportSummary ExportSummary::of(const ExportBatch& batch) {
  ExportSummary summary;
  summary.destination = batch.destination();
  summary.total = batch.size();
  summary.written = batch.writtenCount();
  summary.skipped = batch.skippedCount();
  // Cancelled photos are among the batch's failures, so they are taken off: 5 failures of which 3
  // were cancelled leave 2.
  summary.failed = batch.failureCount() - batch.cancelledCount();
  summary.cancelled = batch.cancelled();
  for (const auto& result : batch.results()) {
    // Takes the first real failure in the order of the results; cancellations are passed over
    // since they explain nothing about a photo.
    if (!result && !result.error().isCancellation()) {
      // An error built without its text still reads as its description.
      const ExportError& error = result.error();
      summary.reason = error.text.empty() ? TranslatableText::asWritten(error.description) : error.text;
      break;
    }
  }
  if (const auto& unsynced = batch.folderSyncError()) {
    summary.notSynced = unsynced->text.empty() ? TranslatableText::asWritten(unsynced->description) : unsynced->text;
  }
  return summary;
}

QString ExportSummary::placeText(const std::filesystem::path& destination, const std::filesystem::path& home) {
  // A folder chosen as "…/Anna/" is the folder Anna, and reads so.
  auto folder = [](const std::filesystem::path& path) {
    std::filesystem::path normal = path.lexically_normal();
    // "/data/out/" has no file name, so its parent path "/data/out" is used. The root has no
    // relative path and is left as it is.
    if (!normal.has_filename() && normal.has_relative_path()) normal = normal.parent_path();
    return normal;
  };
  const std::filesystem::path where = folder(destination);
  const std::filesystem::path base = folder(home);
  if (!base.empty()) {
    // The comparison is by path elements and resolves no links. With "/home/me" as base,
    // "/home/me/Pictures/Trip" gives "Pictures/Trip", while "/home/meg" gives "../meg" and is
    // shown whole. The home folder itself gives "." and is shown whole too.
    std::filesystem::path inside = where.lexically_relative(base);
    if (!inside.empty() && inside != "." && *inside.begin() != "..") {
      return QString::fromStdString(inside.generic_string());
    }
  }
  return QString::fromStdString(where.string());
}

QString ExportSummary::title(const std::filesystem::path& home) const {
  if (cancelled) return toQt(texts::kExportCancelledTitle);
  if (failed != 0) return toQt(texts::kExportFailedTitle);
  const std::string place = placeText(destination, home).toStdString();
  // The plural text also serves a count of 0, as when every photo was skipped.
  if (written == 1) return formatted(texts::kExportedOnePhoto, {place});
  return formatted(texts::kExportedPhotos, {number(written), place});
}

QString ExportSummary::informativeText(const std::filesystem::path& home) const {
  const std::string place = placeText(destination, home).toStdString();
  QStringList sentences;
  // A plain success adds no sentence here, because the title already gives the count and the
  // place. After a failure the title does not, so the count written is told in the text.
  if (cancelled) {
    sentences << formatted(texts::kExportCancelledText, {number(written), number(total), place});
  } else if (failed != 0) {
    QString exported = written == 1 ? formatted(texts::kExportedOnePhoto, {place})
                                    : formatted(texts::kExportedPhotos, {number(written), place});
    sentences << exported + QLatin1Char('.');
  }
  if (skipped == 1) sentences << toQt(texts::kExportSkippedOne);
  else if (skipped > 1) sentences << formatted(texts::kExportSkipped, {number(skipped)});
  // Not tied to the branches above: an export that was cancelled after some photos had failed gets
  // both sentences.
  if (failed != 0) {
    // The reason goes in untranslated as an argument, so it is translated together with the
    // sentence around it.
    sentences << translated(TranslatableText(texts::kExportFailedText, {number(failed), number(total), place, reason}));
  }
  if (!notSynced.empty()) sentences << translated(TranslatableText(texts::kExportNotSynced, {place, notSynced}));
  return sentences.join(QLatin1Char(' '));
}

}  // namespace fotolode::ui
