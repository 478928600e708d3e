#pragma once

#include <filesystem>
#include <memory>

#include "Command.h"
#include "catalogue/BackupModel.h"

namespace fotolode::cli {

// Opens a backup folder as the catalogue would (an info.plist and a decoder for its version, or
// none, with the reason logged) and loads its photo list the way the desktop does: on the
// backup's own loading thread, waiting for the core to say it has ended.
std::unique_ptr<BackupModel> openAndLoadBackup(const std::filesystem::path& folder);
// As above, first saying on `err` when the folder is not there at all: a mistyped path is not a
// backup without an info.plist.
std::unique_ptr<BackupModel> openAndLoadBackup(const Command& command, const std::filesystem::path& folder,
                                               std::ostream& err);

// Loads an open backup that way, with the times its items were taken read from their own bytes
// where the photo library gives none: again, after an unlock that made its content not ready.
void loadBackup(BackupModel& backup);

}  // namespace fotolode::cli
