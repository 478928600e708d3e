/*
 * Shows one photo's metadata as a column of titled values, built once in the constructor and
 * refilled by each show(). Every value goes through setRow(), which hides a row whose text is
 * empty, so the text helpers return an empty string for what is unknown. The map link and mapUrl_
 * are set together, only for a valid place, and clear() drops both. A press on the link opens
 * mapUrl_ through the opener set for the process, or the desktop's browser when none is set.
 */
#include "ui/viewer/MetadataPane.h"

#include <chrono>
#include <cmath>
#include <cstring>

#include <QDateTime>
#include <QDesktopServices>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QTimeZone>
#include <QVBoxLayout>

#include "platform/ByteCountText.h"
#include "ui/WindowTexts.h"
#include "ui/thumbnails/ImageItemListModel.h"

namespace fotolode::ui {

namespace {

using texts::formatted;
using texts::toQt;

constexpr int kPaneWidth = 280;
constexpr int kMapZoom = 15;

MetadataPane::Opener& opener() {
  static MetadataPane::Opener open;
  return open;
}

QString shown(const std::string& text) {
  return QString::fromStdString(text);
}

// Rounds to `decimals`, then drops trailing zeros: 2.80 at one decimal gives "2.8", and 50 gives
// "50.0", then "50". Zeros are cut only after a point, or 100 at no decimals would shrink to "1".
QString number(double value, int decimals) {
  // A fixed form, whatever the locale: these numbers also go into a web address.
  QString text = QString::number(value, 'f', decimals);
  if (text.contains(QLatin1Char('.'))) {
    while (text.endsWith(QLatin1Char('0'))) text.chop(1);
    if (text.endsWith(QLatin1Char('.'))) text.chop(1);
  }
  return text;
}

// The limits themselves count as valid: latitude 90 and longitude 180 pass, 90.1 does not.
bool onTheEarth(const MediaPlace& place) {
  return std::isfinite(place.latitude) && std::isfinite(place.longitude) && std::fabs(place.latitude) <= 90 &&
         std::fabs(place.longitude) <= 180;
}

}  // namespace

MetadataPane::MetadataPane(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("metadataPane"));
  setAccessibleName(toQt(texts::kInfoPaneName));
  setFixedWidth(kPaneWidth);
  setFocusPolicy(Qt::NoFocus);
  // A title above each value: a column lays out wrapped values at their full height.
  auto* outer = new QVBoxLayout(this);  // owned by this
  outer->setSpacing(2);
  // The order here is the order on screen. The keys are string literals, so the pointers kept in
  // rows_ stay valid after this array is gone.
  const std::pair<const char*, std::string_view> names[] = {
      {"taken", texts::kInfoTaken},   {"timeZone", texts::kInfoTimeZone},        {"camera", texts::kInfoCamera},
      {"lens", texts::kInfoLens},     {"exposure", texts::kInfoExposure},        {"dimensions", texts::kInfoDimensions},
      {"size", texts::kInfoSize},     {"duration", texts::kInfoDuration},        {"place", texts::kInfoPlace},
      {"albums", texts::kInfoAlbums}, {"nameInBackup", texts::kInfoNameInBackup}};
  for (const auto& [name, title] : names) {
    auto* titleLabel = new QLabel(toQt(title), this);
    QFont bold = titleLabel->font();
    bold.setBold(true);
    titleLabel->setFont(bold);
    auto* value = new QLabel(this);
    value->setObjectName(QStringLiteral("metadata.") + QLatin1String(name));
    value->setWordWrap(true);
    value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Must follow setTextInteractionFlags(), which gives a label with selectable text a click
    // focus policy of its own.
    value->setFocusPolicy(Qt::NoFocus);
    // Metadata is shown as written: a lens or album name that holds markup is not rendered as rich
    // text.
    value->setTextFormat(Qt::PlainText);
    value->setAccessibleName(toQt(title));
    // The room above each title goes with it when the row has nothing to show.
    titleLabel->setContentsMargins(0, 6, 0, 0);
    outer->addWidget(titleLabel);
    outer->addWidget(value);
    rows_.emplace_back(name, Row{titleLabel, value});
  }
  mapLink_ = new QLabel(this);
  mapLink_->setObjectName(QStringLiteral("metadata.mapLink"));
  mapLink_->setAccessibleName(toQt(texts::kShowOnMap));
  mapLink_->setTextFormat(Qt::RichText);
  mapLink_->setFocusPolicy(Qt::NoFocus);
  // The link's own address is never followed as such: a press opens the map of the numbers shown.
  connect(mapLink_, &QLabel::linkActivated, this, [this] { openMap(); });
  outer->addWidget(mapLink_);
  outer->addStretch(1);
  // Starts with every row and the map link hidden, until the first show().
  clear();
}

// `name` must be one of the constructor's keys; any other gives the first row.
MetadataPane::Row& MetadataPane::row(const char* name) {
  for (auto& [key, found] : rows_) {
    if (std::strcmp(key, name) == 0) return found;
  }
  return rows_.front().second;
}

// Unlike row(), an unknown name gives an empty string. isHidden() asks about the label's own
// state, so the answer is right even while the pane itself is not on screen.
QString MetadataPane::valueOf(const char* name) const {
  for (const auto& [key, found] : rows_) {
    if (std::strcmp(key, name) == 0) return found.value->isHidden() ? QString() : found.value->text();
  }
  return {};
}

void MetadataPane::setRow(const char* name, const QString& value) {
  Row& found = row(name);
  found.value->setText(value);
  found.title->setHidden(value.isEmpty());
  found.value->setHidden(value.isEmpty());
}

void MetadataPane::clear() {
  for (auto& [key, found] : rows_) setRow(key, {});
  mapUrl_ = QUrl();
  mapLink_->clear();
  mapLink_->hide();
}

void MetadataPane::show(const PhotoMetadata& metadata) {
  // Dimensions, size, duration and the map link are set below only when known, so without this the
  // last photo's would stay.
  clear();
  setRow("taken", takenText(metadata));
  setRow("timeZone", timeZoneText(metadata));
  // Maker "Apple" and model "iPhone 12" give "Apple iPhone 12"; a model that already starts with
  // the maker, in whatever case, stays as it is.
  QString camera;
  if (metadata.cameraModel) {
    camera = shown(*metadata.cameraModel);
    // Most cameras repeat the maker in the model's name ("Canon EOS R5").
    if (metadata.cameraMake && !camera.startsWith(shown(*metadata.cameraMake), Qt::CaseInsensitive)) {
      camera = shown(*metadata.cameraMake) + QLatin1Char(' ') + camera;
    }
  } else if (metadata.cameraMake) {
    camera = shown(*metadata.cameraMake);
  }
  setRow("camera", camera);
  setRow("lens", metadata.lens ? shown(*metadata.lens) : QString());
  setRow("exposure", exposureText(metadata));
  if (metadata.width && metadata.height) {
    setRow("dimensions", QStringLiteral("%1 × %2").arg(*metadata.width).arg(*metadata.height));
  }
  if (metadata.size) setRow("size", texts::translated(readableByteCountText(*metadata.size)));
  if (metadata.durationSeconds) setRow("duration", durationText(*metadata.durationSeconds));
  if (metadata.place && onTheEarth(*metadata.place)) {
    // The text is rounded to five decimals, while the map address is made from the full
    // coordinates and keeps six.
    setRow("place", number(metadata.place->latitude, 5) + QStringLiteral(", ") + number(metadata.place->longitude, 5));
    mapUrl_ = mapUrlOf(*metadata.place);
    // The target only makes the text pressable. The title is escaped because this label renders
    // rich text.
    mapLink_->setText(QStringLiteral("<a href=\"#map\">%1</a>").arg(toQt(texts::kShowOnMap).toHtmlEscaped()));
    mapLink_->show();
  }
  QStringList albums;
  for (const std::string& album : metadata.albums) albums << shown(album);
  setRow("albums", albums.join(QStringLiteral(", ")));
  setRow("nameInBackup", shown(metadata.nameInBackup));
}

// Changes the duration row alone, leaving the rest of the photo's values; a negative or non-finite
// length hides it. The next show() replaces it.
void MetadataPane::showDuration(double seconds) {
  setRow("duration", durationText(seconds));
}

QUrl MetadataPane::mapUrlOf(const MediaPlace& place) {
  if (!onTheEarth(place)) return {};
  const QString latitude = number(place.latitude, 6), longitude = number(place.longitude, 6);
  // Latitude and longitude each appear twice, for the marker and for the map's centre: 52.5 and
  // 13.4 end in "?mlat=52.5&mlon=13.4#map=15/52.5/13.4".
  return QUrl(QStringLiteral("https://www.openstreetmap.org/?mlat=%1&mlon=%2#map=%3/%1/%2")
                  .arg(latitude, longitude, QString::number(kMapZoom)));
}

void MetadataPane::setOpener(Opener open) {
  opener() = std::move(open);
}

void MetadataPane::openMap() {
  if (mapUrl_.isEmpty()) return;
  const bool opened = opener() ? opener()(mapUrl_) : QDesktopServices::openUrl(mapUrl_);
  if (opened) return;
  auto* box =
      new QMessageBox(QMessageBox::Warning, toQt(texts::kNoBrowserTitle),
                      formatted(texts::kNoBrowserText, {mapUrl_.toString().toStdString()}), QMessageBox::Ok, window());
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setWindowModality(Qt::WindowModal);
  // open() returns at once, so the box must be on the heap; it deletes itself when closed.
  box->open();
}

// Joins only the pieces that are known, for example "1/125 s · f/2.8 · ISO 100 · 50 mm"; with none
// the result is empty and the row hides.
QString MetadataPane::exposureText(const PhotoMetadata& metadata) {
  QStringList pieces;
  if (metadata.exposureSeconds) {
    const double seconds = *metadata.exposureSeconds;
    // Below a second the time is written as a fraction: 0.008 gives 1 / 0.008 = 125, so "1/125 s".
    // From one second up it stays decimal, as in "2.5 s".
    if (seconds < 1) pieces << QStringLiteral("1/%1 s").arg(std::lround(1 / seconds));
    else pieces << number(seconds, 1) + QStringLiteral(" s");
  }
  if (metadata.fNumber) pieces << QStringLiteral("f/") + number(*metadata.fNumber, 1);
  if (metadata.iso) pieces << QStringLiteral("ISO %1").arg(*metadata.iso);
  if (metadata.focalLengthMillimetres) pieces << number(*metadata.focalLengthMillimetres, 1) + QStringLiteral(" mm");
  return pieces.join(QStringLiteral(" · "));
}

QString MetadataPane::durationText(double seconds) {
  // As the tile writes it; the pane leaves out a length it does not know rather than say 0:00.
  if (!std::isfinite(seconds) || seconds < 0) return {};
  return ImageItemListModel::durationText(seconds);
}

QString MetadataPane::takenText(const PhotoMetadata& metadata) {
  if (!metadata.taken) return {};
  const auto milliseconds =
      std::chrono::duration_cast<std::chrono::milliseconds>(metadata.taken->time_since_epoch()).count();
  // The instant is fixed in UTC first; the conversions below change only the clock it is shown on.
  // A zone name is tried before the offset, and this computer's own zone serves when neither is
  // given or the name is not known here.
  QDateTime when = QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(milliseconds), QTimeZone::utc());
  // The clock time where it was taken, as the phone showed it, where the zone is known.
  if (metadata.timeZone) {
    QTimeZone zone(QByteArray::fromStdString(*metadata.timeZone));
    if (zone.isValid()) when = when.toTimeZone(zone);
    else when = when.toLocalTime();
  } else if (metadata.utcOffsetSeconds) {
    when = when.toOffsetFromUtc(*metadata.utcOffsetSeconds);
  } else {
    when = when.toLocalTime();
  }
  const QLocale locale;
  return locale.toString(when.date(), QLocale::LongFormat) + QStringLiteral(", ") +
         locale.toString(when.time(), QLocale::ShortFormat);
}

QString MetadataPane::timeZoneText(const PhotoMetadata& metadata) {
  if (metadata.timeZone) return shown(*metadata.timeZone);
  if (!metadata.utcOffsetSeconds) return {};
  const int offset = *metadata.utcOffsetSeconds;
  // The sign is taken off before dividing, or the remainder would be negative too. An offset of
  // -12600 seconds gives 210 minutes, so 3 and 30, written "UTC-03:30".
  const int minutes = std::abs(offset) / 60;
  return QStringLiteral("UTC%1%2:%3")
      .arg(offset < 0 ? QLatin1Char('-') : QLatin1Char('+'))
      .arg(minutes / 60, 2, 10, QLatin1Char('0'))
      .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

}  // namespace fotolode::ui
