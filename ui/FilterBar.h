#pragma once

#include <string>
#include <vector>

#include <QTimer>
#include <QWidget>

#include "items/ItemQuery.h"

class QActionGroup;
class QButtonGroup;
class QLineEdit;
class QMenu;
class QToolButton;

namespace fotolode::ui {

// The bar above the grid that says which items it shows: all of them, the photos, the videos,
// the favourites, those in Recently Deleted or the hidden ones; the items of one of the backup's
// albums; and those whose name or date matches the words typed in the search field. Typing waits
// for a pause before it asks again, so that a long word costs one search.
class FilterBar : public QWidget {
  Q_OBJECT

 public:
  // How long the search field waits after the last key.
  static constexpr int kSearchPauseMs = 200;
  // The search field's least width, and that while "Only in Older Backups" is offered too.
  static constexpr int kSearchWidth = 180;
  static constexpr int kNarrowSearchWidth = 110;

  explicit FilterBar(QWidget* parent = nullptr);

  ItemQuery query() const { return query_; }
  // Back to every item, no album, an empty field; says so only when that changes the query.
  void reset();
  // The backup's albums for the menu; a chosen album that is not among them is let go.
  void setAlbums(const std::vector<std::string>& albums);
  // Offers "Only in Older Backups" while a device's library is shown; hiding it lets go of it.
  void setOffersOnlyInOlderBackups(bool offered);
  QToolButton* onlyInOlderBackupsButton() const { return olderButton_; }
  // Sends the typed words at once rather than after the pause (tests, Enter).
  void flushSearch();

  QToolButton* showButton(ItemQuery::Show show) const;
  QToolButton* albumsButton() const { return albumsButton_; }
  QMenu* albumsMenu() const { return albumsMenu_; }
  QLineEdit* searchField() const { return searchField_; }

 signals:
  void queryChanged(const fotolode::ItemQuery& query);

 private:
  void chooseShow(ItemQuery::Show show);
  void chooseAlbum(const std::optional<std::string>& album);
  void updateAlbumsButton();
  void publish(ItemQuery next);

  ItemQuery query_;
  QButtonGroup* showButtons_ = nullptr;   // owned by this
  QToolButton* albumsButton_ = nullptr;   // owned by this
  QToolButton* olderButton_ = nullptr;    // owned by this
  QMenu* albumsMenu_ = nullptr;           // owned by the button
  QActionGroup* albumActions_ = nullptr;  // owned by the menu
  QLineEdit* searchField_ = nullptr;      // owned by this
  QTimer searchPause_;
  std::vector<std::string> albums_;
};

}  // namespace fotolode::ui
