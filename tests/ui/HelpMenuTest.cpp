/*
 * Triggers the About and Help actions in a launched window and checks what comes of them: the
 * dialog with its versions, the page handed to the opener, or an alert. The opener is replaced by
 * one that records addresses, so no other program starts. The help page's location is set by a
 * static call and would last beyond a test, so TearDown clears it. The last test needs no window
 * and reads the page inside the built bundle.
 */
#include <filesystem>
#include <optional>
#include <string>

#include <QAction>
#include <QLabel>
#include <QMainWindow>
#include <QRegularExpression>
#include <QUrl>

#include "BackupFixture.h"
#include "ChildProcess.h"
#include "WindowTestSupport.h"
#include "ui/AboutDialog.h"
#include "ui/HelpBook.h"
#include "ui/LibraryVersions.h"
#include "ui/WindowTexts.h"

namespace fotolode::ui::testing {
namespace {

using texts::toQt;

class TheHelpMenu : public AWindow {
 protected:
  void SetUp() override {
    // A backup, so that no alert of a folder without backups comes up at launch.
    writeCameraRollBackup(root(), "backup", "iPhone", fixtures::utcDate(2024, 1, 1), 1);
    launch();
  }
  void TearDown() override { HelpBook::setLocation(std::nullopt); }

  // Null while the main window has no child of that name, so the caller asserts before using it.
  AboutDialog* about() { return window().window()->findChild<AboutDialog*>(QStringLiteral("aboutDialog")); }
};

TEST_F(TheHelpMenu, AboutNamesTheVersionTheLicenceAndEachLibraryWithItsVersion) {
  window().action("actionAbout")->trigger();
  AboutDialog* dialog = about();
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_EQ(dialog->windowTitle(), toQt(texts::kAboutTitle));
  EXPECT_EQ(dialog->version()->text(), "Version " FOTOLODE_VERSION);
  EXPECT_TRUE(dialog->licence()->text().contains("GPL-3.0-or-later"));
  // Its wrapped text is shown whole, not cut at the bottom.
  QCoreApplication::processEvents();
  // heightForWidth gives the height that the wrapped text needs at the label's present width. The
  // events processed before this let the layout settle, so the sizes are the final ones.
  EXPECT_GE(dialog->licence()->height(), dialog->licence()->heightForWidth(dialog->licence()->width()));

  QStringList names;
  for (const auto& [name, version] : dialog->libraries()) {
    names << name->text();
    // Each version as its library gives it: digits and dots at least.
    EXPECT_TRUE(version->text().contains(QRegularExpression(QStringLiteral("^[0-9]+\\.[0-9]+"))))
        << name->text().toStdString() << ": " << version->text().toStdString();
  }
  QStringList expected{"Qt", "libplist", "OpenSSL", "SQLite", "ICU", "libheif", "Exiv2", "libjpeg-turbo"};
  // FFmpeg may be absent from a build, so a ninth row is allowed, but it must be FFmpeg and stand
  // last: the full lists are compared next.
  if (names.size() == expected.size() + 1) expected << "FFmpeg";
  EXPECT_EQ(names, expected);
  // qVersion() tells the Qt that is running, which can differ from the one compiled against.
  EXPECT_EQ(LibraryVersions::all().front().version, QString::fromLatin1(qVersion()));
}

struct HelpCase {
  const char* name;
  bool pageThere;
  // What the replaced opener answers, if it is asked at all.
  bool opens;
  // The alert's title, or none when the page opened.
  std::optional<std::string_view> alert;
};

// TheHelpMenu is already a GoogleTest fixture, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class OpeningTheHelp : public TheHelpMenu, public ::testing::WithParamInterface<HelpCase> {};

TEST_P(OpeningTheHelp, OpensTheInstalledPageOrSaysWhyNot) {
  const HelpCase& c = GetParam();
  const std::filesystem::path page = home.path() / HelpBook::kPageName;
  if (c.pageThere) fixtures::writeText(page, "<html><body>Help</body></html>");
  // Set in every case, so without a page the location names a file that does not exist.
  HelpBook::setLocation(page);
  std::vector<QUrl> opened;
  Workspace::setOpener([&](const QUrl& url) {
    opened.push_back(url);
    return c.opens;
  });

  window().action("actionHelp")->trigger();
  auto alerts = openAlerts(window().window());
  if (!c.alert) {
    EXPECT_TRUE(alerts.empty());
  } else {
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0]->text(), toQt(*c.alert));
    EXPECT_TRUE(alerts[0]->informativeText().contains(QString::fromStdString(page.string())));
  }
  if (c.pageThere) {
    // The page is handed over exactly once, even when the opener then answers that it could not
    // open it.
    EXPECT_EQ(opened, std::vector<QUrl>{QUrl::fromLocalFile(QString::fromStdString(page.string()))});
  } else {
    EXPECT_TRUE(opened.empty());
  }
}

// In NotInstalled the opener would succeed if asked, so the alert there can come only from the
// missing page.
INSTANTIATE_TEST_SUITE_P(Table, OpeningTheHelp,
                         ::testing::Values(HelpCase{"Opens", true, true, std::nullopt},
                                           HelpCase{"NoProgramForIt", true, false, texts::kNoHelpViewerTitle},
                                           HelpCase{"NotInstalled", false, true, texts::kHelpMissingTitle}),
                         [](const auto& p) { return std::string(p.param.name); });

// The page the build made: the README's part for the people who use the program, and no more.
TEST(TheBuiltHelpPage, HoldsTheUsersPartOfTheReadmeAndTheLicence) {
  // Reads the page under the same name that HelpBook uses. The two headings checked last belong to
  // the README's other parts and must not be found.
  const std::string page =
      fixtures::readText(std::filesystem::path(FOTOLODE_BUILT_BUNDLE) / "Contents" / "Resources" / HelpBook::kPageName);
  EXPECT_NE(page.find("Fotolode Help"), std::string::npos);
  EXPECT_NE(page.find("The desktop application"), std::string::npos);
  EXPECT_NE(page.find("The command-line tool"), std::string::npos);
  EXPECT_NE(page.find("GPL-3.0-or-later"), std::string::npos);
  EXPECT_EQ(page.find("Building and testing by hand"), std::string::npos);
  EXPECT_EQ(page.find("What is here"), std::string::npos);
}

}  // namespace
}  // namespace fotolode::ui::testing
