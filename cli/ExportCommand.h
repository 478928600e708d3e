#pragma once

#include <string>
#include <vector>

#include "Command.h"

namespace fotolode::cli {

// fotolode export BACKUP_DIR DEST_DIR [--json] [PHOTO ...]
int runExportCommand(const std::vector<std::string>& arguments, CommandStreams streams);

}  // namespace fotolode::cli
