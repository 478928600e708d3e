#include <QApplication>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QMainWindow>
#include <QSettings>
#include <QTimer>
#include <QTranslator>

#include "bundle/ApplicationBundle.h"
#include "ui/SMAppDelegate.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QApplication::setOrganizationName(QStringLiteral("Fotolode"));
  QApplication::setApplicationName(QStringLiteral("Fotolode"));
  // The name the user sees is the bundle's, so a copy still named otherwise shows as such.
  std::optional<fotolode::ApplicationBundle> bundle = fotolode::ApplicationBundle::ofRunningProgram();
  if (bundle) {
    if (auto name = bundle->name()) QApplication::setApplicationDisplayName(QString::fromStdString(*name));
    // The program's own icon on its windows and in its About dialog, as in the application menu.
    QApplication::setWindowIcon(QIcon(QString::fromStdString((bundle->resourcePath() / "Fotolode.png").string())));
  }
  // The person's language where a translation is there: Qt's own words (its file panel's), and
  // the window's from the bundle's resources; a text without one reads as written.
  QTranslator qtWords;
  if (qtWords.load(QLocale(), QStringLiteral("qtbase"), QStringLiteral("_"),
                   QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    QApplication::installTranslator(&qtWords);
  }
  QTranslator windowWords;
  if (bundle && windowWords.load(QLocale(), QStringLiteral("fotolode"), QStringLiteral("_"),
                                 QString::fromStdString((bundle->resourcePath() / "translations").string()))) {
    QApplication::installTranslator(&windowWords);
  }
#ifdef Q_OS_MACOS
  // The Mac keeps a program running with its window closed; the Dock icon brings it back.
  QApplication::setQuitOnLastWindowClosed(false);
#endif
  QSettings settings(QStringLiteral("Fotolode"), QStringLiteral("Fotolode"));
  fotolode::ui::SMAppDelegate controller(fotolode::ui::SMAppDelegate::defaultEnvironment(settings));
  if (bundle) controller.setApplicationBundle(bundle->bundlePath());
  controller.window()->show();
  QTimer::singleShot(0, &controller, &fotolode::ui::SMAppDelegate::applicationDidFinishLaunching);
  return application.exec();
}
