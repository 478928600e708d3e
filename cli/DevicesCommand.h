#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "Command.h"

namespace fotolode::cli {

// fotolode devices [--root DIR] [--json]
int runDevicesCommand(const std::vector<std::string>& arguments, CommandStreams streams);

// Where the desktop computer keeps its device backups for the current user.
std::filesystem::path defaultBackupRoot();

}  // namespace fotolode::cli
