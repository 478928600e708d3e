#include "ui/viewer/PhotoViewer.h"

#include <algorithm>

#include <QApplication>
#include <QAudioOutput>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMediaPlayer>
#include <QMouseEvent>
#include <QScreen>
#include <QStackedWidget>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVideoFrame>
#include <QVideoSink>

#include "items/ImageItem.h"
#include "ui/WindowTexts.h"
#include "ui/viewer/MediaDevice.h"
#include "ui/viewer/MetadataPane.h"
#include "ui/viewer/PhotoCanvas.h"
#include "ui/viewer/ViewerDecoder.h"

namespace fotolode::ui {

namespace {

using texts::formatted;
using texts::toQt;

// A screen is rarely smaller than this; a picture decoded smaller would look soft when the
// window grows.
constexpr int kSmallestEdge = 1024;

QToolButton* controlButton(QWidget* parent, const char* name, std::string_view text, QStyle::StandardPixmap icon) {
  auto* button = new QToolButton(parent);  // owned by the parent
  button->setObjectName(QLatin1String(name));
  button->setText(toQt(text));
  button->setToolTip(toQt(text));
  button->setAccessibleName(toQt(text));
  button->setIcon(parent->style()->standardIcon(icon));
  button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  // The keys belong to the viewer itself: Space plays, and must never press a button.
  button->setFocusPolicy(Qt::NoFocus);
  button->setAutoRaise(true);
  return button;
}

DecodeBudgets& viewerBudgets() {
  // The viewer's own, so that a grid full of thumbnails being decoded never holds up the picture
  // a person asked to see.
  static DecodeBudgets budgets;
  return budgets;
}

}  // namespace

PhotoViewer::PhotoViewer(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("photoViewer"));
  setAccessibleName(toQt(texts::kViewerName));
  setAccessibleDescription(toQt(texts::kViewerDescription));
  setFocusPolicy(Qt::StrongFocus);

  auto* layout = new QVBoxLayout(this);  // owned by this
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  auto* bar = new QHBoxLayout;  // owned by the layout
  bar->setContentsMargins(6, 4, 6, 4);
  back_ = controlButton(this, "viewerBack", texts::kBackToPhotos, QStyle::SP_ArrowBack);
  previous_ = controlButton(this, "viewerPrevious", texts::kPreviousItem, QStyle::SP_MediaSeekBackward);
  next_ = controlButton(this, "viewerNext", texts::kNextItem, QStyle::SP_MediaSeekForward);
  play_ = controlButton(this, "viewerPlay", texts::kPlay, QStyle::SP_MediaPlay);
  info_ = controlButton(this, "viewerInfo", texts::kShowInfo, QStyle::SP_MessageBoxInformation);
  info_->setCheckable(true);
  title_ = new QLabel(this);
  title_->setObjectName(QStringLiteral("viewerTitle"));
  title_->setAlignment(Qt::AlignCenter);
  title_->setTextFormat(Qt::PlainText);
  bar->addWidget(back_);
  bar->addWidget(previous_);
  bar->addWidget(next_);
  bar->addWidget(play_);
  bar->addWidget(title_, 1);
  bar->addWidget(info_);
  layout->addLayout(bar);

  auto* middle = new QHBoxLayout;  // owned by the layout
  middle->setSpacing(0);
  stage_ = new QStackedWidget(this);
  stage_->setFocusPolicy(Qt::NoFocus);
  canvas_ = new PhotoCanvas(stage_);
  canvas_->setAccessibleName(toQt(texts::kViewerPictureName));
  stage_->addWidget(canvas_);
  pane_ = new MetadataPane(this);
  pane_->hide();
  middle->addWidget(stage_, 1);
  middle->addWidget(pane_);
  layout->addLayout(middle, 1);

  setDecode({});

  connect(back_, &QToolButton::clicked, this, [this] {
    if (current_) emit closeRequested(*current_);
  });
  connect(previous_, &QToolButton::clicked, this, &PhotoViewer::showPrevious);
  connect(next_, &QToolButton::clicked, this, &PhotoViewer::showNext);
  connect(play_, &QToolButton::clicked, this, &PhotoViewer::togglePlayback);
  connect(info_, &QToolButton::toggled, pane_, &QWidget::setVisible);
  connect(canvas_, &PhotoCanvas::pressed, this, &PhotoViewer::livePressed);
  connect(canvas_, &PhotoCanvas::released, this, &PhotoViewer::liveReleased);
  updateControls();
}

PhotoViewer::~PhotoViewer() {
  stopPlayback();
  // The decodes read the items; they end before anything they report to goes.
  loader_.reset();
}

void PhotoViewer::setDecode(PictureLoader::Decode decode) {
  if (!decode) {
    decode = [](const ImageItem& item, int edge, const std::filesystem::path& folder) {
      return ViewerDecoder::decode(item, edge, folder, viewerBudgets());
    };
  }
  loader_ = std::make_unique<PictureLoader>(std::move(decode));
  connect(loader_.get(), &PictureLoader::pictureReady, this, &PhotoViewer::pictureReady);
  loader_->reset([this](std::size_t index) { return itemAt(index); }, backupFolder_);
}

void PhotoViewer::setItems(Items items, std::filesystem::path backupFolder) {
  stopPlayback();
  // Decodes still running hold the items and folder they were given; their pictures are dropped.
  items_ = std::move(items);
  backupFolder_ = std::move(backupFolder);
  loader_->reset([this](std::size_t index) { return itemAt(index); }, backupFolder_);
  current_.reset();
  order_.clear();
}

const ImageItem* PhotoViewer::itemAt(std::size_t index) const {
  return index < items_.size() ? items_[index] : nullptr;
}

void PhotoViewer::open(std::size_t itemIndex) {
  if (!itemAt(itemIndex)) return;
  order_ = sequence_ ? sequence_() : std::vector<std::size_t>{};
  if (std::find(order_.begin(), order_.end(), itemIndex) == order_.end()) order_ = {itemIndex};
  stopPlayback();
  current_ = itemIndex;
  requestPictures();
  showCurrent();
  setFocus(Qt::OtherFocusReason);
}

void PhotoViewer::leave() {
  stopPlayback();
  loader_->reset([this](std::size_t index) { return itemAt(index); }, backupFolder_);
  current_.reset();
  canvas_->setImage({});
  pane_->clear();
}

void PhotoViewer::showNext() {
  step(1);
}

void PhotoViewer::showPrevious() {
  step(-1);
}

void PhotoViewer::step(int direction) {
  if (!current_) return;
  auto at = std::find(order_.begin(), order_.end(), *current_);
  if (at == order_.end()) return;
  const auto position = at - order_.begin();
  const auto target = position + direction;
  // The ends stay where they are: no wrapping round from the last photo to the first.
  if (target < 0 || target >= static_cast<std::ptrdiff_t>(order_.size())) return;
  stopPlayback();
  current_ = order_[static_cast<std::size_t>(target)];
  requestPictures();
  showCurrent();
}

int PhotoViewer::decodeEdge() const {
  QScreen* shownOn = screen() ? screen() : QGuiApplication::primaryScreen();
  if (!shownOn) return kSmallestEdge;
  const QSize pixels = shownOn->size() * shownOn->devicePixelRatio();
  return std::max({pixels.width(), pixels.height(), kSmallestEdge});
}

void PhotoViewer::requestPictures() {
  if (!current_) return;
  std::vector<std::size_t> wanted{*current_};
  auto at = std::find(order_.begin(), order_.end(), *current_);
  if (at != order_.end()) {
    if (at + 1 != order_.end()) wanted.push_back(*(at + 1));
    if (at != order_.begin()) wanted.push_back(*(at - 1));
  }
  loader_->want(wanted, decodeEdge());
}

void PhotoViewer::pictureReady(std::size_t index) {
  if (current_ && index == *current_) showCurrent();
}

void PhotoViewer::showCurrent() {
  updateControls();
  if (!current_) return;
  const ImageItem* item = itemAt(*current_);
  if (!item) return;
  const ViewerPicture* picture = loader_->picture(*current_);
  const bool video = item->record().kind == MediaKind::Video;
  if (!picture) {
    stage_->setCurrentWidget(canvas_);
    // Keys held down step faster than photos decode: each step shows at least the thumbnail.
    const QImage small = placeholder_ && !video ? placeholder_(*current_) : QImage();
    if (small.isNull()) canvas_->setMessage(toQt(texts::kDecodingPhoto));
    else canvas_->setPlaceholder(small);
    pane_->clear();
    return;
  }
  pane_->show(picture->metadata);
  if (video) {
    if (!playbackAvailable()) {
      stage_->setCurrentWidget(canvas_);
      canvas_->setMessage(formatted(texts::kCannotPlayVideo, {std::string(texts::kNoPlayback)}));
    } else if (!playRecord(*item, item->record())) {
      stage_->setCurrentWidget(canvas_);
      canvas_->setMessage(formatted(texts::kCannotPlayVideo, {std::string(texts::kVideoBytesMissing)}));
    }
  } else if (picture->image.isNull()) {
    canvas_->setMessage(toQt(texts::kCannotShowPhoto));
  } else {
    canvas_->setImage(picture->image);
    canvas_->setToolTip(item->record().liveVideo ? toQt(texts::kLivePhotoHint) : QString());
  }
  updateControls();
  emit itemShown(*current_);
}

void PhotoViewer::updateControls() {
  const ImageItem* item = current_ ? itemAt(*current_) : nullptr;
  auto at = current_ ? std::find(order_.begin(), order_.end(), *current_) : order_.end();
  const bool known = at != order_.end();
  previous_->setEnabled(known && at != order_.begin());
  next_->setEnabled(known && at + 1 != order_.end());
  const bool video = item && item->record().kind == MediaKind::Video;
  play_->setVisible(video);
  play_->setText(toQt(playbackWanted_ ? texts::kPause : texts::kPlay));
  play_->setAccessibleName(play_->text());
  play_->setIcon(style()->standardIcon(playbackWanted_ ? QStyle::SP_MediaPause : QStyle::SP_MediaPlay));
  if (item && known) {
    title_->setText(QStringLiteral("%1 — %2 / %3")
                        .arg(QString::fromStdString(item->fileName()))
                        .arg(at - order_.begin() + 1)
                        .arg(order_.size()));
  } else {
    title_->clear();
  }
}

void PhotoViewer::togglePane() {
  info_->toggle();
}

bool PhotoViewer::paneShown() const {
  return info_->isChecked();
}

bool PhotoViewer::playbackAvailable() {
  static const bool available = [] {
    QMediaPlayer probe;
    return probe.isAvailable();
  }();
  return available;
}

bool PhotoViewer::showsPlayer() const {
  return video_ && stage_->currentWidget() == video_;
}

QMediaPlayer& PhotoViewer::player() {
  if (!player_) {
    player_ = new QMediaPlayer(this);  // owned by this
    audio_ = new QAudioOutput(this);   // owned by this
    sink_ = new QVideoSink(this);      // owned by this
    video_ = new PhotoCanvas(stage_);
    video_->setObjectName(QStringLiteral("videoCanvas"));
    video_->setAccessibleName(toQt(texts::kViewerVideoName));
    stage_->addWidget(video_);
    connect(video_, &PhotoCanvas::released, this, &PhotoViewer::liveReleased);
    player_->setAudioOutput(audio_);
    player_->setVideoSink(sink_);
    // Only the newest frame is drawn: frames that came while the window was busy are skipped.
    connect(
        sink_, &QVideoSink::videoFrameChanged, this,
        [this] {
          if (frameScheduled_) return;
          frameScheduled_ = true;
          QTimer::singleShot(0, this, &PhotoViewer::drawLatestFrame);
        },
        Qt::QueuedConnection);
    connect(player_, &QMediaPlayer::errorOccurred, this, [this](QMediaPlayer::Error error, const QString& reason) {
      if (error == QMediaPlayer::NoError || playingLive_) return;
      stage_->setCurrentWidget(canvas_);
      canvas_->setMessage(formatted(texts::kCannotPlayVideo, {reason.toStdString()}));
      playbackWanted_ = false;
      updateControls();
    });
    // A video whose catalogue kept no duration shows the one the player found.
    connect(player_, &QMediaPlayer::durationChanged, this, [this](qint64 milliseconds) {
      if (playingLive_ || milliseconds <= 0 || !pane_->valueOf("duration").isEmpty()) return;
      pane_->showDuration(static_cast<double>(milliseconds) / 1000);
    });
    connect(player_, &QMediaPlayer::playbackStateChanged, this, [this](QMediaPlayer::PlaybackState state) {
      // A Live Photo's motion that ends shows the still again, as the phone does.
      if (state == QMediaPlayer::StoppedState && playingLive_) {
        stage_->setCurrentWidget(canvas_);
      }
    });
  }
  return *player_;
}

bool PhotoViewer::playRecord(const ImageItem& item, const MediaRecord& record) {
  // The bytes reach the player through a device over them: a path into the backup would let the
  // player read beside the item, and an encrypted backup's clear bytes stay in memory.
  std::unique_ptr<QIODevice> device = MediaDevice::open(item.delegate().open(record), kLargestVideoInMemory);
  if (!device) return false;
  QMediaPlayer& playing = player();
  playing.stop();
  playing.setSourceDevice(nullptr);
  playing_ = std::move(device);
  // The address is only a hint of the kind for the player; ours, never the backup's name.
  playing.setSourceDevice(playing_.get(), QUrl(QStringLiteral("fotolode:video.mov")));
  stage_->setCurrentWidget(video_);
  playbackWanted_ = true;
  playing.play();
  updateControls();
  return true;
}

void PhotoViewer::drawLatestFrame() {
  frameScheduled_ = false;
  if (!sink_ || !showsPlayer()) return;
  const QVideoFrame frame = sink_->videoFrame();
  if (frame.isValid()) video_->setImage(frame.toImage());
}

void PhotoViewer::stopPlayback() {
  if (playingLive_) qApp->removeEventFilter(this);
  playingLive_ = false;
  playbackWanted_ = false;
  if (player_) {
    player_->stop();
    player_->setSourceDevice(nullptr);
  }
  playing_.reset();
  if (video_) video_->setImage({});
  if (stage_->currentWidget() != canvas_) stage_->setCurrentWidget(canvas_);
}

void PhotoViewer::togglePlayback() {
  const ImageItem* item = current_ ? itemAt(*current_) : nullptr;
  if (!item || item->record().kind != MediaKind::Video || !player_) return;
  playbackWanted_ = !playbackWanted_;
  if (playbackWanted_) player_->play();
  else player_->pause();
  updateControls();
}

void PhotoViewer::livePressed() {
  const ImageItem* item = current_ ? itemAt(*current_) : nullptr;
  if (!item || !item->record().liveVideo || playingLive_) return;
  if (!playRecord(*item, *item->record().liveVideo)) return;
  playingLive_ = true;
  // The release goes to whatever is under the pointer once the player covers the still (a video
  // surface has a window of its own), so it is watched for everywhere.
  qApp->installEventFilter(this);
}

bool PhotoViewer::eventFilter(QObject* watched, QEvent* event) {
  if (playingLive_ && event->type() == QEvent::MouseButtonRelease &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
    liveReleased();
  }
  return QWidget::eventFilter(watched, event);
}

void PhotoViewer::liveReleased() {
  if (!playingLive_) return;
  stopPlayback();
}

void PhotoViewer::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Left:
      showPrevious();
      break;
    case Qt::Key_Right:
      showNext();
      break;
    case Qt::Key_Escape:
      if (current_) emit closeRequested(*current_);
      break;
    case Qt::Key_Space:
      togglePlayback();
      break;
    case Qt::Key_I:
      if (!(event->modifiers() & Qt::ControlModifier)) return QWidget::keyPressEvent(event);
      togglePane();
      break;
    default:
      QWidget::keyPressEvent(event);
      return;
  }
  event->accept();
}

}  // namespace fotolode::ui
