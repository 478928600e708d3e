#pragma once

#include <string>
#include <vector>

#include "Command.h"

namespace fotolode::cli {

// fotolode photos BACKUP_DIR [--json]
int runPhotosCommand(const std::vector<std::string>& arguments, CommandStreams streams);

}  // namespace fotolode::cli
