#include "BackupLoading.h"

#include <condition_variable>
#include <mutex>

#include "catalogue/LoadingNotifications.h"
#include "platform/NotificationCenter.h"

namespace fotolode::cli {

std::unique_ptr<BackupModel> openAndLoadBackup(const std::filesystem::path& folder) {
  auto backup = BackupModel::create(folder);
  if (!backup) return nullptr;
  loadBackup(*backup);
  return backup;
}

void loadBackup(BackupModel& model) {
  BackupModel* backup = &model;
  std::mutex mutex;
  std::condition_variable finished;
  bool done = false;
  {
    ObserverRegistration observer(NotificationCenter::defaultCenter(), std::string(kFinishedLoadingImageFileSystem),
                                  [&](const void* sender) {
                                    if (sender != backup) return;
                                    std::lock_guard lock(mutex);
                                    done = true;
                                    finished.notify_all();
                                  });
    backup->prepareContent();
    std::unique_lock lock(mutex);
    finished.wait(lock, [&] { return done; });
  }
  backup->waitForLoad();
}

}  // namespace fotolode::cli
