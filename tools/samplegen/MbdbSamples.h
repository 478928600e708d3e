#pragma once

#include <cstdint>
#include <string>

#include "BackupFixture.h"
#include "platform/TimePoint.h"

namespace fotolode::samples {

// Gives a sample backup of iOS 4 or later what its decoder reads: a Manifest.mbdb listing a few
// photos in `photoDomain` ("CameraRollDomain" from iOS 5 on, "MediaDomain" before) among the
// everyday files around them, their content files, and a manifest.plist that is not encrypted.
// `photos` photos, taken a week apart from `firstTaken`; backups of one device given the same
// first date and seed share their first photos, as a later backup keeps the earlier photos.
void writeMbdbBackupContents(fixtures::BackupFixture& backup, const std::string& photoDomain, int photos,
                             TimePoint firstTaken, std::uint32_t seed);

}  // namespace fotolode::samples
