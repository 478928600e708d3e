#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace fotolode {

// A photo's identity: the backup folder joined with the photo's path on the device as one more
// component, with one separator between them. It names no file in the backup folder.
std::string uniquePath(const std::filesystem::path& backupFolder, std::string_view devicePath);

// The last component of a unique path: the photo's file name as the device wrote it.
std::string_view lastPathComponent(std::string_view path);

}  // namespace fotolode
