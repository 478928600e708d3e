#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ArgumentParser.h"
#include "Command.h"
#include "catalogue/BackupController.h"
#include "catalogue/DeviceLibrary.h"

namespace fotolode::cli {

// The backups of one device under a backup root, as `fotolode devices` groups them, loaded and
// merged into one library. Holds the catalogue, which owns the backups the library points into.
struct OpenedDevice {
  std::unique_ptr<BackupController> catalogue;
  const DeviceModel* device = nullptr;
  std::optional<DeviceLibrary> library;
};

// --device NAME, --root DIR and --not-in-newest, which `photos` and `export` take.
void declareDeviceOptions(ArgumentParser& parser);
// The problem with --root or --not-in-newest given without --device; none where they are not.
std::optional<std::string> deviceOptionsAlone(const ArgumentParser& parser);

// Finds the device named `name` (exactly, or else the one device whose name differs only in
// letter case) under `root`, loads each of its backups as the single-backup commands do, unlocks
// the encrypted ones with the passwords of `passwordFile` (each line tried in turn on each
// backup) or, without one, by asking on the terminal once for each, and merges them. A backup
// left out (still locked, or whose catalogue cannot be read) is told of by one line on `err`.
// Answers the status to end with (an unknown device, a password file that cannot be read), or
// none with `opened` filled in.
std::optional<int> openDevice(const Command& command, const std::string& name, const std::filesystem::path& root,
                              const std::optional<std::string>& passwordFile, CommandStreams streams,
                              OpenedDevice& opened);

// The status a device command ends with when nothing of the device could be merged: none where
// something was.
std::optional<int> statusWhenNothingMerged(const Command& command, const OpenedDevice& opened, std::ostream& err);

}  // namespace fotolode::cli
