#pragma once

#include <filesystem>

namespace fotolode::samples {

// Writes a backup root of several devices and iOS versions, for the demo and for trying the tools
// without a device.
void writeSampleBackupRoot(const std::filesystem::path& root);

}  // namespace fotolode::samples
