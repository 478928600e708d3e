#include "items/MonthFolderStage.h"

#include <cstdio>

#include "items/ImageItem.h"
#include "platform/CalendarMonth.h"

namespace fotolode {

Result<ExportPiece, ExportError> MonthFolderStage::apply(const ImageItem& item, ExportPiece piece) const {
  // The item's own record, not the piece's: a Live Photo's two files share one folder.
  const MediaRecord& record = item.record();
  std::optional<TimePoint> when = record.taken ? record.taken : record.date;
  if (!when) return piece;
  auto month = CalendarMonth::of(*when, record.timeZone);
  if (!month) return piece;
  // Digits only, so the folders can only ever lie beneath the destination.
  char year[8];
  char monthText[4];
  std::snprintf(year, sizeof year, "%04d", month->year);
  std::snprintf(monthText, sizeof monthText, "%02d", month->month);
  piece.subFolder = std::filesystem::path(year) / monthText;
  return piece;
}

}  // namespace fotolode
