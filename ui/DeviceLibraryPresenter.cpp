/*
 * Runs each device's merge as a background job and keeps the results by device pointer. merge()
 * records a number in running_, and the job's completion compares that number before it stores a
 * library or emits anything. Forgetting a device therefore only has to erase its entries: the job
 * may go on, but its result no longer matches.
 */
#include "ui/DeviceLibraryPresenter.h"

#include <QLocale>

#include "ui/BackgroundWork.h"
#include "ui/WindowTexts.h"

namespace fotolode::ui {

DeviceLibraryPresenter::DeviceLibraryPresenter(BackgroundWork& work, std::optional<std::filesystem::path> cacheFolder,
                                               QObject* parent)
    : QObject(parent), work_(work), cacheFolder_(std::move(cacheFolder)) {}

void DeviceLibraryPresenter::merge(const BackupLibrary::Device& device) {
  if (merging(&device)) return;
  // The counter is not reset when devices are forgotten, so numbers tell merges of the same device
  // apart. If merge 1 is forgotten and merge 2 started, the completion of 1 finds 2 in running_
  // and returns without a signal.
  const unsigned number = ++nextMerge_;
  running_[&device] = number;
  emit mergingChanged(&device, true);
  DeviceLibrary::Options options;
  options.cacheFolder = cacheFolder_;
  // The list as it stands now: the models stay owned by the library while the window lives.
  std::vector<BackupModel*> backups = device.backups;
  const std::stop_token stop = work_.stopToken();
  // The job captures copies and not this, so it touches no member of the presenter from its own
  // thread.
  auto future = work_.run<std::shared_ptr<const DeviceLibrary>>([backups, options, stop] {
    auto merged = DeviceLibrary::merge(backups, options, stop);
    // A merge that gives no library becomes a null pointer: the completion then ends the running
    // state but keeps the earlier library and does not emit merged.
    if (!merged) return std::shared_ptr<const DeviceLibrary>();
    return std::make_shared<const DeviceLibrary>(std::move(merged).value());
  });
  const BackupLibrary::Device* key = &device;
  BackgroundWork::whenDone(future, this, [this, key, number](const std::shared_ptr<const DeviceLibrary>& library) {
    auto running = running_.find(key);
    if (running == running_.end() || running->second != number) return;
    // Both maps are brought up to date before the signals, so a slot that asks merging() or
    // library() gets the new state.
    running_.erase(running);
    if (library) libraries_[key] = library;
    emit mergingChanged(key, false);
    if (library) emit merged(key);
  });
}

const DeviceLibrary* DeviceLibraryPresenter::library(const BackupLibrary::Device* device) const {
  auto found = libraries_.find(device);
  return found == libraries_.end() ? nullptr : found->second.get();
}

void DeviceLibraryPresenter::forget(const BackupLibrary::Device* device) {
  libraries_.erase(device);
  if (running_.erase(device) != 0) emit mergingChanged(device, false);
}

void DeviceLibraryPresenter::forgetAll() {
  libraries_.clear();
  // The entries are moved out first because a slot may start a merge and so change running_ during
  // the loop. The clear() gives the moved-from map a known state.
  const auto running = std::move(running_);
  running_.clear();
  for (const auto& entry : running) emit mergingChanged(entry.first, false);
}

QString DeviceLibraryPresenter::centreText(std::size_t photos, std::size_t onlyInOlderBackups) {
  const QLocale locale;
  const std::string older = locale.toString(static_cast<qulonglong>(onlyInOlderBackups)).toStdString();
  if (photos == 1) return texts::formatted(texts::kDeviceOnePhoto, {older});
  return texts::formatted(texts::kDevicePhotos,
                          {locale.toString(static_cast<qulonglong>(photos)).toStdString(), older});
}

QString DeviceLibraryPresenter::centreText(const DeviceLibrary& library) {
  return centreText(library.photos().size(), library.onlyInOlderBackupsCount());
}

}  // namespace fotolode::ui
