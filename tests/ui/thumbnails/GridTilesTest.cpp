/*
 * Checks what one tile of the thumbnail grid says and draws: its marks, tooltip, shortened caption
 * and badges. The marks are read as model roles through a view, while the drawing tests let a
 * ThumbnailDelegate paint a cell into an image. A delegate keeps captions and badges between
 * calls, so those tests compare one that has painted before with a new one, pixel by pixel. Both
 * images come from cellDrawnBy, which builds a one-cell model and paints it.
 */
#include <optional>

#include <gtest/gtest.h>

#include <QApplication>
#include <QDate>
#include <QFontMetrics>
#include <QImage>
#include <QLocale>
#include <QPainter>
#include <QStandardItemModel>
#include <QStyleOptionViewItem>
#include <QTime>

#include "BackupFixture.h"
#include "HeldRecords.h"
#include "RecordsDecoder.h"
#include "catalogue/BackupModel.h"
#include "platform/NotificationCenter.h"
#include "ui/thumbnails/ImageBrowserView.h"
#include "ui/thumbnails/ImageItemListModel.h"
#include "ui/thumbnails/Thumbnail.h"
#include "ui/thumbnails/ThumbnailDelegate.h"

namespace fotolode::ui {
namespace {

using fixtures::libraryRecord;
using fixtures::utcDate;
using Model = ImageItemListModel;

// The tooltip test depends on these numbers: 2'400'000 bytes reads as "2.4 MB", counted in decimal
// megabytes, and 4032 by 3024 makes the last line.
MediaRecord still(std::string name = "IMG_0042.JPG") {
  MediaRecord record = libraryRecord(std::move(name), utcDate(2023, 6, 15, 12, 30));
  record.size = 2'400'000;
  record.width = 4032;
  record.height = 3024;
  return record;
}

// One record and what its tile must report: marks is a set of Model flags, words the accessible
// description, and duration stays empty for anything but a video.
struct MarkCase {
  const char* name;
  MediaRecord record;
  int marks;
  const char* words;
  const char* duration;
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name on a failure
// instead of its raw bytes.
void PrintTo(const MarkCase& c, std::ostream* out) {
  *out << c.name;
}

// Expected durations show whole seconds, and hours only when there are some: 42.4 gives 0:42, 62
// gives 1:02, and 3723 (3600 + 120 + 3) gives 1:02:03.
MarkCase video(const char* name, double seconds, const char* words, const char* shown) {
  MediaRecord record = still("IMG_0043.MOV");
  record.kind = MediaKind::Video;
  record.duration = seconds;
  return {name, record, Model::Video, words, shown};
}

class ATileMark : public ::testing::TestWithParam<MarkCase> {};

// The marks a tile shows are the words its tooltip and its accessible description say.
TEST_P(ATileMark, IsSaidInWordsToo) {
  std::vector<MediaRecord> records{GetParam().record};
  // Locals go in reverse order, so the view is destroyed before the backup it shows, and the
  // backup before its notification center.
  NotificationCenter center;
  BackupModel backup("/backups/tiles", std::make_unique<fixtures::RecordsDecoder>("/backups/tiles", records),
                     DecoderKind::iOS5, center);
  backup.imageItems();
  ImageBrowserView view;
  view.setBackup(&backup);
  // Asked of the view by item, since month headers can take up model rows of their own.
  const QModelIndex cell = view.modelIndexOfItem(0);
  ASSERT_TRUE(cell.isValid());
  EXPECT_EQ(cell.data(Model::MarksRole).toInt(), GetParam().marks);
  EXPECT_EQ(cell.data(Qt::AccessibleDescriptionRole).toString().toStdString(), GetParam().words);
  EXPECT_EQ(cell.data(Model::DurationRole).toString().toStdString(), GetParam().duration);
  const QStringList tip = cell.data(Qt::ToolTipRole).toString().split(QLatin1Char('\n'));
  // Without marks the tooltip ends on some other fact, such as the dimensions, so its last line
  // has no words to match.
  if (GetParam().marks != 0) {
    EXPECT_EQ(tip.last().toStdString(), GetParam().words);
  } else {
    EXPECT_FALSE(tip.isEmpty());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, ATileMark,
    ::testing::Values(
        MarkCase{"AStill", still(), 0, "", ""}, video("AShortVideo", 42.4, "Video, 0:42", "0:42"),
        video("AMinuteVideo", 62, "Video, 1:02", "1:02"), video("AnHourVideo", 3723, "Video, 1:02:03", "1:02:03"),
        [] {
          // The subtype alone earns the mark; no video is attached.
          MediaRecord record = still();
          record.subtype = MediaSubtype::LivePhoto;
          return MarkCase{"ALivePhoto", record, Model::LivePhoto, "Live Photo", ""};
        }(),
        [] {
          // Here the attached video earns the same mark, without the subtype being set.
          MediaRecord record = still();
          record.liveVideo = fixtures::companion(libraryRecord("IMG_0042.MOV"));
          return MarkCase{"AStillWithItsVideo", record, Model::LivePhoto, "Live Photo", ""};
        }(),
        [] {
          MediaRecord record = still();
          record.favorite = true;
          record.edited = fixtures::companion(libraryRecord("FullSizeRender.jpg"));
          return MarkCase{"AnEditedFavourite", record, Model::Favourite | Model::Edited, "Favourite, Edited", ""};
        }(),
        [] {
          MediaRecord record = still();
          record.recentlyDeleted = true;
          record.hidden = true;
          return MarkCase{"DeletedAndHidden", record, Model::RecentlyDeleted | Model::Hidden,
                          "In Recently Deleted, Hidden", ""};
        }()),
    [](const auto& row) { return std::string(row.param.name); });

TEST(ATilesToolTip, GivesTheNameTheTimeTakenTheSizeAndTheDimensions) {
  MediaRecord record = still();
  record.timeZone = "Asia/Tokyo";
  // 12:30 UTC is 21:30 in Tokyo, where it was taken; written as the user's locale writes dates.
  const QLocale locale;
  const QString taken = locale.toString(QDate(2023, 6, 15), QLocale::LongFormat) + QLatin1Char(' ') +
                        locale.toString(QTime(21, 30), QLocale::ShortFormat);
  EXPECT_EQ(Model::toolTipOf(record), QStringLiteral("IMG_0042.JPG\nTaken %1\n2.4 MB\n4032 × 3024").arg(taken));
  // A file's date alone is no time taken; nor is a size or dimensions nobody recorded.
  MediaRecord dated = libraryRecord("IMG_0043.JPG");
  // No time zone is set here, and 21:30 UTC is expected to read as 21:30, so the string built for
  // Tokyo serves again; the label turns to "Dated" and the original file name replaces the stored
  // one.
  dated.date = utcDate(2023, 6, 15, 21, 30);
  dated.originalFileName = "Beach.jpg";
  EXPECT_EQ(Model::toolTipOf(dated), QStringLiteral("Beach.jpg\nDated %1").arg(taken));
}

TEST(ATilesCaption, KeepsTheEndOfTheNameAndTheAccessibleNameWhole) {
  const QFontMetrics metrics(QApplication::font());
  const QString name = QStringLiteral("IMG_20230615_0042.JPG");
  // The width allowed is that of the wanted ending plus two pixels, which forces the start of the
  // name to give way to an ellipsis.
  const QString shown =
      ThumbnailDelegate::caption(name, metrics, metrics.horizontalAdvance(QStringLiteral("…0042.JPG")) + 2);
  EXPECT_TRUE(shown.startsWith(QChar(0x2026))) << shown.toStdString();
  EXPECT_TRUE(shown.endsWith(QStringLiteral("0042.JPG"))) << shown.toStdString();
  EXPECT_EQ(ThumbnailDelegate::caption(name, metrics, 10000), name);
}

// One cell, as a delegate draws it into a picture of its own; with `marks` (none is 0), over a ready
// thumbnail, else before its thumbnail arrives.
QImage cellDrawnBy(const ThumbnailDelegate& delegate, const QString& name, QSize cell, const QFont& font,
                   std::optional<int> marks = std::nullopt) {
  QStandardItemModel model(1, 1);
  model.setData(model.index(0, 0), name, Qt::DisplayRole);
  if (marks) {
    QImage thumbnail(400, 300, QImage::Format_RGB32);
    thumbnail.fill(QColor(200, 120, 40));
    model.setData(model.index(0, 0), static_cast<int>(ThumbnailState::Ready), Model::ThumbnailStateRole);
    model.setData(model.index(0, 0), thumbnail, Model::ThumbnailRole);
    model.setData(model.index(0, 0), *marks, Model::MarksRole);
    // Set whatever the marks are, so a cell drawn with marks 0 differs from a marked one in
    // nothing but its marks.
    model.setData(model.index(0, 0), QStringLiteral("0:42"), Model::DurationRole);
  }
  QImage image(cell, QImage::Format_ARGB32_Premultiplied);
  // A new QImage holds undefined pixels; without the fill, two drawings of the same cell could
  // differ where the delegate paints nothing.
  image.fill(Qt::white);
  QPainter painter(&image);
  QStyleOptionViewItem option;
  option.rect = QRect(QPoint(0, 0), cell);
  option.font = font;
  option.palette = QApplication::palette();
  delegate.paint(&painter, option, model.index(0, 0));
  return image;
}

struct CaptionCase {
  const char* name;
  QString before;
  QString after;
  int widthBefore;
  int widthAfter;
  int pointsBefore;
  int pointsAfter;
};

void PrintTo(const CaptionCase& c, std::ostream* out) {
  *out << c.name;
}

class ATilesCaptionDrawnBefore : public ::testing::TestWithParam<CaptionCase> {};

// A caption is laid out once and kept; whatever changed since, the cell shows what a delegate that
// never drew before shows.
TEST_P(ATilesCaptionDrawnBefore, NeverShowsInACellThatChanged) {
  const CaptionCase& row = GetParam();
  QFont before = QApplication::font();
  before.setPointSize(row.pointsBefore);
  QFont after = QApplication::font();
  after.setPointSize(row.pointsAfter);
  ThumbnailDelegate used;
  // Only the effect on the delegate matters here: the picture is thrown away, but the caption laid
  // out for the old cell is kept.
  cellDrawnBy(used, row.before, QSize(row.widthBefore, row.widthBefore + 24), before);
  ThumbnailDelegate fresh;
  const QSize cell(row.widthAfter, row.widthAfter + 24);
  EXPECT_EQ(cellDrawnBy(used, row.after, cell, after), cellDrawnBy(fresh, row.after, cell, after));
}

const QString kLongName = QStringLiteral("IMG_20230615_123456_0042.JPG");

// Each row changes one thing, so a kept caption reused without regard to it would show: in
// ANarrowerCell the layout made for 400 pixels would turn up in an 80 pixel cell.
INSTANTIATE_TEST_SUITE_P(Changes, ATilesCaptionDrawnBefore,
                         ::testing::Values(CaptionCase{"ANarrowerCell", kLongName, kLongName, 400, 80, 10, 10},
                                           CaptionCase{"AWiderCell", kLongName, kLongName, 80, 400, 10, 10},
                                           CaptionCase{"ALargerFont", kLongName, kLongName, 160, 160, 8, 16},
                                           CaptionCase{"AnotherName", kLongName, QStringLiteral("IMG_0001.HEIC"), 160,
                                                       160, 10, 10}),
                         [](const auto& row) { return std::string(row.param.name); });

// The edges are the cell widths of the first and the second drawing; the height adds 24 pixels, so
// 110 makes a cell of 110 by 134.
struct BadgeCase {
  const char* name;
  int marks;
  int edgeBefore;
  int edgeAfter;
};

void PrintTo(const BadgeCase& c, std::ostream* out) {
  *out << c.name;
}

class ATilesMarksDrawnBefore : public ::testing::TestWithParam<BadgeCase> {};

// The badges are drawn once per size and kept; a tile of another size shows what a delegate that
// never drew before shows.
TEST_P(ATilesMarksDrawnBefore, ShowAsADelegateThatNeverDrewShowsThem) {
  const BadgeCase& row = GetParam();
  const QFont font = QApplication::font();
  ThumbnailDelegate used;
  cellDrawnBy(used, kLongName, QSize(row.edgeBefore, row.edgeBefore + 24), font, row.marks);
  ThumbnailDelegate fresh;
  const QSize cell(row.edgeAfter, row.edgeAfter + 24);
  const QImage shown = cellDrawnBy(used, kLongName, cell, font, row.marks);
  EXPECT_EQ(shown, cellDrawnBy(fresh, kLongName, cell, font, row.marks));
  // The marks are on it: the tile differs from the same tile without them.
  EXPECT_NE(shown, cellDrawnBy(fresh, kLongName, cell, font, 0));
}

constexpr int kEveryMark = Model::Video | Model::LivePhoto | Model::Favourite | Model::Edited | Model::RecentlyDeleted |
                           Model::Hidden | Model::OnlyInOlderBackups;

// Badges grow, shrink and stay the same size; the last row checks that a second drawing at one
// size matches a first one.
INSTANTIATE_TEST_SUITE_P(Sizes, ATilesMarksDrawnBefore,
                         ::testing::Values(BadgeCase{"LivePhotoLarger", Model::LivePhoto, 110, 256},
                                           BadgeCase{"EveryMarkSmaller", kEveryMark, 256, 110},
                                           BadgeCase{"EveryMarkTheSameSize", kEveryMark, 160, 160}),
                         [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace fotolode::ui
