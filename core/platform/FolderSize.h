#pragma once

#include <cstdint>
#include <filesystem>

namespace fotolode {

// The bytes the regular files beneath a folder hold, at any depth. Symbolic links are neither
// followed nor counted, so a link out of the folder adds nothing; what cannot be read is left out.
// Reads only the folder's listings and the files' attributes; it may take long on a large folder.
std::uint64_t sizeOfFolder(const std::filesystem::path& folder);

}  // namespace fotolode
