#pragma once

#include <filesystem>
#include <memory>

#include "formats/BackupDecoderDelegate.h"
#include "formats/BackupLayout.h"

namespace fotolode {

// The decoder of a layout, bound to a backup folder; it reads nothing yet. The version table that
// picks the layout is formats/BackupLayout.
std::unique_ptr<BackupDecoderDelegate> makeDecoder(DecoderKind kind, const std::filesystem::path& backupFolder);

}  // namespace fotolode
