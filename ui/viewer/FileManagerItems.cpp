/*
 * Turns a file path into a URL and hands it to a shower: the one set by setShower, else a call on
 * the session bus. Either reports through one callback, which tries Workspace::openFolder on the
 * parent folder before `done` hears false. A replacement stays in force for the whole process
 * until another is set.
 */
#include "ui/viewer/FileManagerItems.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QObject>
#include <QStringList>

#include "ui/platform/Workspace.h"

namespace fotolode::ui {

namespace {

// A file manager that is not running is started by the bus; a few seconds is enough for it to
// answer, and the window waits no longer than that.
constexpr int kBusTimeoutMilliseconds = 3000;

FileManagerItems::Shower& shower() {
  static FileManagerItems::Shower show;
  return show;
}

// Without a bus, `answered` runs before this returns; otherwise it runs later from the event loop.
void showOverBus(const QUrl& file, QObject* context, std::function<void(bool)> answered) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) {
    answered(false);
    return;
  }
  QDBusMessage call = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
      QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
  call << QStringList{file.toString(QUrl::FullyEncoded)} << QString();
  // The watcher belongs to `context`: if that is destroyed before the reply, neither the folder
  // fallback nor `done` runs.
  auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, kBusTimeoutMilliseconds), context);
  QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context,
                   [answered = std::move(answered)](QDBusPendingCallWatcher* finished) {
                     finished->deleteLater();
                     // A timeout counts as an error too, so a silent file manager leads to the
                     // folder.
                     answered(!finished->isError());
                   });
}

}  // namespace

void FileManagerItems::setShower(Shower show) {
  shower() = std::move(show);
}

void FileManagerItems::show(const std::filesystem::path& file, QObject* context, std::function<void(bool)> done) {
  const QUrl url = QUrl::fromLocalFile(QString::fromStdString(file.string()));
  auto answered = [folder = file.parent_path(), done = std::move(done)](bool shown) {
    done(shown || Workspace::openFolder(folder));
  };
  if (shower()) shower()(url, std::move(answered));
  else showOverBus(url, context, std::move(answered));
}

}  // namespace fotolode::ui
