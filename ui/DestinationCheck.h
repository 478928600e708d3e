#pragma once

#include <filesystem>

namespace fotolode::ui {

// Whether `inner` is `outer` or lies below it, once both are resolved as far as they exist, so a
// link or a ".." cannot hide that an export would land inside a backup.
bool isWithinFolder(const std::filesystem::path& inner, const std::filesystem::path& outer);

}  // namespace fotolode::ui
