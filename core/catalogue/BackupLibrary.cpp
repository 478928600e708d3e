/*
 * Merges backups from many folders into one list of devices. Ownership and listing are separate:
 * controllers and single backups own the models, while devices hold plain pointers to them.
 * adopt() is the one way into the list; it drops duplicates by resolved path and records, in two
 * parallel vectors, each listed path and the folder it came from. removeFolder() relies on those
 * vectors, and rescan() reads the remembered folders again.
 */
#include "catalogue/BackupLibrary.h"

#include <algorithm>
#include <system_error>

#include "platform/CaseInsensitiveLookup.h"

namespace fotolode {
namespace {

// Brings different spellings of a folder, through links or "..", to one form, so paths can be
// compared with ==. On an error only the text of the path is tidied.
std::filesystem::path resolved(const std::filesystem::path& path) {
  std::error_code error;
  auto canonical = std::filesystem::weakly_canonical(path, error);
  return error ? path.lexically_normal() : canonical;
}

TimePoint dateOf(const BackupModel& backup) {
  return backup.date().value_or(TimePoint::min());
}

}  // namespace

BackupLibrary::FolderKind BackupLibrary::kindOfFolder(const std::filesystem::path& folder) {
  // A folder with its own info.plist is itself a backup; any other is taken as a root to search.
  return CaseInsensitiveLookup::find(folder, "info.plist") ? FolderKind::Backup : FolderKind::HoldsBackups;
}

std::size_t BackupLibrary::addFolder(const std::filesystem::path& folder) {
  std::filesystem::path where = resolved(folder);
  if (std::find(folders_.begin(), folders_.end(), where) != folders_.end()) return 0;
  // Remembered before anything is read, so a folder that yields nothing now is tried again by
  // rescan().
  folders_.push_back(where);
  if (kindOfFolder(where) == FolderKind::Backup) {
    auto backup = BackupModel::create(where);
    if (!backup) return 0;
    singleBackups_.push_back(std::move(backup));
    return adopt({singleBackups_.back().get()}, where);
  }
  auto controller = std::make_unique<BackupController>(where);
  std::vector<BackupModel*> found;
  for (const auto& device : controller->devices()) {
    for (const auto& backup : device->backups()) found.push_back(backup.get());
  }
  controllers_.push_back(std::move(controller));
  return adopt(std::move(found), where);
}

// Only adds: what is already listed keeps its model and its place of origin.
std::size_t BackupLibrary::rescan() {
  std::size_t added = 0;
  for (const std::filesystem::path& folder : folders_) {
    if (kindOfFolder(folder) == FolderKind::Backup) {
      // Remembered folders are already resolved, so they compare directly with the listed paths,
      // and no second model is made.
      if (std::find(listedBackups_.begin(), listedBackups_.end(), folder) != listedBackups_.end()) continue;
      auto backup = BackupModel::create(folder);
      if (!backup) continue;
      singleBackups_.push_back(std::move(backup));
      added += adopt({singleBackups_.back().get()}, folder);
      continue;
    }
    auto controller = std::make_unique<BackupController>(folder);
    std::vector<BackupModel*> found;
    for (const auto& device : controller->devices()) {
      for (const auto& backup : device->backups()) found.push_back(backup.get());
    }
    const std::size_t fresh = adopt(std::move(found), folder);
    // A catalogue that brought nothing new owns nothing listed.
    if (fresh > 0) controllers_.push_back(std::move(controller));
    added += fresh;
  }
  return added;
}

// The controller's root is not added to the remembered folders, so rescan() does not read it
// again.
std::size_t BackupLibrary::addController(std::unique_ptr<BackupController> controller) {
  std::vector<BackupModel*> found;
  for (const auto& device : controller->devices()) {
    for (const auto& backup : device->backups()) found.push_back(backup.get());
  }
  controllers_.push_back(std::move(controller));
  return adopt(std::move(found), {});
}

bool BackupLibrary::removeFolder(const std::filesystem::path& folder) {
  std::filesystem::path where = resolved(folder);
  auto position = std::find(folders_.begin(), folders_.end(), where);
  if (position == folders_.end()) return false;
  folders_.erase(position);
  std::vector<std::filesystem::path> leaving;
  // Runs backwards so that erasing an entry does not shift those still to be visited; both vectors
  // lose the same index and stay in step.
  for (std::size_t i = listedFrom_.size(); i-- > 0;) {
    if (listedFrom_[i] != where) continue;
    leaving.push_back(listedBackups_[i]);
    listedFrom_.erase(listedFrom_.begin() + static_cast<std::ptrdiff_t>(i));
    listedBackups_.erase(listedBackups_.begin() + static_cast<std::ptrdiff_t>(i));
  }
  // The models stay owned: a load or an export of one may still be running.
  for (auto& device : devices_) {
    std::erase_if(device->backups, [&](const BackupModel* backup) {
      return std::find(leaving.begin(), leaving.end(), resolved(backup->path())) != leaving.end();
    });
  }
  // The Device objects go too, so an address kept from before no longer matches in deviceAt().
  std::erase_if(devices_, [](const auto& device) { return device->backups.empty(); });
  // A backup that another remembered folder also reaches was listed under one of them only.
  // Reading the rest again brings it back, with a new model.
  rescan();
  return true;
}

std::size_t BackupLibrary::adopt(std::vector<BackupModel*> backups, const std::filesystem::path& from) {
  std::size_t added = 0;
  for (BackupModel* backup : backups) {
    // Two folders may reach one backup (a folder added that the root already holds): list it once.
    std::filesystem::path where = resolved(backup->path());
    if (std::find(listedBackups_.begin(), listedBackups_.end(), where) != listedBackups_.end()) continue;
    listedBackups_.push_back(where);
    listedFrom_.push_back(from);
    auto device = std::find_if(devices_.begin(), devices_.end(),
                               [&](const auto& candidate) { return candidate->name == backup->deviceName(); });
    if (device == devices_.end()) {
      devices_.push_back(std::make_unique<Device>(Device{backup->deviceName(), {}}));
      device = std::prev(devices_.end());
    }
    auto& list = (*device)->backups;
    // Keeps the newest backup first, with undated ones at the end; one with an equal date goes
    // after those already there. sortDevices() depends on this, as it reads only the front.
    list.insert(std::upper_bound(list.begin(), list.end(), backup,
                                 [](const BackupModel* a, const BackupModel* b) { return dateOf(*a) > dateOf(*b); }),
                backup);
    ++added;
  }
  // Sorting once after the loop is enough, since devices are looked up by name, not by position.
  sortDevices();
  return added;
}

void BackupLibrary::sortDevices() {
  // As the catalogue orders its devices: the newest backup first, then by name.
  std::stable_sort(devices_.begin(), devices_.end(), [](const auto& a, const auto& b) {
    TimePoint dateA = a->backups.empty() ? TimePoint::min() : dateOf(*a->backups.front());
    TimePoint dateB = b->backups.empty() ? TimePoint::min() : dateOf(*b->backups.front());
    if (dateA != dateB) return dateA > dateB;
    return a->name < b->name;
  });
}

const BackupLibrary::Device* BackupLibrary::deviceAt(const void* address) const {
  // The address is only compared, never followed, so a pointer to a device that has since gone
  // gives null.
  for (const auto& device : devices_) {
    if (device.get() == address) return device.get();
  }
  return nullptr;
}

}  // namespace fotolode
