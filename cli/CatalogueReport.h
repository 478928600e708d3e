#pragma once

#include <optional>
#include <ostream>
#include <string_view>

#include "Command.h"
#include "catalogue/BackupModel.h"

namespace fotolode::cli {

// What a command that lists or exports photos says of the backup's catalogue. One that is missing
// or cannot be read ends the command with one line naming the file and the reason and the "nothing
// found" status, so that it never passes for a backup without photos. One cut short gives a warning
// line and the command goes on with the photos before the cut. An encrypted one is left to the
// command's own handling of encrypted backups. Answers the status to end with, or none to go on.
std::optional<int> reportCatalogue(const Command& command, const BackupModel& backup, std::ostream& err);

// The value of "catalogue" in --json output: "complete", "truncated" or "encrypted".
std::string_view catalogueJsonValue(LoadStatus status);

}  // namespace fotolode::cli
