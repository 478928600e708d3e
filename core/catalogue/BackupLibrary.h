#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/BackupController.h"
#include "catalogue/BackupModel.h"

namespace fotolode {

// Every backup the window lists, from every folder it looks in: the usual backup root, and the
// folders a person added because their backups were copied elsewhere. Backups are grouped by
// device name across all folders, the newest first, exactly as one folder groups them.
class BackupLibrary {
 public:
  struct Device {
    std::optional<std::string> name;
    // Newest first; owned by the catalogue that found them.
    std::vector<BackupModel*> backups;
  };

  enum class FolderKind { Backup, HoldsBackups };

  // Adds a folder that holds backups, or that is one. Answers the number of backups it brought
  // that were not listed yet; a folder already looked in brings none.
  std::size_t addFolder(const std::filesystem::path& folder);
  // Looks again in every folder and lists the backups that have appeared since (copied in while
  // the window is open); answers how many. The backups listed already stay as they are, with
  // what they have loaded.
  std::size_t rescan();
  // Stops looking in the folder: its backups leave the list, but those another folder reaches
  // stay. False when it is not looked in.
  bool removeFolder(const std::filesystem::path& folder);
  // Adds a catalogue made elsewhere.
  std::size_t addController(std::unique_ptr<BackupController> controller);

  const std::vector<std::unique_ptr<Device>>& devices() const { return devices_; }
  bool empty() const { return devices_.empty(); }
  // The folders looked in, in the order they were added.
  const std::vector<std::filesystem::path>& folders() const { return folders_; }
  // The device of that address, if it is one of the library's devices.
  const Device* deviceAt(const void* address) const;

  static FolderKind kindOfFolder(const std::filesystem::path& folder);

 private:
  std::size_t adopt(std::vector<BackupModel*> backups, const std::filesystem::path& from);
  void sortDevices();

  std::vector<std::unique_ptr<BackupController>> controllers_;
  std::vector<std::unique_ptr<BackupModel>> singleBackups_;
  std::vector<std::unique_ptr<Device>> devices_;
  std::vector<std::filesystem::path> folders_;
  std::vector<std::filesystem::path> listedBackups_;
  // The folder each listed backup came through, beside it.
  std::vector<std::filesystem::path> listedFrom_;
};

}  // namespace fotolode
