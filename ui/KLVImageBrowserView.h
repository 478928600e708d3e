#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "ui/thumbnails/ImageBrowserView.h"

namespace fotolode {
class ImageItem;
}

namespace fotolode::ui {

class KLVImageBrowserView;

// What the photo grid asks of the window: to export photos into a folder (a drop of dragged
// photos ends there), and how far it may zoom.
class KLVImageBrowserViewDelegate {
 public:
  virtual ~KLVImageBrowserViewDelegate() = default;
  // Queues the photos' export and answers their file names at once.
  virtual std::vector<std::string> imageBrowserExportItemsToDestination(KLVImageBrowserView* browser,
                                                                        const std::vector<const ImageItem*>& items,
                                                                        const std::filesystem::path& destination) = 0;
  virtual double maxZoom() const = 0;
};

// The window's photo grid. A press on empty space begins a rubber-band selection; a press on a
// photo is what a drag of the selected photos will start from.
class KLVImageBrowserView : public ImageBrowserView {
  Q_OBJECT

 public:
  explicit KLVImageBrowserView(QWidget* parent = nullptr);

  KLVImageBrowserViewDelegate* delegate() const { return delegate_; }
  void setDelegate(KLVImageBrowserViewDelegate* delegate) { delegate_ = delegate; }

  bool dragSelectInProgress() const { return dragSelectInProgress_; }

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  KLVImageBrowserViewDelegate* delegate_ = nullptr;
  bool dragSelectInProgress_ = false;
};

}  // namespace fotolode::ui
