#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/Bytes.h"
#include "platform/ReadOnlyFile.h"

namespace fotolode {

// Backups of iOS 4 and later keep each file's content directly in the backup folder, under the
// SHA-1 of its domain, a hyphen and its path. The name is a digest, so whatever a manifest says,
// it cannot lead out of the folder.
std::string contentFileName(std::string_view domain, std::string_view path);
// The text whose SHA-1 that name is.
std::string contentFileDigestText(std::string_view domain, std::string_view path);

// The whole content file, or none when it is missing or unreadable. `name` may lead through a
// sub-folder; no symbolic link is followed on the way, in the sub-folder or at the file.
std::optional<Bytes> readContentFile(const std::filesystem::path& backupFolder, const std::string& name);
// The content file opened for reading, or none when it is missing or unreadable.
std::optional<ReadOnlyFile> openContentFile(const std::filesystem::path& backupFolder, const std::string& name);
// Its size from the file system, without reading it; none when there is no file to read.
std::optional<std::uint64_t> contentFileSize(const std::filesystem::path& backupFolder, const std::string& name);

}  // namespace fotolode
