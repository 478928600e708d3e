#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QWidget>

#include "ui/viewer/PictureLoader.h"

class QAudioOutput;
class QLabel;
class QMediaPlayer;
class QStackedWidget;
class QToolButton;
class QVideoSink;

namespace fotolode {
class ImageItem;
struct MediaRecord;
}  // namespace fotolode

namespace fotolode::ui {

class MetadataPane;
class PhotoCanvas;

// One item of a backup shown large, in place of the grid. Left and Right step through the items
// in the order the grid shows them (asked of the window each time the viewer opens), Escape asks
// to go back to the grid at the item shown. Stills are decoded off the main thread at the
// screen's size, with their neighbours ready before they are asked for; videos play, and a Live
// Photo plays its motion while the mouse button is held on it. A pane beside (Ctrl+I) tells what
// the item says about itself.
class PhotoViewer : public QWidget {
  Q_OBJECT

 public:
  // Item indexes (into the backup's imageItems()) in the grid's order.
  using Sequence = std::function<std::vector<std::size_t>()>;
  // Pointers, not the backup's own list: a backup may build its list anew while the viewer shows
  // an item, and keeps the items handed out before for as long as it lives.
  using Items = std::vector<const ImageItem*>;
  // The largest video, or Live Photo motion, held in memory to be played where it has no file of
  // its own in the backup (an encrypted backup's, decrypted as it is read): its clear bytes never
  // touch the disk.
  static constexpr qint64 kLargestVideoInMemory = qint64{1} << 30;

  explicit PhotoViewer(QWidget* parent = nullptr);
  ~PhotoViewer() override;

  void setSequence(Sequence sequence) { sequence_ = std::move(sequence); }
  // A small picture of an item that is at hand at once (the grid's thumbnail), shown while the
  // item decodes; a null image where there is none.
  using Placeholder = std::function<QImage(std::size_t itemIndex)>;
  void setPlaceholder(Placeholder placeholder) { placeholder_ = std::move(placeholder); }
  // The items of the backup shown, which outlive their time in the viewer, and its folder.
  void setItems(Items items, std::filesystem::path backupFolder);
  // Shows that item, the order of the grid taken anew; nothing for an index beyond the items.
  void open(std::size_t itemIndex);
  // Stops what plays and forgets the pictures: the viewer is left.
  void leave();
  std::optional<std::size_t> currentItemIndex() const { return current_; }

  void showNext();
  void showPrevious();
  void togglePane();
  bool paneShown() const;
  void togglePlayback();
  // Whether a Live Photo's motion plays because the button is held on it.
  bool playingLivePhoto() const { return playingLive_; }
  // Whether the stage shows the player (a video, or a Live Photo's motion) rather than the still.
  bool showsPlayer() const;
  // Whether a video is playing or about to (it was asked to play and has not been paused).
  bool playbackWanted() const { return playbackWanted_; }
  static bool playbackAvailable();

  PhotoCanvas& canvas() const { return *canvas_; }
  MetadataPane& pane() const { return *pane_; }
  PictureLoader& loader() const { return *loader_; }
  // The decoder of every picture from now on (tests hold decodes up with their own).
  void setDecode(PictureLoader::Decode decode);

 signals:
  void closeRequested(std::size_t itemIndex);
  // The picture (or the video) of the current item is on screen, its pane filled.
  void itemShown(std::size_t itemIndex);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  const ImageItem* itemAt(std::size_t index) const;
  void step(int direction);
  void requestPictures();
  void showCurrent();
  void pictureReady(std::size_t index);
  void updateControls();
  void livePressed();
  void liveReleased();
  QMediaPlayer& player();
  // Plays the record's bytes from a device over them, never from a path into the backup.
  bool playRecord(const ImageItem& item, const MediaRecord& record);
  void stopPlayback();
  void drawLatestFrame();
  int decodeEdge() const;

  Sequence sequence_;
  Placeholder placeholder_;
  Items items_;
  std::filesystem::path backupFolder_;
  std::vector<std::size_t> order_;
  std::optional<std::size_t> current_;
  bool playingLive_ = false;
  bool playbackWanted_ = false;

  QToolButton* back_;
  QToolButton* previous_;
  QToolButton* next_;
  QToolButton* play_;
  QToolButton* info_;
  QLabel* title_;
  QStackedWidget* stage_;
  PhotoCanvas* canvas_;
  // The frames the player hands over, drawn by a canvas of the viewer's own: a sink rather than a
  // video widget, whose native window the player's threads could keep alive past the viewer.
  PhotoCanvas* video_ = nullptr;
  QVideoSink* sink_ = nullptr;
  bool frameScheduled_ = false;
  MetadataPane* pane_;
  QMediaPlayer* player_ = nullptr;
  QAudioOutput* audio_ = nullptr;
  // What the player reads; kept until the player has let go of it.
  std::unique_ptr<QIODevice> playing_;
  std::unique_ptr<PictureLoader> loader_;
};

}  // namespace fotolode::ui
