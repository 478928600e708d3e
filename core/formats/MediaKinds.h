#pragma once

#include <optional>
#include <string_view>

#include "formats/BackupLayout.h"
#include "formats/MediaRecord.h"

namespace fotolode {

// What an item of a layout family's catalogue is, by its path on the device; none for an item
// that is not listed. The one rule per family, decided once at load:
// - Legacy: the part after the last dot is "jpg" or "png", in any letter case.
// - ManifestMbdb: the path ends in "png" or "jpg", in any letter case, matched without the dot,
//   so "xpng" counts and ".jpeg" does not.
// - ManifestDatabase: as ManifestMbdb, or it ends in "heic", since these devices mostly take HEIC
//   photos.
std::optional<MediaKind> mediaKindOf(LayoutFamily family, std::string_view devicePath);

// What the Camera Roll folder (Media/DCIM) holds beyond the family's rule, listed beside it: the
// videos (MOV, MP4, M4V) and the stills the rule misses (JPEG, GIF, DNG, HEIF, HEIC, TIF), by the
// part after the last dot in any letter case. None for what the rule already lists and for
// anything outside that folder (thumbnails, caches and the like are never items).
std::optional<MediaKind> additionalMediaKindOf(LayoutFamily family, std::string_view devicePath);

}  // namespace fotolode
