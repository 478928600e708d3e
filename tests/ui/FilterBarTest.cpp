/*
 * Tries the filter bar first by itself, then inside the application's window over a loaded sample
 * backup. A click, a chosen album or typed text changes the bar's single ItemQuery, and
 * queryChanged announces it; the tests of the bar alone read that query back. The window's test
 * follows it further, into the browser's shown and selected indexes and the count in the centre
 * text. Those indexes point into the backup's imageItems(), not into the filtered list, so file
 * names are looked up there.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include "SampleBackups.h"
#include "WindowTestSupport.h"
#include "items/ImageItem.h"
#include "ui/FilterBar.h"
#include "ui/WindowTexts.h"

namespace fotolode::ui::testing {
namespace {

using Show = ItemQuery::Show;
using texts::toQt;

struct ShowCase {
  const char* name;
  Show show;
  const char* text;
};

// GoogleTest finds this by the argument's namespace and prints the row's name with a failure;
// without it the struct would come out as raw bytes.
void PrintTo(const ShowCase& c, std::ostream* out) {
  *out << c.name;
}

class AFilterBarButton : public ::testing::TestWithParam<ShowCase> {};

TEST_P(AFilterBarButton, AsksForItsItemsAloneAndAllBringsEveryItemBack) {
  FilterBar bar;
  QSignalSpy changed(&bar, &FilterBar::queryChanged);
  QToolButton* button = bar.showButton(GetParam().show);
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->text().toStdString(), GetParam().text);
  button->click();
  EXPECT_EQ(bar.query().show, GetParam().show);
  // All is what a new bar already shows, so clicking it changes nothing and announces nothing.
  // Each of the other five rows announces one change.
  EXPECT_EQ(changed.count(), GetParam().show == Show::All ? 0 : 1);
  bar.showButton(Show::All)->click();
  // Compares the whole query with a default one, so a leftover in the album or the text would fail
  // here too.
  EXPECT_EQ(bar.query(), ItemQuery{});
}

// The name and the button's text are separate fields because GoogleTest takes no spaces in a
// test's name: RecentlyDeleted beside "Recently Deleted".
INSTANTIATE_TEST_SUITE_P(Table, AFilterBarButton,
                         ::testing::Values(ShowCase{"All", Show::All, "All"},
                                           ShowCase{"Photos", Show::Photos, "Photos"},
                                           ShowCase{"Videos", Show::Videos, "Videos"},
                                           ShowCase{"Favourites", Show::Favourites, "Favourites"},
                                           ShowCase{"RecentlyDeleted", Show::RecentlyDeleted, "Recently Deleted"},
                                           ShowCase{"Hidden", Show::Hidden, "Hidden"}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(AFilterBarsAlbumsMenu, ListsTheAlbumsAndChoosesOne) {
  FilterBar bar;
  // Without albums there is nothing to choose, so the button starts disabled.
  EXPECT_FALSE(bar.albumsButton()->isEnabled());
  // A name from the backup is shown as it is: its ampersand makes no shortcut.
  bar.setAlbums({"Garden", "Rock & Roll"});
  EXPECT_TRUE(bar.albumsButton()->isEnabled());
  QStringList titles;
  for (QAction* action : bar.albumsMenu()->actions()) {
    if (!action->isSeparator()) titles << action->text();
  }
  // Qt takes a single ampersand in an action's text as the mark of a shortcut and shows a doubled
  // one as one. The doubling is for display alone: the query below holds "Rock & Roll" as it was
  // given.
  EXPECT_EQ(titles, (QStringList{"All Albums", "Garden", "Rock && Roll"}));
  QSignalSpy changed(&bar, &FilterBar::queryChanged);
  bar.albumsMenu()->actions().last()->trigger();
  EXPECT_EQ(bar.query().album, std::optional<std::string>("Rock & Roll"));
  EXPECT_EQ(bar.albumsButton()->text(), "Rock && Roll");
  EXPECT_EQ(changed.count(), 1);
  // Another backup without that album lets it go.
  bar.setAlbums({"Garden"});
  // The choice does not outlive its album. Kept, it would go on filtering by an album that the
  // menu no longer offers.
  EXPECT_EQ(bar.query().album, std::nullopt);
  EXPECT_EQ(bar.albumsButton()->text(), "Albums");
}

TEST(AFilterBarsSearchField, AsksOnceAfterThePauseInFoldedCase) {
  FilterBar bar;
  QSignalSpy changed(&bar, &FilterBar::queryChanged);
  QTest::keyClicks(bar.searchField(), "June");
  // Nothing while the keys come.
  EXPECT_EQ(changed.count(), 0);
  // Runs the event loop until the signal comes, and 5000 ms is only the limit. The four keys of
  // "June" must end in one change, not four.
  ASSERT_TRUE(changed.wait(5000));
  EXPECT_EQ(changed.count(), 1);
  EXPECT_EQ(bar.query().text, "june");
  bar.reset();
  EXPECT_EQ(bar.query(), ItemQuery{});
  // reset() has to empty the field as well as the query, or the bar would show a search that is
  // not applied.
  EXPECT_TRUE(bar.searchField()->text().isEmpty());
}

class AWindowsFilterBar : public AWindow {};

// The sample of a current iPhone: five photos and a video, in two albums, over four months.
TEST_F(AWindowsFilterBar, ShowsWithThePhotosAndItsCountFollowsTheFilter) {
  // The backups must be in the root before launch(), which lists what it finds there.
  samples::writeSampleBackupRoot(root());
  launch();
  // Row 0 is the heading of the device with the newest backup, and row 1 is that backup. The cast
  // checks nothing, so it depends on this order.
  auto* backup = static_cast<BackupModel*>(window().sourceList()->itemAtRow(1));
  ASSERT_NE(backup, nullptr);
  EXPECT_FALSE(window().filterBar()->isVisible());
  selectAndLoad(backup);
  FilterBar* bar = window().filterBar();
  EXPECT_TRUE(bar->isVisible());
  EXPECT_EQ(window().centreText()->text(), "5 Photos, 1 Video");
  QStringList albums;
  for (QAction* action : bar->albumsMenu()->actions()) {
    if (!action->isSeparator()) albums << action->text();
  }
  EXPECT_EQ(albums, (QStringList{"All Albums", "Garden", "Holiday"}));

  bar->showButton(ItemQuery::Show::Videos)->click();
  EXPECT_EQ(window().centreText()->text(), "1 Video");
  ASSERT_EQ(window().browser()->shownItemIndexes().size(), 1u);
  EXPECT_EQ(backup->imageItems()[window().browser()->shownItemIndexes()[0]]->fileName(), "IMG_0006.MOV");

  bar->showButton(ItemQuery::Show::All)->click();
  // The last action is the last album listed, Holiday, with two of the five photos.
  bar->albumsMenu()->actions().last()->trigger();
  EXPECT_EQ(window().centreText()->text(), "2 Photos");
  // The exports and the clipboard still take item indexes: the selection is the album's.
  window().browser()->selectAll();
  // Lets posted events run before the selection and its text are read.
  QCoreApplication::processEvents();
  std::vector<std::string> selected;
  for (std::size_t index : window().browser()->selectionIndexes()) {
    selected.push_back(backup->imageItems()[index]->fileName());
  }
  EXPECT_EQ(selected, (std::vector<std::string>{"IMG_0001.HEIC", "IMG_0002.HEIC"}));
  EXPECT_EQ(window().centreText()->text(), "2 of 2 Photos Selected");

  bar->searchField()->setText("july");
  // Applies the typed text at once, so the test need not sit through the pause after the last key.
  bar->flushSearch();
  EXPECT_TRUE(window().browser()->shownItemIndexes().empty());
  EXPECT_EQ(window().centreText()->text(), toQt(texts::kNoPhotos));
}

}  // namespace
}  // namespace fotolode::ui::testing
