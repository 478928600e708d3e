#pragma once

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <vector>

#include <QObject>
#include <QThreadPool>

#include "ui/thumbnails/DecodeBudgets.h"
#include "ui/viewer/ViewerPicture.h"

namespace fotolode {
class ImageItem;
}

namespace fotolode::ui {

// Decodes the viewer's pictures on threads of its own and keeps those it may show next: the item
// shown and its neighbours. A picture that arrives for an item no longer among them is dropped.
// Lives on the main thread; its workers are waited for when it goes, so no decode outlives it or
// the items it reads.
class PictureLoader : public QObject {
  Q_OBJECT

 public:
  using Decode =
      std::function<ViewerPicture(const ImageItem& item, int edge, const std::filesystem::path& backupFolder)>;

  explicit PictureLoader(Decode decode, QObject* parent = nullptr);
  ~PictureLoader() override;

  // The items that may be asked for, by item index, and from now on only they: pictures of the
  // items before are forgotten, and those still being decoded are dropped when they arrive.
  void reset(std::function<const ImageItem*(std::size_t)> itemAt, std::filesystem::path backupFolder = {});
  // The items worth keeping, the first of them the one shown: each is decoded unless it is kept
  // or under way; kept pictures of other items are let go.
  void want(const std::vector<std::size_t>& itemIndexes, int edge);
  const ViewerPicture* picture(std::size_t itemIndex) const;
  bool decoding(std::size_t itemIndex) const { return pending_.count(itemIndex) != 0; }
  // Pictures that came back for an item no longer wanted, or from before a reset.
  std::size_t droppedPictures() const { return dropped_; }
  // Waits until no decode runs (tests, and the loader's end).
  void waitForDecodes();

 signals:
  void pictureReady(std::size_t itemIndex);

 private:
  // None where the decode never ran, since its item was no longer wanted when its turn came.
  void arrived(std::uint64_t generation, std::size_t itemIndex, int edge, std::optional<ViewerPicture> picture);
  // What the workers read before each decode: the items still wanted, so that a queue of steps
  // taken faster than photos decode is skipped rather than worked through.
  struct Wanted {
    std::mutex mutex;
    std::vector<std::size_t> indexes;
    bool contains(std::size_t index) {
      std::lock_guard lock(mutex);
      return std::find(indexes.begin(), indexes.end(), index) != indexes.end();
    }
  };

  Decode decode_;
  std::function<const ImageItem*(std::size_t)> itemAt_;
  std::filesystem::path backupFolder_;
  std::uint64_t generation_ = 0;
  std::vector<std::size_t> wanted_;
  std::shared_ptr<Wanted> shared_ = std::make_shared<Wanted>();
  int edge_ = 0;
  std::map<std::size_t, ViewerPicture> kept_;
  std::set<std::size_t> pending_;
  std::size_t dropped_ = 0;
  // Last, so that it goes first: its destructor waits for the decodes.
  QThreadPool pool_;
};

}  // namespace fotolode::ui
