#pragma once

#include <functional>
#include <optional>

#include <QUrl>
#include <QWidget>

#include "items/PhotoMetadata.h"

class QLabel;

namespace fotolode::ui {

// The side pane of the viewer: what the item shown says about itself, a row per fact it has, and
// the place with a link that opens a map in the web browser.
class MetadataPane : public QWidget {
  Q_OBJECT

 public:
  // Opens a web page; false when the desktop has nothing that would. Tests give their own.
  using Opener = std::function<bool(const QUrl&)>;

  explicit MetadataPane(QWidget* parent = nullptr);

  void show(const PhotoMetadata& metadata);
  void clear();
  // The duration of the video shown, where the player found it and its metadata did not say.
  void showDuration(double seconds);
  // A row's value as shown; empty where the row is hidden. Rows: taken, timeZone, camera, lens,
  // exposure, dimensions, size, duration, place, albums, nameInBackup.
  QString valueOf(const char* row) const;
  // The map of the place shown; empty without one.
  QUrl mapUrl() const { return mapUrl_; }
  // The map of a place: our own numbers in a fixed form, nothing of the backup's text; empty for
  // a place off the earth.
  static QUrl mapUrlOf(const MediaPlace& place);
  static void setOpener(Opener opener);
  // What a link press does: opens the map, and tells the person where it is when nothing could.
  void openMap();

  // The texts of the rows, for the pane and for anyone reading the same facts.
  static QString exposureText(const PhotoMetadata& metadata);
  static QString durationText(double seconds);
  static QString takenText(const PhotoMetadata& metadata);
  static QString timeZoneText(const PhotoMetadata& metadata);

 private:
  struct Row {
    QLabel* title;
    QLabel* value;
  };
  Row& row(const char* name);
  void setRow(const char* name, const QString& value);

  std::vector<std::pair<const char*, Row>> rows_;
  QLabel* mapLink_;
  QUrl mapUrl_;
};

}  // namespace fotolode::ui
