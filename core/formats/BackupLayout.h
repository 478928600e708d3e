#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace fotolode {

// The four manifest layouts, by the iOS versions that wrote them.
enum class DecoderKind { iOS5, iOS4, iOS3, iOS2 };

// The catalogues whose lists follow one rule of what is a photo (MediaKinds).
enum class LayoutFamily {
  // manifest.plist with mdinfo, mddata and mdbackup files (iOS 1 to 3).
  Legacy,
  // Manifest.mbdx beside Manifest.mbdb (iOS 4), or Manifest.mbdb alone (iOS 5 to 9).
  ManifestMbdb,
  // Manifest.db (iOS 10 and later).
  ManifestDatabase,
};

// One row of the table from product version to layout: a version that reaches `fromVersion`
// (and no earlier row's) is read by `kind`.
struct LayoutChoice {
  std::string_view fromVersion;
  DecoderKind kind;
  std::string_view decoderName;
  // Whether choosing it logs "processing %@ for %@ at version %@".
  bool announced;
};

// Newest first: the first row that a version reaches decides.
inline constexpr LayoutChoice kLayoutsByVersion[] = {
    {"5", DecoderKind::iOS5, "iOS5Decoder", true},
    {"4", DecoderKind::iOS4, "iOS4Decoder", false},
    {"3", DecoderKind::iOS3, "iOS3Decoder", false},
    {"1", DecoderKind::iOS2, "iOS2Decoder", false},
};

// The row a product version reaches; none below "1", or for no version.
std::optional<LayoutChoice> layoutForVersion(const std::optional<std::string>& productVersion);
std::optional<DecoderKind> decoderKindForVersion(const std::optional<std::string>& productVersion);
const LayoutChoice& layoutOf(DecoderKind kind);
// "iOS5Decoder" and so on.
std::string_view decoderName(DecoderKind kind);

// The catalogue a backup of iOS 5 or later keeps: Manifest.mbdb where the folder has one, in any
// letter case, else Manifest.db, found the same way (`file` is none when that is missing too).
struct CurrentCatalogue {
  LayoutFamily family;
  std::optional<std::filesystem::path> file;
};
CurrentCatalogue findCurrentCatalogue(const std::filesystem::path& backupFolder);

}  // namespace fotolode
