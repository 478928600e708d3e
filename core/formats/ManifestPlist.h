#pragma once

#include <filesystem>

namespace fotolode {

// Whether the manifest.plist of an iOS 4 or later backup marks it encrypted: the truth value of
// its "IsEncrypted". A missing or unreadable file, one that is not a dictionary, or no such entry:
// not encrypted.
bool manifestSaysEncrypted(const std::filesystem::path& backupFolder);

}  // namespace fotolode
