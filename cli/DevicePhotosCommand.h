#pragma once

#include "ArgumentParser.h"
#include "Command.h"
#include "ItemFilter.h"

namespace fotolode::cli {

// fotolode photos --device NAME [--root DIR] [--not-in-newest] [the options of photos]: every
// photo of every backup of the device once, with the backups that hold it.
int runDevicePhotos(const Command& command, const ArgumentParser& parser, const ItemFilter& filter,
                    CommandStreams streams);

}  // namespace fotolode::cli
