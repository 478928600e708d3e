#include <QApplication>
#include <QMainWindow>
#include <QSettings>
#include <QTimer>

#include "ui/SMAppDelegate.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QApplication::setOrganizationName(QStringLiteral("Fotolode"));
  QApplication::setApplicationName(QStringLiteral("Fotolode"));
#ifdef Q_OS_MACOS
  // The Mac keeps a program running with its window closed; the Dock icon brings it back.
  QApplication::setQuitOnLastWindowClosed(false);
#endif
  QSettings settings(QStringLiteral("Fotolode"), QStringLiteral("Fotolode"));
  fotolode::ui::SMAppDelegate controller(fotolode::ui::SMAppDelegate::defaultEnvironment(settings));
  controller.window()->show();
  QTimer::singleShot(0, &controller, &fotolode::ui::SMAppDelegate::applicationDidFinishLaunching);
  return application.exec();
}
