#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "formats/BackupDecoderDelegate.h"

namespace fotolode {

// The four manifest layouts, by the iOS versions that wrote them.
enum class DecoderKind { iOS5, iOS4, iOS3, iOS2 };

// The decoder for a product version: the first of "5", "4", "3", "1" that the version reaches.
// Below "1", or absent: none.
std::optional<DecoderKind> decoderKindForVersion(const std::optional<std::string>& productVersion);

// "iOS5Decoder" and so on.
std::string_view decoderName(DecoderKind kind);

std::unique_ptr<BackupDecoderDelegate> makeDecoder(DecoderKind kind, const std::filesystem::path& backupFolder);

}  // namespace fotolode
