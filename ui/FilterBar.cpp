/*
 * Turns the bar's controls into one ItemQuery and announces its changes. Each control copies
 * query_, alters its own field and hands the copy to publish(), which stores and emits it only if
 * it differs, so the other criteria survive each change. Typed text waits for a pause before it
 * takes this path. Code that sets controls itself must mind which of their signals also fire
 * without a click.
 */
#include "ui/FilterBar.h"

#include <algorithm>

#include <QAction>
#include <QActionGroup>
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>

#include "ui/WindowTexts.h"

namespace fotolode::ui {

using texts::toQt;

namespace {

struct ShowChoice {
  ItemQuery::Show show;
  std::string_view text;
};

// The order here is the order of the buttons, and the enum value becomes the button's id. A Show
// value without an entry has no button, and showButton() then returns null.
constexpr ShowChoice kShowChoices[] = {
    {ItemQuery::Show::All, texts::kFilterAll},
    {ItemQuery::Show::Photos, texts::kFilterPhotos},
    {ItemQuery::Show::Videos, texts::kFilterVideos},
    {ItemQuery::Show::Favourites, texts::kFilterFavourites},
    {ItemQuery::Show::RecentlyDeleted, texts::kFilterRecentlyDeleted},
    {ItemQuery::Show::Hidden, texts::kFilterHidden},
};

// A name from the backup, shown as it is: an ampersand in it is no shortcut.
QString menuText(const std::string& name) {
  QString text = QString::fromStdString(name);
  // "Salt & Pepper" becomes "Salt && Pepper", which Qt draws with a single ampersand.
  text.replace(QLatin1Char('&'), QStringLiteral("&&"));
  return text;
}

}  // namespace

FilterBar::FilterBar(QWidget* parent) : QWidget(parent) {
  setAccessibleName(toQt(texts::kFilterBarName));
  auto* layout = new QHBoxLayout(this);  // owned by this
  layout->setContentsMargins(8, 4, 8, 4);
  layout->setSpacing(2);

  showButtons_ = new QButtonGroup(this);
  showButtons_->setExclusive(true);
  for (const ShowChoice& choice : kShowChoices) {
    auto* button = new QToolButton(this);
    button->setText(toQt(choice.text));
    button->setCheckable(true);
    button->setAutoRaise(true);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    button->setChecked(choice.show == ItemQuery::Show::All);
    showButtons_->addButton(button, static_cast<int>(choice.show));
    layout->addWidget(button);
  }
  // idClicked answers clicks but not setChecked(), so reset() can check the All button without a
  // query being published from here.
  connect(showButtons_, &QButtonGroup::idClicked, this,
          [this](int id) { chooseShow(static_cast<ItemQuery::Show>(id)); });

  layout->addSpacing(8);
  // Beside the kinds rather than among them: the deleted videos are the older backups' videos.
  olderButton_ = new QToolButton(this);
  olderButton_->setText(toQt(texts::kOnlyInOlderBackups));
  olderButton_->setCheckable(true);
  olderButton_->setAutoRaise(true);
  olderButton_->setToolButtonStyle(Qt::ToolButtonTextOnly);
  olderButton_->hide();
  layout->addWidget(olderButton_);
  // Unlike idClicked, toggled also fires on setChecked(). setOffersOnlyInOlderBackups() relies on
  // that, and reset() blocks it.
  connect(olderButton_, &QToolButton::toggled, this, [this](bool checked) {
    ItemQuery next = query_;
    next.onlyInOlderBackups = checked;
    publish(next);
  });
  albumsButton_ = new QToolButton(this);
  albumsButton_->setAutoRaise(true);
  albumsButton_->setPopupMode(QToolButton::InstantPopup);
  albumsMenu_ = new QMenu(albumsButton_);
  albumsButton_->setMenu(albumsMenu_);
  albumActions_ = new QActionGroup(albumsMenu_);
  albumActions_->setExclusive(true);
  layout->addWidget(albumsButton_);
  // Gives the menu its entry for all albums and the button its label. It needs the button, the
  // menu and the action group to exist already.
  setAlbums({});

  layout->addStretch(1);
  searchField_ = new QLineEdit(this);
  searchField_->setPlaceholderText(toQt(texts::kSearchPlaceholder));
  searchField_->setAccessibleName(toQt(texts::kSearchFieldName));
  searchField_->setClearButtonEnabled(true);
  searchField_->setMinimumWidth(kSearchWidth);
  searchField_->setMaximumWidth(280);
  layout->addWidget(searchField_);

  searchPause_.setSingleShot(true);
  searchPause_.setInterval(kSearchPauseMs);
  connect(&searchPause_, &QTimer::timeout, this, &FilterBar::flushSearch);
  // Every edit restarts the timer, so the search runs only after kSearchPauseMs without typing;
  // Return runs it at once.
  connect(searchField_, &QLineEdit::textChanged, this, [this] { searchPause_.start(); });
  connect(searchField_, &QLineEdit::returnPressed, this, &FilterBar::flushSearch);
}

QToolButton* FilterBar::showButton(ItemQuery::Show show) const {
  return qobject_cast<QToolButton*>(showButtons_->button(static_cast<int>(show)));
}

// Puts all criteria back with at most one queryChanged. The pending search is stopped first and
// the controls are changed silently, so that no in-between query goes out.
void FilterBar::reset() {
  searchPause_.stop();
  {
    // Unblocked, clearing the field would start the search pause again.
    const QSignalBlocker quiet(searchField_);
    searchField_->clear();
  }
  if (QAbstractButton* all = showButtons_->button(static_cast<int>(ItemQuery::Show::All))) all->setChecked(true);
  {
    const QSignalBlocker quiet(olderButton_);
    olderButton_->setChecked(false);
  }
  publish(ItemQuery{});
  // Comes after publish() because the button's label and the checked menu entry are read from
  // query_.
  updateAlbumsButton();
}

// Rebuilds the menu from the new names and drops the chosen album from the query if it is no
// longer among them.
void FilterBar::setAlbums(const std::vector<std::string>& albums) {
  albums_ = albums;
  albumsMenu_->clear();
  for (QAction* action : albumActions_->actions()) albumActions_->removeAction(action);
  QAction* all = albumsMenu_->addAction(toQt(texts::kAllAlbums));
  all->setCheckable(true);
  albumActions_->addAction(all);
  connect(all, &QAction::triggered, this, [this] { chooseAlbum(std::nullopt); });
  if (!albums_.empty()) albumsMenu_->addSeparator();
  for (const std::string& album : albums_) {
    QAction* action = albumsMenu_->addAction(menuText(album));
    action->setCheckable(true);
    // The data keeps the name without doubled ampersands, for comparing with the query. The entry
    // for all albums carries no data, which is how updateAlbumsButton() recognises it.
    action->setData(QString::fromStdString(album));
    albumActions_->addAction(action);
    // The lambda holds its own copy of the name, since album refers into albums_, which the next
    // call replaces.
    connect(action, &QAction::triggered, this, [this, album] { chooseAlbum(album); });
  }
  albumsButton_->setEnabled(!albums_.empty());
  // Without this the view would stay filtered by an album that the menu no longer offers. The
  // other criteria are kept.
  if (query_.album && std::find(albums_.begin(), albums_.end(), *query_.album) == albums_.end()) {
    ItemQuery next = query_;
    next.album.reset();
    publish(next);
  }
  updateAlbumsButton();
}

void FilterBar::setOffersOnlyInOlderBackups(bool offered) {
  olderButton_->setVisible(offered);
  // The bar keeps to the width of a window of the usual size with one more button: the field gives
  // up some of its room.
  searchField_->setMinimumWidth(offered ? kNarrowSearchWidth : kSearchWidth);
  // Unchecking fires toggled, which clears the criterion in the query; otherwise a hidden button
  // would go on filtering.
  if (!offered && olderButton_->isChecked()) olderButton_->setChecked(false);
}

void FilterBar::updateAlbumsButton() {
  for (QAction* action : albumActions_->actions()) {
    const QVariant album = action->data();
    // With an album chosen, the entry of that name is checked; with none, the entry without data.
    // The isValid() test matters for an album with an empty name, because missing data also reads
    // as empty text.
    action->setChecked(query_.album ? album.toString().toStdString() == *query_.album && album.isValid()
                                    : !album.isValid());
  }
  // The album chosen names the button, so the bar says what it shows.
  albumsButton_->setText(query_.album ? menuText(*query_.album)
                                      : toQt(albums_.empty() ? texts::kNoAlbums : texts::kAlbums));
  // A screen reader gets the plain name, without the doubled ampersands that the label needs.
  albumsButton_->setAccessibleName(query_.album ? QString::fromStdString(*query_.album) : toQt(texts::kAlbums));
}

void FilterBar::chooseShow(ItemQuery::Show show) {
  ItemQuery next = query_;
  next.show = show;
  publish(next);
}

// No value stands for all albums.
void FilterBar::chooseAlbum(const std::optional<std::string>& album) {
  ItemQuery next = query_;
  next.album = album;
  publish(next);
  updateAlbumsButton();
}

void FilterBar::flushSearch() {
  // When Return arrives during the pause, the timer must not fire for the same text again.
  searchPause_.stop();
  ItemQuery next = query_;
  // Case folding makes "Beach" and "beach" the same query, so a change of case alone publishes
  // nothing.
  next.text = searchField_->text().toCaseFolded().toStdString();
  publish(next);
}

void FilterBar::publish(ItemQuery next) {
  if (next == query_) return;
  // Stored before the signal, so that a slot which leads back into the bar builds on the new
  // query.
  query_ = std::move(next);
  emit queryChanged(query_);
}

}  // namespace fotolode::ui
