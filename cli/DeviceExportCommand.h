#pragma once

#include "ArgumentParser.h"
#include "Command.h"
#include "ItemFilter.h"
#include "items/ExportRequest.h"

namespace fotolode::cli {

// fotolode export --device NAME DEST_DIR [--root DIR] [--not-in-newest] [the options of export]
// [PHOTO ...]: each photo of the device's backups once, from the newest backup that holds it.
int runDeviceExport(const Command& command, const ArgumentParser& parser, const ItemFilter& filter,
                    const ExportOptions& options, CommandStreams streams);

}  // namespace fotolode::cli
