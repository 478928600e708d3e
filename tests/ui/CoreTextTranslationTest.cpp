#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QFileDialog>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>

#include "BackupFixture.h"
#include "FewWordsTranslator.h"
#include "RecordsDecoder.h"
#include "WindowTestSupport.h"
#include "catalogue/UserTexts.h"
#include "formats/FormatMessages.h"
#include "items/ItemMessages.h"
#include "ui/WindowTexts.h"
#include "ui/thumbnails/GridTexts.h"
#include "ui/thumbnails/ImageItemListModel.h"

namespace fotolode::ui::testing {
namespace {

using fixtures::utcDate;
using texts::toQt;

std::string text(std::string_view value) {
  return std::string(value);
}

// The window with a translation installed before it opens.
class ATranslatedWindow : public AWindow {
 protected:
  ATranslatedWindow()
      : translator_({{text(format_messages::kCatalogueMissing), QStringLiteral("Katalog fehlt")},
                     {text(format_messages::kCatalogueDamaged), QStringLiteral("Katalog unlesbar")},
                     {text(format_messages::kOutcomeAbout), QStringLiteral("%@ « %@ »")},
                     {text(format_messages::kOutcomeAboutFile), QStringLiteral("%@ « %@ » (%@)")},
                     {text(item_messages::kNoDataFor), QStringLiteral("keine Daten für %@")},
                     {text(texts::kExportFailedText), QStringLiteral("%ld von %ld nicht nach %@ geschrieben – %@")},
                     {text(user_texts::kNoPhotosFound), QStringLiteral("Keine Fotos in diesem Backup")},
                     {"%@ MB", QStringLiteral("%@ Mo")},
                     {text(grid_texts::kTipTaken), QStringLiteral("Aufgenommen %@")},
                     {text(grid_texts::kTipDimensions), QStringLiteral("%ld par %ld")}}) {}

  BackupModel* firstBackup() { return static_cast<BackupModel*>(window().sourceList()->itemAtRow(1)); }

 private:
  FewWordsTranslator translator_;
};

struct UnreadableCase {
  const char* name;
  // What becomes of the catalogue: removed, or replaced by these bytes.
  std::optional<std::string> catalogue;
  QString state;
};

class AnUnreadableCatalogueTranslated : public ATranslatedWindow,
                                        public ::testing::WithParamInterface<UnreadableCase> {};

// The alert's reason is made in the core; its words are the translation's, its file and the
// reader's finding as they are.
TEST_P(AnUnreadableCatalogueTranslated, SaysWhyInThePersonsLanguage) {
  auto folder = writeCameraRollBackup(root(), "a", "Office iPad", utcDate(2013, 5, 2), 2);
  std::filesystem::remove(folder / "Manifest.mbdb");
  if (GetParam().catalogue) fixtures::BackupFixture(folder).file("Manifest.mbdb", *GetParam().catalogue);
  launch();
  BackupModel* backup = firstBackup();
  selectAndLoad(backup);
  auto alerts = openAlerts(window().window());
  ASSERT_EQ(alerts.size(), 1u);
  const LoadOutcome& outcome = backup->loadOutcome();
  ASSERT_FALSE(outcome.file.empty());
  QString expected =
      GetParam().state + QStringLiteral(" « ") + QString::fromStdString(outcome.file.string()) + QStringLiteral(" »");
  if (!outcome.reason.empty()) expected += QStringLiteral(" (") + QString::fromStdString(outcome.reason) + u')';
  EXPECT_EQ(alerts[0]->informativeText(), expected);
  // The command line's English is untouched by the window's translation.
  EXPECT_EQ(outcome.describe().rfind("the catalogue ", 0), 0u) << outcome.describe();
}

INSTANTIATE_TEST_SUITE_P(Catalogues, AnUnreadableCatalogueTranslated,
                         ::testing::Values(UnreadableCase{"Missing", std::nullopt, QStringLiteral("Katalog fehlt")},
                                           UnreadableCase{"NotAManifest", std::string("this is no manifest at all"),
                                                          QStringLiteral("Katalog unlesbar")}),
                         [](const auto& p) { return std::string(p.param.name); });

// The panel's text for a backup without photos is the core's, shared with the command line.
TEST_F(ATranslatedWindow, ShowsThePanelsTextInThePersonsLanguage) {
  writeCameraRollBackup(root(), "a", "Office iPad", utcDate(2013, 5, 2), 0);
  launch();
  selectAndLoad(firstBackup());
  EXPECT_EQ(window().text()->text(), QStringLiteral("Keine Fotos in diesem Backup"));
}

// A photo whose file the backup lost: the message at the export's end gives the core's reason,
// translated, inside the window's own translated sentence.
TEST_F(ATranslatedWindow, GivesAnExportsFailureReasonInThePersonsLanguage) {
  const auto folder = writeCameraRollBackup(root(), "a", "Office iPad", utcDate(2013, 5, 2), 2);
  launch();
  BackupModel* backup = firstBackup();
  selectAndLoad(backup);
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file() && entry.path().filename().string().size() == 40) {
      std::filesystem::remove(entry.path());
      break;
    }
  }
  fixtures::TemporaryFolder destination;
  window().exportAllPhotosFromSelectedBackup();
  QFileDialog* panel = openPanel(window().window(), "exportPanel");
  ASSERT_NE(panel, nullptr);
  panel->setDirectory(QString::fromStdString(destination.path().string()));
  static_cast<QDialog*>(panel)->accept();
  ASSERT_TRUE(waitUntil([&] { return window().exportMessage() != nullptr; }));
  const QString informative = window().exportMessage()->informativeText();
  EXPECT_TRUE(informative.contains(QStringLiteral("1 von 2 nicht nach "))) << informative.toStdString();
  EXPECT_TRUE(informative.contains(QStringLiteral(" geschrieben – keine Daten für "))) << informative.toStdString();
  EXPECT_FALSE(informative.contains(QStringLiteral("the backup holds no data"))) << informative.toStdString();
}

// A tile's tooltip: the grid's own words and the core's size, each in the person's language; the
// name from the backup as it is.
TEST_F(ATranslatedWindow, GivesATilesToolTipInThePersonsLanguage) {
  MediaRecord record = fixtures::libraryRecord("IMG_0042.JPG", utcDate(2023, 6, 15, 12, 30));
  record.size = 2'400'000;
  record.width = 4032;
  record.height = 3024;
  const QStringList lines = ImageItemListModel::toolTipOf(record).split(u'\n');
  ASSERT_EQ(lines.size(), 4) << lines.join(u'|').toStdString();
  EXPECT_EQ(lines[0], QStringLiteral("IMG_0042.JPG"));
  EXPECT_TRUE(lines[1].startsWith(QStringLiteral("Aufgenommen "))) << lines[1].toStdString();
  EXPECT_EQ(lines[2], QStringLiteral("2.4 Mo"));
  EXPECT_EQ(lines[3], QStringLiteral("4032 par 3024"));
}

}  // namespace
}  // namespace fotolode::ui::testing
